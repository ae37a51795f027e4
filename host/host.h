// The request host: what the other folders of the program use of it (the
// argument layer, exit statuses, registration rows, the page writers, the
// messages of the error page, log and trace, the environment and fact-text
// helpers). What only the host uses stands in host's own headers.
#ifndef KESTRELON_HOST_HOST_H
#define KESTRELON_HOST_HOST_H

#include <cstdio>
#include <string>

#include "host/args.h"
#include "host/exits.h"
#include "host/engine.h"
#include "host/rows.h"

// The earlier build is the same sources compiled with KESTRELON_EARLIER=1; its
// differences stand next to the current build's code, chosen by this constant.
#ifndef KESTRELON_EARLIER
#define KESTRELON_EARLIER 0
#endif
constexpr bool earlierBuild = KESTRELON_EARLIER != 0;

// Trace switch: set when the environment variable "Testing" exists (and, in the
// earlier build, when a log file name is taken from the request).
extern int traceOn;

// Error page and log. err_msg writes the standard error page (nothing while the
// request's suppress_errors is set) and logs the message; it does not end the
// request.
void err_msg(const char *message);
void wr_log(const char *message);
void wr_log(const std::string &message);

// The earlier build's step trace in "test.txt"; does nothing in the current build.
void traceStep(int number, const char *step);

// Environment helpers. getEnvValue copies at most 255 characters of the value
// into the caller's room of 256 bytes.
int getEnvValue(const char *name, char *value);
bool environmentHas(const char *name);
char *quotetopercent(char *text);
void quotetopercent(std::string &text);

// Opens a file that a rule names for reading (mode "r" or "rb"). Null when it
// cannot be opened or is a directory, which opens but holds nothing to read:
// callers report both as a file that cannot be opened.
std::FILE *openForReading(const std::string &name, const char *mode);

// Writes "<", ">", "&" and the double quote as their character references, for
// copies of outside texts in the system's own messages.
std::string escapeMarkup(const std::string &text);
// Appends one character to a text, escaped as escapeMarkup escapes it.
void appendEscaped(std::string &out, char c);

// Writing to the page, through the engine's router under "wclips". Texts from
// rules and requests are always arguments, never the format.
void pagePrint(const char *text);
void pagePrint(const std::string &text);
void pagePrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string formatText(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Asserts a fact text, the engine's way; null when refused.
void *assertFact(const std::string &factText);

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
std::string quoteFactValue(const std::string &text);
std::string factWords(const std::string &text);
bool isPlainSymbol(const std::string &word);
// Whether the engine's reader takes the word for a number rather than a symbol.
bool readsAsNumber(const std::string &word);

// Rule-callable functions of the request host.
void StartLog();
void ReportErrors();

// The request host's own registration rows.
RegistrationRows hostRows();

#endif
