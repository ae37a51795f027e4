// The data source "fixture" of the ODBC tests. Under tests/odbc/postgres.py
// (KESTRELON_ODBC_SOURCE=postgres) it is the private PostgreSQL server that the
// script started and loaded; otherwise the test writes its own odbc.ini and
// odbcinst.ini into a temporary folder, points ODBCINI and ODBCSYSINI at them,
// and loads the same schema into an SQLite file through the SQLite ODBC driver.
#ifndef KESTRELON_TESTS_UNIT_ODBCSOURCE_H
#define KESTRELON_TESTS_UNIT_ODBCSOURCE_H

#include <glob.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/odbc/odbc.h"
#include "tests/unit/scratch.h"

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
    folder_ = std::make_unique<ScratchFolder>();
    const ScratchFolder &folder = *folder_;
    std::ofstream(folder / "odbcinst.ini") << "[SQLite3]\nDriver = " << sqliteDriver() << "\n";
    std::ofstream(folder / "odbc.ini") << "[fixture]\nDriver = SQLite3\nDatabase = " << folder / "fixture.db" << "\n";
    setenv("ODBCSYSINI", folder.path().c_str(), 1);
    setenv("ODBCINI", (folder / "odbc.ini").c_str(), 1);
    CDatabase db;
    db.Open("fixture");
    loadSchema(db);
  }

  std::unique_ptr<ScratchFolder> folder_;  // none on the PostgreSQL server
};

}  // namespace odbctest

#endif
