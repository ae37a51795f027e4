// The ground floor's state of the process: the trace switch, the error
// tolerance's switch and the log file. One request is one process, so each
// field starts as a request starts; reset() puts them all back there (the
// tests' way to begin a case afresh), closing the site's log.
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
  // Whether the log is settled (a site's log taken from the request, or the
  // request was found to name none), and the descriptor of the site's log (-1
  // while none was taken: the lines go to KESTRELON.LOG).
  bool logNameSettled = false;
  int siteLogFile = -1;
  long logLines = 0;  // the earlier build stops after 50000 lines
  // The request facts left out (base/facttext.cpp): how many, and what the log
  // says of the first, until the one line that tells of them all is logged.
  long requestFactsLeftOut = 0;
  std::string firstLeftOut;

  void reset();
};

extern BaseState baseState;

#endif
