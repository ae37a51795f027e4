// Opens SQLite when the first database opens, the module beside the program
// or else the system's shared SQLite, and takes the functions the DAO layer
// calls into one table; a missing function means no SQLite at all.
#include "platform/dao/sqlitelib.h"

#include <string>

#include "platform/dynlib/dynlib.h"
#include "platform/settings/settings.h"

namespace {

SqliteLibrary library{};

using dynlib::lookUp;

// The module beside the program first; where it is missing (a program copied
// alone, the unit tests), the system's shared SQLite, the same SQLite at a
// higher price: it binds all its calls into the C library when it opens.
void *open() {
  std::string directory = settings::programDirectory();
  if (!directory.empty())
    if (void *module = dlopen((directory + "kestrelon-sqlite.so").c_str(), dynlib::privateBinding)) return module;
  return dlopen("libsqlite3.so.0", dynlib::privateBinding);
}

bool load() {
  void *handle = open();
  if (!handle) return false;
  SqliteLibrary &l = library;
  return lookUp(handle, "sqlite3_bind_blob", &l.bind_blob) && lookUp(handle, "sqlite3_bind_double", &l.bind_double) &&
         lookUp(handle, "sqlite3_bind_int", &l.bind_int) && lookUp(handle, "sqlite3_bind_int64", &l.bind_int64) &&
         lookUp(handle, "sqlite3_bind_null", &l.bind_null) && lookUp(handle, "sqlite3_bind_text", &l.bind_text) &&
         lookUp(handle, "sqlite3_busy_handler", &l.busy_handler) &&
         lookUp(handle, "sqlite3_close", &l.close) && lookUp(handle, "sqlite3_column_blob", &l.column_blob) &&
         lookUp(handle, "sqlite3_column_bytes", &l.column_bytes) &&
         lookUp(handle, "sqlite3_column_count", &l.column_count) &&
         lookUp(handle, "sqlite3_column_decltype", &l.column_decltype) &&
         lookUp(handle, "sqlite3_column_double", &l.column_double) &&
         lookUp(handle, "sqlite3_column_int64", &l.column_int64) &&
         lookUp(handle, "sqlite3_column_name", &l.column_name) &&
         lookUp(handle, "sqlite3_column_text", &l.column_text) &&
         lookUp(handle, "sqlite3_column_type", &l.column_type) && lookUp(handle, "sqlite3_config", &l.config) &&
         lookUp(handle, "sqlite3_db_config", &l.db_config) && lookUp(handle, "sqlite3_errmsg", &l.errmsg) &&
         lookUp(handle, "sqlite3_errstr", &l.errstr) && lookUp(handle, "sqlite3_exec", &l.exec) &&
         lookUp(handle, "sqlite3_finalize", &l.finalize) && lookUp(handle, "sqlite3_initialize", &l.initialize) &&
         lookUp(handle, "sqlite3_open_v2", &l.open_v2) && lookUp(handle, "sqlite3_prepare_v2", &l.prepare_v2) &&
         lookUp(handle, "sqlite3_reset", &l.reset) && lookUp(handle, "sqlite3_set_authorizer", &l.set_authorizer) &&
         lookUp(handle, "sqlite3_sql", &l.sql) && lookUp(handle, "sqlite3_step", &l.step);
}

}  // namespace

const SqliteLibrary *sqliteLibrary() {
  static const bool loaded = load();
  return loaded ? &library : nullptr;
}

const SqliteLibrary &sqlite() { return library; }
