// ODBC data sources through the unixODBC driver manager, in the shape of the
// class library's database classes: a connection (CDatabase), a forward-only
// recordset with hooks for classes that learn their columns at run time
// (CRecordset), and the exception both raise (CDBException).
//
// Nothing here shows a dialog or prompts: a connection either opens with what
// the data source's entry holds, or fails with CDBException. The driver
// manager's own headers stay in the .cpp files: they define macros (BOOL among
// them) that would clash with the rest of the program.
#ifndef KESTRELON_PLATFORM_ODBC_ODBC_H
#define KESTRELON_PLATFORM_ODBC_ODBC_H

#include <stdexcept>
#include <string>

// A failed ODBC call or a refused use of these classes. m_nRetCode is the ODBC
// return code of the call (SQL_ERROR -1, SQL_INVALID_HANDLE -2 ...) or one of
// the layer's own codes below; m_strError is the driver manager's and driver's
// message text, m_strStateNativeOrigin their state, native code and origin.
class CDBException : public std::runtime_error {
 public:
  CDBException(short retCode, const std::string &error, const std::string &stateNativeOrigin = "");

  short m_nRetCode;
  std::string m_strError;
  std::string m_strStateNativeOrigin;

  // The layer's own return codes, beside ODBC's.
  static constexpr short emptyColumnList = 1003;  // a table name given to a recordset that binds no column
  static constexpr short forwardOnly = 1002;       // a move other than one row forward
  static constexpr short notOpen = 1004;           // a call on a connection or recordset that is not open
};

// True when a data source name may be handed to the driver manager: not empty,
// and none of []{}(),;?*=!@\ in it. Those characters would let a name that
// comes from a form add attributes to the connection text (another driver, a
// file, a login) or name a driver extension; such a name is refused before it
// reaches the driver manager.
bool isAcceptableDataSourceName(const std::string &name);

class CDatabase {
 public:
  // Options of OpenEx.
  enum : unsigned {
    openExclusive = 0x0001,
    openReadOnly = 0x0002,
    useCursorLib = 0x0004,
    noOdbcDialog = 0x0008,
  };

  CDatabase();
  virtual ~CDatabase();  // closes a connection that is still open
  CDatabase(const CDatabase &) = delete;
  CDatabase &operator=(const CDatabase &) = delete;

  // Connects to the data source of that name; the connect text, "ODBC;" or
  // further attributes after it, is kept for GetConnect but adds nothing to the
  // connection. True when connected; a refused name or a failed connection
  // raises CDBException. The driver never prompts, so the false of a cancelled
  // dialog cannot arise; exclusive and the cursor library change nothing for a
  // forward-only reader and are accepted for the callers' sake.
  bool Open(const std::string &dataSourceName, bool exclusive = false, bool readOnly = false,
            const std::string &connect = "ODBC;", bool useCursorLib = true);

  // Connects with a connection text of the one form "DSN=name" (the name as
  // Open takes it); any other text is refused with CDBException. Never prompts.
  bool OpenEx(const std::string &connect, unsigned options = 0);

  // Executes one statement and reads and discards whatever rows it yields.
  void ExecuteSQL(const std::string &statement);

  bool IsOpen() const { return connection_ != nullptr; }
  // Disconnects; closing a closed database does nothing.
  void Close();

  // The database that the driver reports for the connection (may be empty).
  std::string GetDatabaseName() const;
  // "ODBC;DSN=name" for the open connection, empty when closed.
  std::string GetConnect() const { return connect_; }

  // The driver manager's connection handle, for the recordsets on this database.
  void *connectionHandle() const { return connection_; }

 private:
  void connect(const std::string &dataSourceName, bool readOnly);

  void *connection_ = nullptr;
  std::string connect_;
};

class CRecordset {
 public:
  enum OpenType : unsigned { dynaset = 0, snapshot = 1, forwardOnly = 2, dynamic = 3 };
  enum Options : unsigned long { none = 0, readOnly = 0x0004 };
  // The one fetch direction of a forward-only recordset (ODBC's SQL_FETCH_NEXT).
  enum : unsigned short { fetchNext = 1 };

  // The database must outlive the recordset; the recordset never closes it.
  explicit CRecordset(CDatabase *database);
  virtual ~CRecordset();  // closes a recordset that is still open
  CRecordset(const CRecordset &) = delete;
  CRecordset &operator=(const CRecordset &) = delete;

  // Executes a statement that begins, in any letter case and with nothing
  // before it, with SELECT or with "{" (an ODBC escape such as {CALL name});
  // any other text is a table name, refused with CDBException emptyColumnList
  // before anything is executed, as this recordset binds no column. Then runs
  // PreBindFields and one Move(1, fetchNext). False when the database is not
  // open; an error while executing, describing or fetching closes the
  // recordset again and raises CDBException. Only forwardOnly is supported:
  // any open type reads forward.
  virtual bool Open(unsigned openType, const std::string &statement, unsigned long options = none);

  // Moves nRows rows forward; at the end of the data IsEOF becomes true and
  // further moves do nothing. A count below 1 or another direction raises
  // CDBException forwardOnly.
  virtual void Move(long nRows, unsigned short fetchType);
  void MoveNext() { Move(1, fetchNext); }

  bool IsOpen() const { return statement_ != nullptr; }
  bool IsBOF() const { return m_bBOF; }
  bool IsEOF() const { return m_bEOF; }
  bool IsDeleted() const { return m_bDeleted; }
  // The number of result columns of the executed statement.
  short GetODBCFieldCount() const { return m_nResultCols; }
  // Releases the statement; closing a closed recordset does nothing.
  void Close();

  // Column number (from 1) of the current row as character text, read with
  // SQLGetData in pieces until the whole value is in or limit bytes are. A
  // NULL value gives the empty text and false.
  bool GetFieldText(unsigned short column, std::string &text, size_t limit = std::string::npos);

 protected:
  // The description hook, run by Open after the statement has executed and
  // before the first move, GetODBCFieldCount already set; the base describes
  // nothing.
  virtual void PreBindFields() {}

  // Runs one ODBC call on this recordset's statement: repeated at once while
  // the driver says it is still executing, then checked: success, success
  // with information, need data and no data pass; any other code raises
  // CDBException with the statement's diagnostics.
  template <typename Call>
  short checked(Call call) {
    short code;
    do code = call(); while (code == stillExecuting);
    Check(code);
    return code;
  }
  void Check(short code);
  [[noreturn]] void ThrowDBException(short code);

  // The statement handle, null while closed.
  void *statement_ = nullptr;
  bool m_bBOF = true;
  bool m_bEOF = true;
  bool m_bDeleted = false;

 private:
  static constexpr short stillExecuting = 2;

  CDatabase *database_;
  short m_nResultCols = 0;
  unsigned short rowStatus_ = 0;
};

#endif
