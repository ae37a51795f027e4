// Query rows as template facts and as instances, with a status text, against
// the ODBC fixture source (SQLite's driver, or PostgreSQL's under
// tests/odbc/postgres.py), read back from the engine. Built into both programs'
// test runs: the earlier build keeps "nil" values in template facts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "data/odbcqueries.h"
#include "base/base.h"
#include "host/registry.h"
#include "platform/app/app.h"
#include "tests/unit/odbcsource.h"

namespace {

// The templates and classes that the rows fill. Each instance's init handler
// records the slots it was made with, since every row makes the one instance
// named makeinstance anew.
const char constructs[] = R"(
(deftemplate book (slot title) (slot pages))
(deftemplate word (slot id) (slot word))
(deftemplate jotted (multislot label))
(defclass volume (is-a USER) (slot title) (slot pages))
(defmessage-handler volume init after () (assert (made ?self:title ?self:pages)))
(defclass lexicon (is-a USER) (slot id) (slot word))
(defmessage-handler lexicon init after () (assert (made ?self:id ?self:word)))
(defclass purchase (is-a USER) (slot id) (slot customer) (slot note))
(defmessage-handler purchase init after () (assert (made ?self:id)))
(defclass jotting (is-a USER) (multislot label))
(defmessage-handler jotting init after () (assert (made ?self:label)))
)";

class OdbcRows : public ::testing::Test {
 protected:
  // The constructs are loaded once; each case starts from a reset, which
  // removes every fact and instance.
  static void SetUpTestSuite() {
    engine::create(UserFunctions);
    ScratchFolder folder;
    std::string file = folder / "rows.clp";
    std::ofstream(file) << constructs;
    loaded_ = engine::load(file.c_str());
  }
  void SetUp() override {
    ASSERT_EQ(loaded_, 1);
    engine::reset();
    ASSERT_TRUE(db.Open(odbctest::Source::name()));
  }
  void TearDown() override { engine::clearErrorFlags(); }

  // The fact list after the initial fact, one fact a line without its number.
  static std::string facts() {
    std::string text;
    for (void *fact = engine::nextFact(nullptr); fact; fact = engine::nextFact(fact)) {
      std::string shown = engine::factText(fact);
      shown = shown.substr(shown.find('('));
      if (shown != "(initial-fact)") text += shown + "\n";
    }
    return text;
  }

  static int loaded_;
  CDatabase db;
  std::string status;
};

int OdbcRows::loaded_ = 0;

const char fixture[] = "DSN=fixture";

