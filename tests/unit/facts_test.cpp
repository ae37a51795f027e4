// The quoted request facts, read back from the engine's fact list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include <unistd.h>

#include "base/base.h"
#include "host/registry.h"

namespace {

// The fact as the engine prints it, without its "f-N" number.
std::string shown(void *fact) {
  if (!fact) return "(null)";
  std::string text = engine::factText(fact);
  return text.substr(text.find('('));
}

// How many of the texts do not give their fact.
int wrongFacts() {
  char directory[] = "/tmp/kestrelon-facts-XXXXXX";
  if (!mkdtemp(directory) || chdir(directory) != 0) return 100;
  engine::create(UserFunctions);
  engine::reset();
  const std::pair<const char *, const char *> cases[] = {
      {"(greeting hello world)", "(greeting \"hello world\")"},
      {"(greeting )", "(greeting \"\")"},
      {"(first name x)", "(first \"name x\")"},
      {"(q say \"hi\" \\n)", "(q \"say \"hi\" \\n\")"},  // the engine prints inner quotes as they are
      {"(a(remove \"x\") 1)", "(null)"},                    // left out, never evaluated
  };
  int wrong = 0;
  for (const auto &[text, fact] : cases)
    if (shown(assertQuoted(text)) != fact) ++wrong;
  return wrong;
}

// A fact longer than 16 MiB comes back whole from the engine's printing.
int cutLongFact() {
  char directory[] = "/tmp/kestrelon-facts-XXXXXX";
  if (!mkdtemp(directory) || chdir(directory) != 0) return 100;
  engine::create(UserFunctions);
  engine::reset();
  std::string value((1u << 24) + 1000, 'v');
  void *fact = assertQuoted("(long " + value + ")");
  if (!fact) return 101;
  return shown(fact) == "(long \"" + value + "\")" ? 0 : 1;
}

TEST(QuotedFactsDeathTest, AFactLongerThan16MiBIsNeverCut) {
  EXPECT_EXIT(std::exit(cutLongFact()), ::testing::ExitedWithCode(0), "");
}

// In a child process, which owns the one engine of a process.
TEST(QuotedFactsDeathTest, TextFormsAsTheEngineHoldsThem) {
  EXPECT_EXIT(std::exit(wrongFacts()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
