// The database classes over the unixODBC driver manager.
#include "platform/odbc/odbc.h"

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>
#include <strings.h>

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace {

// One ODBC environment for the process, made on first use: a request that
// never touches ODBC never loads a driver.
//
// The drivers load the driver manager's settings library when they connect,
// and it would be unloaded with them at each disconnect, taking the settings it
// has read (and the memory holding them) along; it stays loaded for the process
// instead, so a second connection reads no file again and the memory stays
// accounted for. Where the library has another name nothing is kept.
SQLHENV environment() {
  // The handle is made once, on the first call, and kept for the process; a failed allocation is
  // kept too, so every later call returns the null handle without trying again.
  static SQLHENV handle = [] {
    // The returned handle is dropped: RTLD_NODELETE alone keeps the library mapped after every
    // later dlclose, the drivers' included.
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    SQLHENV made = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &made))) return SQLHENV(SQL_NULL_HENV);
    // The version is set before any connection handle is allocated from the environment, as the
    // driver manager requires of ODBC 3 handles.
    SQLSetEnvAttr(made, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return made;
  }();
  return handle;
}

// The diagnostics that the last call on a handle left, as an exception.
CDBException diagnosed(SQLRETURN code, SQLSMALLINT handleType, SQLHANDLE handle, const char *fallback) {
  std::string error, origin;
  // Records are read from 1 upward until SQLGetDiagRec stops succeeding; two records give
  // "first\nsecond" and two origin lines. A null handle reads none, so the fallback text is used.
  for (SQLSMALLINT record = 1; handle != SQL_NULL_HANDLE; ++record) {
    SQLCHAR state[6] = {0};
    SQLCHAR message[SQL_MAX_MESSAGE_LENGTH] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLRETURN got = SQLGetDiagRec(handleType, handle, record, state, &native, message, sizeof message, &length);
    if (!SQL_SUCCEEDED(got)) break;
    if (!error.empty()) error += '\n';
    error += reinterpret_cast<const char *>(message);
    char line[64];
    // A line too long for the 64 bytes is cut short by snprintf rather than overrunning.
    std::snprintf(line, sizeof line, "State:%s,Native:%ld\n", reinterpret_cast<const char *>(state),
                  static_cast<long>(native));
    origin += line;
  }
  if (error.empty()) error = fallback;
  return CDBException(code, error, origin);
}

// Unlike SQL_SUCCEEDED, this also accepts SQL_NEED_DATA and SQL_NO_DATA, so a fetch past the last
// row or a statement that touched no row does not throw.
bool passes(SQLRETURN code) {
  return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO || code == SQL_NEED_DATA || code == SQL_NO_DATA;
}

// A statement handle that is freed on every way out.
struct StatementHandle {
  SQLHSTMT handle = SQL_NULL_HSTMT;
  ~StatementHandle() {
    if (handle != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, handle);
  }
};

template <typename Call>
SQLRETURN repeated(Call call) {
  SQLRETURN code;
  do code = call(); while (code == SQL_STILL_EXECUTING);
  return code;
}

// Its length without the terminator, sizeof - 1, is 4.
const char dataSourceNamePrefix[] = "DSN=";

}  // namespace

CDBException::CDBException(short retCode, const std::string &error, const std::string &stateNativeOrigin)
    : std::runtime_error(error), m_nRetCode(retCode), m_strError(error), m_strStateNativeOrigin(stateNativeOrigin) {}

