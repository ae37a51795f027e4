// The rules' own log file, and the earlier build's router "log" that fills it.
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "host/driver.h"
#include "base/base.h"
#include "host/host.h"
#include "host/request.h"

namespace {

bool logRouterQuery(const char *logicalName) { return std::strcmp(logicalName, "log") == 0; }

// The rules print a line in pieces (each argument of a printout, then crlf):
// the pieces wait until a line end comes, and the lines go out in one append,
// so that the lines of requests that log into one file at the same time never
// mix, however long they are.
void logRouterPrint(const char *, const char *text) {
  if (request.startLogFile < 0) return;
  std::string &pending = request.startLogPending;
  pending += text;
  size_t ended = pending.rfind('\n');
  if (ended == std::string::npos) return;
  appendText(request.startLogFile, pending.substr(0, ended + 1));
  pending.erase(0, ended + 1);
}

void logRouterExit(int) { closeStartLog(); }

}  // namespace

void closeStartLog() {
  if (request.startLogFile < 0) return;
  if (!request.startLogPending.empty()) appendText(request.startLogFile, request.startLogPending);
  request.startLogPending.clear();
  close(request.startLogFile);
  request.startLogFile = -1;
}

// A second call closes the file of the first, with what was printed to it.
void StartLog() {
  std::string name = argText(1);
  closeStartLog();
  request.startLogFile = open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (request.startLogFile < 0) return pagePrint("Log file could not be opened");
  // A line the rules left without its line end still reaches the file when
  // the process ends.
  static bool closedAtExit = false;
  if (!closedAtExit) closedAtExit = std::atexit(closeStartLog) == 0;
}

void registerLogRouter() { engine::addRouter("log", 20, logRouterQuery, logRouterPrint, logRouterExit); }
