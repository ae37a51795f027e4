// Registering a rule-language name through the facade leaves the engine as its
// own EnvDefineFunction would: the same function record, the same place in the
// function list and hash table, the same memory taken.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/base.h"
#include "tests/unit/scratch.h"

extern "C" {
#include <clips/clips.h>
#include <clips/extnfunc.h>
}

namespace {

int answer(void *) { return 7; }

// The fields of a function record that registration sets, the call name aside.
bool sameRecord(const FunctionDefinition *a, const FunctionDefinition *b) {
  return a->returnValueType == b->returnValueType && a->functionPointer == b->functionPointer &&
         std::string(a->actualFunctionName) == b->actualFunctionName && a->restrictions == b->restrictions &&
         a->parser == b->parser && a->overloadable == b->overloadable && a->sequenceuseok == b->sequenceuseok &&
         a->environmentAware == b->environmentAware && a->usrData == b->usrData && a->context == b->context;
}

// Memory taken by registering the names, through the facade or the engine.
struct Taken {
  long long used, requests;
};

Taken registerNames(void *environment, const char *prefix, bool throughFacade) {
  long long used = EnvMemUsed(environment), requests = EnvMemRequests(environment);
  for (char c = 'a'; c <= 'l'; ++c) {
    std::string name = std::string(prefix) + c;
    if (throughFacade)
      engine::defineFunction(name.c_str(), 'i', answer, "answer");
    else
      EnvDefineFunction(environment, name.c_str(), 'i', answer, "answer");
  }
  return Taken{EnvMemUsed(environment) - used, EnvMemRequests(environment) - requests};
}

// The number of the checks below that fail, each named on the error stream.
int differences() {
  // The engine's registration hook makes this the facade's environment.
  void *environment = CreateEnvironment();
  int wrong = 0;
  // The first names drain the engine's free lists, so that both ways below
  // take fresh memory for every record.
  registerNames(environment, "warmFacade", true);
  registerNames(environment, "warmEngine", false);
  Taken facade = registerNames(environment, "viaFacade", true);
  Taken own = registerNames(environment, "viaEngine", false);
  if (facade.used != own.used || facade.requests != own.requests)
    reportWrong(wrong, "memory taken by 12 names through the facade",
                "as the engine's own: " + std::to_string(own.used) + " bytes in " + std::to_string(own.requests) +
                    " requests",
                std::to_string(facade.used) + " bytes in " + std::to_string(facade.requests) + " requests");

  FunctionDefinition *viaFacade = FindFunction(environment, "viaFacadel");
  FunctionDefinition *viaEngine = FindFunction(environment, "viaEnginel");
  if (!viaFacade || !viaEngine || !sameRecord(viaFacade, viaEngine)) {
    reportWrong(wrong, "the record of viaFacadel", "the fields of the engine's own record of viaEnginel",
                !viaFacade || !viaEngine ? "no record" : "other fields");
    return wrong;
  }
  // Each new name goes to the head of the list, as the engine puts it.
  if (viaFacade->next != FindFunction(environment, "viaFacadek"))
    reportWrong(wrong, "the record after viaFacadel in the function list", "viaFacadek",
                viaFacade->next ? viaFacade->next->callFunctionName->contents : "none");

  // A name registered again replaces the record in place, as the engine does.
  int before = 0, after = 0;
  for (FunctionDefinition *f = GetFunctionList(environment); f; f = f->next) ++before;
  engine::defineFunction("viaFacadel", 's', answer, "again");
  for (FunctionDefinition *f = GetFunctionList(environment); f; f = f->next) ++after;
  if (after != before || FindFunction(environment, "viaFacadel") != viaFacade ||
      viaFacade->returnValueType != 's' || std::string(viaFacade->actualFunctionName) != "again")
    reportWrong(wrong, "viaFacadel registered again",
                "the same record, now 's' again, " + std::to_string(before) + " functions",
                std::string(FindFunction(environment, "viaFacadel") == viaFacade ? "the same" : "another") +
                    " record, '" + viaFacade->returnValueType + "' " + viaFacade->actualFunctionName + ", " +
                    std::to_string(after) + " functions");

  // The rules reach a name registered through the facade.
  DATA_OBJECT result{};
  if (!EnvEval(environment, "(viaFacadea)", &result) || GetType(result) != INTEGER || DOToLong(result) != 7)
    reportWrong(wrong, "(viaFacadea) evaluated", "the integer 7",
                GetType(result) == INTEGER ? std::to_string(DOToLong(result)) : "no integer");
  return wrong;
}

// In a child process, which owns the one engine of a process.
TEST(EngineRegistrationDeathTest, AFacadeNameIsTheEnginesOwnRecord) {
  EXPECT_EXIT(std::exit(differences()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
