// The writer to standard output, writing to the page through the engine's
// router under "wclips", and the markup escape for copies of outside texts in
// the system's own messages.
#include "base/writer.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/base.h"

namespace {

bool (*outputWatcher)(const char *, size_t) = nullptr;

// Formats into a 512-byte buffer on the stack first, using a copy of the arguments because
// vsnprintf consumes them. Longer text is formatted a second time into a string one byte longer
// than its length, to hold the terminator, and is then trimmed; a 600-character text takes 601
// bytes and ends at 600. A formatting error gives an empty string.
std::string vformat(const char *format, va_list arguments) {
  char room[512];
  va_list copy;
  va_copy(copy, arguments);
  int length = std::vsnprintf(room, sizeof room, format, copy);
  va_end(copy);
  if (length < 0) return std::string();
  if (static_cast<size_t>(length) < sizeof room) return std::string(room, static_cast<size_t>(length));
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, arguments);
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

void watchOutput(bool (*written)(const char *text, size_t length)) { outputWatcher = written; }

void writeDirect(const char *data, size_t length) {
  // The watcher is told before any byte is written, so its line end comes ahead of the text.
  if (outputWatcher && outputWatcher(data, length)) std::fputc('\n', stdout);
  std::fwrite(data, 1, length, stdout);
  // Flushing here keeps the bytes in order with writes made elsewhere.
  std::fflush(stdout);
}

void appendEscaped(std::string &out, char c) {
  switch (c) {
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '&': out += "&amp;"; break;
    case '"': out += "&quot;"; break;
    default: out += c;
  }
}

std::string escapeMarkup(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) appendEscaped(out, c);
  return out;
}

// A null text prints as an empty one.
void pagePrint(const char *text) { engine::print("wclips", text ? text : ""); }

void pagePrint(const std::string &text) { engine::print("wclips", text.c_str()); }

std::string formatText(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = vformat(format, arguments);
  va_end(arguments);
  return text;
}

void pagePrintf(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = vformat(format, arguments);
  va_end(arguments);
  pagePrint(text);
}
