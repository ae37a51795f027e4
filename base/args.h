// The one way a rule-callable function reads and checks its arguments, in the
// spirit of an embeddable interpreter's auxiliary library. Every function states
// its count and its optional arguments through these helpers, never by hand.
//
// Two kinds of check stand side by side, as the program's messages need both:
// - checkArgCount, checkArgType, presentHasType go through the engine: on
//   failure the engine writes its own message naming the function and sets its
//   halt flag, and then the function's own message follows, when one is given.
// - countIs, countBetween, countIsHeadAndPairs are the function's own: the
//   engine says nothing and does not halt; the function's own message, when one
//   is given, is the only one written.
// Every check gives true when the call passes it.
#ifndef KESTRELON_BASE_ARGS_H
#define KESTRELON_BASE_ARGS_H

#include <string>
#include <vector>

#include "base/engine.h"

// Where a function's own misuse message goes: pagePrint for the page and image
// functions, err_msg for the host, database, web and mail functions.
using ReportMessage = void (*)(const char *message);

// The number of arguments of the current call.
int argCount();

// True when the call has an argument n, that is at least n arguments.
bool argPresent(int position);

// The engine's count check against the relation.
bool checkArgCount(const char *functionName, engine::Count relation, int count);
bool checkArgCount(const char *functionName, engine::Count relation, int count, const char *message,
                   ReportMessage report);

// The function's own comparison of the count against the relation.
bool countIs(engine::Count relation, int count);
bool countIs(engine::Count relation, int count, const char *message, ReportMessage report);

// The function's own range check: least to most arguments, both included.
bool countBetween(int least, int most);
bool countBetween(int least, int most, const char *message, ReportMessage report);

// The function's own check of head arguments followed by whole pairs: head,
// head + 2, head + 4, ... arguments.
bool countIsHeadAndPairs(int head);
bool countIsHeadAndPairs(int head, const char *message, ReportMessage report);

// The engine's type check of argument n.
bool checkArgType(const char *functionName, int position, engine::Type type);
bool checkArgType(const char *functionName, int position, engine::Type type, const char *message,
                  ReportMessage report);

// An optional argument: absent passes with nothing said; present, it must pass
// the engine's type check.
bool presentHasType(const char *functionName, int position, engine::Type type);
bool presentHasType(const char *functionName, int position, engine::Type type, const char *message,
                    ReportMessage report);

// A required argument: absent fails with nothing said; present, it must pass
// the engine's type check.
bool requiredHasType(const char *functionName, int position, engine::Type type);

// Argument n as text. Never null: a missing argument or one that is no symbol,
// string or instance name gives an empty text, after the engine's own message
// and halt.
std::string argText(int position);

// Argument n as text when the engine gives one; otherwise false (the engine has
// reported it and halted), and the text is left alone.
bool argTextGiven(int position, std::string &text);

// Argument n as argTextGiven reads it; absent, false with nothing said.
bool requiredText(int position, std::string &text);

// Argument n as argTextGiven reads it; absent, true with the text left alone.
bool optionalTextGiven(int position, std::string &text);

// Argument n as text when the call has it, else the default; never null.
std::string optionalText(int position, const char *absent = "");

// Numbers. A float read as an integer is truncated toward zero, an integer read
// as a double is converted; an argument that is no number gets the engine's
// message and halt, and its value is not to be used. argInt keeps the low 32
// bits of a wider integer, as the engine's own conversion to a C int does.
long long argLong(int position);
int argInt(int position);
double argDouble(int position);
// Argument n as argInt reads it when the call has it, else the default.
int optionalInteger(int position, int absent);

// The engine's type of argument n, for a function whose output depends on it;
// none for a missing argument. Nothing is written.
engine::Kind argKind(int position);

// The elements of multifield argument n as texts, after the engine's type check
// for a multifield (its message and halt on failure, then false). An element that
// is no symbol, string or instance name gets the engine's type message and halt
// once, and stands as an empty text.
bool argMultifieldTexts(const char *functionName, int position, std::vector<std::string> &texts);

#endif
