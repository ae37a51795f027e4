// The argument layer over the engine facade.
#include "base/args.h"

#include "base/rows.h"

namespace {

// A check's outcome, with the function's own message written on failure.
bool reportUnless(bool passed, const char *message, ReportMessage report) {
  // The check's own result passes through unchanged, and the message is written only when it
  // failed, so each two-form overload below is its one-form twin plus this report.
  if (!passed) report(message);
  return passed;
}

}  // namespace

int argCount() { return engine::argCount(); }

// Positions count from 1: with 3 arguments, positions 1 to 3 are present and 4 is not.
bool argPresent(int position) { return engine::argCount() >= position; }

bool checkArgCount(const char *functionName, engine::Count relation, int count) {
  // The engine's count check gives -1 on failure; any other value passes.
  return engine::argCountCheck(functionName, relation, count) != -1;
}

bool checkArgCount(const char *functionName, engine::Count relation, int count, const char *message,
                   ReportMessage report) {
  return reportUnless(checkArgCount(functionName, relation, count), message, report);
}

bool countIs(engine::Count relation, int count) {
  int given = engine::argCount();
  switch (relation) {
    case engine::Count::exactly: return given == count;
    case engine::Count::atLeast: return given >= count;
    case engine::Count::noMoreThan: return given <= count;
  }
  // Reached only by a relation outside the three cases above, which then fails with nothing said.
  return false;
}

bool countIs(engine::Count relation, int count, const char *message, ReportMessage report) {
  return reportUnless(countIs(relation, count), message, report);
}

bool countBetween(int least, int most) {
  int given = engine::argCount();
  return given >= least && given <= most;
}

bool countBetween(int least, int most, const char *message, ReportMessage report) {
  return reportUnless(countBetween(least, most), message, report);
}

bool countIsHeadAndPairs(int head) {
  int given = engine::argCount();
  // The && stops before the modulo when there are too few arguments. With head 2: 2, 4 and 6
  // arguments pass; 3 fails on parity; 1 fails on the first test.
  return given >= head && (given - head) % 2 == 0;
}

bool countIsHeadAndPairs(int head, const char *message, ReportMessage report) {
  return reportUnless(countIsHeadAndPairs(head), message, report);
}

bool checkArgType(const char *functionName, int position, engine::Type type) {
  return engine::argTypeCheck(functionName, position, type);
}

bool checkArgType(const char *functionName, int position, engine::Type type, const char *message,
                  ReportMessage report) {
  return reportUnless(checkArgType(functionName, position, type), message, report);
}

bool presentHasType(const char *functionName, int position, engine::Type type) {
  // An absent argument never reaches the engine, so it raises no message and no halt.
  return !argPresent(position) || engine::argTypeCheck(functionName, position, type);
}

bool presentHasType(const char *functionName, int position, engine::Type type, const char *message,
                    ReportMessage report) {
  return reportUnless(presentHasType(functionName, position, type), message, report);
}

bool requiredHasType(const char *functionName, int position, engine::Type type) {
  // An absent argument fails before the engine is asked, so nothing is written.
  return argPresent(position) && engine::argTypeCheck(functionName, position, type);
}

std::string argText(int position) {
  const char *text = engine::argLexeme(position);
  // A null lexeme, which the engine has already reported, becomes an empty text.
  return text ? std::string(text) : std::string();
}

bool argTextGiven(int position, std::string &text) {
  const char *lexeme = engine::argLexeme(position);
  if (!lexeme) return false;
  // The caller's text is replaced only on success, so a failed read leaves it as it was.
  text = lexeme;
  return true;
}

bool requiredText(int position, std::string &text) { return argPresent(position) && argTextGiven(position, text); }

bool optionalTextGiven(int position, std::string &text) {
  // An absent argument passes at once, keeping whatever default the caller put in the text.
  return !argPresent(position) || argTextGiven(position, text);
}

std::string optionalText(int position, const char *absent) {
  return argPresent(position) ? argText(position) : std::string(absent);
}

long long argLong(int position) { return engine::argLong(position); }

int argInt(int position) { return static_cast<int>(engine::argLong(position)); }

double argDouble(int position) { return engine::argDouble(position); }

// The default is used only for an absent argument; a present one that is no number still goes
// through argInt and the engine's message.
int optionalInteger(int position, int absent) { return argPresent(position) ? argInt(position) : absent; }

engine::Kind argKind(int position) { return engine::argKind(position); }

bool argMultifieldTexts(const char *functionName, int position, std::vector<std::string> &texts) {
  return engine::argMultifieldTexts(functionName, position, texts);
}

// The text becomes an engine symbol, and the symbol's pointer is what the rule-callable function
// returns.
void *textResult(const std::string &text) { return engine::addSymbol(text.c_str()); }
