// The DAO classes over SQLite.
#include "platform/dao/dao.h"

#include "platform/dao/sqlitelib.h"
#include "platform/settings/settings.h"
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>

namespace {

bool engineStarted = false;
std::vector<CDaoDatabase *> openDatabases;

// How long a statement waits for another connection's lock before it fails
// with 3218: the settings file's dao.busy_timeout, read when SQLite starts.
int busyMilliseconds = 10000;

// A lock another connection takes again and again leaves it free only for
// moments. SQLite's own busy wait sleeps longer and longer between tries (up
// to 100 ms) and keeps missing them; this one tries again every 1 to 2 ms (the
// jitter keeps waiting processes from trying in step) until busyMilliseconds
// have passed since the first try of the wait (count 0), then gives up. A
// request runs one statement at a time, so one deadline serves every
// connection.
std::chrono::steady_clock::time_point busyDeadline;
unsigned busyJitter = 0;

int busyWait(void *, int count) {
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) {
    busyDeadline = now + std::chrono::milliseconds(busyMilliseconds);
    if (busyJitter == 0)
      busyJitter = ((static_cast<unsigned>(getpid()) * 2654435761u) ^
                    static_cast<unsigned>(now.time_since_epoch().count())) | 1u;
  }
  if (busyMilliseconds <= 0 || now >= busyDeadline) return 0;
  busyJitter = busyJitter * 1103515245u + 12345u;
  long nanoseconds = 1000000L + static_cast<long>((busyJitter >> 8) % 1000000u);
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(busyDeadline - now).count();
  if (left < nanoseconds) nanoseconds = static_cast<long>(left);
  struct timespec pause = {0, nanoseconds};
  nanosleep(&pause, nullptr);
  return 1;
}

// SQLite itself, its library opened and started, comes with the first database
// opened, so that a request that opens none pays nothing for it. URI names are switched off before it starts,
// so that a database name is always a plain file path whatever SQLite was
// built with.
void startEngine() {
  if (engineStarted) return;
  if (!sqliteLibrary()) AfxThrowDaoException(3000, "the database engine could not start");
  sqlite().config(SQLITE_CONFIG_URI, 0);
  if (sqlite().initialize() != SQLITE_OK) AfxThrowDaoException(3000, "the database engine could not start");
  busyMilliseconds = static_cast<int>(settings::seconds(settings::load(), "dao.busy_timeout", 10) * 1000);
  engineStarted = true;
}

// One SQLite connection per database file, shared by every database object
// open on that file: two handles on one file then see each other's changes at
// once, and a table walked on one never locks out a write through the other,
// as two connections would (the walk's read lock would block the write for as
// long as the walk lasts). The file's journal mode stays as it is, so that
// other programs open it as they always have.
struct Connection {
  sqlite3 *db;
  dev_t device;
  ino_t inode;
  bool readOnly;
  int users;
};
std::vector<Connection> connections;

// ATTACH would let a statement open (and create) any other file.
int authorize(void *, int action, const char *, const char *, const char *, const char *) {
  return action == SQLITE_ATTACH || action == SQLITE_DETACH ? SQLITE_DENY : SQLITE_OK;
}

