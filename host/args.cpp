// The argument layer: argument access that never hands a null text on.
#include "host/args.h"

// Wraps the engine's argument calls for rule-callable functions: counting, type checks, and
// reading arguments as text or numbers. The overloads that take a message run the engine's check
// first, and only on failure call the given report, so the engine's message comes before the
// function's own. The optional helpers compare the position with the argument count before
// reading, so an absent argument gives the default without calling the engine.
int argCount() { return engine::argCount(); }

bool checkArgCount(const char *functionName, engine::Count relation, int count) {
  return engine::argCountCheck(functionName, relation, count) != -1;
}

bool checkArgCount(const char *functionName, engine::Count relation, int count, const char *message,
                   ReportMessage report) {
  if (checkArgCount(functionName, relation, count)) return true;
  report(message);
  return false;
}

bool countIs(engine::Count relation, int count) {
  int given = engine::argCount();
  switch (relation) {
    case engine::Count::exactly: return given == count;
    case engine::Count::atLeast: return given >= count;
    case engine::Count::noMoreThan: return given <= count;
  }
  // Reached only when the relation holds none of the three listed values; the count then fails.
  return false;
}

bool checkArgType(const char *functionName, int position, engine::Type type) {
  return engine::argTypeCheck(functionName, position, type);
}

bool presentHasType(const char *functionName, int position, engine::Type type) {
  // A position past the count skips the engine check, so nothing is reported: with 2 arguments,
  // position 3 gives true.
  return engine::argCount() < position || engine::argTypeCheck(functionName, position, type);
}

bool presentHasType(const char *functionName, int position, engine::Type type, const char *message,
                    ReportMessage report) {
  if (presentHasType(functionName, position, type)) return true;
  report(message);
  return false;
}

std::string argText(int position) {
  const char *text = engine::argLexeme(position);
  // A null lexeme becomes the empty text, so a std::string is never built from null.
  return text ? std::string(text) : std::string();
}

bool argTextGiven(int position, std::string &text) {
  const char *lexeme = engine::argLexeme(position);
  if (!lexeme) return false;
  text = lexeme;
  return true;
}

std::string optionalText(int position, const char *absent) {
  return engine::argCount() >= position ? argText(position) : std::string(absent);
}

long long argLong(int position) { return engine::argLong(position); }

// A value outside int range does not survive this narrowing.
int argInt(int position) { return static_cast<int>(engine::argLong(position)); }

double argDouble(int position) { return engine::argDouble(position); }

int optionalInteger(int position, int absent) {
  return engine::argCount() >= position ? argInt(position) : absent;
}

void *textResult(const std::string &text) { return engine::addSymbol(text.c_str()); }
