// The registration table of the rule-callable functions.
#ifndef KESTRELON_HOST_REGISTRY_H
#define KESTRELON_HOST_REGISTRY_H

#include <cstddef>
#include <exception>

#include "host/host.h"

struct Registration {
  const char *ruleName;  // the rule-language name, case-sensitive
  char letter;           // "i" integer, "s" interned text, "v" nothing
  engine::EntryPoint entry;
  const char *functionName;
};

// The registered rows, in table order.
const Registration *registrationTable(size_t &count);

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

#define RULE_V(name, fn) {name, 'v', reinterpret_cast<engine::EntryPoint>(&registry::callVoid<fn>), #fn}
#define RULE_I(name, fn) {name, 'i', reinterpret_cast<engine::EntryPoint>(&registry::callInteger<fn>), #fn}
// The engine calls a letter "s" entry as returning a pointer; the cast passes
// through the generic function type so that the compiler accepts the change.
#define RULE_S(name, fn)                                                                                       \
  {name, 's', reinterpret_cast<engine::EntryPoint>(reinterpret_cast<void (*)()>(&registry::callText<fn>)), #fn}

#endif
