// The two reporting channels: the standard error page and the log file.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "host/report.h"

#include "host/driver.h"
#include "host/host.h"
#include "host/settings.h"
#include "page/page.h"

int traceOn = 0;

namespace {

std::string logFileName = "KESTRELON.LOG";
bool logNameSettled = false;
long logLines = 0;  // the earlier build stops after 50000 lines

// A log file name from the request is honoured only when it names a ".log" file,
// so that no request can append lines to a rule file or any other file.
bool isLogFileName(const std::string &name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char &c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".log";
}

void appendToLog(const std::string &line) {
  std::FILE *file = std::fopen(logFileName.c_str(), "a");
  if (!file) return;  // a log that cannot be opened loses the line silently
  std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);
}

std::string vformat(const char *format, va_list arguments) {
  char room[512];
  va_list copy;
  va_copy(copy, arguments);
  int length = std::vsnprintf(room, sizeof room, format, copy);
  va_end(copy);
  if (length < 0) return std::string();
  if (static_cast<size_t>(length) < sizeof room) return std::string(room, static_cast<size_t>(length));
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, arguments);
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

// Takes a log file name from the request (the earlier build's control field
// log_file); tracing goes on with it.
void setLogFileFromRequest(const std::string &name) {
  if (!isLogFileName(name)) return;
  logFileName = name;
  logNameSettled = true;
  traceOn = 1;
}

void wr_log(const std::string &message) {
  if (earlierBuild) {
    if (!logNameSettled && !traceOn) {
      const char *named = std::getenv("HTTP_LOG");
      if (named && isLogFileName(named)) {
        logFileName = named;
        logNameSettled = true;
        traceOn = 1;
      }
    }
    if (++logLines > 50000) {
      appendToLog("wr_log called 50000 times, quitting");
      endRequest(ExitStatus::logLineLimit);
    }
    char stamp[80];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%B %d, %Y at %H:%M:%S", std::localtime(&now));
    appendToLog(std::string(stamp) + ", " + message + "\n");
    return;
  }
  if (!logNameSettled) {
    const char *named = std::getenv("HTTP_LOG");
    if (named) {
      if (isLogFileName(named)) logFileName = named;
      logNameSettled = true;
    }
  }
  appendToLog(message + "\n");
}

void wr_log(const char *message) { wr_log(std::string(message ? message : "")); }

void traceStep(int number, const char *step) {
  if (!earlierBuild) return;
  std::FILE *file = std::fopen("test.txt", "a");
  if (!file) return;
  std::fprintf(file, "%d %s\n", number, step);
  std::fclose(file);
}

void appendEscaped(std::string &out, char c) {
  switch (c) {
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '&': out += "&amp;"; break;
    case '"': out += "&quot;"; break;
    default: out += c;
  }
}

std::string escapeMarkup(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) appendEscaped(out, c);
  return out;
}

void closeErrorPage() { pagePrint("<HR>\n"); }

// The page copy of the message is escaped, since messages carry texts from the
// request and from stored data; the log keeps the message as it is.
void err_msg(const char *message) {
  if (suppressErrors) return;
  std::string text = message ? message : "";
  wr_log("err_msg called with " + text);
  if (!pageState.titleSet) {
    pagePrint("Content-type: text/html\n\n");
    pagePrint("<TITLE> Kestrelon Error</TITLE>\n");
  }
  pagePrint("\n\n<H2> Kestrelon Error</H2>\n<HR>");
  pagePrint("An error occurred in Kestrelon.  Please \n");
  if (earlierBuild) {
    const char *email = std::getenv("HTTP_EMAIL");
    pagePrint("report this problem to the maintainers of the \n");
    pagePrint("Kestrelon");
    pagePrint(" script at <I>");
    pagePrint(escapeMarkup(email ? email : contactAddress));
  } else {
    pagePrint("report this problem to the maintainers of the website.\n");
  }
  pagePrint("</I>.  Thank you. <P>\n");
  pagePrint("Error Message: " + escapeMarkup(text) + "\n<P>\n");
  pagePrint(
      "The data entered should still be available from your viewer by using BACK to return to the previous "
      "form.  Any lost data may also be available in logs maintained at the Kestrelon server, please inquire by "
      "e-mail.<P>");
  wr_log(text);
  closeErrorPage();
}

void inputErrorPage() {
  pagePrint("Content-type: text/html\n\n<TITLE>Error</TITLE>\n");
  pagePrint("<IMG SRC = \"/GIF/error.gif\" ALIGN=BOTTOM ALT=\"ERROR\"> ");
  pagePrint(" Please correct and resubmit the text.\n<P>\n");
  pagePrint(
      "The data entered should still be available from your \nviewer by using BACK to return to the previous "
      "form. Please inquire by e-mail.<P>");
  wr_log("INPUT ERROR");
  closeErrorPage();
  endRequest(ExitStatus::inputError);
}

void pagePrint(const char *text) { engine::print("wclips", text ? text : ""); }

void pagePrint(const std::string &text) { engine::print("wclips", text.c_str()); }

std::string formatText(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = vformat(format, arguments);
  va_end(arguments);
  return text;
}

void pagePrintf(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = vformat(format, arguments);
  va_end(arguments);
  pagePrint(text);
}
