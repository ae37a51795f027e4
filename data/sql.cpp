// SQL statements and the rows of a query as record facts: AssertTable,
// DAOAssertSQL and DoSQL. A DAO row is (record <name> <value> ... ), each
// value a word of its own followed by a blank; an ODBC row carries all its
// column texts in one string, (record <name> "<text> <text> ... ").
#include <exception>
#include <new>
#include <string>

#include "data/data.h"
#include "data/rowfacts.h"
#include "data/state.h"
#include "data/values.h"
#include "data/varrecordset.h"
#include "base/base.h"
#include "base/facttext.h"

namespace {

// The word after FROM: the first upper-case FROM anywhere (also inside a
// longer word), then the first blank after it, then blanks skipped, then the
// characters up to the next blank. False when there is no such word.
bool tableNameOf(const std::string &statement, std::string &table) {
  size_t from = statement.find("FROM");
  if (from == std::string::npos) return false;
  size_t blank = statement.find(' ', from);
  if (blank == std::string::npos) return false;
  size_t start = statement.find_first_not_of(' ', blank);
  if (start == std::string::npos) return false;
  table = statement.substr(start, statement.find(' ', start) - start);
  return true;
}

// The rows of a DAO query, each fact begun with "(record <name> ". A failure
// ends the walk; the row being built is dropped, the rows before it stay.
// DAOAssertSQL also traces each value into the earlier build's trace file.
void assertDaoRows(CDaoRecordset &recordset, const std::string &name, bool traceEachValue) {
  int fields = recordset.GetFieldCount();
  traceStep(0, formatText("field count = %d", fields).c_str());
  const std::string start = recordStart(name);
  std::string fact;
  DaoRowFacts rows(name);
  while (!recordset.IsEOF()) {
    if (rows.direct() && rows.assertRow(recordset, fields)) {
      recordset.MoveNext();
      continue;
    }
    fact = start;
    if (baseState.traceOn) wr_log(logText(fact));
    for (int index = 0; index < fields; ++index) {
      fact += VariantToText(recordset.GetFieldValue(index));
      fact += ' ';
      if (traceEachValue) {
        traceStep(0, "got value");
        traceStep(0, logText(fact).c_str());
      }
    }
    fact += ')';
    if (baseState.traceOn) wr_log(logText(fact));
    traceStep(0, logText(fact).c_str());
    assertRowFact(fact, "record " + name);
    recordset.MoveNext();
  }
}

int DAOCopyTable(CDaoDatabase *database, const std::string &table, const std::string &statement) {
  CDaoRecordset recordset(database);
  traceStep(0, "Going to process query DAO");
  try {
    if (baseState.traceOn) wr_log(logText(statement));
    recordset.Open(dbOpenDynaset, statement.c_str(), 0);
    traceStep(0, "at 2");
    assertDaoRows(recordset, table, false);
    traceStep(0, "DAO QUERY DONE");
  } catch (CDaoException *error) {
    reportAndRelease(error);
  }
  recordset.Close();
  traceStep(0, "DAO Query returning");
  return 1;
}

// The column texts of a row between one pair of double quotes; an empty one
// stands as nil (the earlier build leaves it empty).
std::string odbcRowText(CVarRecordset &recordset, const std::string &start, int columns) {
  std::string fact = start;
  for (short index = 0; index < columns; ++index) {
    std::string value = recordset.GetColumnValue(index);
    if (value.empty()) {
      if (!earlierBuild) fact += "nil";
    } else {
      std::string quoted = quoteFactValue(value);
      fact.append(quoted, 1, quoted.size() - 2);
    }
    fact += ' ';
  }
  return fact + "\")";
}

int ODBCCopyTable(CDatabase *database, const std::string &table, const std::string &statement) {
  if (baseState.traceOn) wr_log("Going to process ODBC query");
  CVarRecordset recordset(database);
  if (baseState.traceOn) {
    wr_log(logText(database->GetDatabaseName()));
    wr_log(logText(statement));
  }
  bool opened = false;
  try {
    opened = recordset.Open(CRecordset::forwardOnly, statement, CRecordset::none);
  } catch (const CDBException &) {
    err_msg(earlierBuild ? "error in DAO:" : "error in ODBC:");
    return 1;
  } catch (const std::bad_alloc &) {
    err_msg(earlierBuild ? "memory error in DAO:" : "memory error in ODBC:");
    return 1;
  } catch (const std::exception &) {
    err_msg("Error in opening recordset");
    return 1;
  }
  if (!opened) {
    traceStep(0, "Open failed");
    // The words are the message only: only the earlier build prohibits DAO.
    err_msg("Prohibiting future DAO use.");
    if (earlierBuild) dataState.daoInitialized = 0;
    return 1;
  }
  traceStep(0, "Open succeeded");
  traceStep(0, "at 2");
  int columns = recordset.GetColumnCount();
  traceStep(0, formatText("field count = %d", columns).c_str());
  const std::string start = recordStart(table) + "\"";
  try {
    while (!recordset.IsEOF()) {
      traceStep(0, logText(start).c_str());
      std::string fact = odbcRowText(recordset, start, columns);
      if (baseState.traceOn) wr_log(logText(fact));
      assertRowFact(fact, "record " + table);
      recordset.MoveNext();
    }
  } catch (const CDBException &error) {
    err_msg_with("AssertTable: ODBC error while reading the rows: %s", error.m_strError);
  }
  recordset.Close();
  traceStep(0, "100");
  return 1;
}

int DAOSelectRows(CDaoDatabase *database, const std::string &statement, const std::string &name) {
  CDaoRecordset recordset(database);
  traceStep(0, "Going to process query DAO");
  traceStep(0, logText(statement).c_str());
  try {
    recordset.Open(dbOpenDynaset, statement.c_str(), 0);
    traceStep(0, "at dg2");
    assertDaoRows(recordset, name, true);
    traceStep(0, "direct DAO QUERY DONE");
    recordset.Close();
  } catch (CDaoException *error) {
    reportAndRelease(error);
  }
  traceStep(0, "DAO Query returning");
  return 1;
}

// Runs a statement for its effect through a temporary query definition, on
// the open database DoSQL found.
int MakeNewSQL(CDaoDatabase *database, const std::string &statement) {
  if (!daoReady("MakeNewSQL")) return 0;
  traceStep(0, "will create");
  traceStep(0, logText(statement).c_str());
  try {
    CDaoQueryDef query(database);
    query.Create("", statement.c_str());
    traceStep(0, "will execute query");
    query.Execute(dbDenyWrite | dbConsistent | dbFailOnError | dbSeeChanges);
  } catch (CDaoException *error) {
    reportAndRelease(error);
  }
  traceStep(0, "101");
  return 1;
}

// What the connection throws is left to DoSQL's handler.
void ODBCDoSQL(int handle, CDatabase *database, const std::string &statement) {
  traceStep(0, std::to_string(handle).c_str());
  traceStep(0, logText(statement).c_str());
  database->ExecuteSQL(statement);
  traceStep(0, "Sql done");
}

}  // namespace

