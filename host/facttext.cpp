// Fact texts built from outside texts (environment values, request headers,
// cookies): the engine evaluates a function call inside a fact text, so no such
// text may reach it unquoted unless it can only be read as a plain field.
#include <cctype>

#include "host/host.h"

namespace {

// The characters that end a symbol in the engine's reader or give it a meaning
// of its own inside a fact text; a control character would make the reader
// refuse the whole fact, so a word holding one is quoted too.
bool isSpecial(char c) {
  switch (c) {
    case '(': case ')': case '"': case ';': case '&': case '|': case '~': case '<': return true;
    default: return (c >= 0 && c < 0x20) || c == 0x7f;
  }
}

bool isPlainWord(const std::string &word) {
  if (word[0] == '?' || word.compare(0, 2, "$?") == 0) return false;
  for (char c : word)
    if (isSpecial(c)) return false;
  return true;
}

// The blanks that separate fields for the engine's reader.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string quoteFactValue(const std::string &text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

std::string factWords(const std::string &text) {
  std::string fields;
  size_t i = 0;
  for (;;) {
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i == text.size()) return fields;
    size_t end = i;
    while (end < text.size() && !isBlank(text[end])) ++end;
    std::string word = text.substr(i, end - i);
    if (!fields.empty()) fields += ' ';
    fields += isPlainWord(word) ? word : quoteFactValue(word);
    i = end;
  }
}
