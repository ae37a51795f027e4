// ODBC queries by data source name: QueryODBC runs one statement for its
// effect, AssertSQL asserts one template fact per row of a query. Each call
// has a connection of its own, closed before it returns; neither uses the
// database handles of OpenDatabase.
#include <string>
#include <vector>

#include "data/data.h"
#include "data/odbcqueries.h"
#include "data/varrecordset.h"
#include "base/base.h"
#include "platform/app/app.h"

namespace {

// The engine's type messages name the function so.
const char functionWord[] = "FUNCTION";

// The earlier build's step lines in "test.txt".
void trace(const std::string &step) { traceStep(0, step.c_str()); }

std::string connectionText(const std::string &dataSourceName) { return "DSN=" + dataSourceName; }

// A column name as a slot name: A to Z lowered, every other character kept.
std::string slotName(const std::string &column) {
  std::string name = column;
  for (char &c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// A column's value leaves its slot out of the fact when it is empty (a NULL
// included) or, in the current build, exactly "nil". An instance keeps "nil".
bool hasSlot(const std::string &value, bool nilIsValue) {
  return !value.empty() && (nilIsValue || earlierBuild || value != "nil");
}

// The opening "(column " of each column's slot, the column lowered. The
// columns stay the same from row to row, so this is made once per walk.
std::vector<std::string> slotHeadsOf(const CVarRecordset &rs) {
  std::vector<std::string> slotHeads;
  for (short i = 0; i < rs.GetColumnCount(); ++i)
    slotHeads.push_back("(" + factWords(slotName(rs.GetColumnName(i))) + " ");
  return slotHeads;
}

// Appends the current row's slots, one for each column that holds a value, with
// nothing between them. Quoted, a value is one string field; bare, it is written
// through factWords, so that a plain word or number stands as it is and no value
// is ever read as a function call or a variable (an instance's slot values are
// evaluated).
void appendSlots(std::string &text, const CVarRecordset &rs, const std::vector<std::string> &slotHeads, bool quoted,
                 bool nilIsValue) {
  for (short i = 0; i < rs.GetColumnCount(); ++i) {
    const std::string &value = rs.GetColumnValue(i);
    if (!hasSlot(value, nilIsValue)) continue;
    text += slotHeads[static_cast<size_t>(i)];
    text += quoted ? quoteFactValue(value) : factWords(value);
    text += ')';
  }
}

// Hands each row not marked deleted to take, the recordset standing on it.
// When take refuses a row the walk stops there and the recordset stays open;
// after the last row it is closed. True when every row was taken.
template <typename Take>
bool walkRows(CVarRecordset &rs, Take take) {
  while (!rs.IsEOF()) {
    if (rs.IsDeleted()) {
      rs.MoveNext();
      continue;
    }
    if (!take()) return false;
    rs.MoveNext();
  }
  rs.Close();
  return true;
}

// The template facts of one walk, asserted from the values themselves and never
// read from a text, so that no stored value can be taken for rule code, however
// the template and its columns are named; where the engine's reader would
// refuse a row's text, the row is refused with the reader's report. The
// template, and the slot of each column by its lowered name, are looked up with
// the first row (the columns stay the same from row to row).
// - A value for a column that names no slot: the reader's report of an invalid
//   slot, where the reader would meet it; a column whose name the reader would
//   not take for one symbol (its text could be read as code) leaves the row out
//   without a report. Either is logged, once for the walk.
// - No such template: a row without any usable value is the ordered fact of
//   the name alone, as its text "(name )" is; a row with values is left out
//   (its text would run the columns as calls), logged once for the walk.
// - A template name with a module name in it: the reader refuses every row's
//   text at its first word, and so its text "(name )" is given to the engine,
//   which says so.
// A refused or left-out row costs what a refused text costs (assertRefusedFact).
// The walk goes on.
class TemplateRows {
 public:
  TemplateRows(const std::string &templateName, bool quoted) : templateName(templateName), quoted(quoted) {}

  void assertRow(const CVarRecordset &rs) {
    if (!lookedUp) lookUp(rs);
    if (moduleNamed) return assertNameText();
    if (!(deftemplate ? assertTemplateRow(rs) : assertNameAlone(rs))) assertRefusedFact();
  }

 private:
  void lookUp(const CVarRecordset &rs) {
    lookedUp = true;
    moduleNamed = templateName.find("::") != std::string::npos && readsBackAsSymbol(templateName);
    if (moduleNamed) return;
    deftemplate = engine::findTemplate(templateName.c_str());
    if (!deftemplate) return;
    for (short i = 0; i < rs.GetColumnCount(); ++i) {
      slotNames.push_back(slotName(rs.GetColumnName(i)));
      slots.push_back(engine::templateSlot(deftemplate, slotNames.back().c_str()));
    }
  }

  // False when the row is refused or left out.
  bool assertTemplateRow(const CVarRecordset &rs) {
    row.clear();
    for (short i = 0; i < rs.GetColumnCount(); ++i) {
      const std::string &value = rs.GetColumnValue(i);
      if (!hasSlot(value, false)) continue;
      size_t column = static_cast<size_t>(i);
      if (slots[column]) {
        row.push_back(engine::SlotFields{slots[column], fieldsOf(value)});
        continue;
      }
      leaveOut("template " + logText(templateName) + " has no slot " + logText(slotNames[column]));
      if (!readsBackAsSymbol(slotNames[column])) return false;
      row.push_back(engine::SlotFields{nullptr, {}, slotNames[column].c_str()});
    }
    void *fact = nullptr;
    return engine::assertTemplateFact(deftemplate, row, &fact);
  }

  // False when the row is refused or left out. A name that the engine does
  // not take as a relation directly (a reserved word, a program of several
  // modules) goes as its text, so that the engine says what it makes of it.
  bool assertNameAlone(const CVarRecordset &rs) {
    if (holdsValue(rs) || !readsBackAsSymbol(templateName)) {
      leaveOut("no template " + logText(templateName));
      return false;
    }
    if (!relationLookedUp) {
      relationLookedUp = true;
      relation = engine::orderedRelation(templateName.c_str());
    }
    void *fact = nullptr;
    if (!relation) assertNameText();
    else engine::assertOrderedFields(relation, {}, &fact);
    return true;
  }

  static bool holdsValue(const CVarRecordset &rs) {
    for (short i = 0; i < rs.GetColumnCount(); ++i)
      if (hasSlot(rs.GetColumnValue(i), false)) return true;
    return false;
  }

  // The text "(name )" of a name that reads as one symbol: it holds nothing
  // that the engine's reader could take for code. The engine's assert reports
  // what it refuses and stands in for it as for any refused text.
  void assertNameText() { engine::assertString(("(" + templateName + " )").c_str()); }

  void leaveOut(const std::string &why) {
    if (logged) return;
    logged = true;
    wr_log("Row fact left out: " + why);
  }

  // Quoted, the value is one string. Bare, it is the fields that its words
  // give (see factWords): a plain word or number as it is, any other word a
  // string; a word that the reader would take for neither (an instance name)
  // makes the whole value one string.
  std::vector<engine::FactField> fieldsOf(const std::string &value) const {
    std::vector<engine::FactField> fields;
    std::string relation;
    if (quoted || !readFactFields("(value " + factWords(value) + ")", relation, fields))
      fields.assign(1, engine::FactField{engine::Kind::string, value});
    return fields;
  }

  const std::string &templateName;
  const bool quoted;
  bool lookedUp = false, logged = false, moduleNamed = false, relationLookedUp = false;
  void *deftemplate = nullptr;
  void *relation = nullptr;  // without the template: the ordered relation of the name, once looked up
  std::vector<std::string> slotNames;
  std::vector<void *> slots;  // a column's slot, null when it names none
  std::vector<engine::SlotFields> row;
};

// One template fact per row that is not marked deleted (see TemplateRows), the
// values quoted (strings) or bare. A fact the engine refuses is reported by
// the engine and the walk goes on. Closes the recordset at the end.
void RowsToTemplateFacts(CVarRecordset &rs, const std::string &templateName, bool quoted) {
  TemplateRows rows(templateName, quoted);
  walkRows(rs, [&]() {
    rows.assertRow(rs);
    return true;
  });
}

// The worker of AssertSQL: its results are AssertSQL's.
int ODBCSelectToFacts(const std::string &query, const std::string &connect, const std::string &templateName,
                      bool quoted) {
  CDatabase db;
  if (!AfxGetApp()) {
    err_msg("No application running");
    return -253;
  }
  try {
    db.OpenEx(connect, CDatabase::noOdbcDialog);
  } catch (const CDBException &e) {
    err_msg("Error opening ODBC database");
    return e.m_nRetCode;
  }
  CVarRecordset rs(&db);
  try {
    if (!rs.Open(CRecordset::forwardOnly, query, CRecordset::readOnly)) return -251;
  } catch (const std::exception &) {
    err_msg("Error opening populating recordset");
    return -250;
  }
  // A failure after the first row ends the walk; the facts made before it stay.
  try {
    RowsToTemplateFacts(rs, templateName, quoted);
  } catch (const CDBException &e) {
    err_msg("Error fetching ODBC rows");
    return e.m_nRetCode;
  } catch (const std::exception &) {
    err_msg("Error fetching ODBC rows");
    return -250;
  }
  db.Close();
  return 0;
}

// The status text of a database exception: its state, native code and origin,
// then its error text.
std::string exceptionStatus(const CDBException &e) { return e.m_strStateNativeOrigin + e.m_strError; }

}  // namespace

int ODBCSelectToFactsStatus(const std::string &query, const std::string &connect, const std::string &templateName,
                            bool quoted, std::string &status) {
  if (!AfxGetApp()) {
    status = "No initialized CWinApp Object could be found";
    return 0;
  }
  CDatabase db;
  try {
    db.OpenEx(connect, CDatabase::openReadOnly | CDatabase::noOdbcDialog);
  } catch (const CDBException &e) {
    status = exceptionStatus(e);
    return 0;
  }
  if (!ODBCSelectOnDatabase(query, db, templateName, quoted, status)) return 0;
  db.Close();
  return 1;
}

int ODBCSelectOnDatabase(const std::string &query, CDatabase &db, const std::string &templateName, bool quoted,
                         std::string &status) {
  if (!db.IsOpen()) {
    status = "The ODBC Data Source " + db.GetConnect() + " is not open";
    return 0;
  }
  CVarRecordset rs(&db);
  // Whether the recordset opened is not asked: one that did not stands at its
  // end, and no row is walked. A database failure while the rows are fetched
  // is reported as one while opening.
  try {
    rs.Open(CRecordset::forwardOnly, query, CRecordset::readOnly);
    RowsToTemplateFacts(rs, templateName, quoted);
  } catch (const CDBException &e) {
    status = exceptionStatus(e);
    return 0;
  }
  status = "OK";
  return 1;
}

int RowsToInstances(CVarRecordset &rs, const std::string &className, std::string &text, bool quoted) {
  const std::string head = "(makeinstance of " + factWords(className) + " ";
  const std::vector<std::string> slotHeads = slotHeadsOf(rs);
  // A refused row leaves the recordset open on purpose: the caller finds it there.
  return walkRows(rs, [&]() {
           text = head;
           appendSlots(text, rs, slotHeads, quoted, true);
           text += ")";
           return engine::makeInstance(text.c_str()) != nullptr;
         })
             ? 1
             : 0;
}

namespace {

// The worker of QueryODBC: its results are QueryODBC's.
int ODBCExecuteSQL(const std::string &dataSourceName, const std::string &statement) {
  trace("will open db");
  trace(logText(dataSourceName));
  CDatabase db;
  try {
    db.OpenEx(connectionText(dataSourceName), CDatabase::noOdbcDialog);
  } catch (const CDBException &e) {
    trace("Error opening ODBC database");
    err_msg("Error opening ODBC database");
    return e.m_nRetCode;
  }
  trace("will create create");  // the doubled word is the earlier build's own
  trace(logText(statement));
  try {
    db.ExecuteSQL(statement);
    trace("will close");
    db.Close();
  } catch (const CDBException &e) {
    err_msg_with("Database error processing ODBC query %s", statement);
    return e.m_nRetCode;
  } catch (const std::exception &) {
    err_msg_with("Error processing ODBC query %s", statement);
    return 300;
  }
  trace("done?");  // the earlier build's own trace text, kept deliberately
  return 0;
}

}  // namespace

// (AssertSQL data-source template query): 0 when the query ran and every row
// was offered as a fact, 0 after an argument's line in the page, else the
// failure's code (see ODBCSelectToFacts). Further arguments are ignored.
int AssertSQLODBC() {
  trace("@5");
  if (!requiredHasType(functionWord, 1, engine::Type::string)) {
    pagePrint("First argument to FUNCTION (the ODBC connection) must be a string");
    return 0;
  }
  std::string connect = connectionText(argText(1));
  std::string templateName, query;
  if (!requiredText(2, templateName)) {
    pagePrint("Second argument to FUNCTION (the template name) must be a string");
    return 0;
  }
  if (!requiredText(3, query)) {
    pagePrint("Third argument to FUNCTION (the query string) must be a string");
    return 0;
  }
  trace("@6");
  return ODBCSelectToFacts(query, connect, templateName, true);
}

// (QueryODBC data-source statement): 0 when the statement ran, 400 or 401 for
// a missing or wrong argument, else the failure's code (see ODBCExecuteSQL).
int CQueryODBC() {
  trace("@4");
  if (!requiredHasType(functionWord, 1, engine::Type::string)) {
    err_msg("First argument to FUNCTION (the ODBC connection) must be a string");
    return 400;
  }
  if (!requiredHasType(functionWord, 2, engine::Type::string)) {
    err_msg("Second argument to FUNCTION must be the query string");
    return 401;
  }
  trace("@3");
  return ODBCExecuteSQL(argText(1), argText(2));
}