std::string upper(const std::string &text) {
  std::string out = text;
  for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool containsWord(const std::string &text, const char *part) { return text.find(part) != std::string::npos; }

// The table of a statement "Select * From [name]", in any letter case.
bool tableOfStatement(const std::string &sql, std::string &table) {
  static const char prefix[] = "SELECT * FROM [";
  const size_t prefixLength = sizeof prefix - 1;
  if (sql.size() < prefixLength + 2 || upper(sql.substr(0, prefixLength)) != prefix || sql.back() != ']')
    return false;
  table = sql.substr(prefixLength, sql.size() - prefixLength - 1);
  return !table.empty() && table.find(']') == std::string::npos;
}

std::string quotedName(const std::string &name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Whether the name is that of a table (not a view), whose rows can be changed.
bool isTable(sqlite3 *db, const std::string &name) {
  sqlite3_stmt *stmt = nullptr;
  if (sqlite().prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", -1,
                         &stmt, nullptr) != SQLITE_OK) {
    sqlite().finalize(stmt);
    return false;
  }
  sqlite().bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  bool found = sqlite().step(stmt) == SQLITE_ROW;
  sqlite().finalize(stmt);
  return found;
}

// The connection to the file, opened with its schema read when no database
// object holds one yet. A file that SQLite cannot open is 3051; one that is no
// database (or is damaged where the schema lies) 3343; a lock that outlasts
// the busy wait 3218, like the same lock at any later statement.
sqlite3 *connectionFor(const std::string &name, const struct stat &status, bool readOnly) {
  for (Connection &connection : connections) {
    if (connection.device == status.st_dev && connection.inode == status.st_ino && connection.readOnly == readOnly) {
      ++connection.users;
      return connection.db;
    }
  }
  sqlite3 *db = nullptr;
  int rc = sqlite().open_v2(name.c_str(), &db, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    sqlite().close(db);
    AfxThrowDaoException(3051, name);
  }
  sqlite().db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite().set_authorizer(db, authorize, nullptr);
  sqlite().busy_handler(db, busyWait, nullptr);
  // Reading the schema tells a database file from any other file now, not at
  // the first statement.
  rc = sqlite().exec(db, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    CDaoException *error = (rc & 0xFF) == SQLITE_BUSY ? daoException(3218, sqlite().errmsg(db))
                           : rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT ? daoException(3343, name)
                                                                          : daoException(3051, name);
    sqlite().close(db);
    throw error;
  }
  connections.push_back(Connection{db, status.st_dev, status.st_ino, readOnly, 1});
  return db;
}

// A database object lets go of its connection; the last one closes it.
void releaseConnection(sqlite3 *db) {
  for (auto at = connections.begin(); at != connections.end(); ++at) {
    if (at->db != db) continue;
    if (--at->users == 0) {
      sqlite().close(db);
      connections.erase(at);
    }
    return;
  }
}

[[noreturn]] void notOpen() { throw new CDaoException(); }

// What a recordset or definition is made on must be an open database.
void requireOpenDatabase(const CDaoDatabase *database) {
  if (!database || !database->IsOpen()) notOpen();
}

}  // namespace

short daoFieldType(const char *declaredType) {
  std::string type = upper(declaredType ? declaredType : "");
  type = type.substr(0, type.find('('));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  while (!type.empty() && type.front() == ' ') type.erase(0, 1);
  if (type.empty()) return 0;
  struct Name {
    const char *word;
    short type;
  };
  static const Name names[] = {
      {"BIT", dbBoolean},          {"BOOL", dbBoolean},         {"BOOLEAN", dbBoolean},
      {"YESNO", dbBoolean},        {"LOGICAL", dbBoolean},      {"BYTE", dbByte},
      {"TINYINT", dbByte},         {"SMALLINT", dbInteger},     {"SHORT", dbInteger},
      {"INTEGER2", dbInteger},     {"INT2", dbInteger},         {"INTEGER", dbLong},
      {"INT", dbLong},             {"LONG", dbLong},            {"INTEGER4", dbLong},
      {"INT4", dbLong},            {"COUNTER", dbLong},         {"AUTOINCREMENT", dbLong},
      {"CURRENCY", dbCurrency},    {"MONEY", dbCurrency},       {"SINGLE", dbSingle},
      {"FLOAT4", dbSingle},        {"REAL4", dbSingle},         {"DOUBLE", dbDouble},
      {"DOUBLE PRECISION", dbDouble}, {"FLOAT", dbDouble},      {"FLOAT8", dbDouble},
      {"REAL", dbDouble},          {"NUMBER", dbDouble},        {"NUMERIC", dbDouble},
      {"DECIMAL", dbDouble},       {"DATE", dbDate},            {"DATETIME", dbDate},
      {"TIME", dbDate},            {"TIMESTAMP", dbDate},       {"BINARY", dbBinary},
      {"VARBINARY", dbBinary},     {"TEXT", dbText},            {"CHAR", dbText},
      {"VARCHAR", dbText},         {"NCHAR", dbText},           {"NVARCHAR", dbText},
      {"CHARACTER", dbText},       {"STRING", dbText},          {"LONGBINARY", dbLongBinary},
      {"BLOB", dbLongBinary},      {"IMAGE", dbLongBinary},     {"OLEOBJECT", dbLongBinary},
      {"GENERAL", dbLongBinary},   {"MEMO", dbMemo},            {"LONGTEXT", dbMemo},
      {"LONGCHAR", dbMemo},        {"NOTE", dbMemo},            {"NTEXT", dbMemo},
      {"CLOB", dbMemo},            {"GUID", dbGUID},            {"UNIQUEIDENTIFIER", dbGUID},
      {"UUID", dbGUID},
  };
  for (const Name &name : names)
    if (type == name.word) return name.type;
  // Any other word is read as SQLite reads it.
  if (containsWord(type, "INT")) return dbLong;
  if (containsWord(type, "CHAR") || containsWord(type, "CLOB") || containsWord(type, "TEXT")) return dbText;
  if (containsWord(type, "BLOB")) return dbLongBinary;
  return dbDouble;
}