// The refused characters are those that delimit, quote or assign in a connection text, so a name
// cannot add attributes after DSN=; an embedded NUL would cut the text short.
bool isAcceptableDataSourceName(const std::string &name) {
  return !name.empty() && name.find_first_of("[]{}(),;?*=!@\\") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

CDatabase::CDatabase() = default;

CDatabase::~CDatabase() { Close(); }

bool CDatabase::Open(const std::string &dataSourceName, bool, bool readOnly, const std::string &, bool) {
  connect(dataSourceName, readOnly);
  return true;
}

// The prefix must be exactly "DSN=" in capitals; "DSN=a;UID=b" passes here, but connect then
// refuses "a;UID=b" for its ';' and '='.
bool CDatabase::OpenEx(const std::string &connect, unsigned options) {
  if (connect.compare(0, sizeof dataSourceNamePrefix - 1, dataSourceNamePrefix) != 0)
    throw CDBException(SQL_ERROR, "A connection text names its data source as DSN=name and nothing else");
  this->connect(connect.substr(sizeof dataSourceNamePrefix - 1), (options & openReadOnly) != 0);
  return true;
}

void CDatabase::connect(const std::string &dataSourceName, bool readOnly) {
  if (!isAcceptableDataSourceName(dataSourceName))
    throw CDBException(SQL_ERROR, "Data source name refused: it is empty or holds one of []{}(),;?*=!@\\");
  // The name is checked before this, so a refused name leaves an open connection as it was; an
  // accepted one closes it before the new attempt.
  Close();
  SQLHENV env = environment();
  if (env == SQL_NULL_HENV) throw CDBException(SQL_ERROR, "The ODBC driver manager could not be started");
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLRETURN code = SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!SQL_SUCCEEDED(code)) throw diagnosed(code, SQL_HANDLE_ENV, env, "No connection handle");
  // The access mode is set on the handle before it connects.
  if (readOnly)
    SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
  std::string text = dataSourceNamePrefix + dataSourceName;
  SQLSMALLINT outLength = 0;
  code = repeated([&] {
    return SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(&text[0]), static_cast<SQLSMALLINT>(text.size()),
                            nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
  });
  if (!SQL_SUCCEEDED(code)) {
    // The diagnostics are read before the handle is freed, since freeing it discards them.
    CDBException failure = diagnosed(code, SQL_HANDLE_DBC, dbc, "The data source could not be connected");
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    throw failure;
  }
  connection_ = dbc;
  // connect_ holds "ODBC;DSN=name" while the connection is open.
  connect_ = "ODBC;" + text;
}

void CDatabase::ExecuteSQL(const std::string &statement) {
  if (!IsOpen()) throw CDBException(CDBException::notOpen, "The database is not open");
  StatementHandle stmt;
  SQLRETURN code = SQLAllocHandle(SQL_HANDLE_STMT, connection_, &stmt.handle);
  if (!SQL_SUCCEEDED(code)) throw diagnosed(code, SQL_HANDLE_DBC, connection_, "No statement handle");
  std::string text = statement;
  code = repeated([&] {
    return SQLExecDirect(stmt.handle, reinterpret_cast<SQLCHAR *>(&text[0]), static_cast<SQLINTEGER>(text.size()));
  });
  // The rows of every result, if any, are discarded.
  while (code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO)
    code = repeated([&] { return SQLMoreResults(stmt.handle); });
  // The loop ends on SQL_NO_DATA after the last result, which passes; any error ends it and is
  // thrown with the statement's diagnostics before stmt frees the handle.
  if (!passes(code)) throw diagnosed(code, SQL_HANDLE_STMT, stmt.handle, "The statement failed");
}

void CDatabase::Close() {
  // Closing a database that is not open does nothing, so the destructor may call it after Close.
  if (!connection_) return;
  SQLDisconnect(connection_);
  SQLFreeHandle(SQL_HANDLE_DBC, connection_);
  connection_ = nullptr;
  connect_.clear();
}

std::string CDatabase::GetDatabaseName() const {
  if (!IsOpen()) return "";
  char name[256] = {0};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(connection_, SQL_DATABASE_NAME, name, sizeof name, &length))) return "";
  return name;
}

CRecordset::CRecordset(CDatabase *database) : database_(database) {}

CRecordset::~CRecordset() { Close(); }

