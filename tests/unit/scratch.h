// The scratch folder of a test, the engine of a test's child process, and how
// that child names a wrong case.
//
// A folder is made under the temporary directory (TMPDIR when it is set) and
// removed with everything in it when its owner goes, whether the test passed,
// failed or its child process died: a test leaves nothing behind. A test whose
// engine must be its own (one engine per process) runs its case in a death
// test's child, which enters the folder that the parent makes and removes.
#ifndef KESTRELON_TESTS_UNIT_SCRATCH_H
#define KESTRELON_TESTS_UNIT_SCRATCH_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

#include "base/base.h"
#include "host/registry.h"

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrelon-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder in the temporary directory");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;

  const std::string &path() const { return path_; }
  // The path of a file in the folder.
  std::string operator/(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// In a child process: counts a wrong case and names it, with what was expected
// and what came, on the error stream, which the death test shows when the
// child's status (the count) is not 0.
inline void reportWrong(int &wrong, const std::string &what, const std::string &expected, const std::string &got) {
  ++wrong;
  std::fprintf(stderr, "wrong: %s\n  expected %s\n  got      %s\n", what.c_str(), expected.c_str(), got.c_str());
}

// A test with a scratch folder of its own.
class ScratchTest : public ::testing::Test {
 protected:
  // In a child process: makes the folder the current directory, where the
  // request's relative names (the log, rule files) then land; a child that
  // cannot enter it ends with status 100.
  void enter() const {
    if (chdir(scratch.path().c_str()) != 0) std::exit(100);
  }
  // In a child process: runs the case in the folder and ends the child with
  // the case's result (0 when it passed); exitWithEngine first creates the
  // process's engine with every rule-callable function registered, reset.
  [[noreturn]] void exitWith(int (*run)()) const {
    enter();
    std::exit(run());
  }
  [[noreturn]] void exitWithEngine(int (*run)()) const {
    enter();
    engine::create(UserFunctions);
    engine::reset();
    std::exit(run());
  }

  ScratchFolder scratch;
};

#endif
