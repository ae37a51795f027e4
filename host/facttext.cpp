// Fact texts built from outside texts (environment values, request headers,
// cookies): the engine evaluates a function call inside a fact text, so no such
// text may reach it unquoted unless it can only be read as a plain field.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "host/host.h"
#include "host/requestfacts.h"

namespace {

// The characters that end a symbol in the engine's reader or give it a meaning
// of its own inside a fact text; a control character would make the reader
// refuse the whole fact, so a word holding one is quoted too.
// Looked up in a table: every request name passes here, on every request.
struct SpecialCharacters {
  bool table[256] = {};
  constexpr SpecialCharacters() {
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    table[0x7f] = true;
    for (char c : {'(', ')', '"', ';', '&', '|', '~', '<'}) table[static_cast<unsigned char>(c)] = true;
  }
};
constexpr SpecialCharacters specialCharacters;

bool isSpecial(char c) { return specialCharacters.table[static_cast<unsigned char>(c)]; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the engine's reader takes the word for a number: an optional sign,
// digits with at most one point among them (at least one digit), then
// optionally an exponent of e or E, an optional sign and digits. integer tells
// whether it has neither point nor exponent.
bool readsAsNumber(const std::string &word, bool &integer) {
  size_t i = 0, n = word.size();
  if (i < n && (word[i] == '+' || word[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && isDigit(word[i])) ++i, ++digits;
  integer = true;
  if (i < n && word[i] == '.') {
    integer = false;
    ++i;
    while (i < n && isDigit(word[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (word[i] == 'e' || word[i] == 'E')) {
    integer = false;
    ++i;
    if (i < n && (word[i] == '+' || word[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < n && isDigit(word[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == n;
}

// A number the engine cannot hold (beyond a 64-bit integer, or a float that is
// not finite) would make it write an overflow warning into the response, or
// keep another value than the text says.
bool engineHoldsNumber(const std::string &word, bool integer) {
  errno = 0;
  if (integer) {
    std::strtoll(word.c_str(), nullptr, 10);
    return errno != ERANGE;
  }
  return std::isfinite(std::strtod(word.c_str(), nullptr));
}

// A lone "=" opens a function call in a fact text, whatever follows it.
bool isPlainWord(const std::string &word) {
  if (!isPlainSymbol(word) || word == "=") return false;
  bool integer = false;
  return !readsAsNumber(word, integer) || engineHoldsNumber(word, integer);
}

// The blanks that separate fields for the engine's reader.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool isPlainSymbol(const std::string &word) {
  if (word.empty() || word[0] == '?' || word.compare(0, 2, "$?") == 0) return false;
  for (char c : word)
    if (isSpecial(c)) return false;
  return true;
}

bool readsAsSymbol(const std::string &word) {
  // A word that begins with a letter is a symbol: only numbers, instance names
  // and the constraint tokens need a closer look.
  unsigned char first = static_cast<unsigned char>(word[0]);
  if ((first | 0x20) >= 'a' && (first | 0x20) <= 'z') return true;
  bool integer = false;
  bool instanceName = first == '[' && word.find(']') != std::string::npos;
  return !instanceName && word != "=" && word != ":" && !readsAsNumber(word, integer);
}

bool readsAsNumber(const std::string &word) {
  bool integer = false;
  return readsAsNumber(word, integer);
}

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