// A missing or closed database, or no statement handle, gives false; every later failure closes
// the recordset and throws.
bool CRecordset::Open(unsigned, const std::string &statement, unsigned long options) {
  if (!database_ || !database_->IsOpen()) return false;
  Close();
  // Only a text beginning with SELECT in any case, or an ODBC escape such as "{call p}", is run; a
  // bare table name is refused.
  if (strncasecmp(statement.c_str(), "SELECT", 6) != 0 && statement.compare(0, 1, "{") != 0)
    throw CDBException(CDBException::emptyColumnList, "A table name was given to a recordset that binds no column");
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, database_->connectionHandle(), &statement_))) {
    statement_ = nullptr;
    return false;
  }
  if (options & readOnly)
    SQLSetStmtAttr(statement_, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY), 0);
  // A driver that keeps no row status leaves the row "not deleted".
  rowStatus_ = SQL_ROW_SUCCESS;
  // The driver writes the status of each fetched row into rowStatus_, which lives as long as the
  // statement handle, since Close frees the handle.
  SQLSetStmtAttr(statement_, SQL_ATTR_ROW_STATUS_PTR, &rowStatus_, 0);
  try {
    std::string text = statement;
    checked([&] {
      return SQLExecDirect(statement_, reinterpret_cast<SQLCHAR *>(&text[0]), static_cast<SQLINTEGER>(text.size()));
    });
    SQLSMALLINT columns = 0;
    checked([&] { return SQLNumResultCols(statement_, &columns); });
    m_nResultCols = columns;
    PreBindFields();
    m_bBOF = m_bEOF = m_bDeleted = false;
    Move(1, fetchNext);
    // The first row is fetched on opening, so an empty result is at both BOF and EOF, and any
    // other at neither.
    m_bBOF = m_bEOF;
  } catch (...) {
    Close();
    throw;
  }
  return true;
}

void CRecordset::Move(long nRows, unsigned short fetchType) {
  if (!IsOpen()) throw CDBException(CDBException::notOpen, "The recordset is not open");
  if (nRows < 1 || fetchType != fetchNext)
    throw CDBException(CDBException::forwardOnly, "A forward-only recordset moves forward only");
  // A statement without result columns, such as an update, has no rows to fetch, so it stands at
  // both ends.
  if (m_nResultCols < 1) {
    m_bBOF = m_bEOF = true;
    m_bDeleted = false;
    return;
  }
  // Move(3) fetches up to three rows, stopping at the end; m_bDeleted tells of the last row
  // fetched.
  for (long row = 0; row < nRows && !m_bEOF; ++row) {
    rowStatus_ = SQL_ROW_SUCCESS;
    if (checked([&] { return SQLFetch(statement_); }) == SQL_NO_DATA) {
      m_bEOF = true;
      m_bDeleted = false;
      return;
    }
    m_bBOF = false;
    m_bDeleted = rowStatus_ == SQL_ROW_DELETED;
  }
}

void CRecordset::Close() {
  if (!statement_) return;
  SQLFreeHandle(SQL_HANDLE_STMT, statement_);
  statement_ = nullptr;
  m_nResultCols = 0;
  // After closing, the recordset reads as empty, as after an empty result.
  m_bBOF = m_bEOF = true;
  m_bDeleted = false;
}

bool CRecordset::GetFieldText(unsigned short column, std::string &text, size_t limit) {
  text.clear();
  // A piece is one byte larger than what it carries: the driver ends each
  // piece of character text with a terminator.
  char piece[4096];
  // With limit 10 a piece is 11 bytes; with limit 10000 it is 4096 and carries at most 4095.
  SQLLEN size = limit < sizeof piece ? static_cast<SQLLEN>(limit) + 1 : static_cast<SQLLEN>(sizeof piece);
  while (text.size() < limit) {
    SQLLEN indicator = 0;
    SQLRETURN code = checked([&] { return SQLGetData(statement_, column, SQL_C_CHAR, piece, size, &indicator); });
    if (code == SQL_NO_DATA) break;
    // A NULL column gives empty text and false, with no piece kept.
    if (indicator == SQL_NULL_DATA) {
      text.clear();
      return false;
    }
    // The indicator is the length still left; when it is unknown or exceeds the piece, the piece
    // was filled to size - 1. A 6000-byte text with size 4096 gives 4095 bytes, then 1905 with
    // SQL_SUCCESS.
    size_t got = indicator == SQL_NO_TOTAL || indicator >= size ? static_cast<size_t>(size - 1)
                                                                 : static_cast<size_t>(indicator);
    // The append never passes limit: with limit 10 only 10 of a piece are kept, and the loop then
    // ends.
    text.append(piece, std::min(got, limit - text.size()));
    if (code == SQL_SUCCESS) break;
  }
  return true;
}

void CRecordset::Check(short code) {
  // Codes that passes accepts return normally, SQL_NO_DATA among them.
  if (!passes(code)) ThrowDBException(code);
}

void CRecordset::ThrowDBException(short code) {
  // A closed recordset has a null statement handle, so the exception carries only the fallback
  // text.
  throw diagnosed(code, SQL_HANDLE_STMT, statement_, "The ODBC call failed");
}
