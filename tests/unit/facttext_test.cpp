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
  // Bytes above 0x7F as the engine's reader takes them: the later bytes of a
  // UTF-8 character only after a character has begun, and never after the text
  // of a number; no byte of 0xF8 and above at all.
  for (const char *name : {"caf\xc3\xa9", "\xc3\xa9", "k\x80", "$\x80", "1x\x80", "1\xc3\xa9", "\xf7"})
    EXPECT_TRUE(readsBackAsSymbol(name)) << name;
  for (const char *name : {"\x80", "\xbfx", "caf\xff", "a\xf8" "b", "1\x80", "-\x80", ".\x80", "1e\x80", "1.5\xa9"}) {
    EXPECT_FALSE(isPlainSymbol(name)) << name;
    EXPECT_FALSE(readsBackAsSymbol(name)) << name;
  }
  // The reader begins a symbol with "<" and ends one before it.
  for (const char *name : {"<", "<a", "<=", "<-", "<\x80"}) EXPECT_TRUE(readsBackAsSymbol(name)) << name;
  for (const char *name : {"a<b", "<<", "<a(", "<a b"}) EXPECT_FALSE(readsBackAsSymbol(name)) << name;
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

namespace {

// The words of the byte table: every byte alone, and first, in the middle and
// last in words of letters, of digits, of a number's start, of UTF-8 text and
// after the "<" and "$" that the reader begins symbols of its own with, so that
// each byte meets the engine's reader at the start of a symbol, inside one,
// and where the reader still takes the word for a number.
std::vector<std::string> byteTableWords() {
  const char *const fillers[] = {"kk", "11", "1e", "-.", "\xc3\xa9", "<k", "$1"};
  std::vector<std::string> words;
  for (int code = 0; code < 256; ++code) {
    char byte = static_cast<char>(code);
    words.emplace_back(1, byte);
    for (std::string filler : fillers) {
      words.push_back(byte + filler);
      words.push_back(filler.substr(0, 1) + byte + filler.substr(1));
      words.push_back(filler + byte);
    }
  }
  return words;
}

// Whether the engine, reading the text, asserts a fact and no report: the fact
// is handed to check, then retracted.
template <typename Check>
bool engineReads(const std::string &text, Check check) {
  void *fact = engine::assertString(text.c_str());
  bool read = fact && !engine::haltExecution() && !engine::evaluationError() && check(fact);
  if (fact) engine::retract(fact);
  engine::clearErrorFlags();
  return read;
}

// Every word of the byte table against the linked engine itself: the word
// reads back as exactly that symbol at the head of a fact, "(word x)", when and
// only when readsBackAsSymbol says so; and as the one field of "(t ...)",
// factWord's field carries the word (bare when the engine reads the bare word
// back as it, one string of it otherwise, and a word beginning with "<" a
// string). 1 when any disagrees, each named on the error stream with the
// engine's answer first and the check's after it; the engine's own reports go
// to a closed standard output.
int byteTableDisagreements() {
  if (!std::freopen("/dev/null", "w", stdout)) return 2;
  int wrong = 0;
  for (const std::string &word : byteTableWords()) {
    std::string shown;
    for (unsigned char c : word) shown += formatText(c >= 0x21 && c < 0x7f ? "%c" : "\\x%02x", c);
    bool relation = engineReads("(" + word + " x)", [&](void *fact) {
      std::vector<engine::FactField> fields = engine::factFields(fact);
      return engine::factRelation(fact) == word && fields.size() == 1 && fields[0].text == "x";
    });
    if (relation != readsBackAsSymbol(word))
      reportWrong(wrong, "relation " + shown, relation ? "read back" : "not read back",
                  readsBackAsSymbol(word) ? "read back" : "not read back");
    bool bareCarried = engineReads("(t " + word + ")", [&](void *fact) {
      std::vector<engine::FactField> fields = engine::factFields(fact);
      return fields.size() == 1 && carriesWord(fields[0], word);
    });
    bool fieldCarried = engineReads("(t " + factWord(word) + ")", [&](void *fact) {
      std::vector<engine::FactField> fields = engine::factFields(fact);
      return fields.size() == 1 && carriesWord(fields[0], word);
    });
    bool bare = factWord(word) == word;
    // A word that begins with "<" stays a string in a field, as it always
    // has, though the engine would read it back bare too.
    bool bareExpected = bareCarried && word[0] != '<';
    // A zero byte ends the text that the engine is given, and the reader lets
    // a backspace in a string take away the byte before it: such a word is
    // never bare, and its string is not the word (the request facts leave such
    // values out).
    bool carriable = word.find('\0') == std::string::npos && word.find('\b') == std::string::npos;
    if (bare != bareExpected || fieldCarried != carriable)
      reportWrong(wrong, "field " + shown, bareExpected ? "bare, carried" : "quoted, carried",
                  std::string(bare ? "bare" : "quoted") + (fieldCarried ? ", carried" : ", not carried"));
  }
  return wrong == 0 ? 0 : 1;
}

TEST_F(FactTextDeathTest, EveryByteAloneFirstInTheMiddleAndLastReadsAsTheRuleSays) {
  EXPECT_EXIT(exitWithEngine(byteTableDisagreements), ::testing::ExitedWithCode(0), "");
}

}  // namespace
