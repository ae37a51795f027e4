// The ODBC layer and the variable-column recordset against a real driver
// manager and a real driver: SQLite's, or PostgreSQL's under
// tests/odbc/postgres.py.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/varrecordset.h"
#include "tests/unit/odbcsource.h"

namespace {

// Each test gets its own connection, opened by name; Source::name() prepares the fixture source
// only on its first call in the program.
class OdbcLayer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db.Open(odbctest::Source::name())); }
  CDatabase db;
};

// Every row of a query, each column's value text in column order.
std::vector<std::vector<std::string>> rowsOf(CVarRecordset &rs) {
  std::vector<std::vector<std::string>> rows;
  // Reading starts wherever the recordset stands and ends at its end, so a second call on the same
  // recordset returns no rows.
  while (!rs.IsEOF()) {
    std::vector<std::string> row;
    for (short i = 0; i < rs.GetColumnCount(); ++i) row.push_back(rs.GetColumnValue(i));
    rows.push_back(row);
    rs.MoveNext();
  }
  return rows;
}

std::vector<std::vector<std::string>> query(CDatabase &db, const std::string &statement) {
  CVarRecordset rs(&db);
  // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions that
  // return void.
  EXPECT_TRUE(rs.Open(CRecordset::forwardOnly, statement, CRecordset::readOnly));
  return rowsOf(rs);
}

using Rows = std::vector<std::vector<std::string>>;

