// The engine's error tolerance: the rules' switch ReportErrors, and the engine
// functions that the switch changes. Besides the facade, this is the one file
// that knows the engine's own interface: the replaced functions are the engine's.
#include "base/base.h"

#if !KESTRELON_EARLIER
#include <cstring>

extern "C" {
#include <clips/clips.h>
}
#endif

ToleranceHeld::ToleranceHeld() { baseState.tolerateErrors = 1; }

ToleranceHeld::~ToleranceHeld() { baseState.tolerateErrors = 0; }

// Only the exact word "FALSE" turns the tolerance off; any other text turns it on.
void ReportErrors() {
  if (!countIs(engine::Count::exactly, 1, "Only parameter is the status of the error flag.", err_msg))
    endRequest(ExitStatus::reportErrorsArguments);
  baseState.tolerateErrors = argText(1) == "FALSE" ? 0 : 1;
}

// What stands in for a refused fact text under tolerance.
const char substituteFactText[] = "(initial-fact)";

void *assertRefusedFact() {
  if (earlierBuild || !baseState.tolerateErrors) return nullptr;
  return engine::assertString(substituteFactText);
}

#if !KESTRELON_EARLIER
// The engine functions that the switch changes. The engine is linked from a copy
// of its archive in which these are weak, so that these definitions replace the
// engine's own for every caller inside the engine too; where a replacement calls
// on to the engine's own, the copy keeps the original under the name
// kestrelonEngine_NAME (cmake/EngineArchive.cmake). While the switch is off
// they behave as the engine's own.
extern "C" {
void kestrelonEngine_LocalVariableErrorMessage(void *theEnv, const char *byWhat);
struct fact *kestrelonEngine_StringToFact(void *theEnv, const char *text);
void *kestrelonEngine_EnvAssertString(void *theEnv, const char *text);
void kestrelonEngine_EvaluateProcActions(void *theEnv, struct defmodule *theModule, EXPRESSION *actions,
                                         int localCount, DATA_OBJECT *result, void (*reporter)(void *));
}

namespace {

// Set while the engine's fact parser reports local variables in a fact text:
// under tolerance that report sets no evaluation error.
bool reportingLocalVariables = false;

// Whether the fact parser refused the text it was given last. The engine's own
// assert-from-text returns null at once when the parser refuses, so after that
// call this tells a refused text from a refused fact (such as a duplicate).
bool factTextRefused = false;

}  // namespace

extern "C" {

void SetEvaluationError(void *theEnv, intBool value) {
  if (baseState.tolerateErrors && reportingLocalVariables) {
    reportingLocalVariables = false;
    return;
  }
  EvaluationData(theEnv)->EvaluationError = value;
  if (value == TRUE && !baseState.tolerateErrors) EvaluationData(theEnv)->HaltExecution = TRUE;
}

void SetHaltExecution(void *theEnv, int value) {
  if (baseState.tolerateErrors) return;
  EvaluationData(theEnv)->HaltExecution = value;
}

void LocalVariableErrorMessage(void *theEnv, const char *byWhat) {
  kestrelonEngine_LocalVariableErrorMessage(theEnv, byWhat);
  reportingLocalVariables = std::strcmp(byWhat, "the assert-string function") == 0;
}

struct fact *StringToFact(void *theEnv, const char *text) {
  struct fact *parsed = kestrelonEngine_StringToFact(theEnv, text);
  reportingLocalVariables = false;
  factTextRefused = parsed == nullptr;
  return parsed;
}

// Under tolerance a text that does not parse asserts the initial fact instead,
// which adds nothing unless the rules have retracted it. Both go through the
// engine's own function, which parses with the StringToFact above.
void *EnvAssertString(void *theEnv, const char *text) {
  factTextRefused = false;
  void *asserted = kestrelonEngine_EnvAssertString(theEnv, text);
  if (!asserted && factTextRefused && baseState.tolerateErrors)
    asserted = kestrelonEngine_EnvAssertString(theEnv, substituteFactText);
  return asserted;
}

// Under tolerance the halt report after a procedure body is left out; the body's
// locals are released and the caller's restored either way.
void EvaluateProcActions(void *theEnv, struct defmodule *theModule, EXPRESSION *actions, int localCount,
                         DATA_OBJECT *result, void (*reporter)(void *)) {
  kestrelonEngine_EvaluateProcActions(theEnv, theModule, actions, localCount, result,
                                      baseState.tolerateErrors ? nullptr : reporter);
}

}  // extern "C"
#endif
