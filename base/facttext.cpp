// Fact texts built from outside texts (environment values, request headers,
// cookies): the engine evaluates a function call inside a fact text, so no such
// text may reach it unquoted unless it can only be read as a plain field.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/facttext.h"

#include "base/base.h"
#include "base/engine.h"

namespace {

// The characters that end a symbol in the engine's reader or give it a meaning
// of its own inside a fact text; a control character, and a byte of 0xF8 and
// above (none of UTF-8: the reader takes it for no character of a word), would
// make the reader refuse the whole fact, so a word holding one is quoted too.
// Looked up in a table: every request name passes here, on every request.
struct SpecialCharacters {
  bool table[256] = {};
  constexpr SpecialCharacters() {
    for (int c = 0; c <= 0x20; ++c) table[c] = true;
    table[0x7f] = true;
    for (int c = 0xf8; c <= 0xff; ++c) table[c] = true;
    for (char c : {'(', ')', '"', ';', '&', '|', '~', '<'}) table[static_cast<unsigned char>(c)] = true;
  }
};
constexpr SpecialCharacters specialCharacters;

bool isSpecial(char c) { return specialCharacters.table[static_cast<unsigned char>(c)]; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A byte that the engine's reader takes into a word only after a character it
// has begun: the second and later bytes of a UTF-8 character. A word cannot
// begin with one, nor have one follow the digits, point, exponent and signs
// that the reader still takes for a number.
bool continuesCharacter(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  return byte >= 0x80 && byte <= 0xbf;
}

// How many bytes of a word the engine's reader takes for the text of a number
// before it either ends the number or goes on reading the word as a symbol: a
// sign or digits, then digits with a point among them, an e or E, then a sign
// or digits. 0 for a word that the reader does not begin as a number.
size_t numberScanLength(const std::string &word) {
  enum { whole, fraction, exponent, exponentDigits } part;
  if (isDigit(word[0]) || word[0] == '+' || word[0] == '-')
    part = whole;
  else if (word[0] == '.')
    part = fraction;
  else
    return 0;
  size_t i = 1;
  for (; i < word.size(); ++i) {
    char c = word[i];
    if (isDigit(c))
      part = part == exponent ? exponentDigits : part;
    else if (c == '.' && part == whole)
      part = fraction;
    else if ((c == 'e' || c == 'E') && (part == whole || part == fraction))
      part = exponent;
    else if ((c == '+' || c == '-') && part == exponent)
      part = exponentDigits;
    else
      break;
  }
  return i;
}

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

// The characters that end a word for the engine's reader. A word holding a
// control character or a byte that no UTF-8 text holds runs on past it here,
// so that the whole word is refused.
bool endsWord(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  return isBlank(c) || (isSpecial(c) && byte > 0x20 && byte < 0x7f);
}

// The end of the word that begins at i: the reader takes a "<" that begins a
// word into it, and ends the word at any later one.
size_t wordEnd(const std::string &text, size_t i) {
  if (i < text.size() && text[i] == '<') ++i;
  while (i < text.size() && !endsWord(text[i])) ++i;
  return i;
}

// One word of a fact text as the field the engine's reader makes of it: a
// symbol, or a number that the engine holds. False when the reader could make
// anything else of it (a variable, an instance name, a call, a constraint).
bool readWordField(const std::string &word, engine::FactField &field) {
  bool integer = false;
  if (readsBackAsSymbol(word)) {
    field.kind = engine::Kind::symbol;
  } else if (readsAsNumber(word, integer) && engineHoldsNumber(word, integer)) {
    field.kind = integer ? engine::Kind::integer : engine::Kind::floating;
  } else {
    return false;
  }
  field.text = word;
  return true;
}

// The fields of "(relation field ...)" as the engine's reader would read them,
// when that reading is sure: the relation a plain symbol, each field a string
// (a backslash takes the next character as it is), a plain symbol or a number
// the engine holds. What follows the closing parenthesis is ignored, as the
// reader ignores it. fields keeps its rooms from call to call.
bool readOrderedFact(const std::string &text, std::string &relation, std::vector<engine::FactField> &fields) {
  size_t n = text.size();
  if (n == 0 || text[0] != '(') return false;
  size_t i = wordEnd(text, 1);
  relation.assign(text, 1, i - 1);
  if (!readsBackAsSymbol(relation)) return false;
  size_t used = 0;
  std::string word;
  for (;;) {
    while (i < n && isBlank(text[i])) ++i;
    if (i == n) return false;
    if (text[i] == ')') break;
    if (used == fields.size()) fields.emplace_back();
    engine::FactField &field = fields[used++];
    field.valued = false;
    if (text[i] == '"') {
      field.kind = engine::Kind::string;
      field.text.clear();
      for (++i;;) {
        size_t stop = text.find_first_of("\\\"", i);
        if (stop == std::string::npos || stop + 1 == n) return false;
        field.text.append(text, i, stop - i);
        i = stop + 1;
        if (text[stop] == '"') break;
        field.text += text[i++];
      }
      continue;
    }
    size_t start = i;
    i = wordEnd(text, i);
    if (i == start) return false;
    word.assign(text, start, i - start);
    if (!readWordField(word, field)) return false;
  }
  fields.resize(used);
  return true;
}

}  // namespace

bool readFactFields(const std::string &factText, std::string &relation, std::vector<engine::FactField> &fields) {
  return readOrderedFact(factText, relation, fields);
}

bool assertFactDirectly(const std::string &factText, void **fact) {
  // Kept from fact to fact, so that a walk over many rows makes its rooms once;
  // nothing here is in use any more when the engine matches the new fact.
  static std::string relation;
  static std::vector<engine::FactField> fields;
  return readOrderedFact(factText, relation, fields) && engine::assertOrderedFields(relation.c_str(), fields, fact);
}

bool isPlainSymbol(const std::string &word) {
  if (word.empty() || word[0] == '?' || word.compare(0, 2, "$?") == 0 || continuesCharacter(word[0])) return false;
  if (std::any_of(word.begin(), word.end(), isSpecial)) return false;
  size_t number = numberScanLength(word);
  return number == 0 || number == word.size() || !continuesCharacter(word[number]);
}

bool readsBackAsSymbol(const std::string &word) {
  // The reader begins a symbol with "<" and reads it on to the next character
  // that ends a word ("<x", "<=", "<" are symbols).
  if (!word.empty() && word[0] == '<') return std::none_of(word.begin() + 1, word.end(), isSpecial);
  return isPlainSymbol(word) && readsAsSymbol(word);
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
    if (!fields.empty()) fields += ' ';
    fields += factWord(text.substr(i, end - i));
    i = end;
  }
}

