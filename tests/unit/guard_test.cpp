// Nothing thrown inside a rule-callable function reaches the engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "host/registry.h"
#include "tests/unit/scratch.h"

namespace {

// Each thrower feeds one registry wrapper: void, integer and text; the runtime_error and
// logic_error messages must match the log lines checked below, and the throw of a plain int has no
// message, so it is logged as "unknown exception".
void throwsRuntimeError() { throw std::runtime_error("disk on fire"); }
int throwsAnything() { throw 42; }
void *throwsFromTextFunction() { throw std::logic_error("bad text"); }

using GuardDeathTest = ScratchTest;
TEST_F(GuardDeathTest, ThrownErrorsAreLoggedAndGiveTheFallback) {
  // The parent computes the log path and reads it only after the child has exited, so the file
  // holds just what the three calls logged, in call order.
  std::string log = scratch / "KESTRELON.LOG";
  // A child process: the text result needs a running engine.
  EXPECT_EXIT(
      {
        enter();
        unsetenv("HTTP_LOG");
        engine::create(UserFunctions);
        bool fine = registry::callVoid<throwsRuntimeError>(nullptr) == 0 &&
                    registry::callInteger<throwsAnything>(nullptr) == 0 &&
                    registry::callText<throwsFromTextFunction>(nullptr) == engine::addSymbol("");
        std::exit(fine ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "A rule-callable function failed: disk on fire\n"
            "A rule-callable function failed: unknown exception\n"
            "A rule-callable function failed: bad text\n");
}

}  // namespace
