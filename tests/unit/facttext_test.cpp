// Fact texts from outside texts: one field per word, and no word that the
// engine could read as a call, a variable or a constraint.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/base.h"
#include "host/registry.h"
#include "host/requestfacts.h"
#include "tests/unit/scratch.h"

namespace {

TEST(FactText, QuoteFactValueEscapesQuotesAndBackslashes) {
  EXPECT_EQ(quoteFactValue(""), "\"\"");
  EXPECT_EQ(quoteFactValue("a \"b\" \\c"), "\"a \\\"b\\\" \\\\c\"");
}

TEST(FactText, FactWordsTableOfCases) {
  const std::pair<const char *, const char *> cases[] = {
      {"", ""},
      {" \t\r\n ", ""},
      {"GET", "GET"},
      {"  a  b\tc\nd ", "a b c d"},  // any blanks separate words; one blank joins them
      {"12 -1.5e3 [inst] $ $x a?b back\\slash", "12 -1.5e3 [inst] $ $x a?b back\\slash"},
      {"(remove \"f\")", "\"(remove\" \"\\\"f\\\")\""},
      {"?x $?y ? $?", "\"?x\" \"$?y\" \"?\" \"$?\""},
      {"a = b == =>", "a \"=\" b == =>"},  // a lone = would open a function call
      {"a;b c&d e|f ~g <h x)", "\"a;b\" \"c&d\" \"e|f\" \"~g\" \"<h\" \"x)\""},
      {"say\\\"", "\"say\\\\\\\"\""},
      {"x\x01y z\x7f \xe9t\xe9", "\"x\x01y\" \"z\x7f\" \xe9t\xe9"},  // control bytes quoted, 8-bit kept
  };
  for (const auto &[text, fields] : cases) EXPECT_EQ(factWords(text), fields) << text;
}

// One field by the words' rule: a plain word bare, anything else one string.
TEST(FactText, FactWordGivesOneField) {
  const std::pair<const char *, const char *> cases[] = {
      {"ann@example.org", "ann@example.org"},
      {"42", "42"},
      {"Jane Doe", "\"Jane Doe\""},
      {"", "\"\""},
      {"(assert (owned))", "\"(assert (owned))\""},
      {"?x", "\"?x\""},
      {"=", "\"=\""},
      {"a\tb", "\"a\tb\""},
      {"99999999999999999999", "\"99999999999999999999\""},
      {"say\"", "\"say\\\"\""},
  };
  for (const auto &[text, field] : cases) EXPECT_EQ(factWord(text), field) << text;
}

// A number stays bare only when the engine can hold it; otherwise the engine
// would warn of an overflow into the page, or keep another value.
TEST(FactText, NumbersTheEngineCannotHoldBecomeStrings) {
  const std::pair<const char *, const char *> cases[] = {
      {"9223372036854775807 -9223372036854775808", "9223372036854775807 -9223372036854775808"},
      {"9223372036854775808", "\"9223372036854775808\""},
      {"-9223372036854775809 99999999999999999999", "\"-9223372036854775809\" \"99999999999999999999\""},
      {"1e308 1e309 -1e999 1e-999", "1e308 \"1e309\" \"-1e999\" 1e-999"},
      {"1e 1.5.3 +5 .5 5. inf nan 0x10", "1e 1.5.3 +5 .5 5. inf nan 0x10"},  // symbols or held numbers
  };
  for (const auto &[text, fields] : cases) EXPECT_EQ(factWords(text), fields) << text;
}

TEST(FactText, PlainSymbolsAndWhatTheReaderTakesForOne) {
  for (const char *name : {"x", "a.b", "$C", "_x", "=>", "x=y", "\xe9t\xe9", "[x"}) {
    EXPECT_TRUE(isPlainSymbol(name)) << name;
    EXPECT_TRUE(readsAsSymbol(name)) << name;
  }
  for (const char *name : {"", "x\"", "a;b", "(x", "x)", "a&b", "a|b", "~a", "<a", "?x", "$?x", "a\tb", "a\bb"})
    EXPECT_FALSE(isPlainSymbol(name)) << name;
  for (const char *name : {"12", "-1.5", "1e5", "=", ":", "[x]", "[]"}) {
    EXPECT_TRUE(isPlainSymbol(name)) << name;
    EXPECT_FALSE(readsAsSymbol(name)) << name;
  }
}

}  // namespace

namespace {

// Whether the one field that the engine read from a word carries the word: a
// symbol or string of the same bytes, an instance name of the same text between
// its brackets, or a number of the value the word writes.
bool carriesWord(const engine::FactField &field, const std::string &word) {
  switch (field.kind) {
    case engine::Kind::symbol:
    case engine::Kind::string:
      return field.text == word;
    case engine::Kind::instanceName:
      return "[" + field.text + "]" == word;
    case engine::Kind::integer:
      return readsAsNumber(word) && field.text == std::to_string(std::strtoll(word.c_str(), nullptr, 10));
    case engine::Kind::floating:
      return readsAsNumber(word) && field.text == std::to_string(std::strtod(word.c_str(), nullptr));
    default:
      return false;
  }
}

// Every word of one and two printable characters, and the engine's other
// tokens, through factWords into a fact and back; 1 when any does not come
// back as one field carrying the word (each named on the error stream).
int wordsNotCarried() {
  std::vector<std::string> words;
  for (char a = '!'; a <= '~'; ++a) {
    words.emplace_back(1, a);
    for (char b = '!'; b <= '~'; ++b) words.push_back(std::string{a, b});
  }
  for (const char *word : {"=>", "<-", "=(assert(x))", "=x", "?x", "$?x", "?*x*", "[x]", "[x]y", "[x]]", "[x[y]",
                           "MAIN::x", "x::y", "::x", "x:", "&:", "|x", "~x", "<x", "x;y", "1e5", "-1.5e3", "+5.",
                           "1e", "0x10", "inf", "-nan", "1e309", "9223372036854775807", "-9223372036854775808",
                           "99999999999999999999", "a\\\"b", "\\", "\"\"", "x\"y"})
    words.emplace_back(word);
  int wrong = 0;
  for (const std::string &word : words) {
    void *fact = engine::assertString(("(t " + factWords(word) + ")").c_str());
    std::vector<engine::FactField> fields;
    if (fact) fields = engine::factFields(fact);
    if (engine::haltExecution() || fields.size() != 1 || !carriesWord(fields[0], word)) {
      ++wrong;
      std::fprintf(stderr, "not carried: %s as %s\n", word.c_str(), factWords(word).c_str());
    }
    if (fact) engine::retract(fact);
    engine::clearErrorFlags();
  }
  return wrong == 0 ? 0 : 1;
}

// In a child process, which owns the one engine of a process.
using FactTextDeathTest = ScratchTest;
TEST_F(FactTextDeathTest, EveryWordArrivesAsOneFieldCarryingIt) {
  EXPECT_EXIT(exitWithEngine(wordsNotCarried), ::testing::ExitedWithCode(0), "");
}

}  // namespace
