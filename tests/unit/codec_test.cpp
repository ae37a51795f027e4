// The text codec: its code texts, their lengths, and the round trip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page/codec.h"

namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int v : values) text += static_cast<char>(v);
  return text;
}

// The code positions of a code text, through the alphabet.
std::string positions(const std::string &code) {
  std::string out;
  for (char c : code) {
    const char *at = std::char_traits<char>::find(codecAlphabet, 64, c);
    out += (out.empty() ? "" : ",") + std::to_string(at ? at - codecAlphabet : -1);
  }
  return out;
}

TEST(Codec, AlphabetHas64DistinctPrintableCharacters) {
  ASSERT_EQ(std::char_traits<char>::length(codecAlphabet), 64u);
  for (int i = 0; i < 64; ++i) {
    EXPECT_TRUE(codecAlphabet[i] > ' ' && codecAlphabet[i] < 127) << i;
    for (int k = 0; k < i; ++k) EXPECT_NE(codecAlphabet[i], codecAlphabet[k]) << i << " " << k;
  }
}

// The first byte of a group is its least significant one.
TEST(Codec, CodePositionsOfGroups) {
  const std::pair<std::string, const char *> cases[] = {
      {bytes({1, 0, 0}), "0,0,0,1"}, {bytes({0, 0, 1}), "0,16,0,0"}, {"ABC", "16,52,9,1"},
      {"A", "0,0,1,1"},              {bytes({255, 255, 255}), "63,63,63,63"},
      {bytes({0}), "0,0,0,0"},
  };
  for (const auto &[text, expected] : cases) EXPECT_EQ(positions(EncodeText(text)), expected) << text;
  EXPECT_EQ(EncodeText("ABC"), "q0jb");
  EXPECT_EQ(EncodeText("A"), "aabb");
}

TEST(Codec, FourCharactersPerStartedGroup) {
  const std::pair<size_t, size_t> cases[] = {{0, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 8}, {6, 8}, {7, 12}};
  for (const auto &[length, codeLength] : cases) EXPECT_EQ(EncodeText(std::string(length, 'x')).size(), codeLength);
  EXPECT_EQ(DecodeText(""), "");
}

TEST(Codec, EveryByteValueComesBack) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(DecodeText(EncodeText(all)), all + std::string(2, '\0'));
  for (int i = 0; i < 256; ++i) {
    std::string one(1, static_cast<char>(i));
    EXPECT_EQ(DecodeText(EncodeText(one)), one + std::string(2, '\0')) << i;
  }
}

// Decoding gives the text and the zero bytes that completed the last group:
// every length up to 2,000 bytes, then lengths spread up to and past 24,573
// bytes (whose code, 32,764 characters, was the longest of the 16-bit codec).
TEST(Codec, RoundTripOverManyLengths) {
  std::vector<size_t> lengths;
  for (size_t length = 0; length <= 2000; ++length) lengths.push_back(length);
  for (size_t length = 2001; length <= 40000; length += 997) lengths.push_back(length);
  lengths.insert(lengths.end(), {24572, 24573, 24574});
  std::string source;
  for (size_t i = 0; i < 40000; ++i) source += static_cast<char>(1 + (i * 131 + 7) % 255);
  for (size_t length : lengths) {
    std::string text = source.substr(0, length);
    std::string decoded = DecodeText(EncodeText(text));
    ASSERT_EQ(decoded.size(), (length + 2) / 3 * 3) << length;
    ASSERT_EQ(decoded.compare(0, length, text), 0) << length;
    ASSERT_EQ(decoded.find_first_not_of('\0', length), std::string::npos) << length;
  }
  EXPECT_EQ(EncodeText(source.substr(0, 24573)).size(), 32764u);
}

TEST(Codec, ShortAndForeignCodeCharacters) {
  // Five characters: the second group reads its missing three as position 0.
  std::string decoded = DecodeText("q0jbq");
  EXPECT_EQ(decoded, std::string("ABC") + bytes({0, 0, 64}));
  // A character outside the alphabet counts as position 0, like the alphabet's first.
  EXPECT_EQ(DecodeText("!!!!"), DecodeText("aaaa"));
  EXPECT_EQ(DecodeText("q0j"), DecodeText("q0ja"));
}

TEST(Codec, SameTextSameCode) {
  std::string text = "same text, twice";
  EXPECT_EQ(EncodeText(text), EncodeText(text));
}

}  // namespace
