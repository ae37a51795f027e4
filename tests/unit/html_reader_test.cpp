// The HTML reader on its own: the exact texts it hands over in both forms, the
// symbol test that keeps names out of them, and documents deeper than any stack.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "html/tokenizer.h"

namespace {

// Keeps element and root texts in one list in arrival order, so each test compares the whole
// sequence; children arrive before their parents and the root comes last.
struct Collected : HTMLSink {
  std::vector<std::string> texts;
  void element(std::string &text) override { texts.push_back(text); }
  void root(std::string &text) override { texts.push_back(text); }
};

// The reset zeroes the numbering and clears echoFacts (checked at the end), so every document
// starts at 0; ended, when given, receives readHTMLDocument's result, such as fileEnd or ownEnd.
std::vector<std::string> readAs(HTMLForm form, const std::string &document, int *ended = nullptr) {
  htmlTokenizer.reset();
  Collected sink;
  int result = readHTMLDocument(document, form, sink);
  if (ended) *ended = result;
  return sink.texts;
}

// p takes number 0 and its text 1; with the root, three texts leave tagNum at 3. Each instance
// text ends in a newline except the root's.
TEST(HTMLReader, InstanceTextsOfAParagraph) {
  int ended = 0;
  EXPECT_EQ(readAs(HTMLForm::instances, "<p class=x>Hi</p>", &ended),
            (std::vector<std::string>{"(text1 of text (parent [p0]) (words \"Hi\") ) \n",
                                      "(p0 of p (class \"x\") (children [text1]) ) \n",
                                      "(root of HTML-Document (children [p0]) ) "}));
  EXPECT_EQ(ended, fileEnd);
  EXPECT_EQ(htmlTokenizer.tagNum, 3);
}

// The fact form closes each attribute value with "end" and each children list with "enchildren";
// br holds no children and gets no list, though p lists it after text1.
TEST(HTMLReader, FactTextsOfAParagraph) {
  EXPECT_EQ(readAs(HTMLForm::facts, "<p class=x>Hi<br name=n></p>"),
            (std::vector<std::string>{"(text of text1  parent p0  words \"Hi\" ) ",
                                      "(br of br2  parent p0  name \"n\" end ) ",
                                      "(p of p0  class \"x\" end  children text1 br2 enchildren ) ",
                                      "(HTML-Document of root  children p0 enchildren ) "}));
}

// A backslash and a quote are escaped in words and in attribute values alike, and a newline in
// either becomes one space.
TEST(HTMLReader, EscapingOfWordsAndValues) {
  EXPECT_EQ(readAs(HTMLForm::instances, "<a t=\"x\\y\ny\">q\"r\\s\nt</a>")[0],
            "(text1 of text (parent [a0]) (words \"q\\\"r\\\\s t\") ) \n");
  EXPECT_EQ(readAs(HTMLForm::instances, "<a t=\"x\\y\ny\">q</a>")[1],
            "(a0 of a (t \"x\\\\y y\") (children [text1]) ) \n");
}

// The stop and the cap are measured on the escaped text: an escaped quote
// counts twice.
TEST(HTMLReader, WordsStopAndCapOnTheEscapedLength) {
  const std::string quotes(100, '"');
  std::string escaped;
  for (int i = 0; i < 67; ++i) escaped += "\\\"";
  // The instance form: 37 characters before the words, then 67 quotes (134
  // characters) pass 170, and the rest goes on as a second text.
  auto instanceTexts = readAs(HTMLForm::instances, "<p>" + quotes + "</p>");
  ASSERT_EQ(instanceTexts.size(), 4u);
  EXPECT_EQ(instanceTexts[0], "(text1 of text (parent [p0]) (words \"" + escaped + "\") ) \n");
  // The fact form: 34 characters before the words, 73 quotes reach 180.
  for (int i = 67; i < 73; ++i) escaped += "\\\"";
  // Only three texts: in the fact form the 27 quotes past the cap give no second text.
  auto factTexts = readAs(HTMLForm::facts, "<p>" + quotes + "</p>");
  ASSERT_EQ(factTexts.size(), 3u);
  EXPECT_EQ(factTexts[0], "(text of text1  parent p0  words \"" + escaped + "\")) ");
}

// In the words \r\n becomes one space and byte 255 is kept; between attributes \r\n separates
// them, while a lone \r ending a value stays in it.
TEST(HTMLReader, ByteOf255AndLineEnds) {
  EXPECT_EQ(readAs(HTMLForm::facts, "<p a=b\r\nc=d\r>x\xffy\r\nz</p>")[0],
            "(text of text1  parent p0  words \"x\xffy z\" ) ");
  EXPECT_EQ(readAs(HTMLForm::facts, "<p a=b\r\nc=d\r>x</p>")[1],
            "(p of p0  a \"b\" end  c \"d\r\" end  children text1 enchildren ) ");
}

// Only ASCII letters are lowered: P becomes p, while \xC9 stays as it is, in the tag and attribute
// names alike.
TEST(HTMLReader, UpperCaseOnlyForAsciiLetters) {
  EXPECT_EQ(readAs(HTMLForm::facts, "<P\xC9 X\xC9=1>")[0], "(p\xC9 of p\xC9" "0  x\xC9 \"1\" end  children enchildren ) ");
}

TEST(HTMLReader, NamesThatAreNoSymbolsAreLeftOut) {
  // The left-out element x)y still takes number 1, so i becomes i2 and its text text3; i2 is given
  // no parent, and p0 lists no children.
  EXPECT_EQ(readAs(HTMLForm::instances, "<p a(b=1 9=2 c=3><x)y><i>t</i></x)y></p>"),
            (std::vector<std::string>{"(text3 of text (parent [i2]) (words \"t\") ) \n",
                                      "(i2 of i (children [text3]) ) \n",
                                      "(p0 of p (c \"3\") (children) ) \n",
                                      "(root of HTML-Document (children [p0]) ) "}));
  // An empty tag name makes an element named by its number alone.
  EXPECT_EQ(readAs(HTMLForm::facts, "<>x"),
            (std::vector<std::string>{"(text of text1  words \"x\" ) ",
                                      "(HTML-Document of root  children enchildren ) "}));
}

// Names that read as numbers ("10", ".5") fail, while near-numbers ("1e", "1x", "+") pass; a byte
// above 0x7F passes only as part of a UTF-8 character, so "\xc3\xa9" passes and "\x80p" fails.
TEST(HTMLReader, RuleSymbols) {
  const std::pair<const char *, bool> cases[] = {
      {"p", true},      {"br/", true},     {"!doctype", true}, {"a-b:c", true},   {"x\xe9", true},
      {"", false},      {"a(b", false},    {"a)b", false},     {"a\"b", false},   {"a;b", false},
      {"a&b", false},   {"a|b", false},    {"a~b", false},     {"a<b", false},    {"a[b", false},
      {"a]b", false},   {"?x", false},     {"$?x", false},     {"a b", false},    {"a\rb", false},
      {"a\x7f", false}, {"a\xff", false},  {"10", false},      {"-1.5e3", false}, {".5", false},
      {"1e", true},     {"1x", true},      {"+", true},        {"e5", true},      {"$x", true},
      {"\x80p", false}, {"\xbf", false},    {"p\xf8", false},   {"1\x80", false},  {"\xc3\xa9", true},
  };
  for (const auto &[text, symbol] : cases) EXPECT_EQ(isRuleSymbol(text), symbol) << text;
}

// 200000 unclosed b tags nest one inside another; the innermost, b199999, comes first, and 200000
// elements plus the root give 200001 texts.
TEST(HTMLReader, DeepDocumentsNeedNoStack) {
  std::string document;
  for (int i = 0; i < 200000; ++i) document += "<b>";
  int ended = 0;
  auto texts = readAs(HTMLForm::facts, document, &ended);
  EXPECT_EQ(ended, fileEnd);
  EXPECT_EQ(texts.size(), 200001u);
  EXPECT_EQ(texts.front(), "(b of b199999  parent b199998   children enchildren ) ");
}

// The br takes number INT_MAX, and tagNum is then expected at INT_MIN + 1; reset must bring it
// back to 0 and clear echoFacts.
TEST(HTMLReader, NumberingWrapsAndResetStartsAgain) {
  htmlTokenizer.reset();
  htmlTokenizer.tagNum = INT_MAX;
  Collected sink;
  readHTMLDocument("<br>", HTMLForm::facts, sink);
  EXPECT_EQ(sink.texts[0], "(br of br2147483647 ) ");
  EXPECT_EQ(htmlTokenizer.tagNum, INT_MIN + 1);
  htmlTokenizer.echoFacts = true;
  htmlTokenizer.reset();
  EXPECT_EQ(htmlTokenizer.tagNum, 0);
  EXPECT_FALSE(htmlTokenizer.echoFacts);
}

// An empty end tag stops reading with ownEnd rather than fileEnd, so only the first p yields
// texts: its text, p0 and the root.
TEST(HTMLReader, EndTagWithEmptyNameEndsTheTopLevel) {
  int ended = 0;
  auto texts = readAs(HTMLForm::instances, "<p>a</p></><p>b</p>", &ended);
  EXPECT_EQ(ended, ownEnd);
  EXPECT_EQ(texts.size(), 3u);
}

}  // namespace
