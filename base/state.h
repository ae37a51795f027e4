// The ground floor's state of the process: the trace switch, the error
// tolerance's switch and the log file. One request is one process, so each
// field starts as a request starts; reset() puts them all back there (the
// tests' way to begin a case afresh).
#ifndef KESTRELON_BASE_STATE_H
#define KESTRELON_BASE_STATE_H

#include <string>

struct BaseState {
  // Trace switch: set when the environment variable "Testing" exists (and, in
  // the earlier build, when a log file name is taken from the request).
  int traceOn = 0;
  // While non-zero (current build only), evaluation errors are still reported
  // but no longer halt the rule run, and a fact text that does not parse
  // asserts the initial fact instead (base/tolerance.cpp).
  int tolerateErrors = 0;
  // The log file, and whether its name is settled (taken from the request, or
  // the request was found to name none).
  std::string logFileName = "KESTRELON.LOG";
  bool logNameSettled = false;
  long logLines = 0;  // the earlier build stops after 50000 lines

  void reset();
};

extern BaseState baseState;

#endif
