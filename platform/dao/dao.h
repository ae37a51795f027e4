// A DAO engine of our own over SQLite 3: the workspace, database, recordset,
// query definition and table definition classes with the members that the
// data-access functions call. A DAO database file is an SQLite database file.
//
// What callers may rely on:
// - Failures are raised as a heap-allocated CDaoException, thrown as a pointer;
//   the catcher reports it and releases it with Delete.
// - A database opens an existing file only: no file is ever created, no URI
//   name is read, ATTACH and extension loading are refused.
// - Every statement text holds exactly one statement; a second one after it is
//   refused with DAO error 3142 before anything runs.
// - Declared column types are mapped onto DAO field types (daoFieldType), and
//   field values come back as variants of those types. Dates are ISO texts in
//   the file. Currency is never computed in binary floating point: it is read
//   from the stored digits into ten-thousandths; SQLite itself keeps a stored
//   amount with decimals as a real of 15 significant digits, which is read back
//   exactly at four decimals.
#ifndef KESTRELON_PLATFORM_DAO_DAO_H
#define KESTRELON_PLATFORM_DAO_DAO_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/dao/values.h"

struct sqlite3;
struct sqlite3_stmt;

// DAO field type codes.
enum DaoFieldType : short {
  dbBoolean = 1,
  dbByte = 2,
  dbInteger = 3,
  dbLong = 4,
  dbCurrency = 5,
  dbSingle = 6,
  dbDouble = 7,
  dbDate = 8,
  dbBinary = 9,
  dbText = 10,
  dbLongBinary = 11,
  dbMemo = 12,
  dbGUID = 15,
};

// The DAO field type of a declared SQLite column type: the usual DAO and SQL
// type words by name (BOOLEAN, BYTE, SMALLINT, INTEGER, CURRENCY, SINGLE,
// DOUBLE, DATE, TEXT, MEMO, BLOB, GUID and their synonyms), other words by
// SQLite's own affinity rules; 0 when nothing is declared (an expression
// column), whose values then keep the type they are stored with.
short daoFieldType(const char *declaredType);

// Recordset open types and query execution options, as DAO numbers them.
constexpr int dbOpenTable = 1;
constexpr int dbOpenDynaset = 2;
constexpr int dbOpenSnapshot = 4;
constexpr int dbDenyWrite = 1;
constexpr int dbConsistent = 32;
constexpr int dbFailOnError = 128;
constexpr int dbSeeChanges = 512;

// Levels of field information.
constexpr unsigned long AFX_DAO_PRIMARY_INFO = 1;

struct CDaoErrorInfo {
  long m_lErrorCode = 0;
  std::string m_strSource;
  std::string m_strDescription;
};

// A DAO failure. m_pErrorInfo is null for misuse of an object (an operation on
// a database or recordset that is not open), which DAO itself does not number;
// every engine error carries its number and text from the table in errors.cpp.
class CDaoException {
 public:
  CDaoException();
  CDaoException(long code, const std::string &description);
  CDaoException(const CDaoException &) = delete;
  CDaoException &operator=(const CDaoException &) = delete;

  CDaoErrorInfo *m_pErrorInfo = nullptr;
  std::string m_strDescription;
  long m_lErrorCode = 0;

  // The class library's message box; with no window to show it in, the text
  // goes to the standard error stream, which the web server keeps in its log.
  void ReportError() const;
  void Delete() { delete this; }

 private:
  CDaoErrorInfo info_;
};

// DAO error `code`, its text from our table with `detail` filled in; the
// second raises it.
CDaoException *daoException(long code, const std::string &detail = std::string());
[[noreturn]] void AfxThrowDaoException(long code, const std::string &detail = std::string());

class CDaoWorkspace {
 public:
  // Makes the DAO engine available to the process; SQLite itself is started
  // by the first database opened, which reports a failure to start.
  void Create(const char *name, const char *user, const char *password);
};

// Closes every database that DAO still holds; the framework calls it once
// when the program ends.
void AfxDaoTerm();

class CDaoDatabase;

// Something opened on a database, closed with it.
class CDaoDatabaseObject {
 public:
  virtual ~CDaoDatabaseObject() = default;
  // The database is closing: release the statement without touching it.
  virtual void closeWithDatabase() = 0;
};

class CDaoDatabase {
 public:
  explicit CDaoDatabase(CDaoWorkspace *workspace = nullptr);
  ~CDaoDatabase();
  CDaoDatabase(const CDaoDatabase &) = delete;
  CDaoDatabase &operator=(const CDaoDatabase &) = delete;

