// The common shape of a rule-callable function: argument access that never hands
// a null text on, and results that the engine owns.
#include "host/host.h"

int argCount() { return engine::argCount(); }

bool checkArgCount(const char *functionName, engine::Count relation, int count) {
  return engine::argCountCheck(functionName, relation, count) != -1;
}

std::string argText(int position) {
  const char *text = engine::argLexeme(position);
  return text ? std::string(text) : std::string();
}

long long argLong(int position) { return engine::argLong(position); }

double argDouble(int position) { return engine::argDouble(position); }

void *textResult(const std::string &text) { return engine::addSymbol(text.c_str()); }
