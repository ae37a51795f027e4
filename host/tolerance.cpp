// The rules' switch of the engine's error tolerance.
#include <cstdlib>

#include "host/host.h"

int tolerateErrors = 0;

// Only the exact word "FALSE" turns the tolerance off; any other text turns it on.
void ReportErrors() {
  if (argCount() != 1) {
    err_msg("Only parameter is the status of the error flag.");
    std::exit(405);
  }
  tolerateErrors = argText(1) == "FALSE" ? 0 : 1;
}
