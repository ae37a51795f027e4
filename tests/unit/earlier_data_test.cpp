// The earlier build's record edit and table description, on DAO objects over a
// real SQLite file. Each case runs in a child process, which owns the one
// engine of a process.
#include <gtest/gtest.h>

#if KESTRELON_EARLIER

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "data/data.h"
#include "data/earlier.h"
#include "data/state.h"
#include "base/base.h"
#include "host/registry.h"
#include "tests/unit/scratch.h"

namespace {

// shop.db in the current directory.
bool makeShop() {
  sqlite3 *db = nullptr;
  bool made = sqlite3_open("shop.db", &db) == SQLITE_OK &&
              sqlite3_exec(db,
                           "CREATE TABLE People (Id INTEGER, Name TEXT, Born DATE, Photo BINARY, Notes MEMO, "
                           "Key GUID, \"Full Name\" TEXT); INSERT INTO People (Id, Name) VALUES (7, 'Smith');",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return made;
}

std::string factList() {
  std::string text;
  for (void *fact = engine::nextFact(nullptr); fact; fact = engine::nextFact(fact)) {
    std::string shown = engine::factText(fact);
    text += shown.substr(shown.find('(')) + "\n";
  }
  return text;
}

std::string fileText(const char *name) {
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int describeAndEdit() {
  if (!makeShop()) return 10;
  dataState.reset();
  DAOInitialize();
  CDaoDatabase db;
  db.Open("shop.db");
  if (AssertTableInfo(&db, "People") != 1) return 11;
  if (factList() != "(initial-fact)\n(Field 0 Id Long)\n(Field 1 Name Text)\n(Field 2 Born Date)\n"
                    "(Field 3 Photo Unknown)\n(Field 4 Notes Memo)\n(Field 5 Key GUID)\n(Field 6 Full Name Text)\n")
    return 12;
  CDaoRecordset rows(&db);
  rows.Open(dbOpenDynaset, "Select * From [People]");
  if (DAORecordEdit(&rows, 1, "Green") != 1) return 13;
  CDaoRecordset again(&db);
  again.Open(dbOpenDynaset, "SELECT Name FROM People");
  if (again.GetFieldValue(0).text != "Green") return 14;
  if (fileText("test.txt") != "0 creating db workspace\n\n0 about to open\n0 opened\n0 editing\n") return 15;
  return 0;
}

int refusedWithoutDao() {
  if (!makeShop()) return 10;
  dataState.reset();
  CDaoDatabase db;
  db.Open("shop.db");
  CDaoRecordset rows(&db);
  rows.Open(dbOpenDynaset, "Select * From [People]");
  if (AssertTableInfo(&db, "People") != 0 || DAORecordEdit(&rows, 1, "x") != 0) return 11;
  if (access("test.txt", F_OK) == 0) return 12;  // no trace line without DAO
  return 0;
}

// In a child process, which owns the one engine of a process, in the scratch
// folder.
using EarlierDataDeathTest = ScratchTest;

TEST_F(EarlierDataDeathTest, TableDescribedAndRecordEdited) {
  EXPECT_EXIT(exitWithEngine(describeAndEdit), ::testing::ExitedWithCode(0), "");
}

TEST_F(EarlierDataDeathTest, BothRefuseWithoutDao) {
  EXPECT_EXIT(exitWithEngine(refusedWithoutDao), ::testing::ExitedWithCode(0), "");
}

}  // namespace

#endif
