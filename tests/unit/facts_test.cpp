// The quoted request facts, read back from the engine's fact list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/base.h"
#include "host/registry.h"
#include "tests/unit/scratch.h"

namespace {

// The fact as the engine prints it, without its "f-N" number.
std::string shown(void *fact) {
  if (!fact) return "(null)";
  std::string text = engine::factText(fact);
  return text.substr(text.find('('));
}

// How many of the texts do not give their fact.
int wrongFacts() {
  const std::pair<const char *, const char *> cases[] = {
      {"(greeting hello world)", "(greeting \"hello world\")"},
      {"(greeting )", "(greeting \"\")"},
      {"(first name x)", "(first \"name x\")"},
      {"(q say \"hi\" \\n)", "(q \"say \"hi\" \\n\")"},  // the engine prints inner quotes as they are
      {"(a(remove \"x\") 1)", "(null)"},                    // left out, never evaluated
  };
  int wrong = 0;
  for (const auto &[text, fact] : cases) {
    std::string got = shown(assertQuoted(text));
    if (got != fact) reportWrong(wrong, text, fact, got);
  }
  return wrong;
}

// A fact longer than 16 MiB comes back whole from the engine's printing.
int cutLongFact() {
  std::string value((1u << 24) + 1000, 'v');
  void *fact = assertQuoted("(long " + value + ")");
  int wrong = 0;
  std::string got = shown(fact), expected = "(long \"" + value + "\")";
  if (got != expected)
    reportWrong(wrong, "a value of " + std::to_string(value.size()) + " bytes",
                "the fact whole, " + std::to_string(expected.size()) + " bytes",
                fact ? std::to_string(got.size()) + " bytes" : got);
  return wrong;
}

// Fact texts of the program's own making (row and element facts) asserted
// without the reader: each one taken must be the very fact the reader makes of
// the text, so that the reader's assertion of it afterwards is a duplicate; each
// one not taken is left to the reader, asserting nothing.
int directFactsUnlikeTheReader() {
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
      reportWrong(wrong, text, taken ? "taken, a fact" : "not taken",
                  direct ? (fact ? "taken, a fact" : "taken, no fact") : "not taken");
      continue;
    }
    if (taken && engine::assertString(text.c_str()))
      reportWrong(wrong, text, "the reader's fact is the one taken", "the reader made another fact");
    engine::clearErrorFlags();
  }
  // The reader would make "bacspace" of this one; asserted directly it is exact.
  const std::string backspace = "(record r \"back\bspace\" )";
  void *fact = nullptr;
  if (!assertFactDirectly(backspace, &fact) || !fact) {
    reportWrong(wrong, backspace, "taken, a fact", "not taken or no fact");
    return wrong;
  }
  std::vector<engine::FactField> fields = engine::factFields(fact);
  if (fields.size() != 2 || fields[1].kind != engine::Kind::string || fields[1].text != "back\bspace")
    reportWrong(wrong, backspace, "a second field, the string back\\bspace",
                fields.size() == 2 ? fields[1].text : std::to_string(fields.size()) + " fields");
  return wrong;
}

// Each case runs in a child process, which owns the one engine of a process;
// the child names every wrong case on its error stream and ends with their
// number.
using DirectFactsDeathTest = ScratchTest;
using QuotedFactsDeathTest = ScratchTest;

TEST_F(DirectFactsDeathTest, TheSameFactAsTheReaderMakesOrNone) {
  EXPECT_EXIT(exitWithEngine(directFactsUnlikeTheReader), ::testing::ExitedWithCode(0), "");
}

TEST_F(QuotedFactsDeathTest, AFactLongerThan16MiBIsNeverCut) {
  EXPECT_EXIT(exitWithEngine(cutLongFact), ::testing::ExitedWithCode(0), "");
}

TEST_F(QuotedFactsDeathTest, TextFormsAsTheEngineHoldsThem) {
  EXPECT_EXIT(exitWithEngine(wrongFacts), ::testing::ExitedWithCode(0), "");
}

}  // namespace
