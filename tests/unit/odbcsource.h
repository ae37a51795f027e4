// The data source "fixture" of the ODBC tests. Under tests/odbc/postgres.py
// (KESTRELON_ODBC_SOURCE=postgres) it is the private PostgreSQL server that the
// script started and loaded; otherwise the test writes its own odbc.ini and
// odbcinst.ini into a temporary folder, points ODBCINI and ODBCSYSINI at them,
// and loads the same schema into an SQLite file through the SQLite ODBC driver.
#ifndef KESTRELON_TESTS_UNIT_ODBCSOURCE_H
#define KESTRELON_TESTS_UNIT_ODBCSOURCE_H

#include <glob.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/odbc/odbc.h"

namespace odbctest {

inline bool onPostgres() {
  const char *source = std::getenv("KESTRELON_ODBC_SOURCE");
  return source && std::strcmp(source, "postgres") == 0;
}

inline std::string sqliteDriver() {
  glob_t found;
  std::string path;
  if (glob("/usr/lib/*/odbc/libsqlite3odbc.so", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
    path = found.gl_pathv[0];
  globfree(&found);
  if (path.empty()) throw std::runtime_error("no SQLite ODBC driver (libsqliteodbc)");
  return path;
}

// The statements of the schema file, each ending with a semicolon at a line end.
inline std::string schemaText() {
  std::ifstream in(std::string(KESTRELON_TEST_DIR) + "/odbc/schema.sql");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void loadSchema(CDatabase &db) {
  std::istringstream lines(schemaText());
  std::string line, statement;
  while (std::getline(lines, line)) {
    if (line.compare(0, 2, "--") == 0) continue;
    statement += line;
    if (!statement.empty() && statement.back() == ';') {
      statement.pop_back();
      db.ExecuteSQL(statement);
      statement.clear();
    } else {
      statement += '\n';
    }
  }
}

// Prepares the data source once per test program; its folder goes at exit.
class Source {
 public:
  static const char *name() {
    static Source source;
    return "fixture";
  }

 private:
  Source() {
    if (onPostgres()) return;
    char pattern[] = "/tmp/kodbc-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
    folder_ = pattern;
    std::ofstream(folder_ + "/odbcinst.ini") << "[SQLite3]\nDriver = " << sqliteDriver() << "\n";
    std::ofstream(folder_ + "/odbc.ini") << "[fixture]\nDriver = SQLite3\nDatabase = " << folder_ << "/fixture.db\n";
    setenv("ODBCSYSINI", folder_.c_str(), 1);
    setenv("ODBCINI", (folder_ + "/odbc.ini").c_str(), 1);
    CDatabase db;
    db.Open("fixture");
    loadSchema(db);
  }
  ~Source() {
    if (folder_.empty()) return;
    for (const char *file : {"/odbcinst.ini", "/odbc.ini", "/fixture.db"}) unlink((folder_ + file).c_str());
    rmdir(folder_.c_str());
  }

  std::string folder_;
};

}  // namespace odbctest

#endif