// Nothing can fail before the first database opens, where SQLite starts.
void CDaoWorkspace::Create(const char *, const char *, const char *) {}

void AfxDaoTerm() {
  std::vector<CDaoDatabase *> open = openDatabases;
  for (CDaoDatabase *database : open) database->Close();
}

CDaoDatabase::CDaoDatabase(CDaoWorkspace *) {}

CDaoDatabase::~CDaoDatabase() { Close(); }

void CDaoDatabase::Open(const char *path, bool, bool readOnly, const char *) {
  if (db_) notOpen();
  startEngine();
  std::string name = path ? path : "";
  if (name.empty() || name == ":memory:") AfxThrowDaoException(3044, name);
  struct stat status;
  if (stat(name.c_str(), &status) != 0) AfxThrowDaoException(errno == ENOENT ? 3024 : 3051, name);
  if (!S_ISREG(status.st_mode)) AfxThrowDaoException(3044, name);
  db_ = connectionFor(name, status, readOnly);
  path_ = name;
  openDatabases.push_back(this);
}

void CDaoDatabase::Close() {
  if (!db_) return;
  std::vector<CDaoDatabaseObject *> objects;
  objects.swap(objects_);
  for (CDaoDatabaseObject *object : objects) object->closeWithDatabase();
  releaseConnection(db_);
  db_ = nullptr;
  openDatabases.erase(std::remove(openDatabases.begin(), openDatabases.end(), this), openDatabases.end());
}

void CDaoDatabase::attach(CDaoDatabaseObject *object) { objects_.push_back(object); }

void CDaoDatabase::detach(CDaoDatabaseObject *object) {
  objects_.erase(std::remove(objects_.begin(), objects_.end(), object), objects_.end());
}

sqlite3_stmt *CDaoDatabase::prepare(const std::string &sql) {
  if (!db_) notOpen();
  sqlite3_stmt *stmt = nullptr;
  const char *tail = nullptr;
  int rc = sqlite().prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()) + 1, &stmt, &tail);
  if (rc != SQLITE_OK) {
    CDaoException *error = errorFor(rc);
    sqlite().finalize(stmt);
    throw error;
  }
  if (!stmt) AfxThrowDaoException(3075, "the statement is empty");
  // What follows the first statement may be blanks, comments and semicolons
  // only: anything that SQLite would read as a statement of its own (or fail
  // to read) is refused, and nothing has run.
  while (tail && *tail) {
    sqlite3_stmt *next = nullptr;
    const char *rest = nullptr;
    rc = sqlite().prepare_v2(db_, tail, -1, &next, &rest);
    sqlite().finalize(next);
    if (rc != SQLITE_OK || next) {
      sqlite().finalize(stmt);
      AfxThrowDaoException(3142);
    }
    if (rest == tail) break;
    tail = rest;
  }
  return stmt;
}

CDaoRecordset::CDaoRecordset(CDaoDatabase *database) : database_(database) {}

