// The two reporting channels: the standard error page and the log file.
#include "base/report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/base.h"
#include "base/settings.h"

namespace {

// What the error page asks of the floors above: whether the page head is
// written, and whether the request silences the page; unset, neither.
bool (*pageHeadWritten)() = nullptr;
bool (*errorsSuppressed)() = nullptr;

// A log file name from the request (HTTP_LOG, which any visitor sets with a
// "Log:" request header, or the earlier build's log_file) is honoured only when
// it is a plain file name ending in ".log" of a regular file that the site has
// already made in the program's directory. So the log stays there, no request
// creates a file or appends lines to a rule file or any other file, and no
// visitor sends the lines of their own requests away from the site's log. A
// link, a directory, a FIFO or a device of that name is refused as well: only
// a file the site made for the purpose is taken.
bool isSiteLogFile(const std::string &name) {
  if (!hasExtension(name, ".log") || name.find_first_of("/\\") != std::string::npos) return false;
  struct stat status;
  return lstat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Ends a line that reached the file only in part: a line end appended when
// there is room for it, or else put in place of the last byte that reached the
// file, so that the next line starts on its own. Both go through the descriptor
// that was written, whatever has become of the file's name since (a rotation):
// for the second, appending is switched off so that the byte lands at the
// offset where this descriptor's write ended. Gives whether the line was ended.
bool endCutLine(int file) {
  if (write(file, "\n", 1) == 1) return true;
  off_t end = lseek(file, 0, SEEK_CUR);
  int flags = fcntl(file, F_GETFL);
  if (end <= 0 || flags < 0 || fcntl(file, F_SETFL, flags & ~O_APPEND) != 0) return false;
  return pwrite(file, "\n", 1, end - 1) == 1;
}

// One line, one write on a descriptor opened for appending (appendText); a file
// that cannot be opened loses the line silently.
void appendLine(const char *path, const std::string &line) {
  int file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (file < 0) return;
  appendText(file, line);
  close(file);
}

}  // namespace

// The system puts each write on a descriptor opened for appending whole at the
// end of the file, so the lines of requests that run at the same time never
// mix, however long they are. A line cut short (a full disk, a file size limit)
// is still ended.
void appendText(int file, const std::string &text) {
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = write(file, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  if (written > 0 && written < text.size() && text.back() == '\n') endCutLine(file);
}

std::string logText(const std::string &text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 32) {
      out += c;
      continue;
    }
    out += '%';
    out += hex[byte >> 4];
    out += hex[byte & 15];
  }
  return out;
}

bool hasExtension(const std::string &name, const char *extension) {
  const size_t length = std::strlen(extension);
  if (name.size() < length) return false;
  // ASCII letters only, whatever the locale says of other bytes.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (size_t i = 0; i < length; ++i)
    if (lower(name[name.size() - length + i]) != lower(extension[i])) return false;
  return true;
}

std::string logStamp(const std::tm *time) {
  std::tm zeros{};
  char stamp[80];
  size_t length = std::strftime(stamp, sizeof stamp, "%B %d, %Y at %H:%M:%S", time ? time : &zeros);
  return std::string(stamp, length);
}

// Takes a log file name from the request (the earlier build's control field
// log_file); tracing goes on with it.
void setLogFileFromRequest(const std::string &name) {
  if (!isSiteLogFile(name)) return;
  baseState.logFileName = name;
  baseState.logNameSettled = true;
  baseState.traceOn = 1;
}

void wr_log(const std::string &message) {
  if (earlierBuild) {
    if (!baseState.logNameSettled && !baseState.traceOn) {
      const char *named = std::getenv("HTTP_LOG");
      if (named && isSiteLogFile(named)) {
        baseState.logFileName = named;
        baseState.logNameSettled = true;
        baseState.traceOn = 1;
      }
    }
    if (++baseState.logLines > 50000) {
      appendLine(baseState.logFileName.c_str(), "wr_log called 50000 times, quitting");
      endRequest(ExitStatus::logLineLimit);
    }
    std::time_t now = std::time(nullptr);
    appendLine(baseState.logFileName.c_str(), logStamp(std::localtime(&now)) + ", " + message + "\n");
    return;
  }
  if (!baseState.logNameSettled) {
    const char *named = std::getenv("HTTP_LOG");
    if (named) {
      if (isSiteLogFile(named)) baseState.logFileName = named;
      baseState.logNameSettled = true;
    }
  }
  appendLine(baseState.logFileName.c_str(), message + "\n");
}

void wr_log(const char *message) { wr_log(std::string(message ? message : "")); }

void traceStep(int number, const char *step) {
  if (!earlierBuild) return;
  appendLine("test.txt", std::to_string(number) + " " + step + "\n");
}

void setErrorPageHooks(bool (*headWritten)(), bool (*suppressed)()) {
  pageHeadWritten = headWritten;
  errorsSuppressed = suppressed;
}

void registry::reportEscaped(const char *what) {
  wr_log("A rule-callable function failed: " + logText(what));
}

void closeErrorPage() { pagePrint("<HR>\n"); }

void err_msg(const char *message) {
  std::string text = message ? message : "";
  err_msg(text, text);
}

// The page copy of the message is escaped, since messages carry texts from the
// request and from stored data; the log gets the caller's logged form.
void err_msg(const std::string &text, const std::string &logged) {
  if (errorsSuppressed && errorsSuppressed()) return;
  wr_log("err_msg called with " + logged);
  if (!pageHeadWritten || !pageHeadWritten()) {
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
  wr_log(logged);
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
