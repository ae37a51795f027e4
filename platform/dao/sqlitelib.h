// SQLite's functions, taken from the SQLite module beside the program (or the
// system's shared SQLite) when the first database opens: a request that opens none carries neither SQLite's relocations nor
// its look-ups into the C library at process start.
#ifndef KESTRELON_PLATFORM_DAO_SQLITELIB_H
#define KESTRELON_PLATFORM_DAO_SQLITELIB_H

#include <sqlite3.h>

struct SqliteLibrary {
  decltype(&::sqlite3_bind_blob) bind_blob;
  decltype(&::sqlite3_bind_double) bind_double;
  decltype(&::sqlite3_bind_int) bind_int;
  decltype(&::sqlite3_bind_int64) bind_int64;
  decltype(&::sqlite3_bind_null) bind_null;
  decltype(&::sqlite3_bind_text) bind_text;
  decltype(&::sqlite3_busy_handler) busy_handler;
  decltype(&::sqlite3_close) close;
  decltype(&::sqlite3_column_blob) column_blob;
  decltype(&::sqlite3_column_bytes) column_bytes;
  decltype(&::sqlite3_column_count) column_count;
  decltype(&::sqlite3_column_decltype) column_decltype;
  decltype(&::sqlite3_column_double) column_double;
  decltype(&::sqlite3_column_int64) column_int64;
  decltype(&::sqlite3_column_name) column_name;
  decltype(&::sqlite3_column_text) column_text;
  decltype(&::sqlite3_column_type) column_type;
  decltype(&::sqlite3_config) config;
  decltype(&::sqlite3_db_config) db_config;
  decltype(&::sqlite3_errmsg) errmsg;
  decltype(&::sqlite3_errstr) errstr;
  decltype(&::sqlite3_exec) exec;
  decltype(&::sqlite3_finalize) finalize;
  decltype(&::sqlite3_initialize) initialize;
  decltype(&::sqlite3_open_v2) open_v2;
  decltype(&::sqlite3_prepare_v2) prepare_v2;
  decltype(&::sqlite3_reset) reset;
  decltype(&::sqlite3_set_authorizer) set_authorizer;
  decltype(&::sqlite3_sql) sql;
  decltype(&::sqlite3_step) step;
};

// The library, opened at the first call; null when it cannot be opened or
// lacks one of the functions (the caller then reports that the database engine
// could not start). Later calls return the same answer at once.
const SqliteLibrary *sqliteLibrary();

// The opened library, for code that runs only once a database is open (and so
// after sqliteLibrary() answered non-null).
const SqliteLibrary &sqlite();

#endif
