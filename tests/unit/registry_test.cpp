// The registration table: every name that the program registers is one of the
// rule-language names below, with that return letter and function name, and
// no name is registered twice. The same source is built into a second program
// against the earlier build.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "base/base.h"
#include "host/registry.h"

namespace {

// One expected registration: the name the rules call, the C++ function it reaches, and the letter
// for its return type.
struct Expected {
  const char *ruleName;
  const char *functionName;
  char letter;
};

// The whole table of the current build: 99 functions under 123 names.
const Expected currentTable[] = {
    {"StartLog", "StartLog", 'v'},
    {"ReportErrors", "ReportErrors", 'v'},
    {"Title", "setTitle", 'v'},
    {"title", "setTitle", 'v'},
    {"Background", "background", 'v'},
    {"background", "background", 'v'},
    {"Text", "setText", 'v'},
    {"text", "setText", 'v'},
    {"Alink", "setAlink", 'v'},
    {"alink", "setAlink", 'v'},
    {"Tile", "tile", 'v'},
    {"tile", "tile", 'v'},
    {"Vlink", "setVlink", 'v'},
    {"vlink", "setVlink", 'v'},
    {"Glink", "genericLink", 'v'},
    {"glink", "genericLink", 'v'},
    {"Print", "HTMLWrite", 'v'},
    {"DumpFile", "DumpFile", 'v'},
    {"AddSlashes", "AddSlashes", 's'},
    {"Link", "Link", 'v'},
    {"line1", "line1", 'v'},
    {"Line1", "line1", 'v'},
    {"Br", "line1", 'v'},
    {"line2", "line2", 'v'},
    {"Line2", "line2", 'v'},
    {"P", "line2", 'v'},
    {"Rule", "hr", 'v'},
    {"rule", "hr", 'v'},
    {"Hr", "hr", 'v'},
    {"h1", "DrawHeading1", 'v'},
    {"H1", "DrawHeading1", 'v'},
    {"h2", "DrawHeading2", 'v'},
    {"H2", "DrawHeading2", 'v'},
    {"h3", "DrawHeading3", 'v'},
    {"H3", "DrawHeading3", 'v'},
    {"h4", "DrawHeading4", 'v'},
    {"H4", "DrawHeading4", 'v'},
    {"h5", "DrawHeading5", 'v'},
    {"H5", "DrawHeading5", 'v'},
    {"h6", "DrawHeading6", 'v'},
    {"H6", "DrawHeading6", 'v'},
    {"LinkGIF", "LinkGIF", 'v'},
    {"color", "HTMLColor", 'v'},
    {"Color", "HTMLColor", 'v'},
    {"GIF", "GIF", 'v'},
    {"UnmakeCookie", "UnmakeCookie", 'v'},
    {"MakeCookie", "MakeCookie", 'v'},
    {"AssertCookie", "AssertCookie", 'v'},
    {"AddChar", "AddChar2String", 's'},
    {"AssertEnvironmentVar", "AssertEnvironmentVar", 'v'},
    {"BeginForm", "BeginForm", 'v'},
    {"FormField", "FormField", 'v'},
    {"TextField", "FormField", 'v'},
    {"Write", "Write", 'v'},
    {"HiddenField", "HiddenField", 'v'},
    {"FormArea", "FormArea", 'v'},
    {"TextArea", "FormArea", 'v'},
    {"FormBox", "FormBox", 'v'},
    {"CheckBox", "FormBox", 'v'},
    {"FormRadio", "FormRadio", 'v'},
    {"DefFormRadio", "DefFormRadio", 'v'},
    {"SingleFormRadio", "SingleFormRadio", 'v'},
    {"FormOption", "FormOption", 'v'},
    {"Select", "FormOption", 'v'},
    {"MFormOption", "MultiFormOption", 'v'},
    {"EndForm", "EndForm", 'v'},
    {"Frameset", "Frameset", 'v'},
    {"PopUp", "PopUp", 'v'},
    {"PopUp2", "PopUp2", 'v'},
    {"CallApplet", "CallApplet", 'v'},
    {"BubbleHelp", "BubbleHelp", 'v'},
    {"Marquee", "Marquee", 'v'},
    {"StatusBar", "StatusBar", 'v'},
    {"JSFunction", "JSFunction", 'v'},
    {"ButtonClick", "ButtonClick", 'v'},
    {"BeginTable", "BeginTable", 'v'},
    {"EndTable", "EndTable", 'v'},
    {"BeginRow", "BeginRow", 'v'},
    {"TitleRow", "TitleRow", 'v'},
    {"Row", "Row", 'v'},
    {"EndRow", "EndRow", 'v'},
    {"BeginItem", "BeginItem", 'v'},
    {"EndItem", "EndItem", 'v'},
    {"Compress", "Compress", 's'},
    {"UnCompress", "UnCompress", 's'},
    {"IsDatabaseOpen", "IsDatabaseOpen", 'i'},
    {"OpenDatabase", "DatabaseOpen", 'i'},
    {"CloseDatabase", "DatabaseClose", 'v'},
    {"NextRecord", "NextRecord", 'i'},
    {"TableAtEnd", "EndOfRS", 'i'},
    {"CloseTable", "CloseRS", 'i'},
    {"ReadRecord", "ReadRecord", 'i'},
    {"OpenTable", "OpenRS", 'i'},
    {"AssertTable", "QRXCopyDatabase", 'i'},
    {"DoSQL", "DaoExecuteSQL", 'i'},
    {"DAOAssertSQL", "CDAOSelect", 'i'},
    {"QueryODBC", "CQueryODBC", 'i'},
    {"AssertSQL", "AssertSQLODBC", 'i'},
    {"GetWebPage", "GetHTTP", 'i'},
    {"ImportHTML", "parse", 'i'},
    {"SetTagNum", "SetTagNum", 'v'},
    {"ImportHTMLFacts", "factParseHelp", 'i'},
    {"SendMail", "SendMail", 'i'},
    {"ReceiveMail", "ReceiveMail", 'i'},
    {"CloseSocket", "CloseSocket", 'v'},
    {"SendSocket", "SendSocketHelp", 'v'},
    {"StartSocket", "MakeSocket", 'v'},
    {"BeginImage", "BeginGd", 'v'},
    {"EditImage", "EditGIF", 'v'},
    {"EndImage", "EndImage", 'v'},
    {"SaveImage", "WriteImage", 'v'},
    {"ColorPixel", "ColorPixel", 'v'},
    {"DrawLine", "DrawLine", 'v'},
    {"DrawPoly", "DrawPoly", 'v'},
    {"DrawFilledPoly", "DrawFilledPoly", 'v'},
    {"DrawArc", "DrawArc", 'v'},
    {"DrawTiledPoly", "DrawTiledPoly", 'v'},
    {"GetColorIndex", "GetColorIndex", 'i'},
    {"GetBlue", "GetBlue", 'i'},
    {"GetRed", "GetRed", 'i'},
    {"GetGreen", "GetGreen", 'i'},
    {"DrawString", "DrawString", 'v'},
    {"MakeColor", "MakeColor", 'v'},
};

// The earlier build registers the same rows except these 13 names, whose
// functions it lacks, and gives ImportHTML the letter "v".
const char *const absentInEarlier[] = {"AddChar",         "CloseSocket",   "Compress",    "DefFormRadio",
                                       "GetWebPage",      "ImportHTMLFacts", "MFormOption", "ReportErrors",
                                       "SendSocket",      "SetTagNum",     "SingleFormRadio", "StartSocket",
                                       "UnCompress"};

// The expected rows of the build under test, by rule-language name.
std::map<std::string, Expected> expectedRows() {
  std::map<std::string, Expected> rows;
  // Keyed by rule-language name, so each row can be found while the registered table is walked.
  for (const Expected &row : currentTable) rows[row.ruleName] = row;
  // For the earlier build the 13 absent names are dropped, leaving 123 - 13 = 110 rows, and
  // ImportHTML gets the letter v; it is in currentTable, so the operator[] here changes that row
  // and does not add one.
  if (earlierBuild) {
    for (const char *name : absentInEarlier) rows.erase(name);
    rows["ImportHTML"].letter = 'v';
  }
  return rows;
}

// Checks the expected table itself, so a duplicated or dropped row shows up here first.
TEST(Registry, TheTableHoldsEveryName) {
  std::map<char, int> letters;
  std::set<std::string> names, functions;
  for (const Expected &row : currentTable) {
    ++letters[row.letter];
    names.insert(row.ruleName);
    functions.insert(row.functionName);
  }
  // The 123 names are all distinct, but several names share one function, such as line1, Line1 and
  // Br, so there are only 99 distinct functions.
  EXPECT_EQ(names.size(), 123u);
  EXPECT_EQ(functions.size(), 99u);
  // 21 + 4 + 98 = 123, so every row carries one of these three letters.
  EXPECT_EQ(letters['i'], 21);
  EXPECT_EQ(letters['s'], 4);
  EXPECT_EQ(letters['v'], 98);
  EXPECT_EQ(expectedRows().size(), earlierBuild ? 110u : 123u);
}

TEST(Registry, EveryRegisteredNameHasItsLetterAndFunction) {
  const std::map<std::string, Expected> expected = expectedRows();
  size_t count = 0;
  // registrationTable returns the rows and reports how many there are through its argument.
  const Registration *rows = registrationTable(count);
  ASSERT_GT(count, 0u);
  std::set<std::string> seen;
  for (size_t i = 0; i < count; ++i) {
    const Registration &row = rows[i];
    SCOPED_TRACE(row.ruleName);
    // insert returns false in second when the name is already in the set.
    EXPECT_TRUE(seen.insert(row.ruleName).second) << "registered twice";
    auto found = expected.find(row.ruleName);
    if (found == expected.end()) {
      ADD_FAILURE() << "not a rule-language name of this build";
      // With no expected row there is nothing to compare the letter and function against.
      continue;
    }
    EXPECT_EQ(row.letter, found->second.letter);
    EXPECT_STREQ(row.functionName, found->second.functionName);
    // Every registered row must point at a callable entry.
    EXPECT_NE(row.entry, nullptr);
  }
}

// Every name of the build is registered, and none of the functions that the rules
// must not reach is registered under any name.
TEST(Registry, EveryNameOfTheBuildIsRegistered) {
  size_t count = 0;
  const Registration *rows = registrationTable(count);
  std::set<std::string> registered;
  for (size_t i = 0; i < count; ++i) {
    registered.insert(rows[i].ruleName);
    // Each hidden name is compared with both the rule name and the function name, so none of these
    // functions is reached under any name, its own or another.
    for (const char *hidden : {"GetEnvironmentVar", "clink", "writeLink", "ReadMail"}) {
      EXPECT_STRNE(rows[i].ruleName, hidden);
      EXPECT_STRNE(rows[i].functionName, hidden);
    }
  }
  // With no name registered twice and every registered name expected, this count check together
  // with the loop below shows that the registered names and the expected names are the same set.
  EXPECT_EQ(count, earlierBuild ? 110u : 123u);
  for (const auto &entry : expectedRows()) EXPECT_TRUE(registered.count(entry.first)) << entry.first;
}

}  // namespace
