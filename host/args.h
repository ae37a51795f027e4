// The one way a rule-callable function reads and checks its arguments, in the
// spirit of an embeddable interpreter's auxiliary library. Every function states
// its count and its optional arguments through these helpers, never by hand.
#ifndef KESTRELON_HOST_ARGS_H
#define KESTRELON_HOST_ARGS_H

#include <string>

#include "host/engine.h"

// The number of arguments of the current call.
int argCount();

// The engine's own count check: on failure the engine writes its message naming
// the function and sets its halt flag, and false comes back; the caller then
// writes the function's own message, so the engine's comes first.
bool checkArgCount(const char *functionName, engine::Count relation, int count);

// Where a function's own misuse message goes: pagePrint for the page and image
// functions, err_msg for the host, database, web and mail functions.
using ReportMessage = void (*)(const char *message);

// The same, and on failure the function's own message after the engine's.
bool checkArgCount(const char *functionName, engine::Count relation, int count, const char *message,
                   ReportMessage report);

// The function's own comparison, without the engine's message or halt: true when
// the count satisfies the relation.
bool countIs(engine::Count relation, int count);

// The engine's type check of argument n: its message and halt on failure.
bool checkArgType(const char *functionName, int position, engine::Type type);

// An optional argument is either absent (true, nothing said) or present and of
// the type (the engine's type check, with its message and halt on failure).
bool presentHasType(const char *functionName, int position, engine::Type type);
// The same, and on failure the function's own message after the engine's.
bool presentHasType(const char *functionName, int position, engine::Type type, const char *message,
                    ReportMessage report);

// Argument n as text. Never null: a missing argument or one that is no symbol,
// string or instance name gives an empty text, after the engine's own message.
std::string argText(int position);

// Argument n as text when the engine gives one; false otherwise (the engine has
// already reported it), and the text is left alone.
bool argTextGiven(int position, std::string &text);

// Argument n when the call has that many arguments, else the default.
std::string optionalText(int position, const char *absent = "");

// Numbers. An integer argument given as a float is truncated toward zero; an
// integer wider than 32 bits is cut to its low bits, as the engine's own
// conversion to a C int does.
long long argLong(int position);
int argInt(int position);
double argDouble(int position);
int optionalInteger(int position, int absent);

// A text result of a letter "s" function, interned in the engine's symbol table.
void *textResult(const std::string &text);

#endif