TEST_F(OdbcRows, StatusIsOKAfterTheRowsQuotedOrBare) {
  struct Case {
    bool quoted;
    const char *facts;
  };
  const Case cases[] = {
      {true, "(book (title \"Dune\") (pages \"412\"))\n(book (title \"Emma\") (pages \"320\"))\n"},
      {false, "(book (title Dune) (pages 412))\n(book (title Emma) (pages 320))\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.quoted ? "quoted" : "bare");
    engine::reset();
    status = "before";
    EXPECT_EQ(ODBCSelectToFactsStatus("SELECT * FROM Books ORDER BY 1", fixture, "book", c.quoted, status), 1);
    EXPECT_EQ(status, "OK");
    EXPECT_EQ(facts(), c.facts);
  }
}

TEST_F(OdbcRows, EmptyValuesHaveNoSlotAndNilOnlyInTheCurrentBuild) {
  EXPECT_EQ(ODBCSelectToFactsStatus("SELECT Id, Word FROM Words ORDER BY Id", fixture, "word", true, status), 1);
  EXPECT_EQ(facts(), std::string(earlierBuild ? "(word (id \"1\") (word \"nil\"))\n" : "(word (id \"1\") (word nil))\n") +
                         "(word (id \"2\") (word \"NIL\"))\n(word (id \"3\") (word nil))\n");
}

// A value of the bare form that looks like rule code reaches the engine as
// strings: nothing of it is evaluated, in a fact or an instance.
TEST_F(OdbcRows, BareValuesAreNeverReadAsCode) {
  const char query[] = "SELECT '(assert (hacked)) ?x $?y' AS Label";
  EXPECT_EQ(ODBCSelectToFactsStatus(query, fixture, "jotted", false, status), 1);
  CVarRecordset rs(&db);
  ASSERT_TRUE(rs.Open(CRecordset::forwardOnly, query, CRecordset::readOnly));
  std::string text;
  EXPECT_EQ(RowsToInstances(rs, "jotting", text, false), 1);
  EXPECT_EQ(text, "(makeinstance of jotting (label \"(assert\" \"(hacked))\" \"?x\" \"$?y\"))");
  EXPECT_EQ(facts(), "(jotted (label \"(assert\" \"(hacked))\" \"?x\" \"$?y\"))\n"
                     "(made \"(assert\" \"(hacked))\" \"?x\" \"$?y\")\n");
}

// The status of a database failure is the exception's state, native code and
// origin followed by its error text, whatever the driver says.
TEST_F(OdbcRows, StatusOfAFailureIsTheDatabaseException) {
  std::string expected;
  try {
    CDatabase other;
    other.OpenEx("DSN=nosuchsource", CDatabase::noOdbcDialog);
  } catch (const CDBException &e) {
    expected = e.m_strStateNativeOrigin + e.m_strError;
  }
  ASSERT_NE(expected, "");
  EXPECT_EQ(ODBCSelectToFactsStatus("SELECT * FROM Books", "DSN=nosuchsource", "book", true, status), 0);
  EXPECT_EQ(status, expected);

  for (const char *query : {"SELECT * FROM NoSuchTable", "UPDATE Scratch SET Id = 9"}) {
    SCOPED_TRACE(query);
    expected.clear();
    try {
      CVarRecordset rs(&db);
      rs.Open(CRecordset::forwardOnly, query, CRecordset::readOnly);
    } catch (const CDBException &e) {
      expected = e.m_strStateNativeOrigin + e.m_strError;
    }
    ASSERT_NE(expected, "");
    EXPECT_EQ(ODBCSelectToFactsStatus(query, fixture, "book", true, status), 0);
    EXPECT_EQ(status, expected);
    EXPECT_EQ(ODBCSelectOnDatabase(query, db, "book", true, status), 0);
    EXPECT_EQ(status, expected);
    EXPECT_TRUE(db.IsOpen());
  }
  EXPECT_EQ(facts(), "");
}

TEST_F(OdbcRows, OnDatabaseUsesTheCallersConnectionAndKeepsItOpen) {
  EXPECT_EQ(ODBCSelectOnDatabase("SELECT \"Title\" FROM Books WHERE \"PAGES\" = 412", db, "book", false, status), 1);
  EXPECT_EQ(status, "OK");
  EXPECT_TRUE(db.IsOpen());
  EXPECT_EQ(facts(), "(book (title Dune) (pages nil))\n");
  db.Close();
  EXPECT_EQ(ODBCSelectOnDatabase("SELECT * FROM Books", db, "book", false, status), 0);
  EXPECT_EQ(status, "The ODBC Data Source  is not open");
  EXPECT_EQ(facts(), "(book (title Dune) (pages nil))\n");
}

TEST_F(OdbcRows, InstancesAreMadeFromEveryRowWithNilKept) {
  struct Case {
    const char *query, *className;
    bool quoted;
    const char *made, *lastText;
  };
  const Case cases[] = {
      {"SELECT * FROM Books ORDER BY 1", "volume", true, "(made \"Dune\" \"412\")\n(made \"Emma\" \"320\")\n",
       "(makeinstance of volume (title \"Emma\")(pages \"320\"))"},
      {"SELECT * FROM Books ORDER BY 1", "volume", false, "(made Dune 412)\n(made Emma 320)\n",
       "(makeinstance of volume (title Emma)(pages 320))"},
      {"SELECT Id, Word FROM Words ORDER BY Id", "lexicon", true,
       "(made \"1\" \"nil\")\n(made \"2\" \"NIL\")\n(made \"3\" nil)\n", "(makeinstance of lexicon (id \"3\"))"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lastText);
    engine::reset();
    CVarRecordset rs(&db);
    ASSERT_TRUE(rs.Open(CRecordset::forwardOnly, c.query, CRecordset::readOnly));
    std::string text;
    EXPECT_EQ(RowsToInstances(rs, c.className, text, c.quoted), 1);
    EXPECT_EQ(text, c.lastText);
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_EQ(facts(), c.made);
  }
}

// The walk stops at the first row that the engine refuses and leaves the
// recordset open on it: the customer of order 8 is several words, too many for
// its one slot.
TEST_F(OdbcRows, InstancesStopAtTheFirstRefusedRowWithTheRecordsetOpen) {
  CVarRecordset rs(&db);
  ASSERT_TRUE(rs.Open(CRecordset::forwardOnly, "SELECT Id, Customer, Note FROM Orders ORDER BY Id", CRecordset::readOnly));
  std::string text;
  EXPECT_EQ(RowsToInstances(rs, "purchase", text, false), 0);
  EXPECT_TRUE(rs.IsOpen());
  ASSERT_FALSE(rs.IsEOF());
  EXPECT_EQ(rs.GetColumnValue(0), "8");
  EXPECT_EQ(text, "(makeinstance of purchase (id 8)(customer Say \"\\\"hi\\\"\" \\ bye))");
  EXPECT_EQ(facts(), "(made 7)\n");
  rs.Close();
}

// Without an application object nothing is opened; in a child process, which
// may lose the program's one application.
TEST(OdbcRowsDeathTest, StatusWithoutAnApplication) {
  EXPECT_EXIT(
      {
        { CWinApp gone; }
        std::string status;
        int result = ODBCSelectToFactsStatus("SELECT 1", "DSN=nosuchsource", "x", true, status);
        _exit(result == 0 && status == "No initialized CWinApp Object could be found" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
