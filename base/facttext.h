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
// that the relation of a request fact may not be (see leftOutRelation) is left
// out. The request facts are made so.
void *assertQuoted(const std::string &text);

// Request facts left out. A fact whose name is no plain symbol, whose name the
// engine reads as no symbol (a number, an instance name, "=", ":"), in short
// one that it would not read back as that symbol (readsBackAsSymbol), or refuses
// as the relation of an ordered fact (a reserved word, a name holding "::",
// a deftemplate's name, the engine's initial-fact among them), or whose value
// the engine's reader would change, is not asserted: its text would run as
// code, or the engine's report of it would stand in the response before the
// header block ends. leftOutRelation tells whether a relation is left out so
// (and counts the fact); logLeftOutRequestFacts logs those counted since its
// last call in one line: "Request fact left out: " and why, for one, else
// "Request facts left out: " with their count and ", the first: " and why; a
// name as far as its first 64 bytes. One line, however many fields a request
// brings, so that no request can fill the log.
bool leftOutRelation(const std::string &relation);
void logLeftOutRequestFacts();

// Fact texts from outside texts. quoteFactValue gives one string field: the text
// in double quotes, a backslash before each double quote and backslash in it.
// factWords gives one field per blank-separated word, joined by single blanks: a
// plain symbol other than a lone "=" or a number that the engine can hold (a
// 64-bit integer, a finite float) stays as it is, and every other word becomes a
// string field, so that no word is ever read as a function call, a variable or
// a constraint, and no number makes the engine warn of an overflow.
// isPlainSymbol: a word that the engine's reader reads as one word (a symbol,
// a number, an instance name) and nothing more, with no "<": not empty,
// holding none of ( ) " ; & | ~ < nor a blank, a control character or a byte
// of 0xF8 and above, not beginning with ? or $? nor with a byte of 0x80 to
// 0xBF (the later bytes of a UTF-8 character), and no such byte right after
// the text of a number that begins it ("1" or "-" before it). Words of UTF-8
// text are plain.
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
// blank is cut there and the rest of it joins the value. A fact that is left
// out (see leftOutRelation) is counted and null given.
void *assertQuotedField(const std::string &name, const std::string &value);

// Whether the engine's reader takes a plain symbol (the caller has checked it
// with isPlainSymbol) for a symbol: one that is no number, no instance name ("["
// first and a "]" after it), and not the constraint tokens "=" or ":".
bool readsAsSymbol(const std::string &word);
// The one rule for a word that stands bare where a fact's text needs a symbol
// (the relation): the engine's reader reads it back as exactly this one symbol.
// Both of the above, or a word that begins with "<" and holds none of the
// characters that end a word after it ("<x", "<="), which the reader reads as
// a symbol too. In a field, where a string may stand, such a word stays a
// string (factWords), as the rules have always seen it.
bool readsBackAsSymbol(const std::string &word);

#endif
