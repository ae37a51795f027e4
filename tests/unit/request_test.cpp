// The CGI decoders' text routines and the query-string decoder.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/request.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Walks the global request's field list from head along next pointers and copies each name and
// value into a pair, so a test can compare the whole list, in order, with one EXPECT_EQ.
Fields listed() {
  Fields fields;
  for (FieldNode *node = request.fieldList.head; node; node = node->next) fields.emplace_back(node->name, node->value);
  return fields;
}

// The resets before and after keep each decode independent: the list starts empty, and nothing is
// left over for the next case or test.
Fields decodeQuery(const char *query) {
  request.reset();
  doGetMethod(query, 0);
  Fields fields = listed();
  request.reset();
  return fields;
}

// Takes the text by value so that decodePercents can change the copy in place and the result can
// be returned.
std::string decoded(std::string text) {
  decodePercents(text);
  return text;
}

// A percent sign followed by two characters becomes one byte, whatever those characters are. A
// decoded zero byte ends the text, so "a%00b" gives "a". A percent sign with fewer than two
// characters after it is kept as it is. In "%%41" the pair '%','4' is read, which leaves "1"; the
// expected byte comes from hexPairValue itself.
TEST(PercentDecoding, TableOfCases) {
  const std::pair<const char *, std::string> cases[] = {
      {"%41%42", "AB"},       {"%2B", "+"},          {"%zz", "S"},  // unchecked digits, as always
      {"a%00b", "a"},         {"%", "%"},            {"%4", "%4"},  // too short: kept, nothing read past
      {"x%4", "x%4"},         {"%%41", std::string(1, static_cast<char>(hexPairValue('%', '4'))) + "1"},
      {"plain", "plain"},     {"%7e%7E", "~~"},
  };
  // Streams the input after a failure so that the failing row is named.
  for (const auto &[in, out] : cases) EXPECT_EQ(decoded(in), out) << in;
}

TEST(QueryString, FieldsAndTheirOrder) {
  // An empty segment between two ampersands makes everything after it one value with an empty
  // name, so b=2 is not split. A leading ampersand does the same.
  EXPECT_EQ(decodeQuery("a=1&&b=2"), (Fields{{"a", "1"}, {"", "b=2"}}));
  EXPECT_EQ(decodeQuery("&a=1"), (Fields{{"", "a=1"}}));
  // A run of equals signs right after the name is taken as one separator, but later equals signs
  // stay in the value.
  EXPECT_EQ(decodeQuery("a==b"), (Fields{{"a", "b"}}));
  EXPECT_EQ(decodeQuery("a=b=c"), (Fields{{"a", "b=c"}}));
  EXPECT_EQ(decodeQuery("a"), (Fields{{"a", ""}}));
  EXPECT_EQ(decodeQuery("a="), (Fields{{"a", ""}}));
  EXPECT_EQ(decodeQuery("a=1&"), (Fields{{"a", "1"}}));
  // Names are not percent-decoded ("x%41" stays). Values are decoded, with + becoming a space and
  // %2B a plus.
  EXPECT_EQ(decodeQuery("x%41=a+b%2B"), (Fields{{"x%41", "a b+"}}));
  // Duplicate names are kept as separate fields, in the order given.
  EXPECT_EQ(decodeQuery("a=1&a=2"), (Fields{{"a", "1"}, {"a", "2"}}));
  EXPECT_EQ(decodeQuery(""), Fields{});
}

// A 500-character name and a 10000-character value come back whole, so neither is held to a
// fixed-size buffer.
TEST(QueryString, LongNamesAndValuesGrowWhole) {
  std::string name(500, 'n'), value(10000, 'v');
  EXPECT_EQ(decodeQuery((name + "=" + value).c_str()), (Fields{{name, value}}));
}

// A temporary file stands in for the form body. The remaining count goes down with each character
// read.
TEST(FormBody, ReadWordStopsAtTheCount) {
  std::FILE *stream = std::tmpfile();
  std::fputs("abc&def", stream);
  std::rewind(stream);
  long remaining = 2;
  // With remaining at 2, the read stops after "ab" and the count reaches 0, leaving "c&def" in the
  // stream.
  EXPECT_EQ(readWord(stream, '&', remaining), "ab");
  EXPECT_EQ(remaining, 0);
  remaining = -1;  // a negative count never reaches 0: read to the end
  // The ampersand is consumed with "c", since the next read starts at "def".
  EXPECT_EQ(readWord(stream, '&', remaining), "c");
  EXPECT_EQ(readWord(stream, '&', remaining), "def");
  std::fclose(stream);
}

// The part before the separator moves into before and the rest stays in text. With no separator,
// all of the text goes to before and text becomes empty. Only empty text returns false here.
TEST(FormBody, SplitWord) {
  std::string text = "name=value", before;
  ASSERT_TRUE(splitWord(text, '=', before));
  EXPECT_EQ(before, "name");
  EXPECT_EQ(text, "value");
  text = "name";
  ASSERT_TRUE(splitWord(text, '=', before));
  EXPECT_EQ(before, "name");
  EXPECT_EQ(text, "");
  text = "";
  EXPECT_FALSE(splitWord(text, '=', before));
}

