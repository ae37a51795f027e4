// Fuzz target: the HTML reader, in the instance form and in the fact form, on
// any document. Every text that reaches the engine must read as one element:
// quoted strings closed, no delimiter outside them that the engine's reader
// would take as anything but a field, and parentheses that close exactly at the
// end (for a fact, at the first closing parenthesis back at depth 0: the engine
// reads no further).
#include <cstddef>
#include <cstdint>
#include <string>

#include "html/tokenizer.h"

namespace {

void checkText(const std::string &text, bool instance) {
  if (text.empty() || text[0] != '(') __builtin_trap();
  size_t length = text.size();
  if (instance) {
    if (text[length - 1] != '\n') __builtin_trap();
    --length;
  }
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (inString) {
      if (c == '\\') {
        if (++i == length) __builtin_trap();
      } else if (c == '"') {
        inString = false;
      } else if (c == '\0') {
        __builtin_trap();
      }
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '(': ++depth; break;
      case ')':
        if (--depth < 0) __builtin_trap();
        if (depth == 0) {
          // What follows the closing parenthesis is blanks, or for a capped fact
          // text the pieces that the engine no longer reads.
          if (!instance) return;
          for (size_t j = i + 1; j < length; ++j)
            if (text[j] != ' ') __builtin_trap();
          return;
        }
        break;
      case '&': case '|': case '~': case ';': case '<': case '\0': case '\r': case '\t': case '\n':
      case 0x7f: case 0xff:
        __builtin_trap();
      default:
        if (c < 0x20) __builtin_trap();
    }
  }
  __builtin_trap();  // never closed
}

struct CheckingSink : HTMLSink {
  bool instance;
  explicit CheckingSink(bool instance) : instance(instance) {}
  void element(std::string &text) override { checkText(text, instance); }
  void root(std::string &text) override {
    text += instance ? "\n" : "";
    checkText(text, instance);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string document(reinterpret_cast<const char *>(data), size);
  for (bool instance : {true, false}) {
    htmlTokenizer.reset();
    CheckingSink sink(instance);
    int ended = readHTMLDocument(document, instance ? HTMLForm::instances : HTMLForm::facts, sink);
    if (ended != fileEnd && ended != ownEnd) __builtin_trap();
    if (!htmlTokenizer.outText.empty() && htmlTokenizer.outText[0] != '(') __builtin_trap();
  }
  return 0;
}
