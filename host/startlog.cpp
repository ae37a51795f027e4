// The rules' own log file, and the earlier build's router "log" that fills it.
#include <cstdio>
#include <cstring>

#include "host/driver.h"
#include "base/base.h"
#include "host/host.h"
#include "host/request.h"

namespace {

bool logRouterQuery(const char *logicalName) { return std::strcmp(logicalName, "log") == 0; }

void logRouterPrint(const char *, const char *text) {
  if (request.startLogFile) std::fputs(text, request.startLogFile);
}

void logRouterExit(int) {
  if (request.startLogFile) std::fclose(request.startLogFile);
  request.startLogFile = nullptr;
}

}  // namespace

// A second call replaces the handle; the earlier file stays open until the
// process ends.
void StartLog() {
  std::string name = argText(1);
  request.startLogFile = std::fopen(name.c_str(), "a");
  if (!request.startLogFile) pagePrint("Log file could not be opened");
}

void registerLogRouter() { engine::addRouter("log", 20, logRouterQuery, logRouterPrint, logRouterExit); }
