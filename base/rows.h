// Registration rows: each subsystem folder offers the rule-language names of its
// own functions as rows, through its face header, and the registry joins them.
#ifndef KESTRELON_BASE_ROWS_H
#define KESTRELON_BASE_ROWS_H

#include <cstddef>
#include <exception>
#include <string>

#include "base/engine.h"

struct Registration {
  const char *ruleName;  // the rule-language name, case-sensitive
  char letter;           // "i" integer, "s" interned text, "v" nothing
  engine::EntryPoint entry;
  const char *functionName;
  unsigned long tally;  // engine::nameTally of the rule-language name
};

// One folder's rows.
struct RegistrationRows {
  const Registration *rows;
  size_t count;
};

template <size_t N>
constexpr RegistrationRows rowsOf(const Registration (&rows)[N]) {
  return {rows, N};
}

// A text result of a letter "s" function, interned in the engine's symbol table.
void *textResult(const std::string &text);

namespace registry {

// Nothing thrown inside a rule-callable function may cross into the engine: a
// function catches what its own layer throws, and this is the last stop.
void reportEscaped(const char *what);

// Runs a function's body; what it throws is reported and the fallback returned.
template <typename Result, typename Body>
Result guarded(Body body, Result fallback) {
  try {
    return body();
  } catch (const std::exception &error) {
    reportEscaped(error.what());
  } catch (...) {
    reportEscaped("unknown exception");
  }
  return fallback;
}

template <void (*F)()>
int callVoid(void *) {
  return guarded([] { return F(), 0; }, 0);
}

template <int (*F)()>
int callInteger(void *) {
  return guarded(F, 0);
}

// A text function never hands the engine a null, also when its body failed.
template <void *(*F)()>
void *callText(void *) {
  void *text = guarded<void *>(F, nullptr);
  return text ? text : textResult("");
}

}  // namespace registry

#define RULE_V(name, fn) \
  {name, 'v', reinterpret_cast<engine::EntryPoint>(&registry::callVoid<fn>), #fn, engine::nameTally(name)}
#define RULE_I(name, fn) \
  {name, 'i', reinterpret_cast<engine::EntryPoint>(&registry::callInteger<fn>), #fn, engine::nameTally(name)}
// The engine calls a letter "s" entry as returning a pointer; the cast passes
// through the generic function type so that the compiler accepts the change.
#define RULE_S(name, fn)                                                                                       \
  {name, 's', reinterpret_cast<engine::EntryPoint>(reinterpret_cast<void (*)()>(&registry::callText<fn>)), #fn,  \
   engine::nameTally(name)}

#endif
