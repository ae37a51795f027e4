// Fact texts from outside texts: one field per word, and no word that the
// engine could read as a call, a variable or a constraint.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/base.h"
#include "host/requestfacts.h"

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
      {"a;b c&d e|f ~g <h x)", "\"a;b\" \"c&d\" \"e|f\" \"~g\" \"<h\" \"x)\""},
      {"say\\\"", "\"say\\\\\\\"\""},
      {"x\x01y z\x7f \xe9t\xe9", "\"x\x01y\" \"z\x7f\" \xe9t\xe9"},  // control bytes quoted, 8-bit kept
  };
  for (const auto &[text, fields] : cases) EXPECT_EQ(factWords(text), fields) << text;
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
