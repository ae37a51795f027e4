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
// already made in the program's directory, and that the process may write. So
// the log stays there, no request creates a file or appends lines to a rule
// file or any other file, and no visitor sends the lines of their own requests
// away from the site's log. A
// link, a directory, a FIFO or a device of that name is refused as well, and so
// is a file with a second name (a hard link to a rule file would take the lines
// into the rule file): only a file the site made for the purpose is taken.
bool isSoleRegularFile(const struct stat &status) { return S_ISREG(status.st_mode) && status.st_nlink == 1; }

// Takes the site's log for the rest of the request: opened once, here, without
// following a link and never created; the lines go through that descriptor,
// whatever becomes of the name meanwhile (a link put in its place, the file
// moved away, which is then not made anew). Whether the name is honoured: a
// file that cannot be opened for writing (the process may not write it) is not
// taken, as an unusable name is not, so its lines go to KESTRELON.LOG.
bool takeSiteLog(const std::string &name) {
  if (!hasExtension(name, ".log") || name.find_first_of("/\\") != std::string::npos) return false;
  struct stat named;
  if (lstat(name.c_str(), &named) != 0 || !isSoleRegularFile(named)) return false;
  // Not blocking: a FIFO put in the file's place meanwhile must not hold the
  // request up; the descriptor's file is looked at once more.
  int file = open(name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return false;
  struct stat opened;
  if (fstat(file, &opened) != 0 || !isSoleRegularFile(opened)) {
    close(file);
    return false;
  }
  if (baseState.siteLogFile >= 0) close(baseState.siteLogFile);
  baseState.siteLogFile = file;
  return true;
}

// Ends a line that reached the file only in part: a line end appended when
// there is room for it, or else put in place of the last byte that reached the
// file, so that the next line starts on its own. Both go through the descriptor
// that was written, whatever has become of the file's name since (a rotation):
// for the second, appending is switched off so that the byte lands at the
// offset where this descriptor's write ended, and on again after it, since a
// descriptor kept for later lines (the site's log, the rules' own) must go on
// appending. Gives whether the line was ended.
bool endCutLine(int file) {
  if (write(file, "\n", 1) == 1) return true;
  off_t end = lseek(file, 0, SEEK_CUR);
  int flags = fcntl(file, F_GETFL);
  if (end <= 0 || flags < 0 || fcntl(file, F_SETFL, flags & ~O_APPEND) != 0) return false;
  bool ended = pwrite(file, "\n", 1, end - 1) == 1;
  fcntl(file, F_SETFL, flags);
  return ended;
}

// A line that no log could take (no file could be opened or made, one that is
// no regular file, a write refused or cut short by a full disk) goes whole to
// standard error, which every web server keeps in its error log; never into
// the page.
void appendToStandardError(const std::string &line) { appendText(STDERR_FILENO, line); }

// One line, one write on a descriptor opened for appending (appendText), as an
// append opens a file: created when it is missing, a symbolic link followed (a
// site may point its log elsewhere; the program writes as the server's user,
// so a link gives it no file that user could not write anyway). Opened without
// blocking, so that a FIFO of that name cannot hold the request up, and taken
// only when it is a regular file.
void appendLine(const char *path, const std::string &line) {
  int file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  struct stat opened;
  bool taken = file >= 0 && fstat(file, &opened) == 0 && S_ISREG(opened.st_mode) && appendText(file, line);
  if (file >= 0) close(file);
  if (!taken) appendToStandardError(line);
}

// One line of the log: into the site's log when one was taken, else into
// KESTRELON.LOG in the program's directory.
void appendLogLine(const std::string &line) {
  if (baseState.siteLogFile < 0) return appendLine("KESTRELON.LOG", line);
  if (!appendText(baseState.siteLogFile, line)) appendToStandardError(line);
}

}  // namespace

// The system puts each write on a descriptor opened for appending whole at the
// end of the file, so the lines of requests that run at the same time never
// mix, however long they are. A line cut short (a full disk, a file size limit)
// is still ended.
bool appendText(int file, const std::string &text) {
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = write(file, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  if (written > 0 && written < text.size() && text.back() == '\n') endCutLine(file);
  return written == text.size();
}

namespace {

// The length of the well-formed UTF-8 sequence that begins at text[at] (2 to 4
// bytes: no overlong form, no surrogate, nothing above U+10FFFF), or 0 when
// none begins there.
size_t sequenceLength(const std::string &text, size_t at) {
  auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned lead = byte(at), low = 0x80, high = 0xBF;
  size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (length == 0 || text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i, low = 0x80, high = 0xBF)
    if (byte(at + i) < low || byte(at + i) > high) return 0;
  return length;
}

// The sequences of the characters that a reader decoding UTF-8 takes for a
// control or a line end: U+0080 to U+009F (C2 80 to C2 9F, NEL and CSI among
// them), the line and paragraph separators U+2028 and U+2029, and the
// bidirectional embeddings, overrides and isolates U+202A to U+202E (E2 80 AA
// to AE) and U+2066 to U+2069 (E2 81 A6 to A9), with which a text would show
// the rest of its line on a terminal in another order.
bool isControlSequence(const std::string &text, size_t at, size_t length) {
  auto byte = [&text, at](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  if (length == 2) return byte(0) == 0xC2 && byte(1) <= 0x9F;
  if (length != 3 || byte(0) != 0xE2) return false;
  if (byte(1) == 0x80) return byte(2) >= 0xA8 && byte(2) <= 0xAE;
  return byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9;
}

void appendPercentCode(std::string &out, unsigned char byte) {
  static const char hex[] = "0123456789ABCDEF";
  out += '%';
  out += hex[byte >> 4];
  out += hex[byte & 15];
}

}  // namespace

std::string logText(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t length = sequenceLength(text, i);
    if (length > 0) {
      bool control = isControlSequence(text, i, length);
      for (size_t end = i + length; i < end; ++i) {
        if (control)
          appendPercentCode(out, static_cast<unsigned char>(text[i]));
        else
          out += text[i];
      }
      continue;
    }
    // A byte of its own: a Latin-1 reader takes 0x80 to 0x9F for controls (0x85
    // ends a line), and so does a terminal.
    unsigned char byte = static_cast<unsigned char>(text[i++]);
    if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F))
      appendPercentCode(out, byte);
    else
      out += static_cast<char>(byte);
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
  if (!takeSiteLog(name)) return;
  baseState.logNameSettled = true;
  baseState.traceOn = 1;
}

void wr_log(const std::string &message) {
  if (earlierBuild) {
    if (!baseState.logNameSettled && !baseState.traceOn) {
      const char *named = std::getenv("HTTP_LOG");
      if (named && takeSiteLog(named)) {
        baseState.logNameSettled = true;
        baseState.traceOn = 1;
      }
    }
    if (++baseState.logLines > 50000) {
      appendLogLine("wr_log called 50000 times, quitting");
      endRequest(ExitStatus::logLineLimit);
    }
    std::time_t now = std::time(nullptr);
    appendLogLine(logStamp(std::localtime(&now)) + ", " + message + "\n");
    return;
  }
  if (!baseState.logNameSettled) {
    const char *named = std::getenv("HTTP_LOG");
    if (named) {
      takeSiteLog(named);
      baseState.logNameSettled = true;
    }
  }
  appendLogLine(message + "\n");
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
