// The CGI decoders' text routines and the query-string decoder.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/request.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

Fields listed() {
  Fields fields;
  for (FieldNode *node = fieldList.head; node; node = node->next) fields.emplace_back(node->name, node->value);
  return fields;
}

Fields decodeQuery(const char *query) {
  freeFieldList();
  fieldList.count = 0;
  doGetMethod(query, 0);
  Fields fields = listed();
  freeFieldList();
  return fields;
}

std::string decoded(std::string text) {
  decodePercents(text);
  return text;
}

TEST(PercentDecoding, TableOfCases) {
  const std::pair<const char *, std::string> cases[] = {
      {"%41%42", "AB"},       {"%2B", "+"},          {"%zz", "S"},  // unchecked digits, as always
      {"a%00b", "a"},         {"%", "%"},            {"%4", "%4"},  // too short: kept, nothing read past
      {"x%4", "x%4"},         {"%%41", std::string(1, static_cast<char>(hexPairValue('%', '4'))) + "1"},
      {"plain", "plain"},     {"%7e%7E", "~~"},
  };
  for (const auto &[in, out] : cases) EXPECT_EQ(decoded(in), out) << in;
}

TEST(QueryString, FieldsAndTheirOrder) {
  EXPECT_EQ(decodeQuery("a=1&&b=2"), (Fields{{"a", "1"}, {"", "b=2"}}));
  EXPECT_EQ(decodeQuery("&a=1"), (Fields{{"", "a=1"}}));
  EXPECT_EQ(decodeQuery("a==b"), (Fields{{"a", "b"}}));
  EXPECT_EQ(decodeQuery("a=b=c"), (Fields{{"a", "b=c"}}));
  EXPECT_EQ(decodeQuery("a"), (Fields{{"a", ""}}));
  EXPECT_EQ(decodeQuery("a="), (Fields{{"a", ""}}));
  EXPECT_EQ(decodeQuery("a=1&"), (Fields{{"a", "1"}}));
  EXPECT_EQ(decodeQuery("x%41=a+b%2B"), (Fields{{"x%41", "a b+"}}));
  EXPECT_EQ(decodeQuery("a=1&a=2"), (Fields{{"a", "1"}, {"a", "2"}}));
  EXPECT_EQ(decodeQuery(""), Fields{});
}

TEST(QueryString, LongNamesAndValuesGrowWhole) {
  std::string name(500, 'n'), value(10000, 'v');
  EXPECT_EQ(decodeQuery((name + "=" + value).c_str()), (Fields{{name, value}}));
}

TEST(FormBody, ReadWordStopsAtTheCount) {
  std::FILE *stream = std::tmpfile();
  std::fputs("abc&def", stream);
  std::rewind(stream);
  long remaining = 2;
  EXPECT_EQ(readWord(stream, '&', remaining), "ab");
  EXPECT_EQ(remaining, 0);
  remaining = -1;  // a negative count never reaches 0: read to the end
  EXPECT_EQ(readWord(stream, '&', remaining), "c");
  EXPECT_EQ(readWord(stream, '&', remaining), "def");
  std::fclose(stream);
}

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

TEST(FieldList, RemoveAndReplaceKeepTheTail) {
  freeFieldList();
  doGetMethod("a=1&b=2&c=3", 0);
  FieldNode *last = fieldList.tail;
  removeField(last);
  EXPECT_EQ(fieldList.tail->name, "b");
  auto *replacement = new FieldNode{"z", "9", nullptr};
  replaceField(replacement, fieldList.tail);
  EXPECT_EQ(fieldList.tail, replacement);
  appendField(new FieldNode{"d", "4", nullptr});
  EXPECT_EQ(listed(), (Fields{{"a", "1"}, {"z", "9"}, {"d", "4"}}));
  freeFieldList();
}

TEST(TextRoutines, TrimCutAndRemoteIdentity) {
  std::string text = " \t hello there \n";
  trimBlanks(text);
  EXPECT_EQ(text, "hello there");
  text = "one\ntwo";
  cutAtLineEnd(text);
  EXPECT_EQ(text, "one");

  char room[8];
  setenv("REMOTE_USER", "someone", 1);
  setenv("REMOTE_ADDR", "10.0.0.1", 1);
  unsetenv("REMOTE_HOST");
  remoteIdentity(room, sizeof room);
  EXPECT_STREQ(room, "someone");  // cut to the room
  unsetenv("REMOTE_USER");
  unsetenv("REMOTE_ADDR");
  remoteIdentity(room, sizeof room);
  EXPECT_STREQ(room, "Unknown");
}

}  // namespace
