// The ground floor: what every other folder of the program stands on (the
// argument layer, exit statuses, registration rows, the engine facade, the page
// writers, the messages of the error page, log and trace, the environment and
// fact-text helpers, the error tolerance's switch, the floor's state). It
// includes no other folder of the program. Two headers of base/ stand outside
// it: base/report.h, what only the request host calls (tests/floors refuses it
// elsewhere), and base/settings.h, the deployment's settings, for the files
// that write them into pages.
#ifndef KESTRELON_BASE_BASE_H
#define KESTRELON_BASE_BASE_H

#include <cstdio>
#include <string>
#include <type_traits>

#include "base/args.h"
#include "base/exits.h"
#include "base/engine.h"
#include "base/facttext.h"
#include "base/writer.h"
#include "base/rows.h"
#include "base/state.h"
#include "base/wholefile.h"

// The earlier build is the same sources compiled with KESTRELON_EARLIER=1; its
// differences stand next to the current build's code, chosen by this constant.
#ifndef KESTRELON_EARLIER
#define KESTRELON_EARLIER 0
#endif
constexpr bool earlierBuild = KESTRELON_EARLIER != 0;

// Error page and log. err_msg writes the standard error page (nothing while the
// request's suppress_errors is set) and logs the message; it does not end the
// request. The one-text form is for a message of the program's own, logged as
// it stands; the two-text form logs its second text in place of the message
// (see err_msg_with).
void err_msg(const char *message);
void err_msg(const std::string &message, const std::string &logged);
void wr_log(const char *message);
void wr_log(const std::string &message);
// An outside text (a request's, a rule's, a database's, a document's, a
// peer's) as it may join a log line: each control character (below 32, CR and
// LF among them) written as "%" and two hexadecimal digits ("%0D", "%0A"), and
// so, byte by byte, DEL, a byte of 0x80 to 0x9F that is no part of a
// well-formed UTF-8 sequence, and the UTF-8 forms of U+0080 to U+009F, of
// U+2028 and U+2029 ("%C2%85", "%E2%80%A8") and of the bidirectional controls
// U+202A to U+202E and U+2066 to U+2069 ("%E2%80%AE", "%E2%81%A6"), so that no
// such text can start a log line of its own for a reader of UTF-8 (nor, but
// for the bytes of a UTF-8 letter, of Latin-1), nor reach a terminal as a
// control, nor reorder the rest of its line there. Every other byte
// stays: the letters of UTF-8 and Latin-1 are kept. Every text that is not the program's own goes through it before it
// joins a logged message (the earlier build's trace file too).
std::string logText(const std::string &text);

// Writes a text into a file opened for appending in one append, so that it
// never mixes with what other processes append to the file at the same time; a
// text that ends a line and reaches the file only in part is still ended.
// Gives whether the whole text reached the file.
bool appendText(int file, const std::string &text);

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

// How err_msg_with hands each value to formatText: a text by its characters, a
// number as it is; for the log, a text through logText first.
namespace reporting {
inline const char *formatArgument(const std::string &text) { return text.c_str(); }
template <typename Number>
Number formatArgument(Number number) {
  static_assert(std::is_arithmetic<Number>::value, "an outside text is passed as a std::string");
  return number;
}
inline std::string logged(const std::string &text) { return logText(text); }
template <typename Number>
Number logged(Number number) {
  return number;
}
}  // namespace reporting

// The error page of a message that carries outside texts: the format is the
// program's own, and each text or number fills one of its directives. The page
// shows each text as it came (escaped there as every message is); the log
// gets each through logText, so that no outside text can start a log line,
// while the format's own line ends stay.
template <typename... Values>
void err_msg_with(const char *format, const Values &...values) {
  err_msg(formatText(format, reporting::formatArgument(values)...),
          formatText(format, reporting::formatArgument(reporting::logged(values))...));
}

// The rules' switch of the error tolerance.
void ReportErrors();

// For a fact made without the engine's reader that is refused or left out
// where the reader would have refused its text: what the engine's assert of a
// refused text gives. Under the error tolerance that is the initial fact,
// asserted in its stead (nothing new unless the rules have retracted it); else,
// and always in the earlier build, nothing (null).
void *assertRefusedFact();

// Holds the error tolerance on while it lives, and leaves it off on every way
// out, whatever it was before (the HTML fact import holds it so).
struct ToleranceHeld {
  ToleranceHeld();
  ~ToleranceHeld();
  ToleranceHeld(const ToleranceHeld &) = delete;
  ToleranceHeld &operator=(const ToleranceHeld &) = delete;
};

#endif
