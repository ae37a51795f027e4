// DAO tables walked row by row: OpenTable, TableAtEnd, ReadRecord, NextRecord
// and CloseTable. Each row reaches the rules as the fact
// (record <table> <value> ... ), every value followed by a blank.
#include <string>

#include "data/data.h"
#include "data/recordsets.h"
#include "data/rowfacts.h"
#include "data/state.h"
#include "data/values.h"
#include "base/base.h"

namespace {

// The open table of a handle, or null: a handle outside the table, an entry
// never filled, or a recordset that is closed (also with its database) never
// reaches the recordset. Neither the table count nor the database entry is
// asked: a table is walked through its own recordset, on its own database,
// also when a later open has filled its database's entry again.
CDaoRecordset *openTable(int handle) {
  if (handle < 0 || handle >= MAX_RS) return nullptr;
  CDaoRecordset *recordset = dataState.rsTable[handle].recordset;
  return recordset && recordset->IsOpen() ? recordset : nullptr;
}

// Whether the database entry that an open table names is still a DAO entry;
// an ODBC source may have filled it again after a close.
bool onDaoEntry(int handle) { return dataState.dbTable[dataState.rsTable[handle].database].kind == daoKind; }

// A failure while the table opens prohibits DAO for the rest of the process.
void DAORecordOpen(int handle, CDaoDatabase *database, const std::string &table) {
  traceStep(0, "record open");
  // The earlier build's own trace text, kept deliberately.
  traceStep(0, formatText("db %d (should be 1?)", handle).c_str());
  if (baseState.traceOn) wr_log("about to make new rs");
  try {
    dataState.recordsets.push_back(std::make_unique<CDaoRecordset>(database));
    CDaoRecordset *recordset = dataState.recordsets.back().get();
    dataState.rsTable[dataState.numRecordsets].recordset = recordset;
    // The brackets let a name hold blanks; a name that could close them is
    // refused, so that no table name changes the statement.
    if (table.find(']') != std::string::npos) AfxThrowDaoException(3125, table);
    traceStep(0, "opening actual dynaset");
    recordset->Open(dbOpenDynaset, ("Select * From [" + table + "]").c_str(), 0);
    if (baseState.traceOn) wr_log("opened rs");
    dataState.rsTable[dataState.numRecordsets].database = handle;
    ++dataState.numRecordsets;
    if (baseState.traceOn) wr_log("done DAORecordOpen");
  } catch (CDaoException *error) {
    reportAndRelease(error);
    err_msg("DAO error, prohibiting future DAO use.");
    dataState.daoInitialized = 0;
  }
}

// A failure while a value is read ends the values; the fact is still closed
// and asserted with those read before it.
void DAORecordRead(CDaoRecordset *recordset, int fields) {
  std::string name = recordset->GetName();
  DaoRowFacts row(name);
  // The relation first: a value that throws is not read twice.
  if (row.direct() && row.takesRelation()) {
    row.begin();
    bool sure = true;
    for (int index = 0; sure && index < fields; ++index) {
      COleVariant value;
      try {
        value = recordset->GetFieldValue(index);
      } catch (CDaoException *error) {
        reportAndRelease(error);
        break;
      }
      sure = row.add(value);
    }
    if (sure && row.assertRow()) return;
  }
  std::string fact = recordStart(name);
  for (int index = 0; index < fields; ++index) {
    try {
      fact += VariantToText(recordset->GetFieldValue(index));
    } catch (CDaoException *error) {
      reportAndRelease(error);
      break;
    }
    traceStep(0, "got field");
    fact += ' ';
  }
  fact += ')';
  if (baseState.traceOn) wr_log("asserting record");
  assertRowFact(fact, "record " + name);
}

}  // namespace

