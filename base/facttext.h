// Fact texts from outside texts (environment values, request headers, cookies,
// stored data), and asserting them: the engine evaluates a function call inside
// a fact text, so no outside text reaches it but through these helpers.
#ifndef KESTRELON_BASE_FACTTEXT_H
#define KESTRELON_BASE_FACTTEXT_H

#include <string>
#include <vector>

#include "base/engine.h"

// Asserts a fact text, the engine's way; null when refused.
void *assertFact(const std::string &factText);

// Asserts a fact text of the program's own making without the engine's reader,
// when the text is an ordered fact whose reading is sure (a plain symbol as the
// relation; strings, plain symbols and numbers the engine holds as fields) and
// the engine takes its relation (engine::assertOrderedFields): the same fact as
// assertFact would give, at a third of the cost, with every string exactly as
// written (the reader lets a backspace take away the character before it).
// False: not taken, nothing asserted; the caller then asserts the text.
bool assertFactDirectly(const std::string &factText, void **fact);
// The relation and fields that assertFactDirectly would take from a fact text;
// false when it would not take the text. fields keeps its rooms.
bool readFactFields(const std::string &factText, std::string &relation, std::vector<engine::FactField> &fields);

// Asserts "(name value)" with the value as one string field, its double quotes
// and backslashes escaped; a name holding a blank is cut at the blank, and one
// that is not a plain symbol (see isPlainSymbol) is left out and logged. The
// request facts are made so.
void *assertQuoted(const std::string &text);

// Fact texts from outside texts. quoteFactValue gives one string field: the text
// in double quotes, a backslash before each double quote and backslash in it.
// factWords gives one field per blank-separated word, joined by single blanks: a
// plain symbol other than a lone "=" or a number that the engine can hold (a
// 64-bit integer, a finite float) stays as it is, and every other word becomes a
// string field, so that no word is ever read as a function call, a variable or
// a constraint, and no number makes the engine warn of an overflow.
// isPlainSymbol: not empty, holding none of ( ) " ; & | ~ < nor a control
// character, and not beginning with ? or $?.
// factWord gives one field by the same rule: the text bare when factWords would
// keep it as one word unchanged, else one string field (a text holding a
// blank, an empty text).
std::string quoteFactValue(const std::string &text);
std::string factWords(const std::string &text);
std::string factWord(const std::string &text);
bool isPlainSymbol(const std::string &word);
// Whether the engine's reader takes the word for a number rather than a symbol.
bool readsAsNumber(const std::string &word);

// The fact "(name \"value\")", the value one string field. A name holding a
// blank is cut there and the rest of it joins the value. A name that is not a
// plain symbol is left out and logged: the name is not quoted in its fact, so
// the engine would read anything else as code or refuse it.
void *assertQuotedField(const std::string &name, const std::string &value);

// Whether the engine's reader takes a plain symbol (the caller has checked it
// with isPlainSymbol) for a symbol: one that is no number, no instance name ("["
// first and a "]" after it), and not the constraint tokens "=" or ":".
bool readsAsSymbol(const std::string &word);

#endif