// Names as the drivers report them: SQLite keeps the declared case, PostgreSQL
// folds unquoted names to lower case.
std::string lowered(std::string name) {
  // Only the ASCII capitals are folded, so the result does not depend on the locale.
  for (char &c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

TEST(OdbcNames, RefusesNamesThatCouldChangeTheConnection) {
  // Each name holds a separator or special character, or is empty, and is checked three ways: by
  // the predicate, by Open, which throws with return code -1 and a refusal text, and by OpenEx
  // after DSN= is added.
  for (const char *name : {"", "a;b", "fixture;UID=x", "x]", "[x", "{x}", "(x)", "a,b", "a?b", "a*b", "a=b", "a!b",
                           "a@b", "a\\b"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(isAcceptableDataSourceName(name));
    CDatabase db;
    try {
      db.Open(name);
      ADD_FAILURE() << "opened";
    } catch (const CDBException &e) {
      EXPECT_EQ(e.m_nRetCode, -1);
      EXPECT_NE(e.m_strError.find("Data source name refused"), std::string::npos) << e.m_strError;
    }
    EXPECT_THROW(db.OpenEx(std::string("DSN=") + name, CDatabase::noOdbcDialog), CDBException);
    EXPECT_FALSE(db.IsOpen());
  }
  // Spaces, hyphens, underscores and dots are accepted.
  for (const char *name : {"fixture", "My Source", "pg-main_2", "x.y"}) EXPECT_TRUE(isAcceptableDataSourceName(name));
}

TEST(OdbcNames, ConnectionTextsOtherThanOneNameAreRefused) {
  CDatabase db;
  // OpenEx takes only the exact form DSN= followed by one name: a driver string, a file source, a
  // lower-case key or an added attribute are all refused.
  for (const char *text : {"Driver=SQLite3;Database=/tmp/x.db", "FILEDSN=/tmp/x.dsn", "dsn=fixture", "DSN=fixture;UID=a"})
    EXPECT_THROW(db.OpenEx(text, CDatabase::noOdbcDialog), CDBException) << text;
  EXPECT_FALSE(db.IsOpen());
}

TEST(OdbcNames, AnUndefinedDataSourceFailsWithTheDriverManagersError) {
  // Called only to write and point the environment at the fixture's configuration, so that the
  // undefined name reaches the driver manager and fails there with state IM002.
  odbctest::Source::name();
  CDatabase db;
  try {
    db.OpenEx("DSN=nosuchsource", CDatabase::noOdbcDialog);
    FAIL() << "opened";
  } catch (const CDBException &e) {
    EXPECT_EQ(e.m_nRetCode, -1);
    EXPECT_NE(e.m_strError.find("Data source name not found"), std::string::npos) << e.m_strError;
    EXPECT_NE(e.m_strStateNativeOrigin.find("State:IM002"), std::string::npos) << e.m_strStateNativeOrigin;
  }
  EXPECT_FALSE(db.IsOpen());
}

TEST_F(OdbcLayer, OpensByNameAndCloses) {
  EXPECT_TRUE(db.IsOpen());
  // The connect text gains the ODBC; prefix and becomes empty once the connection is closed.
  EXPECT_EQ(db.GetConnect(), "ODBC;DSN=fixture");
  db.Close();
  EXPECT_FALSE(db.IsOpen());
  EXPECT_EQ(db.GetConnect(), "");
  EXPECT_TRUE(db.OpenEx("DSN=fixture", CDatabase::noOdbcDialog));
  EXPECT_TRUE(db.IsOpen());
}

TEST_F(OdbcLayer, ExecutesStatementsAndDiscardsRows) {
  db.ExecuteSQL("INSERT INTO Scratch VALUES (1, 'one')");
  // A SELECT passed to ExecuteSQL runs, and its rows are thrown away.
  db.ExecuteSQL("SELECT * FROM Orders");
  EXPECT_EQ(query(db, "SELECT Label FROM Scratch WHERE Id = 1"), (Rows{{"one"}}));
  db.ExecuteSQL("DELETE FROM Scratch WHERE Id = 1");
  // A statement that touches no row is no failure.
  db.ExecuteSQL("DELETE FROM Scratch WHERE Id = 1");
  EXPECT_EQ(query(db, "SELECT Label FROM Scratch WHERE Id = 1"), Rows{});
  try {
    db.ExecuteSQL("DELETE FROM NoSuchTable");
    FAIL() << "executed";
  } catch (const CDBException &e) {
    EXPECT_EQ(e.m_nRetCode, -1);
    EXPECT_FALSE(e.m_strError.empty());
  }
  // Once the connection is closed, ExecuteSQL throws instead of running the statement.
  db.Close();
  EXPECT_THROW(db.ExecuteSQL("DELETE FROM Scratch"), CDBException);
}

TEST_F(OdbcLayer, ReadsValuesOfAnyLengthWhole) {
  std::string body;
  // Cycles through a to z until the text holds 10000 characters, far past the 127 characters that
  // CVarRecordset keeps, to show that GetFieldText of CRecordset returns the value whole.
  for (int i = 0; body.size() < 10000; ++i) body += static_cast<char>('a' + i % 26);
  db.ExecuteSQL("INSERT INTO Texts VALUES (2, '" + body + "')");
  CRecordset rs(&db);
  ASSERT_TRUE(rs.Open(CRecordset::forwardOnly, "SELECT Body, Id, NULL FROM Texts WHERE Id = 2"));
  ASSERT_FALSE(rs.IsEOF());
  EXPECT_EQ(rs.GetODBCFieldCount(), 3);
  std::string text;
  // Field numbers here start at 1: field 1 is Body and field 2 is Id.
  EXPECT_TRUE(rs.GetFieldText(1, text));
  EXPECT_EQ(text, body);
  EXPECT_TRUE(rs.GetFieldText(2, text, 1));
  EXPECT_EQ(text, "2");
  // The NULL column gives false and empties the text rather than leaving the previous value in it.
  EXPECT_FALSE(rs.GetFieldText(3, text));
  EXPECT_EQ(text, "");
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
  db.ExecuteSQL("DELETE FROM Texts WHERE Id = 2");
}

TEST_F(OdbcLayer, ARecordsetOnAClosedDatabaseIsNotOpened) {
  db.Close();
  CVarRecordset rs(&db);
  // On a closed database Open returns false instead of throwing.
  EXPECT_FALSE(rs.Open(CRecordset::forwardOnly, "SELECT * FROM Orders"));
  EXPECT_FALSE(rs.IsOpen());
}

class VarRecordset : public OdbcLayer {};

TEST_F(VarRecordset, DescribesColumnsAndReadsRowsAsText) {
  CVarRecordset rs(&db);
  ASSERT_TRUE(rs.Open(CRecordset::forwardOnly, "SELECT Id, Customer, Note FROM Orders ORDER BY Id",
                      CRecordset::readOnly));
  // Straight after opening, BOF and EOF agree: both false when the query has rows, both true when
  // it has none.
  EXPECT_TRUE(rs.IsBOF() == rs.IsEOF());
  ASSERT_EQ(rs.GetColumnCount(), 3);
  EXPECT_EQ(lowered(rs.GetColumnName(0)), "id");
  // These are the ODBC type codes; a nullable result of 0, 1 or 2 stands for no nulls, nullable,
  // or unknown.
  EXPECT_EQ(rs.GetColumnSqlType(0), 4);   // SQL_INTEGER
  EXPECT_EQ(rs.GetColumnSqlType(1), 12);  // SQL_VARCHAR
  EXPECT_EQ(rs.GetColumnPrecision(1), 40u);
  EXPECT_EQ(rs.GetColumnScale(1), 0);
  EXPECT_LE(rs.GetColumnNullable(1), 2);
  EXPECT_FALSE(rs.GetColumnTypeName(1).empty());
  // A NULL reads as the empty text; quotes and backslashes come as they are.
  EXPECT_EQ(rowsOf(rs), (Rows{{"7", "Smith", ""}, {"8", "Say \"hi\" \\ bye", ""}}));
  EXPECT_TRUE(rs.IsEOF());
  // Reaching the end does not clear the column buffers, so they still hold the last row fetched.
  EXPECT_EQ(rs.GetColumnValue(1), "Say \"hi\" \\ bye") << "the last row stays readable at the end";
  rs.Close();
  EXPECT_FALSE(rs.IsOpen());
}

TEST_F(VarRecordset, DropsTrailingBlanksOnly) {
  // Only trailing blanks go: leading blanks stay, and a value that is all blanks becomes the empty
  // text.
  EXPECT_EQ(query(db, "SELECT Code FROM Padded ORDER BY Id"), (Rows{{"ab"}, {"  x"}, {""}}));
}

TEST_F(VarRecordset, NumbersComeInTheDriversCharacterForm) {
  EXPECT_EQ(query(db, "SELECT Id, Amount FROM Measures"), (Rows{{"42", "3.5"}}));
}

TEST_F(VarRecordset, CutsLongValuesAndNamesTo127Characters) {
  // Builds 200 digits, of which only the first 127 come back.
  std::string digits;
  while (digits.size() < 200) digits += "0123456789";
  EXPECT_EQ(query(db, "SELECT Body FROM Texts WHERE Id = 1"), (Rows{{digits.substr(0, 127)}}));
  // PostgreSQL limits identifiers to 63 characters, so the 130-character alias is tried only on
  // SQLite.
  if (odbctest::onPostgres()) return;  // its names hold at most 63 characters
  std::string name(130, 'n');
  CVarRecordset rs(&db);
  ASSERT_TRUE(rs.Open(CRecordset::forwardOnly, "SELECT 1 AS " + name));
  EXPECT_EQ(rs.GetColumnName(0), name.substr(0, 127));
}

TEST_F(VarRecordset, AQueryWithoutRowsIsDescribedAndAtItsEnd) {
  CVarRecordset rs(&db);
  // The lower-case select is accepted; with no rows the columns are still described and each value
  // reads as empty.
  ASSERT_TRUE(rs.Open(CRecordset::forwardOnly, "select * from Orders where Id < 0"));
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_TRUE(rs.IsBOF());
  ASSERT_EQ(rs.GetColumnCount(), 3);
  EXPECT_EQ(lowered(rs.GetColumnName(1)), "customer");
  for (short i = 0; i < 3; ++i) EXPECT_EQ(rs.GetColumnValue(i), "");
}

TEST_F(VarRecordset, OnlySelectOrAnEscapeIsExecuted) {
  // An UPDATE, a SELECT with a leading space and a bare table name are each refused with code 1003
  // before the source sees them, and the recordset stays closed.
  for (const char *statement : {"UPDATE Scratch SET Id = 9", " SELECT * FROM Orders", "Orders"}) {
    SCOPED_TRACE(statement);
    CVarRecordset rs(&db);
    try {
      rs.Open(CRecordset::forwardOnly, statement);
      ADD_FAILURE() << "opened";
    } catch (const CDBException &e) {
      EXPECT_EQ(e.m_nRetCode, 1003);
    }
    EXPECT_FALSE(rs.IsOpen());
  }
  db.ExecuteSQL("INSERT INTO Scratch VALUES (5, 'five')");
  {
    CVarRecordset rs(&db);
    EXPECT_THROW(rs.Open(CRecordset::forwardOnly, "UPDATE Scratch SET Label = 'changed'"), CDBException);
  }
  // Row 5 still reads five, so the refused UPDATE never ran; the mixed-case SeLeCt is accepted.
  EXPECT_EQ(query(db, "SeLeCt Label FROM Scratch WHERE Id = 5"), (Rows{{"five"}})) << "nothing was executed";
  db.ExecuteSQL("DELETE FROM Scratch WHERE Id = 5");
}

TEST_F(VarRecordset, AStatementTheSourceRefusesLeavesItClosed) {
  CVarRecordset rs(&db);
  try {
    rs.Open(CRecordset::forwardOnly, "SELECT * FROM NoSuchTable");
    FAIL() << "opened";
  } catch (const CDBException &e) {
    // A statement the source itself rejects fails with -1, not the 1003 of statements refused
    // before they are sent, and the recordset ends closed and at its end.
    EXPECT_EQ(e.m_nRetCode, -1);
    EXPECT_FALSE(e.m_strError.empty());
  }
  EXPECT_FALSE(rs.IsOpen());
  EXPECT_TRUE(rs.IsEOF());
}

TEST_F(VarRecordset, OpenedAgainOnFewerColumnsKeepsTheLastFetchedValues) {
  CVarRecordset rs(&db);
  ASSERT_TRUE(rs.Open(CRecordset::forwardOnly, "SELECT Customer, Id, Note FROM Orders ORDER BY Id"));
  rowsOf(rs);
  rs.Close();
  ASSERT_TRUE(rs.Open(CRecordset::forwardOnly, "SELECT Id FROM Orders WHERE Id < 0"));
  ASSERT_EQ(rs.GetColumnCount(), 1);
  EXPECT_EQ(lowered(rs.GetColumnName(0)), "id");
  // Customer was column 0 of the first query, and the second query fetches no row, so column 0
  // still holds the last Customer read.
  EXPECT_EQ(rs.GetColumnValue(0), "Say \"hi\" \\ bye");
  EXPECT_TRUE(rs.IsEOF());
}

TEST_F(VarRecordset, AResultWithoutColumnsStandsAtItsEnd) {
  // PostgreSQL allows a select list of no columns; SQLite does not.
  if (!odbctest::onPostgres()) GTEST_SKIP() << "needs a source that returns results without columns";
  CVarRecordset rs(&db);
  ASSERT_TRUE(rs.Open(CRecordset::forwardOnly, "SELECT FROM Orders"));
  EXPECT_EQ(rs.GetColumnCount(), 0);
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_TRUE(rs.IsBOF());
  // Moving on from a result without columns leaves it at its end and does not throw.
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
}

}  // namespace
