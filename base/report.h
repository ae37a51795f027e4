// The error page and the log: the parts that only the request host (host/)
// calls. What every floor calls (err_msg, wr_log, logText) stands in the face
// header base/base.h.
#ifndef KESTRELON_BASE_REPORT_H
#define KESTRELON_BASE_REPORT_H

#include <ctime>
#include <string>

// The error page asks the floors above through these hooks whether the page
// head (the title) is written, and whether the request's suppress_errors
// silences it. Until they are set the page is written with its own head.
void setErrorPageHooks(bool (*pageHeadWritten)(), bool (*errorsSuppressed)());

// Ends the error page.
void closeErrorPage();

// The earlier build's control field log_file: the plain ".log" name of a
// regular file that the site has made in the program's directory, and that the
// process may write, becomes the log file and switches tracing on; any other
// name changes nothing.
void setLogFileFromRequest(const std::string &name);

// Writes the input-error page and ends the request with status 1; nothing calls
// it.
[[noreturn]] void inputErrorPage();

// Whether a name ends in the extension (".log"), its ASCII letters in any case.
bool hasExtension(const std::string &name, const char *extension);

// The earlier build's time stamp of a log line; a time that could not be
// broken down (null) gives a stamp of zeros.
std::string logStamp(const std::tm *time);

#endif