CDaoRecordset::~CDaoRecordset() { Close(); }

void CDaoRecordset::Open(int, const char *sql, int) {
  requireOpenDatabase(database_);
  Close();
  std::string statement = sql ? sql : "";
  std::string table;
  sqlite3_stmt *stmt = nullptr;
  firstField_ = 0;
  table_.clear();
  if (tableOfStatement(statement, table)) {
    // The row id rides along as a hidden first column, so that a row can be
    // written back; a view or a table without row ids is read as it is.
    if (isTable(database_->handle(), table)) {
      try {
        stmt = database_->prepare("SELECT _rowid_, * FROM " + quotedName(table));
        firstField_ = 1;
        table_ = table;
      } catch (CDaoException *error) {
        error->Delete();
      }
    }
    name_ = table;
  } else {
    name_ = statement;
  }
  if (!stmt) stmt = database_->prepare(statement);
  int columns = sqlite().column_count(stmt);
  if (columns <= firstField_) {
    sqlite().finalize(stmt);
    AfxThrowDaoException(3219);
  }
  types_.clear();
  names_.clear();
  for (int column = firstField_; column < columns; ++column) {
    types_.push_back(daoFieldType(sqlite().column_decltype(stmt, column)));
    const char *name = sqlite().column_name(stmt, column);
    names_.push_back(name ? name : "");
  }
  stmt_ = stmt;
  database_->attach(this);
  eof_ = false;
  step();
}

void CDaoRecordset::step() {
  editing_ = false;
  pending_.clear();
  written_.clear();
  int rc = sqlite().step(stmt_);
  if (rc == SQLITE_ROW) return;
  eof_ = true;
  if (rc == SQLITE_DONE) {
    sqlite().reset(stmt_);  // releases the file's read lock at the end of the rows
    return;
  }
  CDaoException *error = database_->errorFor(rc);
  Close();
  throw error;
}

void CDaoRecordset::Close() {
  if (!stmt_) return;
  sqlite().finalize(stmt_);
  stmt_ = nullptr;
  eof_ = true;
  database_->detach(this);
}

void CDaoRecordset::closeWithDatabase() {
  sqlite().finalize(stmt_);
  stmt_ = nullptr;
  eof_ = true;
}

void CDaoRecordset::requireOpen() const {
  if (!stmt_) notOpen();
}

void CDaoRecordset::requireRow() const {
  requireOpen();
  if (eof_) AfxThrowDaoException(3021);
}

void CDaoRecordset::requireField(int index) const {
  if (index < 0 || index >= static_cast<int>(types_.size())) AfxThrowDaoException(3265, std::to_string(index));
}

bool CDaoRecordset::IsEOF() const {
  requireOpen();
  return eof_;
}

void CDaoRecordset::MoveNext() {
  requireRow();
  step();
}

short CDaoRecordset::GetFieldCount() const {
  requireOpen();
  return static_cast<short>(std::min<size_t>(types_.size(), SHRT_MAX));
}

COleVariant CDaoRecordset::GetFieldValue(int index) {
  requireRow();
  requireField(index);
  auto written = written_.find(index);
  if (written != written_.end()) return written->second;
  return fieldValue(stmt_, index + firstField_, types_[static_cast<size_t>(index)]);
}

void CDaoRecordset::GetFieldInfo(int index, CDaoFieldInfo &info, unsigned long) const {
  requireOpen();
  requireField(index);
  info.m_strName = names_[static_cast<size_t>(index)];
  info.m_nType = types_[static_cast<size_t>(index)];
}

std::string CDaoRecordset::GetName() const {
  requireOpen();
  return name_;
}

void CDaoRecordset::Edit() {
  requireRow();
  if (table_.empty()) AfxThrowDaoException(3027, "a query's rows cannot be changed through it");
  editing_ = true;
  pending_.clear();
}

void CDaoRecordset::SetFieldValue(int index, const char *text) {
  requireRow();
  requireField(index);
  if (!editing_) AfxThrowDaoException(3020);
  pending_[index] = convertText(text ? text : "", types_[static_cast<size_t>(index)]);
}

