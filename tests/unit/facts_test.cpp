// The quoted request facts, read back from the engine's fact list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "base/base.h"
#include "host/registry.h"

namespace {

// The fact as the engine prints it, without its "f-N" number.
std::string shown(void *fact) {
  if (!fact) return "(null)";
  std::string text = engine::factText(fact);
  return text.substr(text.find('('));
}

// How many of the texts do not give their fact.
int wrongFacts() {
  char directory[] = "/tmp/kestrelon-facts-XXXXXX";
  if (!mkdtemp(directory) || chdir(directory) != 0) return 100;
  engine::create(UserFunctions);
  engine::reset();
  const std::pair<const char *, const char *> cases[] = {
      {"(greeting hello world)", "(greeting \"hello world\")"},
      {"(greeting )", "(greeting \"\")"},
      {"(first name x)", "(first \"name x\")"},
      {"(q say \"hi\" \\n)", "(q \"say \"hi\" \\n\")"},  // the engine prints inner quotes as they are
      {"(a(remove \"x\") 1)", "(null)"},                    // left out, never evaluated
  };
  int wrong = 0;
  for (const auto &[text, fact] : cases)
    if (shown(assertQuoted(text)) != fact) ++wrong;
  return wrong;
}

// A fact longer than 16 MiB comes back whole from the engine's printing.
int cutLongFact() {
  char directory[] = "/tmp/kestrelon-facts-XXXXXX";
  if (!mkdtemp(directory) || chdir(directory) != 0) return 100;
  engine::create(UserFunctions);
  engine::reset();
  std::string value((1u << 24) + 1000, 'v');
  void *fact = assertQuoted("(long " + value + ")");
  if (!fact) return 101;
  return shown(fact) == "(long \"" + value + "\")" ? 0 : 1;
}

// Fact texts of the program's own making (row and element facts) asserted
// without the reader: each one taken must be the very fact the reader makes of
// the text, so that the reader's assertion of it afterwards is a duplicate; each
// one not taken is left to the reader, asserting nothing.
int directFactsUnlikeTheReader() {
  char directory[] = "/tmp/kestrelon-facts-XXXXXX";
  if (!mkdtemp(directory) || chdir(directory) != 0) return 100;
  engine::create(UserFunctions);
  engine::reset();
  const std::pair<std::string, bool> cases[] = {
      {"(record Rows 1 \"customer 1\" 97 1.250000e-01 \"note \\\"1\\\"\" )", true},
      {"(record Orders 7 \"Smith\" NULL )", true},
      {"(record [Order 0x0A -5 TRUE FALSE Array of VT_UI1 Fish )", true},
      {"(record t \"a\\\\b\" \"\" \"x\x7fy\" \"\xff\xfe\x80\" \"tab\there\" \"new\nline\" \"\x01\x1b\" )", true},
      {"(record n 1e5 -0.5 .5 1. +3 007 12abc 1.2.3 - + . $x =a :a nan -inf )", true},
      {"(record \"7 Smith nil \")", true},
      {"(text of text1 parent p0 words \"Hi there\" ) ", true},
      {"(script of script2 words \"long\") src \"x\" end ) ", true},
      {"(record)", true},
      {"(HTML-Document of root children p0 enchildren ) ", true},
      {"(record = 1 )", false},
      {"(record : 1 )", false},
      {"(record [a] )", false},
      {"(record ?x )", false},
      {"(record $?x )", false},
      {"(record 1e400 )", false},
      {"(record 99999999999999999999 )", false},
      {"(record (+ 1 2) )", false},
      {"(record a;b )", false},
      {"(record a\x01" "b )", false},
      {"(record \"unterminated )", false},
      {"(record x ", false},
      {"(test 1)", false},
      {"(a|b 1)", false},
      {"(=a 1)", true},
      {"(\"r\" 1)", false},
      {"record x)", false},
  };
  int wrong = 0;
  for (const auto &[text, taken] : cases) {
    void *fact = nullptr;
    bool direct = assertFactDirectly(text, &fact);
    if (direct != taken || (taken && !fact)) {
      ++wrong;
      continue;
    }
    if (taken && engine::assertString(text.c_str())) ++wrong;
    engine::clearErrorFlags();
  }
  // The reader would make "bacspace" of this one; asserted directly it is exact.
  void *fact = nullptr;
  if (!assertFactDirectly("(record r \"back\bspace\" )", &fact) || !fact) return wrong + 1;
  std::vector<engine::FactField> fields = engine::factFields(fact);
  if (fields.size() != 2 || fields[1].kind != engine::Kind::string || fields[1].text != "back\bspace") ++wrong;
  return wrong;
}

TEST(DirectFactsDeathTest, TheSameFactAsTheReaderMakesOrNone) {
  EXPECT_EXIT(std::exit(directFactsUnlikeTheReader()), ::testing::ExitedWithCode(0), "");
}

TEST(QuotedFactsDeathTest, AFactLongerThan16MiBIsNeverCut) {
  EXPECT_EXIT(std::exit(cutLongFact()), ::testing::ExitedWithCode(0), "");
}

// In a child process, which owns the one engine of a process.
TEST(QuotedFactsDeathTest, TextFormsAsTheEngineHoldsThem) {
  EXPECT_EXIT(std::exit(wrongFacts()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
