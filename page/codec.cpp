// The text codec and its two rule-callable functions.
#include "page/codec.h"

#include "base/base.h"
#include "page/page.h"

// Letters, digits, "-" and "_": a code text passes unchanged through a URL, a
// cookie value and a form field.
const char codecAlphabet[65] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";

namespace {

// The position of each character in the alphabet; 0 for every other character.
struct Positions {
  unsigned char of[256] = {};
  Positions() {
    for (unsigned char i = 0; i < 64; ++i) of[static_cast<unsigned char>(codecAlphabet[i])] = i;
  }
};

unsigned long position(char c) {
  static const Positions positions;
  return positions.of[static_cast<unsigned char>(c)];
}

unsigned long byteAt(const std::string &text, size_t i) {
  return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

}  // namespace

std::string EncodeText(const std::string &text) {
  std::string code;
  code.reserve((text.size() + 2) / 3 * 4);
  for (size_t i = 0; i < text.size(); i += 3) {
    unsigned long v = byteAt(text, i) | byteAt(text, i + 1) << 8 | byteAt(text, i + 2) << 16;
    code += codecAlphabet[v >> 18];
    code += codecAlphabet[(v >> 12) & 63];
    code += codecAlphabet[(v >> 6) & 63];
    code += codecAlphabet[v & 63];
  }
  return code;
}

std::string DecodeText(const std::string &code) {
  std::string text;
  text.reserve((code.size() + 3) / 4 * 3);
  for (size_t i = 0; i < code.size(); i += 4) {
    unsigned long v = 0;
    for (size_t k = i; k < i + 4; ++k) v = v << 6 | (k < code.size() ? position(code[k]) : 0);
    text += static_cast<char>(v & 255);
    text += static_cast<char>((v >> 8) & 255);
    text += static_cast<char>(v >> 16);
  }
  return text;
}

namespace {

// A wrong count ends the process: exit code 201, the page so far stays.
std::string codecArgument(const char *countMessage) {
  if (!countIs(engine::Count::exactly, 1, countMessage, pagePrint)) endRequest(ExitStatus::codecArguments);
  return argText(1);
}

}  // namespace

void *Compress() { return textResult(EncodeText(codecArgument("Compress takes one argument, a string."))); }

// As a text the decoded bytes end at their first zero byte, which hides the
// zero bytes that completed the last group.
void *UnCompress() {
  return textResult(DecodeText(codecArgument("UnCompress takes one argument, a string.")).c_str());
}
