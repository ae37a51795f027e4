// The error page and the log: what only the request host calls.
#ifndef KESTRELON_HOST_REPORT_H
#define KESTRELON_HOST_REPORT_H

#include <string>

// Ends the error page.
void closeErrorPage();

// The earlier build's control field log_file: a ".log" name becomes the log file
// and switches tracing on.
void setLogFileFromRequest(const std::string &name);

// Writes the input-error page and ends the request with status 1; nothing calls
// it.
[[noreturn]] void inputErrorPage();

#endif
