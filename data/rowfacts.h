// The row facts of every row walk: the DAO tables and queries, the ODBC rows of
// AssertTable and of AssertSQL, in both builds. A row reaches the rules as a
// fact text of the walk's own making, asserted here, or, for the DAO record
// facts, as the same fact made from the values themselves.
#ifndef KESTRELON_DATA_ROWFACTS_H
#define KESTRELON_DATA_ROWFACTS_H

#include <cstddef>
#include <string>
#include <vector>

#include "base/engine.h"
#include "platform/dao/dao.h"

// The opening of a record fact, "(record <name> ", the name's words through
// factWords, so that a name that looks like rule code stays values.
std::string recordStart(const std::string &name);

// Asserts a row fact text: directly where the engine's reading of it is sure
// (see assertFactDirectly), so that every value arrives exactly as the row
// holds it; else through the engine's reader, except a text holding a
// backspace, which the reader would change: that fact is left out, and the log
// says so, naming the fact's relation and name.
void assertRowFact(const std::string &factText, const std::string &name);

// The DAO row facts (record <name> <value> ... ) of one walk, asserted from the
// values themselves (see VariantToField): the fact that assertRowFact would
// assert from the row's text, without making the text and reading it back, and
// the relation looked up once for the walk. Never while tracing, which writes
// the text out, nor for a name whose fields in the text are not sure; then, or
// for a row with a value that has no sure field, the caller asserts the text.
class DaoRowFacts {
 public:
  explicit DaoRowFacts(const std::string &name);
  bool direct() const { return mayGoDirect; }
  // Whether the engine takes the relation: looked up once, on first asking.
  bool takesRelation();
  // A row: begin, add each value (false: no sure field; the row goes as
  // text), then assert (false: the relation is not taken; the same).
  void begin() { used = prefix; }
  bool add(const COleVariant &value);
  bool assertRow();
  // The whole row of a query, the values read in order; false when it is to
  // go as text. What reading a value throws goes to the caller.
  bool assertRow(CDaoRecordset &recordset, int fields);

 private:
  bool mayGoDirect = false;
  void *relation = nullptr;
  size_t prefix = 0, used = 0;
  std::vector<engine::FactField> values;
};

#endif
