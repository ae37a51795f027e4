// The DAO layer over SQLite, and database values as the words of a row fact:
// field values as text, type names, currency and dates, declared column
// types, and the layer's safe forms, over real SQLite files built here.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/recordsets.h"
#include "data/state.h"
#include "data/values.h"
#include "base/base.h"
#include "base/facttext.h"
#include "host/registry.h"
#include "platform/dao/dao.h"
#include "tests/unit/scratch.h"

namespace {

// Only vt is set; the value members keep whatever the default constructor gives them, so the
// type-only cases below depend on vt alone.
COleVariant variant(uint16_t vt) {
  COleVariant v;
  v.vt = vt;
  return v;
}

TEST(VariantToText, NamedCasesOfBothPasses) {
  COleVariant i2 = variant(VT_I2);
  i2.iVal = -5;
  COleVariant i4 = variant(VT_I4);
  i4.lVal = 7;
  COleVariant byte = variant(VT_UI1);
  byte.bVal = 10;
  COleVariant real = variant(VT_R8);
  real.dblVal = 1.5;
  COleVariant single = variant(VT_R4);
  single.fltVal = 0.25f;
  COleVariant text = variant(VT_BSTR);
  // The text holds a double quote and a backslash, and VariantToText escapes each with a backslash
  // inside the quoted word.
  text.text = "say \"hi\" \\ ok";
  COleVariant cut = variant(VT_BSTR);
  // Five bytes with a NUL in the middle; the expected word "ab" shows the text is cut at the first
  // NUL.
  cut.text = std::string("ab\0cd", 5);
  COleVariant truth = variant(VT_BOOL);
  // VARIANT_BOOL true is -1; BoolToText below shows that any nonzero value reads as TRUE.
  truth.boolVal = -1;
  COleVariant falsehood = variant(VT_BOOL);
  falsehood.boolVal = 0;
  COleVariant money = variant(VT_CY);
  // Currency is a 64-bit count of ten-thousandths, so -123400 / 10000 gives -12.34, written as a
  // quoted word.
  money.cyVal.int64 = -123400;
  COleVariant day = variant(VT_DATE);
  // A date is shown as month, day and two-digit year, quoted.
  ASSERT_TRUE(COleDateTime::parseIso("2024-06-15 13:45:00", day.date));
  // Integers appear in decimal, a byte as two hex digits after "0x", and doubles and singles in
  // exponent form with six decimals. Empty and null give NULL, and types without a value form give
  // their type name. Types 14, 15, 40, 73 and 0x1003 give "Fish". The array and byref flags put
  // "Array of " and "Pointer to " before the base type's name, which is empty for 14.
  const struct {
    COleVariant value;
    const char *text;
  } cases[] = {
      {variant(VT_EMPTY), "NULL"},
      {variant(VT_NULL), "NULL"},
      {i2, "-5"},
      {i4, "7"},
      {byte, "0x0A"},
      {real, "1.500000e+00"},
      {single, "2.500000e-01"},
      {text, "\"say \\\"hi\\\" \\\\ ok\""},
      {variant(VT_BSTR), "\"\""},
      {cut, "\"ab\""},
      {truth, "TRUE"},
      {falsehood, "FALSE"},
      {money, "\"-12.34\""},
      {day, "\"06 15 24\""},
      {variant(VT_DISPATCH), "VT_DISPATCH"},
      {variant(VT_I1), "VT_I1"},
      {variant(31), "VT_LPWSTR"},
      {variant(72), "VT_CLSID"},
      {variant(14), "Fish"},
      {variant(15), "Fish"},
      {variant(40), "Fish"},
      {variant(73), "Fish"},
      {variant(0x1003), "Fish"},
      {variant(VT_ARRAY | VT_UI1), "Array of VT_UI1"},
      {variant(VT_ARRAY | 14), "Array of "},
      {variant(VT_BYREF | VT_I4), "Pointer to VT_I4"},
      {variant(VT_ARRAY | VT_BYREF | VT_I4), "Array of Pointer to VT_I4"},
      {variant(VT_BYREF | VT_BOOL), "Pointer to VT_BOOL"},
  };
  // On failure the vt is printed, so the failing case can be told apart.
  for (const auto &c : cases) EXPECT_EQ(VariantToText(c.value), c.text) << "type " << c.value.vt;
}

// Sets the one member that matches vt, converting the number with a truncating cast. Every other
// type, VT_BSTR included, takes the text.
COleVariant valued(uint16_t vt, double number, const std::string &text = "") {
  COleVariant v = variant(vt);
  switch (vt) {
    case VT_BOOL: v.boolVal = static_cast<int16_t>(number); break;
    case VT_UI1: v.bVal = static_cast<uint8_t>(number); break;
    case VT_I2: v.iVal = static_cast<int16_t>(number); break;
    case VT_I4: v.lVal = static_cast<int32_t>(number); break;
    case VT_R4: v.fltVal = static_cast<float>(number); break;
    case VT_R8: v.dblVal = number; break;
    case VT_CY: v.cyVal.int64 = static_cast<int64_t>(number); break;
    case VT_DATE: v.date = number; break;
    default: v.text = text; break;
  }
  return v;
}

// How many values' direct fields do not give the fact that their row's text
// gives (as assertRowFact asserts it), or give one where none is sure.
int fieldsUnlikeTheText() {
  // Each case pairs a value with whether VariantToField must accept it. Infinities, NaN,
  // VT_DISPATCH, arrays and byref values must be refused; every other value must be taken.
  const std::pair<COleVariant, bool> cases[] = {
      {valued(VT_BOOL, -1), true},         {valued(VT_BOOL, 0), true},
      {valued(VT_UI1, 0), true},           {valued(VT_UI1, 255), true},
      {valued(VT_I2, -32768), true},       {valued(VT_I2, 7), true},
      {valued(VT_I4, -2147483647.0 - 1), true}, {valued(VT_I4, 2147483647.0), true},
      {valued(VT_CY, 123400), true},       {valued(VT_CY, -5000), true},
      {valued(VT_R4, 0.1), true},          {valued(VT_R4, 16777217.0), true},
      {valued(VT_R4, 1.0 / 3), true},      {valued(VT_R8, 1.25), true},
      {valued(VT_R8, 0.1), true},          {valued(VT_R8, 1.0 / 3), true},
      {valued(VT_R8, 123456789.0), true},  {valued(VT_R8, 1234567.0), true},
      {valued(VT_R8, 1e15), true},         {valued(VT_R8, 0.0), true},
      {valued(VT_R8, -0.0), true},         {valued(VT_R8, -2.5e-7), true},
      {valued(VT_R8, 1e-310), true},       {valued(VT_R8, DBL_MAX), true},
      {valued(VT_R8, 9007199254740993.0), true}, {valued(VT_R8, 0.5 + 1e-12), true},
      {valued(VT_R8, HUGE_VAL), false},    {valued(VT_R8, -HUGE_VAL), false},
      {valued(VT_R8, std::nan("")), false}, {valued(VT_DATE, 36925.5), true},
      {valued(VT_DATE, 0), true},          {valued(VT_BSTR, 0, "Green"), true},
      {valued(VT_BSTR, 0, ""), true},      {valued(VT_BSTR, 0, "say \"hi\""), true},
      {valued(VT_BSTR, 0, "back\\slash\\"), true}, {valued(VT_BSTR, 0, "back\bspace"), true},
      {valued(VT_BSTR, 0, std::string("cut\0off", 7)), true}, {valued(VT_BSTR, 0, "a (memo) ; ~ <x> ?y"), true},
      {valued(VT_BSTR, 0, "two\nlines\ttab"), true}, {variant(VT_NULL), true},
      {variant(VT_EMPTY), true},           {variant(VT_DISPATCH), false},
      {variant(VT_I4 | VT_ARRAY), false},  {variant(VT_I2 | VT_BYREF), false},
  };
  // One engine serves every case. The clear before each case empties it, so each case's fact
  // stands alone and cannot collide with an earlier one.
  engine::create(UserFunctions);
  int wrong = 0;
  for (const auto &[value, sure] : cases) {
    engine::clear();
    // The fact's fields are the symbol T, then one empty field that VariantToField fills from the
    // value.
    std::vector<engine::FactField> fields(1, engine::FactField{engine::Kind::symbol, "T"});
    fields.emplace_back();
    // A disagreement on acceptance is counted, and that case goes no further.
    if (VariantToField(value, fields.back()) != sure) {
      std::fprintf(stderr, "not %s: type %d\n", sure ? "taken" : "refused", value.vt);
      ++wrong;
      continue;
    }
    if (!sure) continue;
    // The direct fact alone, then the text's fact: shown alike, and a float
    // holds exactly the value its word reads back as.
    std::string text = "(record T " + VariantToText(value) + " )";
    void *direct = nullptr, *fromText = nullptr;
    // The record relation must exist for the fields to be asserted directly. A missing relation, a
    // failed assert or no resulting fact counts as a mismatch.
    void *relation = engine::orderedRelation("record");
    if (!relation || !engine::assertOrderedFields(relation, fields, &direct) || !direct) {
      std::fprintf(stderr, "not asserted: %s\n", text.c_str());
      ++wrong;
      continue;
    }
    // The direct fact's text is kept now, because the clear below removes the fact.
    std::string shownDirect = engine::factText(direct);
    engine::clear();
    // When assertFactDirectly declines the text, the engine parses it with assertString. Either
    // way, fromText must be a fact whose printed text equals the direct one.
    if (!assertFactDirectly(text, &fromText)) fromText = engine::assertString(text.c_str());
    // The relation is looked up again after the clear and must exist once the text's fact is
    // asserted.
    relation = engine::orderedRelation("record");
    const engine::FactField &field = fields.back();
    // For a floating field, the double must equal the number strtod reads from the word and share
    // its sign bit. So -0.0 must not come back as 0.0, and a VT_R4 0.1 must read back as exactly
    // the float that was stored. Fields of other kinds pass this check.
    double readBack = std::strtod(VariantToText(value).c_str(), nullptr);
    bool floatExact = field.kind != engine::Kind::floating ||
                      (std::signbit(field.floating) == std::signbit(readBack) && field.floating == readBack);
    if (!fromText || engine::factText(fromText) != shownDirect || !relation || !floatExact) {
      std::fprintf(stderr, "%s gives %s, directly %s\n", text.c_str(),
                   fromText ? engine::factText(fromText).c_str() : "none", shownDirect.c_str());
      ++wrong;
    }
  }
  // The number of mismatches, 0 when every case agreed.
  return wrong;
}

// In a child process, which owns the one engine of a process.
TEST(VariantToFieldDeathTest, TheFieldOfTheWordAsTheEngineReadsIt) {
  // The count becomes the child's exit status, so any mismatch fails the expectation; each
  // mismatch has already been described on stderr.
  EXPECT_EXIT(std::exit(fieldsUnlikeTheText()), ::testing::ExitedWithCode(0), "");
}

// Codes 1 to 8, 10 to 12 and 15 have names. Code 9, code 13 and anything outside the table, such
// as 0, -1 and 16, give "Unknown".
TEST(VariantToText, FieldTypeNames) {
  const std::pair<short, const char *> cases[] = {
      {1, "Bool"},   {2, "Byte"},  {3, "Integer"},      {4, "Long"},     {5, "Currency"}, {6, "Single"},
      {7, "Double"}, {8, "Date"},  {9, "Unknown"},      {10, "Text"},    {11, "Long Binary"}, {12, "Memo"},
      {13, "Unknown"}, {15, "GUID"}, {0, "Unknown"},    {-1, "Unknown"}, {16, "Unknown"},
  };
  for (const auto &[code, name] : cases) EXPECT_STREQ(DAOFieldTypeName(code), name) << code;
  // Any nonzero value is TRUE, not only -1.
  EXPECT_STREQ(BoolToText(2), "TRUE");
  EXPECT_STREQ(BoolToText(0), "FALSE");
}

// Amounts keep four decimals and round half away from zero: "0.00005" gives "0.0001" and
// "-1.23455" gives "-1.2346". Blanks around the number are allowed, trailing zeros and a bare
// point are dropped, and the limits are the 64-bit integer range divided by 10,000.
TEST(Currency, ReadAndWrittenExactly) {
  const std::pair<const char *, const char *> cases[] = {
      {"12.34", "12.34"},     {"-0.5", "-0.5"},   {"7", "7"},       {"0.00005", "0.0001"},
      {"1.23444", "1.2344"},  {"-1.23455", "-1.2346"},  {" 3.10 ", "3.1"},
      {"922337203685477.5807", "922337203685477.5807"}, {"-922337203685477.5808", "-922337203685477.5808"},
      {"+2.", "2"},           {".5", "0.5"},
  };
  for (const auto &[text, shown] : cases) {
    CY value{};
    ASSERT_TRUE(COleCurrency::parse(text, value)) << text;
    EXPECT_EQ(COleCurrency(value).Format(), shown) << text;
  }
  // These are refused: texts with no digits, an exponent, a comma, two points, one past the
  // maximum, and too many digits. "-922337203685477.58085" rounds to ...5809, one below the
  // smallest amount, so it is refused too.
  for (const char *text : {"", "-", ".", "1e3", "12,5", "abc", "1.2.3", "922337203685477.5808",
                           "-922337203685477.58085", "99999999999999999999"}) {
    CY value{};
    EXPECT_FALSE(COleCurrency::parse(text, value)) << text;
  }
}

// A value counts days from day 0, with the time of day as its fraction. A negative value still
// adds its fraction as time after the whole day, so -1.25 is the day before day 0 at 06:00.
// Fractions of a second are dropped: 23:59:59.5 becomes 86399/86400 of a day and reads back as
// 23:59:59.
TEST(Dates, IsoTextsAndTheirFormats) {
  const struct {
    const char *iso;
    double value;
    const char *shown;
    const char *back;
  } cases[] = {
      {"1899-12-30", 0.0, "12 30 99", "1899-12-30"},
      {"1900-01-01", 2.0, "01 01 00", "1900-01-01"},
      {"2024-06-15", 45458.0, "06 15 24", "2024-06-15"},
      {"1899-12-29 06:00", -1.25, "12 29 99", "1899-12-29 06:00:00"},
      {"2000-02-29T23:59:59.5", 36585.0 + 86399.0 / 86400.0, "02 29 00", "2000-02-29 23:59:59"},
      {"0100-01-01", -657434.0, "01 01 00", "0100-01-01"},
  };
  for (const auto &c : cases) {
    DATE value = -1;
    ASSERT_TRUE(COleDateTime::parseIso(c.iso, value)) << c.iso;
    EXPECT_DOUBLE_EQ(value, c.value) << c.iso;
    EXPECT_EQ(COleDateTime(value).Format("%m %d %y"), c.shown) << c.iso;
    // isoText gives the date alone when the time is midnight, and adds hours, minutes and seconds
    // otherwise.
    EXPECT_EQ(COleDateTime(value).isoText(), c.back) << c.iso;
  }
  // These are refused: impossible days, including February 29 of a non-leap year, month 13, years
  // before 100, a month without its leading zero, hour 25, trailing text, words, and a point with
  // no fraction after it.
  for (const char *text : {"", "2024-02-30", "2023-02-29", "2024-13-01", "0099-01-01", "2024-6-15", "2024-06-15 25:00",
                           "2024-06-15x", "soon", "2024-06-15 10:00:00."}) {
    DATE value;
    EXPECT_FALSE(COleDateTime::parseIso(text, value)) << text;
  }
}

TEST(DeclaredTypes, MappedOntoDaoFieldTypes) {
  const std::pair<const char *, short> cases[] = {
      {"BOOLEAN", dbBoolean},  {"bit", dbBoolean},      {"BYTE", dbByte},        {"smallint", dbInteger},
      {"INTEGER", dbLong},     {"bigint", dbLong},      {"CURRENCY", dbCurrency}, {"money", dbCurrency},
      {"SINGLE", dbSingle},    {"DOUBLE", dbDouble},    {"REAL", dbDouble},      {"NUMERIC(10,2)", dbDouble},
      {"DATE", dbDate},        {"DateTime", dbDate},    {"BINARY(16)", dbBinary}, {"VARCHAR(40)", dbText},
      {"TEXT", dbText},        {"NATIVE CHARACTER(70)", dbText}, {"BLOB", dbLongBinary}, {"MEMO", dbMemo},
      {"GUID", dbGUID},        {"", 0},                 {nullptr, 0},            {"STRANGE", dbDouble},
  };
  // Matching ignores case and any size in parentheses. NUMERIC, REAL and unknown names map to
  // dbDouble, while an empty or null declaration gives 0.
  for (const auto &[declared, type] : cases) EXPECT_EQ(daoFieldType(declared), type) << (declared ? declared : "null");
}

// A scratch folder with an SQLite file made from SQL text.
class DaoFile : public ScratchTest {
 protected:
  // The file holds a table Orders with one full row and one row of NULLs, and a view Names over
  // it. A failed ASSERT here ends the test before its body runs.
  void SetUp() override {
    path_ = scratch / "shop.db";
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE Orders (Id INTEGER, Name TEXT, Price CURRENCY, Born DATE, Flag BOOLEAN);"
                           "INSERT INTO Orders VALUES (7, 'Smith', 12.5, '2024-06-15', 1), (8, 'Jones', NULL, NULL, 0);"
                           "CREATE VIEW Names AS SELECT Name FROM Orders;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }

  // The DAO error number of what the call raises, 0 when it raises nothing.
  template <typename Call>
  static long daoError(Call call) {
    try {
      call();
    } catch (CDaoException *error) {
      long code = error->m_pErrorInfo ? error->m_lErrorCode : -1;
      error->Delete();
      return code;
    }
    return 0;
  }

  // Tells whether a name exists in the scratch folder, so a test can show that a refused call
  // created no file.
  bool exists(const std::string &name) const {
    struct stat status;
    return stat((scratch / name).c_str(), &status) == 0;
  }

  std::string path_;
};

TEST_F(DaoFile, OpensExistingFilesOnly) {
  CDaoDatabase db;
  // A missing file is refused with 3024, even when a URI asks SQLite to create it. An in-memory
  // name and a folder are refused with 3044, and no file appears.
  EXPECT_EQ(daoError([&] { db.Open((scratch / "missing.db").c_str()); }), 3024);
  EXPECT_EQ(daoError([&] { db.Open(("file:" + scratch.path() + "/made.db?mode=rwc").c_str()); }), 3024);
  EXPECT_EQ(daoError([&] { db.Open(":memory:"); }), 3044);
  EXPECT_EQ(daoError([&] { db.Open(scratch.path().c_str()); }), 3044);
  EXPECT_FALSE(exists("missing.db"));
  EXPECT_FALSE(exists("made.db"));
  EXPECT_FALSE(db.IsOpen());
  EXPECT_EQ(daoError([&] { db.Open(path_.c_str()); }), 0);
  EXPECT_TRUE(db.IsOpen());
  // A second Open of a database that is already open throws without error info, hence -1.
  EXPECT_EQ(daoError([&] { db.Open(path_.c_str()); }), -1) << "an open database is not opened again";
}

TEST_F(DaoFile, OneStatementPerCallAndNoAttach) {
  CDaoDatabase db;
  db.Open(path_.c_str());
  // Trailing empty statements and comments are allowed. A second real statement gives 3142 and
  // nothing runs, and no statement at all gives 3075. An unknown table gives 3078, an unknown
  // column 3061, a SELECT 3065, and ATTACH and VACUUM INTO 3033.
  const std::pair<const char *, long> cases[] = {
      {"DELETE FROM Orders WHERE Id = 99", 0},
      {"DELETE FROM Orders WHERE Id = 7; DROP TABLE Orders", 3142},
      {"DELETE FROM Orders WHERE Id = 99; -- a comment only", 0},
      {"DELETE FROM Orders WHERE Id = 99;;  ", 0},
      {"DELETE FROM Orders WHERE Id = 7; nonsense", 3142},
      {"", 3075},
      {"-- nothing", 3075},
      {"DELETE FROM Nowhere", 3078},
      {"DELETE FROM Orders WHERE Nope = 1", 3061},
      {"DELETE FROM", 3075},
      {"SELECT * FROM Orders", 3065},
      {"ATTACH DATABASE 'other.db' AS other", 3033},
      {"VACUUM INTO 'copy.db'", 3033},
  };
  for (const auto &[sql, code] : cases) {
    // The sql value is copied by an init-capture, because a lambda cannot capture a structured
    // binding before C++20.
    EXPECT_EQ(daoError([&, sql = sql] {
                CDaoQueryDef query(&db);
                query.Create("", sql);
                query.Execute(dbFailOnError);
              }),
              code)
        << sql;
  }
  EXPECT_FALSE(exists("other.db"));
  EXPECT_FALSE(exists("copy.db"));
  CDaoRecordset rows(&db);
  rows.Open(dbOpenDynaset, "Select * From [Orders]");
  // Row 7 is still there, so the DELETE before the DROP did not run.
  EXPECT_FALSE(rows.IsEOF()) << "the statement with a second one after it ran nothing";
  // A recordset opens only a single SELECT: any other statement gives 3219, and a SELECT followed
  // by another statement gives 3142.
  EXPECT_EQ(daoError([&] { rows.Open(dbOpenDynaset, "DELETE FROM Orders"); }), 3219);
  EXPECT_EQ(daoError([&] { rows.Open(dbOpenDynaset, "SELECT 1; DELETE FROM Orders"); }), 3142);
}

TEST_F(DaoFile, ATableWalkedWithItsValuesAndName) {
  CDaoDatabase db;
  db.Open(path_.c_str());
  CDaoRecordset rows(&db);
  rows.Open(dbOpenDynaset, "Select * From [Orders]");
  // The name comes from the bracketed table name in the SQL.
  EXPECT_EQ(rows.GetName(), "Orders");
  ASSERT_EQ(rows.GetFieldCount(), 5);
  std::vector<std::string> seen;
  while (!rows.IsEOF()) {
    std::string row;
    for (int i = 0; i < rows.GetFieldCount(); ++i) row += VariantToText(rows.GetFieldValue(i)) + " ";
    seen.push_back(row);
    rows.MoveNext();
  }
  // Currency comes back as a quoted amount, the date in month-day-year form, the boolean as TRUE
  // or FALSE, and NULL columns as NULL.
  EXPECT_EQ(seen, (std::vector<std::string>{"7 \"Smith\" \"12.5\" \"06 15 24\" TRUE ", "8 \"Jones\" NULL NULL FALSE "}));
  // Past the last row, both moving and reading raise 3021; field index 5 of 5 fields raises 3265.
  EXPECT_EQ(daoError([&] { rows.MoveNext(); }), 3021);
  EXPECT_EQ(daoError([&] { rows.GetFieldValue(0); }), 3021);
  CDaoFieldInfo info;
  rows.GetFieldInfo(2, info);
  EXPECT_EQ(info.m_strName, "Price");
  EXPECT_EQ(info.m_nType, dbCurrency);
  EXPECT_EQ(daoError([&] { rows.GetFieldInfo(5, info); }), 3265);
  db.Close();
  // Closing the database closes its recordsets, and using a closed recordset throws without error
  // info.
  EXPECT_FALSE(rows.IsOpen()) << "closing the database closes what was opened on it";
  EXPECT_EQ(daoError([&] { rows.IsEOF(); }), -1);
}

TEST_F(DaoFile, EditWritesTheCurrentRowBack) {
  CDaoDatabase db;
  db.Open(path_.c_str());
  {
    CDaoRecordset rows(&db);
    rows.Open(dbOpenDynaset, "Select * From [Orders]");
    // Setting a field before Edit raises 3020.
    EXPECT_EQ(daoError([&] { rows.SetFieldValue(1, "x"); }), 3020);
    rows.Edit();
    rows.SetFieldValue(1, "Green");
    EXPECT_EQ(daoError([&] { rows.SetFieldValue(2, "922337203685477.5807"); }), 3349) << "never stored changed";
    // An amount of eleven digits with four decimals is accepted here.
    rows.SetFieldValue(2, "99999999999.9999");
    rows.SetFieldValue(3, "2001-02-03 04:05:06");
    // A text that is not a boolean raises 3421 for the Flag column.
    EXPECT_EQ(daoError([&] { rows.SetFieldValue(4, "maybe"); }), 3421);
    rows.Update();
    EXPECT_EQ(VariantToText(rows.GetFieldValue(1)), "\"Green\"") << "the row as written is shown";
    rows.MoveNext();
    rows.Edit();
    // A whole amount, which the checks below find stored with SQLite's integer type.
    rows.SetFieldValue(2, "3");
    rows.Update();
  }
  CDaoRecordset again(&db);
  // typeof reports the stored SQLite type, and concatenating with '' reads Born as its stored
  // text.
  again.Open(dbOpenDynaset, "SELECT Name, Price, typeof(Price), Born || '' FROM Orders ORDER BY Id");
  EXPECT_EQ(VariantToText(again.GetFieldValue(0)), "\"Green\"");
  EXPECT_EQ(VariantToText(again.GetFieldValue(1)), "\"99999999999.9999\"");
  EXPECT_EQ(VariantToText(again.GetFieldValue(3)), "\"2001-02-03 04:05:06\"") << "dates are stored as ISO text";
  again.MoveNext();
  EXPECT_EQ(VariantToText(again.GetFieldValue(2)), "\"integer\"") << "a whole amount is stored as an integer";
  CDaoRecordset query(&db);
  query.Open(dbOpenDynaset, "SELECT * FROM Orders");
  // Only the "Select * From [Table]" form opens rows that can be edited; a plain query, and the
  // view below, raise 3027 on Edit.
  EXPECT_EQ(daoError([&] { query.Edit(); }), 3027) << "a query's rows cannot be changed through it";
  CDaoRecordset view(&db);
  view.Open(dbOpenDynaset, "Select * From [Names]");
  EXPECT_EQ(VariantToText(view.GetFieldValue(0)), "\"Green\"") << "a view opens without row ids";
  EXPECT_EQ(daoError([&] { view.Edit(); }), 3027);
}

// The names are the file's own: one holding double quotes and SQL stays a name
// in the statements the layer builds for reading and writing a table.
TEST_F(DaoFile, NamesWithDoubleQuotesStayNames) {
  sqlite3 *raw = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
  // The table and column names hold double quotes, semicolons, SQL keywords and a comment marker;
  // the brackets make SQLite take each one as a single name.
  ASSERT_EQ(sqlite3_exec(raw,
                         "CREATE TABLE [x\" (Id); DROP TABLE Orders; --] (Id INTEGER, [say \"hi\" = 1, Id] TEXT);"
                         "INSERT INTO [x\" (Id); DROP TABLE Orders; --] VALUES (1, 'old');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  CDaoDatabase db;
  db.Open(path_.c_str());
  {
    CDaoRecordset rows(&db);
    rows.Open(dbOpenDynaset, "Select * From [x\" (Id); DROP TABLE Orders; --]");
    // GetName gives the table name without its brackets.
    EXPECT_EQ(rows.GetName(), "x\" (Id); DROP TABLE Orders; --");
    ASSERT_EQ(rows.GetFieldCount(), 2);
    rows.Edit();
    // Only field 1 is set; the checks below show that Id kept its value and that Orders still
    // exists.
    rows.SetFieldValue(1, "new");
    rows.Update();
  }
  CDaoRecordset again(&db);
  again.Open(dbOpenDynaset, "SELECT Id, [say \"hi\" = 1, Id] FROM [x\" (Id); DROP TABLE Orders; --]");
  EXPECT_EQ(VariantToText(again.GetFieldValue(0)), "1") << "only the named column was written";
  EXPECT_EQ(VariantToText(again.GetFieldValue(1)), "\"new\"");
  CDaoRecordset orders(&db);
  orders.Open(dbOpenDynaset, "Select * From [Orders]");
  EXPECT_FALSE(orders.IsEOF());
}

TEST_F(DaoFile, TableDefinitionsDescribeTheFields) {
  CDaoDatabase db;
  db.Open(path_.c_str());
  CDaoTableDef table(&db);
  table.Open("Orders");
  // The definition lists all five columns; field 3 is Born, mapped from its declared DATE to
  // dbDate.
  ASSERT_EQ(table.GetFieldCount(), 5);
  CDaoFieldInfo info;
  table.GetFieldInfo(3, info);
  EXPECT_EQ(info.m_strName, "Born");
  EXPECT_EQ(info.m_nType, dbDate);
  CDaoTableDef missing(&db);
  // Opening the definition of a missing table raises 3265.
  EXPECT_EQ(daoError([&] { missing.Open("Nowhere"); }), 3265);
}

TEST_F(DaoFile, TheShutDownClosesWhatIsOpen) {
  CDaoDatabase first, second;
  first.Open(path_.c_str());
  second.Open(path_.c_str());
  CDaoRecordset rows(&second);
  rows.Open(dbOpenDynaset, "SELECT * FROM Orders");
  // AfxDaoTerm closes every open database and the recordsets opened on them.
  AfxDaoTerm();
  EXPECT_FALSE(first.IsOpen());
  EXPECT_FALSE(second.IsOpen());
  EXPECT_FALSE(rows.IsOpen());
}

// In a child process, whose log and page are its own: without DAO the table
// stays open and the error page is logged; with it the table closes and the
// handle table is left as it was.
TEST_F(DaoFile, RecordCloseClosesOnlyWithDao) {
  std::string path = path_;
  // In the child, exit codes 2 to 6 name the step that failed, and stdout goes to page.txt so the
  // error page stays out of the test's output. The recordset is registered as the table's one
  // entry. With daoInitialized at 0, DAORecordClose leaves it open and logs the error line. With
  // 1, it closes it, and the entry still counts one and points to it.
  EXPECT_EXIT(
      {
        enter();
        if (!std::freopen("page.txt", "w", stdout)) _exit(2);
        unsetenv("HTTP_LOG");
        engine::create(UserFunctions);
        CDaoDatabase db;
        db.Open(path.c_str());
        CDaoRecordset rows(&db);
        rows.Open(dbOpenDynaset, "Select * From [Orders]");
        dataState.numRecordsets = 1;
        dataState.rsTable[0].recordset = &rows;
        dataState.daoInitialized = 0;
        DAORecordClose(&rows);
        if (!rows.IsOpen()) _exit(3);
        std::ifstream log("KESTRELON.LOG");
        std::stringstream logged;
        logged << log.rdbuf();
        if (logged.str().find("\nDAORecordClose: DAO could not initialize when application started\n") == std::string::npos)
          _exit(4);
        dataState.daoInitialized = 1;
        DAORecordClose(&rows);
        if (rows.IsOpen()) _exit(5);
        _exit(dataState.numRecordsets == 1 && dataState.rsTable[0].recordset == &rows ? 0 : 6);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