// Removing the tail moves tail back to the previous node. Replacing the tail makes the replacement
// the new tail, so the later append links after it and not after the removed node.
TEST(FieldList, RemoveAndReplaceKeepTheTail) {
  request.reset();
  doGetMethod("a=1&b=2&c=3", 0);
  FieldList &list = request.fieldList;
  FieldNode *last = list.tail;
  removeField(last);
  EXPECT_STREQ(list.tail->name, "b");
  // The node is handed to the list, which the final reset clears.
  auto *replacement = new FieldNode("z", "9");
  replaceField(replacement, list.tail);
  EXPECT_EQ(list.tail, replacement);
  appendField(new FieldNode("d", "4"));
  EXPECT_EQ(listed(), (Fields{{"a", "1"}, {"z", "9"}, {"d", "4"}}));
  request.reset();
}

// The head's place is taken like any other (the sanitizer build would report
// the old head as a leak otherwise); a one-field list keeps head and tail on it.
TEST(FieldList, ReplaceTheHead) {
  request.reset();
  doGetMethod("a=1", 0);
  auto *replacement = new FieldNode("z", "9");
  replaceField(replacement, request.fieldList.head);
  EXPECT_EQ(request.fieldList.head, replacement);
  EXPECT_EQ(request.fieldList.tail, replacement);
  // Appending after the replacement shows that tail moved to it too and was not left on the old
  // head.
  appendField(new FieldNode("d", "4"));
  EXPECT_EQ(listed(), (Fields{{"z", "9"}, {"d", "4"}}));
  request.reset();
}

TEST(FieldList, FreeingLeavesNoFieldsAndACountOf0) {
  request.reset();
  // The count comes from doGetMethod's return value, 2 for two fields. Freeing must zero the count
  // and null both ends.
  request.fieldList.count = doGetMethod("a=1&b=2", 0);
  ASSERT_EQ(request.fieldList.count, 2);
  freeFieldList();
  EXPECT_EQ(request.fieldList.count, 0);
  EXPECT_EQ(request.fieldList.head, nullptr);
  EXPECT_EQ(request.fieldList.tail, nullptr);
}

// Numbers of the request read as atoi reads them, held to their range.
TEST(Numbers, ReadWithinTheirRange) {
  const struct {
    const char *text;
    long expected;
  } cases[] = {
      {"42", 42},           {"  -7x", -7},        {"+3", 3},           {"many", 0},
      {"", 0},              {nullptr, 0},         {"- 5", 0},          {"2147483647", 2147483647},
      {"2147483648", 2147483647},                 {"99999999999999999999999", 2147483647},
      {"-2147483648", -2147483648L},              {"-99999999999999999999999", -2147483648L},
  };
  // Leading blanks are skipped and trailing text is ignored ("  -7x" gives -7). A sign followed by
  // a blank, an empty text or a null gives 0. Anything past a bound is held to that bound, so
  // "2147483648" gives 2147483647.
  for (const auto &c : cases)
    EXPECT_EQ(readNumber(c.text, -2147483648L, 2147483647), c.expected) << (c.text ? c.text : "(null)");
  // Out-of-range text is held to the bound even when the bounds are the widest long values.
  EXPECT_EQ(readNumber("99999999999999999999999", LONG_MIN, LONG_MAX), LONG_MAX);
  EXPECT_EQ(readNumber("-99999999999999999999999", LONG_MIN, LONG_MAX), LONG_MIN);
}

// One reset returns the whole request state to its start values.
TEST(RequestState, ResetRestoresTheStartValues) {
  request.reset();
  // Each field is moved off its start value so that reset is seen to restore every one, including
  // numRules back to -1 rather than 0.
  doGetMethod("prog_name=x.clp", 0);
  request.progName = "x.clp";
  request.progNameGiven = true;
  request.numRules = 5;
  request.suppressErrors = 1;
  request.environmentFactNames.push_back("PATH");
  request.environmentFactRefused = true;
  request.reset();
  EXPECT_EQ(request.fieldList.head, nullptr);
  EXPECT_EQ(request.fieldList.count, 0);
  EXPECT_EQ(request.progName, "");
  EXPECT_FALSE(request.progNameGiven);
  EXPECT_EQ(request.numRules, -1);
  EXPECT_EQ(request.suppressErrors, 0);
  EXPECT_TRUE(request.environmentFactNames.empty());
  EXPECT_FALSE(request.environmentFactRefused);
}

TEST(TextRoutines, TrimCutAndRemoteIdentity) {
  std::string text = " \t hello there \n";
  // Spaces, tabs and newlines go from both ends, and the inner blank stays.
  trimBlanks(text);
  EXPECT_EQ(text, "hello there");
  text = "one\ntwo";
  cutAtLineEnd(text);
  EXPECT_EQ(text, "one");

  char room[8];
  setenv("REMOTE_USER", "someone", 1);
  setenv("REMOTE_ADDR", "10.0.0.1", 1);
  unsetenv("REMOTE_HOST");
  // The room is 8 bytes, so "someone" (7 characters and the terminator) fits. The user is
  // preferred over the address.
  remoteIdentity(room, sizeof room);
  EXPECT_STREQ(room, "someone");  // cut to the room
  unsetenv("REMOTE_USER");
  unsetenv("REMOTE_ADDR");
  // With the user, address and host all unset, the fallback text is written.
  remoteIdentity(room, sizeof room);
  EXPECT_STREQ(room, "Unknown");
}

}  // namespace
