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

template <void (*F)()>
int callVoid(void *) {
  try {
    F();
  } catch (const std::exception &error) {
    reportEscaped(error.what());
  } catch (...) {
    reportEscaped("unknown exception");
  }
  return 0;
}

template <int (*F)()>
int callInteger(void *) {
  try {
    return F();
  } catch (const std::exception &error) {
    reportEscaped(error.what());
  } catch (...) {
    reportEscaped("unknown exception");
  }
  return 0;
}

template <void *(*F)()>
void *callText(void *) {
  try {
    return F();
  } catch (const std::exception &error) {
    reportEscaped(error.what());
  } catch (...) {
    reportEscaped("unknown exception");
  }
  return textResult("");
}

}  // namespace registry

#define RULE_V(name, fn) {name, 'v', reinterpret_cast<engine::EntryPoint>(&registry::callVoid<fn>), #fn}
#define RULE_I(name, fn) {name, 'i', reinterpret_cast<engine::EntryPoint>(&registry::callInteger<fn>), #fn}
// A text function's entry point is kept in the engine's one entry-point type;
// the cast goes through the generic function pointer type, which the compiler
// accepts between unlike function types without a warning.
#define RULE_S(name, fn)                                                                                   \
  {name, 's',                                                                                              \
   reinterpret_cast<engine::EntryPoint>(reinterpret_cast<void (*)()>(&registry::callText<fn>)), #fn}

#endif