  // Opens an existing database file. A missing file, a name that is no file
  // path (empty, ":memory:") or a file that is no SQLite database is a DAO
  // error; nothing is created.
  void Open(const char *path, bool exclusive = false, bool readOnly = false, const char *connect = "");
  bool IsOpen() const { return db_ != nullptr; }
  // Closes the database and everything opened on it.
  void Close();
  const std::string &GetName() const { return path_; }

  // For the classes of this layer: a prepared single statement, or a DAO error.
  sqlite3_stmt *prepare(const std::string &sql);
  // The DAO error for an SQLite result code; read before the statement that
  // failed is released, while SQLite still holds its explanation. A damaged
  // file, or one that cannot be opened, is named by its path.
  CDaoException *errorFor(int resultCode) const;
  sqlite3 *handle() const { return db_; }
  void attach(CDaoDatabaseObject *object);
  void detach(CDaoDatabaseObject *object);

 private:
  sqlite3 *db_ = nullptr;
  std::string path_;
  std::vector<CDaoDatabaseObject *> objects_;
};

struct CDaoFieldInfo {
  std::string m_strName;
  short m_nType = 0;
};

class CDaoRecordset : public CDaoDatabaseObject {
 public:
  explicit CDaoRecordset(CDaoDatabase *database = nullptr);
  ~CDaoRecordset() override;
  CDaoRecordset(const CDaoRecordset &) = delete;
  CDaoRecordset &operator=(const CDaoRecordset &) = delete;

  // Opens a query as a recordset on its first row. A statement that returns
  // no rows (an UPDATE, a DELETE) is refused before it runs. A statement of
  // the form "Select * From [name]" opens the table itself: its rows can be
  // edited, and GetName reports the table's name; for any other statement
  // GetName reports the statement.
  void Open(int openType = dbOpenDynaset, const char *sql = nullptr, int options = 0);
  bool IsOpen() const { return stmt_ != nullptr; }
  void Close();

  bool IsEOF() const;
  void MoveNext();
  short GetFieldCount() const;
  COleVariant GetFieldValue(int index);
  void GetFieldInfo(int index, CDaoFieldInfo &info, unsigned long options = AFX_DAO_PRIMARY_INFO) const;
  std::string GetName() const;

  // Changing the current row (table recordsets only): Edit, then SetFieldValue
  // for each field to change, then Update writes the row back.
  void Edit();
  void SetFieldValue(int index, const char *text);
  void Update();

  void closeWithDatabase() override;

 private:
  void requireOpen() const;
  void requireRow() const;
  void requireField(int index) const;
  void step();

  CDaoDatabase *database_;
  sqlite3_stmt *stmt_ = nullptr;
  std::string name_;
  std::string table_;      // the table of a table recordset, else empty
  int firstField_ = 0;     // 1 when column 0 is the row id of a table recordset
  bool eof_ = true;
  std::vector<short> types_;
  std::vector<std::string> names_;
  bool editing_ = false;
  std::map<int, COleVariant> pending_;  // values set since Edit
  std::map<int, COleVariant> written_;  // values that Update wrote to this row
};

class CDaoQueryDef : public CDaoDatabaseObject {
 public:
  explicit CDaoQueryDef(CDaoDatabase *database);
  ~CDaoQueryDef() override;
  CDaoQueryDef(const CDaoQueryDef &) = delete;
  CDaoQueryDef &operator=(const CDaoQueryDef &) = delete;

  // A temporary query definition (empty name) with its statement; stored,
  // named queries are not offered.
  void Create(const char *name = nullptr, const char *sql = nullptr);
  // Runs a statement for its effect; one that returns rows is refused.
  void Execute(int options = dbFailOnError);
  void Close();
  bool IsOpen() const { return stmt_ != nullptr; }

  void closeWithDatabase() override;

 private:
  CDaoDatabase *database_;
  sqlite3_stmt *stmt_ = nullptr;
};

class CDaoTableDef {
 public:
  explicit CDaoTableDef(CDaoDatabase *database);
  // Reads the table's fields; a table that does not exist is a DAO error.
  void Open(const char *name);
  short GetFieldCount() const;
  void GetFieldInfo(int index, CDaoFieldInfo &info, unsigned long options = AFX_DAO_PRIMARY_INFO) const;
  void Close();
  bool IsOpen() const { return open_; }

 private:
  CDaoDatabase *database_;
  bool open_ = false;
  std::vector<CDaoFieldInfo> fields_;
};

#endif
