// Database handles and the DAO start-up: OpenDatabase, CloseDatabase and
// IsDatabaseOpen, and the reporter of DAO failures.
#include <string>

#include "data/data.h"
#include "data/state.h"
#include "base/base.h"

DataState dataState;

void DataState::reset() {
  recordsets.clear();
  odbcDatabases.clear();
  daoDatabases.clear();
  for (DatabaseEntry &entry : dbTable) entry = DatabaseEntry();
  for (RecordsetEntry &entry : rsTable) entry = RecordsetEntry();
  numDatabases = 0;
  numRecordsets = 0;
  daoInitialized = 0;
  daoStarted = false;
}

void DAOReportError(CDaoException *error) {
  if (!error->m_pErrorInfo) {
    err_msg("ERROR:CDaoException\n\n");
    return;
  }
  err_msg_with("%s  (%ld)\n\n", error->m_strDescription, error->m_lErrorCode);
}

void reportAndRelease(CDaoException *error) {
  DAOReportError(error);
  error->Delete();
}

// The entry is read whatever the count says: an entry above it still holds
// its open database when an earlier handle was closed.
CDaoDatabase *openDaoDatabase(int handle) {
  if (handle < 0 || handle >= MAX_DB) return nullptr;
  return dataState.dbTable[handle].openDao();
}

CDatabase *openOdbcDatabase(int handle) {
  if (handle < 0 || handle >= MAX_DB) return nullptr;
  return dataState.dbTable[handle].openOdbc();
}

void refuseDatabaseHandle(const char *function, int handle, const char *kind) {
  err_msg(formatText("%s: the database handle %d names no open %sdatabase", function, handle, kind).c_str());
}

bool daoReady(const char *function, const char *consequence) {
  if (dataState.daoInitialized) return true;
  err_msg(formatText("%s: DAO could not initialize when application started%s", function, consequence).c_str());
  return false;
}

void refuseTableHandle(const char *function, int handle) {
  err_msg(formatText("%s: the table handle %d names no open table", function, handle).c_str());
}

// The workspace only starts the engine: it is not kept, and nothing refers to
// it afterwards. A start-up failure is shown the library's way, unlogged.
void DAOInitialize() {
  CDaoWorkspace workspace;
  traceStep(0, "creating db workspace\n");
  if (environmentHas("NODAO")) return;
  try {
    workspace.Create("VersionWorkspace", "Admin", "");
    dataState.daoInitialized = 1;
    dataState.daoStarted = true;
  } catch (CDaoException *error) {
    error->ReportError();
    error->Delete();
  }
}

void DAOShutdown() {
  if (dataState.daoStarted) AfxDaoTerm();
}

void closeDataHandles() { dataState.reset(); }

namespace {

// A database that fails to open still takes its entry and its handle.
int DAOOpen(const std::string &name, const std::string &kind) {
  if (!daoReady("DAOOpen", ".  Prohibiting further database access.")) return 0;
  if (dataState.numDatabases >= MAX_DB) {
    err_msg("Too many databases are open already.");
    if (!earlierBuild) dataState.daoInitialized = 0;
    return 0;
  }
  traceStep(0, "about to make new for ");
  traceStep(0, logText(name).c_str());
  DatabaseEntry &entry = dataState.dbTable[dataState.numDatabases];
  entry.kind = daoKind;
  try {
    dataState.daoDatabases.push_back(std::make_unique<CDaoDatabase>());
    entry.dao = dataState.daoDatabases.back().get();
    entry.odbc = nullptr;
    if (kind == "DAO") entry.dao->Open(name.c_str(), false, false, "");
  } catch (CDaoException *error) {
    reportAndRelease(error);
  }
  traceStep(0, "opened dao db");
  ++dataState.numDatabases;
  return 1;
}

// A data source that fails to open leaves the count as it was.
int ODBCOpen(const std::string &name) {
  if (dataState.numDatabases >= MAX_DB) {
    err_msg("Too many databases are open already.Prohibiting further database use.");  // no blank: deliberate
    return 0;
  }
  traceStep(0, "about to make new ODBC for ");
  traceStep(0, logText(name).c_str());
  DatabaseEntry &entry = dataState.dbTable[dataState.numDatabases];
  entry.kind = odbcKind;
  dataState.odbcDatabases.push_back(std::make_unique<CDatabase>());
  entry.odbc = dataState.odbcDatabases.back().get();
  entry.dao = nullptr;
  try {
    if (!entry.odbc->Open(name, false, false, "ODBC;", true)) return 0;
  } catch (const CDBException &error) {
    err_msg_with("ODBCOpen: %s", error.m_strError);
    return 0;
  }
  ++dataState.numDatabases;
  traceStep(0, "opened ODBC db");
  return 1;
}

}  // namespace

// The kind "DAO" (exactly) opens a DAO database file; any other kind names an
// ODBC data source. The result is 1 when an entry was filled, not the handle.
int DatabaseOpen() {
  std::string kind = argText(1);
  std::string name = argText(2);
  if (!checkArgCount("DBOpen", engine::Count::atLeast, 2, "DBOpen requires at least two arguments", err_msg))
    return 0;
  if (!countIs(engine::Count::noMoreThan, 6, "Invalid number of arguments for DBOpen", err_msg)) return 0;
  // Arguments 3 to 6 are read and have no effect.
  for (int position = 3; argPresent(position); ++position) {
    if (position <= 4)
      argInt(position);
    else
      argText(position);
  }
  traceStep(0, "opening ");
  if (kind == "DAO") return DAOOpen(name, kind);
  return ODBCOpen(name);
}

// A handle at or above the count closes nothing, silently; the entry keeps
// its kind and its object.
void DatabaseClose() {
  if (!checkArgCount("CloseDatabase", engine::Count::exactly, 1, "CloseDatabase takes exactly 1 argument", err_msg))
    return;
  int handle = argInt(1);
  if (handle < 0) {
    refuseDatabaseHandle("CloseDatabase", handle, "");
    return;
  }
  if (handle >= dataState.numDatabases) return;
  DatabaseEntry &entry = dataState.dbTable[handle];
  if (entry.kind == daoKind) {
    if (!daoReady("CloseDatabase")) return;
    if (entry.dao && entry.dao->IsOpen()) entry.dao->Close();
  } else if (entry.odbc && entry.odbc->IsOpen()) {
    entry.odbc->Close();
  }
  --dataState.numDatabases;
}

// The entry is read whatever the count says: a closed handle answers 0. Only a
// handle that never named a database is refused.
int IsDatabaseOpen() {
  if (!daoReady("IsDatabaseOpen")) return 0;
  if (!checkArgCount("IsDatabaseOpen", engine::Count::exactly, 1)) return 0;
  int handle = argInt(1);
  if (handle < 0 || handle >= MAX_DB || dataState.dbTable[handle].kind == neverFilled) {
    err_msg(formatText("IsDatabaseOpen: the database handle %d has never named a database", handle).c_str());
    return 0;
  }
  const DatabaseEntry &entry = dataState.dbTable[handle];
  return entry.openDao() || entry.openOdbc() ? 1 : 0;
}
