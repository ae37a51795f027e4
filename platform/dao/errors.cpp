// DAO error numbers and texts. The numbers are the ones DAO gives the same
// failures, so that a rule author who knows them recognises them; the texts
// are our own. An SQLite failure is given the number of the DAO failure it
// corresponds to, with SQLite's own explanation where that helps.
#include "platform/dao/sqlitelib.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dao/dao.h"

namespace {

struct DaoError {
  long code;
  const char *text;  // "%s" takes the detail
};

const DaoError daoErrors[] = {
    {3000, "Database engine error: %s."},
    {3008, "A table is in use and cannot be changed now: %s."},
    {3020, "Update or SetFieldValue without Edit."},
    {3021, "There is no current record."},
    {3022, "The change breaks a rule of the table: %s."},
    {3024, "The database file '%s' does not exist."},
    {3027, "The database or recordset cannot be updated: %s."},
    {3033, "Not permitted: %s."},
    {3035, "The disk or memory is full."},
    {3044, "'%s' is not a database file path."},
    {3051, "The database file '%s' cannot be opened."},
    {3061, "The statement names something that does not exist: %s."},
    {3065, "A statement that returns rows cannot be executed; open it as a recordset."},
    {3075, "Syntax error in the statement: %s."},
    {3078, "There is no table or query named '%s'."},
    {3125, "'%s' is not a valid table name."},
    {3142, "Only one statement may be given: text follows the end of the statement."},
    {3218, "The database is locked: %s."},
    {3219, "The statement returns no rows and cannot be opened as a recordset."},
    {3265, "'%s' is not in this collection."},
    {3343, "'%s' is not a database file."},
    {3349, "The amount '%s' has more digits than the file keeps exactly."},
    {3421, "'%s' cannot be converted to the field's type."},
};

std::string daoErrorText(long code, const std::string &detail) {
  for (const DaoError &error : daoErrors) {
    if (error.code != code) continue;
    std::string text = error.text;
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, detail);
    return text;
  }
  return "Database engine error " + std::to_string(code) + ": " + detail + ".";
}

bool startsWith(const char *text, const char *prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

CDaoException::CDaoException() = default;

CDaoException::CDaoException(long code, const std::string &description)
    : m_pErrorInfo(&info_), m_strDescription(description), m_lErrorCode(code) {
  info_.m_lErrorCode = code;
  info_.m_strSource = "DAO.Database";
  info_.m_strDescription = description;
}

void CDaoException::ReportError() const {
  if (m_pErrorInfo)
    std::fprintf(stderr, "%s (%ld)\n", m_strDescription.c_str(), m_lErrorCode);
  else
    std::fprintf(stderr, "A DAO object was used while it was not open.\n");
}

CDaoException *daoException(long code, const std::string &detail) {
  return new CDaoException(code, daoErrorText(code, detail));
}

void AfxThrowDaoException(long code, const std::string &detail) { throw daoException(code, detail); }

CDaoException *CDaoDatabase::errorFor(int resultCode) const {
  const char *message = db_ ? sqlite().errmsg(db_) : sqlite().errstr(resultCode);
  switch (resultCode & 0xFF) {
    case SQLITE_AUTH: return daoException(3033, message);
    case SQLITE_BUSY: return daoException(3218, message);
    case SQLITE_LOCKED: return daoException(3008, message);
    case SQLITE_READONLY: return daoException(3027, message);
    case SQLITE_CONSTRAINT: return daoException(3022, message);
    case SQLITE_FULL:
    case SQLITE_NOMEM: return daoException(3035);
    // A write refused outright for want of room (a file size limit gives EFBIG
    // at once, where a full disk cuts a write short) is the same failure; SQLite
    // calls it an I/O error and leaves the system's reason in errno.
    case SQLITE_IOERR:
      if (errno == EFBIG || errno == ENOSPC) return daoException(3035);
      return daoException(3000, message);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return daoException(3343, path_);
    case SQLITE_CANTOPEN: return daoException(3051, path_);
    case SQLITE_ERROR:
      if (startsWith(message, "no such table: ")) return daoException(3078, message + 15);
      if (startsWith(message, "no such column: ") || startsWith(message, "no such function: "))
        return daoException(3061, message);
      if (std::strstr(message, "syntax error") || startsWith(message, "incomplete input") ||
          startsWith(message, "unrecognized token"))
        return daoException(3075, message);
      if (startsWith(message, "not authorized")) return daoException(3033, message);
      return daoException(3000, message);
    default: return daoException(3000, message);
  }
}
