// The request driver: one process, one request. Takes the control fields, loads
// the rule file, asserts the request as facts in their fixed order, runs.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "data/data.h"
#include "host/driver.h"
#include "host/registry.h"
#include "base/base.h"
#include "base/report.h"
#include "host/request.h"
#include "host/requestfacts.h"
#include "mail/mail.h"
#include "net/net.h"
#include "page/page.h"

namespace {

bool hasParentStep(const std::string &name) {
  for (size_t start = 0; start <= name.size();) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

// The engine's loader skips any text that is not a construct and reads on to the
// next "(defrule", so a file holding outside text (the log, the earlier build's
// trace file, the settings file, a saved page or mail) would run whatever rule a
// visitor wrote into it. Only a name ending in ".clp", in any case, is a rule file.
//
// A rule file comes from the request, so only a regular file inside the
// program's directory (its subfolders included) whose name marks it as a rule
// file is loaded. A device, FIFO or socket would block the process or read the
// request itself. Anything refused here fails as a file that cannot be opened.
bool isLoadableRuleFile(const std::string &name) {
  if (!hasExtension(name, ".clp") || name[0] == '/' || hasParentStep(name)) return false;
  struct stat status;
  return stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The bytes of a rule file name that the log shows, as many as it shows of a
// left-out request fact's name: a name may be as long as the request.
constexpr size_t loggedNameBytes = 64;

// The log line of a rule file that cannot be loaded: a longer name is cut
// before it is escaped, and the line says how long it was.
std::string loadFailureLogLine(const std::string &name) {
  std::string line = "\n\nError loading |" + logText(name.substr(0, loggedNameBytes)) + "|";
  if (name.size() > loggedNameBytes)
    line += " (the first " + std::to_string(loggedNameBytes) + " of " + std::to_string(name.size()) + " bytes)";
  return line + "\n";
}

}  // namespace

int GenericCLIPS() {
  traceStep(0, "in GenericCLIPS");
  for (FieldNode *field = request.fieldList.head; field; field = field->next) {
    std::string_view name = field->name;
    if (name == "prog_name") {
      request.progName = field->value;
      request.progNameGiven = true;
    } else if (name == "num_rules") {
      request.numRules = static_cast<int>(readNumber(field->value, INT_MIN, INT_MAX));
    } else if (name == "suppress_errors") {
      request.suppressErrors = static_cast<int>(readNumber(field->value, INT_MIN, INT_MAX));
    } else if (earlierBuild && name == "log_file") {
      setLogFileFromRequest(field->value);
    }
  }

  if (!earlierBuild) NetworkInitialize();

  bool runProgram = true;
  if (!request.progNameGiven) {
    wr_log("No program found");
    err_msg("\n\nNo program specified.");
    if (!earlierBuild) endRequest(ExitStatus::done);
    runProgram = false;
  }
  const std::string &progName = request.progName;
  if (runProgram && (!isLoadableRuleFile(progName) || engine::load(progName.c_str()) == 0)) {
    pagePrint("\n\nError loading |" + escapeMarkup(progName) + "|\n");
    wr_log(loadFailureLogLine(progName));
    if (!earlierBuild) endRequest(ExitStatus::ruleFileMissing);
  }
  traceStep(0, "loaded program");

  engine::reset();
  assertEnvironmentFacts();
  assertCookieFacts();
  assertServerFacts();
  assertFormFieldFacts();
  logLeftOutRequestFacts();
  traceStep(0, "asserted facts");

  // A request fact that did not parse leaves the engine's halt and error flags
  // set; the rules still run.
  engine::clearErrorFlags();
  engine::run(request.numRules);
  traceStep(0, "ran rules");
  return 0;
}

namespace {
void startEngine() {
  engine::create(UserFunctions);
  engine::addPageRouter(notePageOutput);
}
}  // namespace

int runRequest() {
  traceStep(0, "in runRequest");
  setDefaultAttributes();
  if (!earlierBuild) startEngine();
  readFormInput();
  pagePrint("Content-Type: text/html\n");
  GenericCLIPS();
  freeFieldList();
  pagePrint("\n</BODY>\n</HTML>\n");
  if (baseState.traceOn) wr_log("about to add router  StartCLIPS\n");
  return 1;
}

int StartCLIPS() {
  setErrorPageHooks([] { return pageState.titleSet != 0; }, [] { return request.suppressErrors != 0; });
  baseState.traceOn = 0;
  traceStep(0, "in StartCLIPS");
  if (!environmentHas("NODAO")) DAOInitialize();
  if (earlierBuild) {
    startEngine();
    registerLogRouter();
  }
  MailInitialize();
  runRequest();
  if (!environmentHas("NOMAPI") && !environmentHas("NOCMC")) MailUnload();
  if (earlierBuild) engine::deleteRouter("trace");
  if (!earlierBuild) NetworkCleanup();
  return 0;
}