// Takes the table name first and the database handle second. Returns 1 once
// the open was tried, also when it failed.
int OpenRS() {
  std::string table = argText(1);
  int handle = argInt(2);
  // Nothing ends: the words are the message only.
  if (!daoReady("OpenTable", ".  Declaring application done.")) return 0;
  if (!countIs(engine::Count::exactly, 2, "OpenTable takes 2 argument", err_msg)) return 0;
  if (dataState.numRecordsets >= MAX_RS) {
    err_msg("Too many tables have been opened");
    return 0;
  }
  CDaoDatabase *database = openDaoDatabase(handle);
  if (!database) {
    refuseDatabaseHandle("OpenTable", handle, "DAO ");
    return 0;
  }
  traceStep(0, "got arguments");
  DAORecordOpen(handle, database, table);
  return 1;
}

// 1 once the walk has passed the last row, so also at once for an empty table;
// a table whose database entry an ODBC source filled again answers 1, and a
// refused handle too, so that a walk over either ends.
int EndOfRS() {
  if (!daoReady("TableAtEnd")) return 0;
  if (!countIs(engine::Count::exactly, 1, "TableAtEnd takes 1 argument", err_msg)) return 0;
  int handle = argInt(1);
  CDaoRecordset *recordset = openTable(handle);
  if (!recordset) {
    refuseTableHandle("TableAtEnd", handle);
    return 1;
  }
  if (!onDaoEntry(handle)) return 1;
  traceStep(0, "will check out a dao db for eof");
  try {
    return recordset->IsEOF() ? 1 : 0;
  } catch (CDaoException *error) {
    reportAndRelease(error);
    return 1;
  }
}

int ReadRecord() {
  int handle = argInt(1);
  if (!daoReady("ReadRecord")) return 0;
  if (!countIs(engine::Count::exactly, 1, "ReadRecord takes 1 argument", err_msg)) return 0;
  if (handle >= dataState.numRecordsets) {
    err_msg("That record set has not been opened yet");
    return 0;
  }
  CDaoRecordset *recordset = openTable(handle);
  if (!recordset) {
    refuseTableHandle("ReadRecord", handle);
    return 0;
  }
  try {
    DAORecordRead(recordset, recordset->GetFieldCount());
  } catch (CDaoException *error) {
    reportAndRelease(error);
    return 0;
  }
  return 1;
}

// A move past the last row is a DAO error, reported; the result is then 0. A
// table whose database entry an ODBC source filled again is not moved: 1.
int NextRecord() {
  int handle = argInt(1);
  if (!countIs(engine::Count::exactly, 1, "NextRecord takes 1 argument", err_msg)) return 0;
  if (!daoReady("NextRecord")) return 0;
  CDaoRecordset *recordset = openTable(handle);
  if (!recordset) {
    refuseTableHandle("NextRecord", handle);
    return 0;
  }
  traceStep(0, "going to go to next record, #rs=");
  traceStep(0, std::to_string(dataState.numRecordsets).c_str());
  if (!onDaoEntry(handle)) return 1;
  try {
    recordset->MoveNext();
  } catch (CDaoException *error) {
    reportAndRelease(error);
    return 0;
  }
  traceStep(0, "moved");
  return 1;
}

// 1 after a close (also of a table already closed with its database), 0 after
// a message or for a handle at or above the count, which closes nothing.
int CloseRS() {
  if (!daoReady("CloseTable")) return 0;
  if (!checkArgCount("CloseTable", engine::Count::exactly, 1, "CloseTable takes exactly 1 argument", err_msg))
    return 0;
  int handle = argInt(1);
  if (handle < 0) {
    refuseTableHandle("CloseTable", handle);
    return 0;
  }
  if (handle >= dataState.numRecordsets) return 0;
  CDaoRecordset *recordset = dataState.rsTable[handle].recordset;
  if (recordset && recordset->IsOpen()) recordset->Close();
  --dataState.numRecordsets;
  return 1;
}

void DAORecordClose(CDaoRecordset *recordset) {
  if (!daoReady("DAORecordClose")) return;
  recordset->Close();
}
