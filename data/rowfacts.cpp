// The row facts of every row walk (see data/rowfacts.h).
#include "data/rowfacts.h"

#include <string>

#include "data/values.h"
#include "base/base.h"
#include "base/facttext.h"

std::string recordStart(const std::string &name) { return "(record " + factWords(name) + " "; }

void assertRowFact(const std::string &factText, const std::string &name) {
  void *fact = nullptr;
  if (assertFactDirectly(factText, &fact)) return;
  if (factText.find('\b') != std::string::npos) {
    wr_log("Row fact left out: its text holds a backspace: " + logText(name));
    return;
  }
  assertFact(factText);
}

DaoRowFacts::DaoRowFacts(const std::string &name) {
  if (baseState.traceOn || earlierBuild) return;
  std::string relationName;
  mayGoDirect = readFactFields(recordStart(name) + ")", relationName, values) && relationName == "record";
  prefix = values.size();
}

bool DaoRowFacts::add(const COleVariant &value) {
  if (used == values.size()) values.emplace_back();
  return VariantToField(value, values[used++]);
}

bool DaoRowFacts::takesRelation() {
  if (!relation) relation = engine::orderedRelation("record");
  return relation != nullptr;
}

bool DaoRowFacts::assertRow() {
  values.resize(used);
  // Looked up with the first row, so that a walk over no rows makes no
  // relation, as the text of no row makes none.
  void *fact = nullptr;
  return takesRelation() && engine::assertOrderedFields(relation, values, &fact);
}

bool DaoRowFacts::assertRow(CDaoRecordset &recordset, int fields) {
  begin();
  for (int index = 0; index < fields; ++index)
    if (!add(recordset.GetFieldValue(index))) return false;
  return assertRow();
}
