// The rules' switch of the engine's error tolerance.
#include "host/host.h"

int tolerateErrors = 0;

// Only the exact word "FALSE" turns the tolerance off; any other text turns it on.
void ReportErrors() {
  if (!countIs(engine::Count::exactly, 1, "Only parameter is the status of the error flag.", err_msg))
    endRequest(ExitStatus::reportErrorsArguments);
  tolerateErrors = argText(1) == "FALSE" ? 0 : 1;
}