std::string factWord(const std::string &text) {
  bool oneWord = std::none_of(text.begin(), text.end(), isBlank);
  return oneWord && isPlainWord(text) ? text : quoteFactValue(text);
}

namespace {

// Why a request fact is left out, as its log line says.
const char *const notPlainSymbol = "its name is not a plain symbol";
const char *const refusedRelation = "its name is reserved or a deftemplate's";
const char *const holdsBackspace = "its value holds a backspace";

// The bytes of a left-out name that the log shows: a name may be as long as
// the request.
constexpr size_t shownNameBytes = 64;

// Counts a request fact left out; the log line of them all (logLeftOutRequestFacts)
// tells why the first was.
void *leaveOut(const char *why, const std::string &relation) {
  if (baseState.requestFactsLeftOut++ == 0)
    baseState.firstLeftOut = std::string(why) + ": " + logText(relation.substr(0, shownNameBytes));
  return nullptr;
}

// Left out: a name that is no plain symbol (the name is not quoted in its
// fact, so the engine would read anything else as code or refuse it), one the
// engine reads as no symbol (a number, an instance name, "=" or ":"), or one
// it refuses as the relation of an ordered fact. The engine's report of such
// a fact would stand in the response before the header block ends.
const char *whyLeftOut(const std::string &relation) {
  if (!readsBackAsSymbol(relation)) return notPlainSymbol;
  return engine::refusesOrderedRelation(relation.c_str()) ? refusedRelation : nullptr;
}

// The quoted fact of one relation and one value, read by the engine from its
// text only when the quick way does not take the relation (and the relation is
// not left out). The engine's reader lets a backspace inside a string take
// away the character before it, and no escape keeps it: such a value would
// reach the rules changed, so its fact is left out instead.
void *assertRelationValue(const std::string &relation, const std::string &value) {
  void *fact = nullptr;
  if (readsBackAsSymbol(relation) && engine::assertOrderedString(relation.c_str(), value.c_str(), &fact))
    return fact;
  if (const char *why = whyLeftOut(relation)) return leaveOut(why, relation);
  if (value.find('\b') != std::string::npos) return leaveOut(holdsBackspace, relation);
  return assertFact("(" + relation + " " + quoteFactValue(value) + ")");
}

}  // namespace

bool leftOutRelation(const std::string &relation) {
  const char *why = whyLeftOut(relation);
  if (why) leaveOut(why, relation);
  return why != nullptr;
}

void logLeftOutRequestFacts() {
  long count = baseState.requestFactsLeftOut;
  if (count == 1) wr_log("Request fact left out: " + baseState.firstLeftOut);
  if (count > 1) wr_log("Request facts left out: " + std::to_string(count) + ", the first: " + baseState.firstLeftOut);
  baseState.requestFactsLeftOut = 0;
  baseState.firstLeftOut.clear();
}

void *assertFact(const std::string &factText) { return engine::assertString(factText.c_str()); }

void *assertQuotedField(const std::string &name, const std::string &value) {
  size_t blank = name.find(' ');
  if (blank == std::string::npos) return assertRelationValue(name, value);
  return assertRelationValue(name.substr(0, blank), name.substr(blank + 1) + " " + value);
}

// "(name value)" becomes "(name \"value\")", with a backslash before each double
// quote and backslash of the value; a name holding a blank is cut at the blank.
void *assertQuoted(const std::string &text) {
  size_t blank = text.find(' ');
  if (blank == std::string::npos || text.size() < 2) {
    if (text.size() < 2 || leftOutRelation(text.substr(1, text.size() - 2))) return nullptr;
    return assertFact(text);
  }
  // The closing parenthesis of the input closes the quoted text as well.
  return assertRelationValue(text.substr(1, blank - 1), text.substr(blank + 1, text.size() - blank - 2));
}