// The facts are named after the word that follows FROM in the statement.
int QRXCopyDatabase() {
  int handle = argInt(1);
  std::string statement = argText(2);
  if (!countIs(engine::Count::atLeast, 2, "AssertTable takes 2 arguments", err_msg)) return 0;
  std::string table;
  if (!tableNameOf(statement, table)) {
    err_msg("AssertTable: the statement has no upper-case FROM followed by a table name");
    return 0;
  }
  if (baseState.traceOn) {
    wr_log("TABLE");
    wr_log(logText(table));
  }
  int result;
  if (CDaoDatabase *dao = openDaoDatabase(handle)) {
    result = DAOCopyTable(dao, table, statement);
  } else if (CDatabase *odbc = openOdbcDatabase(handle)) {
    result = ODBCCopyTable(odbc, table, statement);
  } else {
    refuseDatabaseHandle("AssertTable", handle, "");
    return 0;
  }
  traceStep(0, formatText("got result = %ld", static_cast<long>(result)).c_str());
  return result;
}

int CDAOSelect() {
  int handle = argInt(1);
  std::string statement = argText(2);
  std::string name = argText(3);
  if (!countIs(engine::Count::exactly, 3, "DAOAssertSQL takes 3 arguments", err_msg)) return 0;
  CDaoDatabase *database = openDaoDatabase(handle);
  if (!database) {
    refuseDatabaseHandle("DAOAssertSQL", handle, "DAO ");
    return 0;
  }
  return DAOSelectRows(database, statement, name);
}

// A statement whose first word is SELECT (upper case) goes to AssertTable;
// any other is run for its effect.
int DaoExecuteSQL() {
  int handle = argInt(1);
  if (!countIs(engine::Count::exactly, 2, "DoSQL takes 2 arguments", err_msg)) return 0;
  int result = 1;
  try {
    std::string statement = argText(2);
    if (statement.substr(0, statement.find(' ')) == "SELECT") {
      traceStep(0, "in this damn place");  // the earlier build's own trace text, kept deliberately
      result = QRXCopyDatabase();
    } else if (CDaoDatabase *dao = openDaoDatabase(handle)) {
      traceStep(0, "got arguments for ExecuteSQL");
      result = MakeNewSQL(dao, statement);
      traceStep(0, "did ExecuteSQL");
    } else if (CDatabase *odbc = openOdbcDatabase(handle)) {
      ODBCDoSQL(handle, odbc, statement);
      result = 1;
      traceStep(0, "got result in call");
    } else {
      refuseDatabaseHandle("DoSQL", handle, "");
      result = 0;
    }
  } catch (const std::exception &) {
    err_msg("error in loading DAO facts:");
  } catch (CDaoException *error) {
    error->Delete();
    err_msg("error in loading DAO facts:");
  }
  traceStep(0, "done with DAOexecutesql");
  return result;
}
