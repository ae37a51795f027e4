// Fact texts from outside texts: one field per word, and no word that the
// engine could read as a call, a variable or a constraint.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "host/host.h"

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

}  // namespace