void CDaoRecordset::Update() {
  requireRow();
  if (!editing_) AfxThrowDaoException(3020);
  editing_ = false;
  if (pending_.empty()) return;
  std::string sql = "UPDATE " + quotedName(table_) + " SET ";
  bool first = true;
  for (const auto &change : pending_) {
    sql += (first ? "" : ", ") + quotedName(names_[static_cast<size_t>(change.first)]) + " = ?";
    first = false;
  }
  sql += " WHERE _rowid_ = ?";
  sqlite3_stmt *update = database_->prepare(sql);
  int parameter = 1;
  for (const auto &change : pending_) bindValue(update, parameter++, change.second);
  sqlite().bind_int64(update, parameter, sqlite().column_int64(stmt_, 0));
  int rc = sqlite().step(update);
  if (rc != SQLITE_DONE) {
    CDaoException *error = database_->errorFor(rc);
    sqlite().finalize(update);
    pending_.clear();
    throw error;
  }
  sqlite().finalize(update);
  // The open statement still holds the row as it was read; the row as written
  // is what the recordset shows from now on.
  for (auto &change : pending_)
    written_[change.first] = shownValue(change.second, types_[static_cast<size_t>(change.first)]);
  pending_.clear();
}

CDaoQueryDef::CDaoQueryDef(CDaoDatabase *database) : database_(database) {}

CDaoQueryDef::~CDaoQueryDef() { Close(); }

void CDaoQueryDef::Create(const char *name, const char *sql) {
  requireOpenDatabase(database_);
  if (name && *name) AfxThrowDaoException(3000, "stored query definitions are not offered");
  Close();
  stmt_ = database_->prepare(sql ? sql : "");
  database_->attach(this);
}

void CDaoQueryDef::Execute(int) {
  if (!stmt_) notOpen();
  if (sqlite().column_count(stmt_) > 0) AfxThrowDaoException(3065);
  int rc = sqlite().step(stmt_);
  if (rc != SQLITE_DONE) {
    CDaoException *error = database_->errorFor(rc);
    sqlite().reset(stmt_);
    throw error;
  }
  sqlite().reset(stmt_);
}

void CDaoQueryDef::Close() {
  if (!stmt_) return;
  sqlite().finalize(stmt_);
  stmt_ = nullptr;
  database_->detach(this);
}

void CDaoQueryDef::closeWithDatabase() {
  sqlite().finalize(stmt_);
  stmt_ = nullptr;
}

CDaoTableDef::CDaoTableDef(CDaoDatabase *database) : database_(database) {}

void CDaoTableDef::Open(const char *name) {
  requireOpenDatabase(database_);
  std::string table = name ? name : "";
  sqlite3_stmt *stmt = database_->prepare("SELECT name, type FROM pragma_table_info(?1)");
  sqlite().bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  fields_.clear();
  int rc;
  while ((rc = sqlite().step(stmt)) == SQLITE_ROW) {
    CDaoFieldInfo field;
    field.m_strName = columnText(stmt, 0);
    field.m_nType = daoFieldType(reinterpret_cast<const char *>(sqlite().column_text(stmt, 1)));
    fields_.push_back(field);
  }
  if (rc != SQLITE_DONE) {
    CDaoException *error = database_->errorFor(rc);
    sqlite().finalize(stmt);
    throw error;
  }
  sqlite().finalize(stmt);
  if (fields_.empty()) AfxThrowDaoException(3265, table);
  open_ = true;
}

short CDaoTableDef::GetFieldCount() const {
  if (!open_) notOpen();
  return static_cast<short>(std::min<size_t>(fields_.size(), SHRT_MAX));
}

void CDaoTableDef::GetFieldInfo(int index, CDaoFieldInfo &info, unsigned long) const {
  if (!open_) notOpen();
  if (index < 0 || index >= static_cast<int>(fields_.size())) AfxThrowDaoException(3265, std::to_string(index));
  info = fields_[static_cast<size_t>(index)];
}

void CDaoTableDef::Close() { open_ = false; }
