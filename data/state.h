// The data-access state of the process: the tables behind the rules' database
// and table handles, and whether the DAO engine started. One request is one
// process, so the tables live exactly as long as the request.
#ifndef KESTRELON_DATA_STATE_H
#define KESTRELON_DATA_STATE_H

#include <memory>
#include <vector>

#include "platform/dao/dao.h"
#include "platform/odbc/odbc.h"

constexpr int MAX_DB = 10;
constexpr int MAX_RS = 40;

enum DatabaseKind : int { neverFilled = 0, daoKind = 1, odbcKind = 2 };

// One database handle. The object that matches the kind is set; the entry
// keeps both after a close, so that a closed handle still answers "not open".
struct DatabaseEntry {
  int kind = neverFilled;
  CDaoDatabase *dao = nullptr;
  CDatabase *odbc = nullptr;

  // The entry's database when it is of that kind and open, else null.
  CDaoDatabase *openDao() const { return kind == daoKind && dao && dao->IsOpen() ? dao : nullptr; }
  CDatabase *openOdbc() const { return kind == odbcKind && odbc && odbc->IsOpen() ? odbc : nullptr; }
};

struct RecordsetEntry {
  int database = 0;  // the database handle the table was opened on
  CDaoRecordset *recordset = nullptr;
};

struct DataState {
  // A handle is the index of its entry; opening fills the entry at the count
  // and raises it, closing lowers the count and moves nothing, so the tables
  // work as stacks.
  DatabaseEntry dbTable[MAX_DB];
  int numDatabases = 0;
  RecordsetEntry rsTable[MAX_RS];
  int numRecordsets = 0;
  // 1 once the DAO engine started; cleared for the rest of the process by the
  // failures that prohibit further DAO use.
  int daoInitialized = 0;
  bool daoStarted = false;

  // Every database and recordset object made in the process. Entries point
  // into these; an object outlives its entry (a reused entry forgets it, but a
  // table opened on it may still refer to it) and goes when the state does.
  // Tables are declared last so that they go first.
  std::vector<std::unique_ptr<CDaoDatabase>> daoDatabases;
  std::vector<std::unique_ptr<CDatabase>> odbcDatabases;
  std::vector<std::unique_ptr<CDaoRecordset>> recordsets;

  void reset();
};

extern DataState dataState;

// The error page for a DAO failure; the caller releases the exception.
void DAOReportError(CDaoException *error);
// The error page for a DAO failure, and the exception released: for a caller
// that goes on with its own result.
void reportAndRelease(CDaoException *error);

// The open database of a handle, of the kind asked, or null. Any entry of the
// table may answer, also one at or above the database count.
CDaoDatabase *openDaoDatabase(int handle);
CDatabase *openOdbcDatabase(int handle);

// True when the DAO engine started with the application; otherwise false after
// the error page "FUNCTION: DAO could not initialize when application started"
// with the consequence appended (empty, or the function's own sentence).
bool daoReady(const char *function, const char *consequence = "");

// The error page for a handle that names no usable database or table.
void refuseDatabaseHandle(const char *function, int handle, const char *kind);
void refuseTableHandle(const char *function, int handle);

#endif
