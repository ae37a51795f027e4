// The web page fetch: one http URL, at most one redirect followed here (the
// HTTP layer follows none), the body copied out. The current build copies it
// into a save file and reports through a result code and a fact; the earlier
// build's fetcher copies it into the page and reports on the error stream.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/base.h"
#include "net/net.h"
#include "page/page.h"
#include "platform/inet/inet.h"

namespace {

// Every request bypasses the cache, may reuse a connection and is never
// redirected by the HTTP layer.
constexpr DWORD requestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_AUTO_REDIRECT;

const char *const sessionAgent = "Internet Session";

bool isRedirect(DWORD status) { return status == 301 || status == 302 || status == 303; }

// The redirect target: the value of the first header line that begins with
// "Location: " (exact case), without its carriage return; a line such as
// "Content-Location: " is not it. False when no line begins so.
bool redirectTarget(const std::string &headerBlock, std::string &target) {
  const std::string name = "Location: ";
  for (size_t at = headerBlock.find(name); at != std::string::npos; at = headerBlock.find(name, at + 1)) {
    if (at == 0 || headerBlock[at - 1] != '\n') continue;
    size_t start = at + name.size();
    size_t end = headerBlock.find('\n', start);
    target = headerBlock.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!target.empty() && target.back() == '\r') target.pop_back();
    return true;
  }
  return false;
}

bool parseHttp(const std::string &url, std::string &server, std::string &object, INTERNET_PORT &port) {
  DWORD service = 0;
  return AfxParseURL(url, service, server, object, port) && service == AFX_INET_SERVICE_HTTP;
}

// One GET and its answer; deleting it closes the request, then the connection.
struct Exchange {
  std::unique_ptr<CHttpConnection> connection;
  std::unique_ptr<CHttpFile> request;
};

// Connects to the server and port and sends a GET for the object path with the
// request flags and the header text.
Exchange sendGet(CInternetSession &session, const std::string &server, INTERNET_PORT port,
                 const std::string &object, const char *headers) {
  Exchange exchange;
  exchange.connection = session.GetHttpConnection(server, port);
  exchange.request = exchange.connection->OpenRequest("GET", object, requestFlags);
  exchange.request->AddRequestHeaders(headers, HTTP_ADDREQ_FLAG_ADD_IF_NEW);
  exchange.request->SendRequest();
  return exchange;
}

void reportOnErrorStream(const std::string &text) {
  std::fputs(text.c_str(), stderr);
  std::fputc('\n', stderr);
}

// The first GET of a fetch, at the URL's own port (80 when it names none);
// false when the URL is not http, after the message on the error stream.
bool sendFirstGet(CInternetSession &session, const std::string &url, INTERNET_PORT port, const char *headers,
                  Exchange &exchange) {
  std::string server, object;
  if (!parseHttp(url, server, object, port)) {
    reportOnErrorStream("Error: can only use URLs beginning with http://");
    return false;
  }
  exchange = sendGet(session, server, port, object, headers);
  return true;
}

}  // namespace

#if !KESTRELON_EARLIER

namespace {

const char *const requestHeaders = "Accept: text/*\r\nUser-Agent: Kestrelon\r\n";

// The body goes to the save file byte for byte, NUL bytes too, as the network
// delivers it; with "PARSE" it is read and dropped. After a write that failed
// (a full disk, a file size limit) the rest is dropped too: the stream keeps
// the failure for the end of the fetch.
void saveBody(const char *data, size_t length, void *save) {
  auto *file = static_cast<std::FILE *>(save);
  if (file && !std::ferror(file)) std::fwrite(data, 1, length, file);
}

// A result fact: "(relation url more)", the URL and the other outside texts as
// fact words, so that no URL can halt the run or be read as rule code. The log
// gets the same text with the URL's user name and password taken out, and
// loggedMore in place of more when it is given (what only the log may show).
void reportOutcome(const char *relation, const std::string &url, const std::string &more = "",
                   const std::string &loggedMore = "") {
  auto factText = [&](const std::string &shown, const std::string &rest) {
    return "(" + std::string(relation) + " " + factWords(shown) + (rest.empty() ? "" : " " + rest) + ")";
  };
  assertFact(factText(url, more));
  wr_log(logText(factText(urlWithoutUserInfo(url), loggedMore.empty() ? more : loggedMore)));
}

// A save file that cannot be opened, or that the body could not be written to
// whole: the same fact and result.
int reportUnwritableSaveFile(const std::string &saveName) {
  std::string fact = "(Error Opening Savefile " + factWords(saveName) + ")";
  assertFact(fact);
  wr_log(logText(fact));
  return 91;
}

// Steps from the URL parse on; an internet failure throws.
int fetchInto(CInternetSession &session, const std::string &url, INTERNET_PORT port, std::FILE *save) {
  Exchange exchange;
  if (!sendFirstGet(session, url, port, requestHeaders, exchange)) return 90;
  DWORD status = exchange.request->QueryInfoStatusCode();
  if (status == 401) {
    reportOutcome("Access-Denied", url);
    return 100;
  }
  if (isRedirect(status)) {
    std::string target;
    if (!redirectTarget(exchange.request->QueryInfoRawHeaders(), target)) {
      reportOutcome("Bad-Redirect", url);
      return 101;
    }
    exchange = Exchange();
    std::string server, object;
    if (!parseHttp(target, server, object, port)) {
      reportOutcome("Bad-Redirect", url);
      return 100;
    }
    wr_log("2");
    exchange = sendGet(session, server, port, object, requestHeaders);
    status = exchange.request->QueryInfoStatusCode();
    // A second redirect is not followed: its status is reported like any other.
    if (status != 200) {
      // "errr" is the fact's relation as rule programs know it.
      reportOutcome("Http-errr", url, std::to_string(status));
      return 102;
    }
  }
  wr_log("about to start reading");
  exchange.request->ReadAll(saveBody, save);
  return 0;
}

// Steps from the session's start on, with the outcome of every failure.
int fetchOutcome(const std::string &url, INTERNET_PORT port, std::FILE *save) {
  wr_log("c");
  try {
    CInternetSession session(sessionAgent);
    wr_log("d");
    return fetchInto(session, url, port, save);
  } catch (const CInternetException &error) {
    // The system's reason (why a library could not be opened) is for the log.
    std::string message = error.GetErrorMessage(), reason = error.systemReason;
    reportOutcome("Error Internet", url, factWords(message),
                  reason.empty() ? "" : factWords(message + ": " + reason));
    return 2;
  } catch (const std::exception &) {
    reportOutcome("Error CException", url);
    return 111;
  }
}

const char *const usage =
    "(GetWebPage <URL> <save-file | PARSE> <port> <detailed progress report> <local web page>";

}  // namespace

// GetWebPage URL save-file [port [progress]]. The port argument is read but the
// URL's own port (80 when it names none) is the one used; "PARSE" as the save
// file opens none, and the body is then read and dropped. Every return closes
// what is open: the save file, the request, the connection, the session.
int GetHTTP() {
  if (!countBetween(2, 4)) {
    writeDirect(usage, std::strlen(usage));
    return 0;
  }
  wr_log("b");
  std::string url = argText(1), saveName = argText(2);
  INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
  if (argPresent(3)) port = static_cast<INTERNET_PORT>(argLong(3));

  // The save file takes its new content when the fetch ends, however it ends
  // (with what had arrived when a time limit cut it); until then readers of the
  // name find the old one, unless WholeFile writes it in place.
  std::unique_ptr<WholeFile> save;
  if (saveName != "PARSE") {
    save = std::make_unique<WholeFile>(saveName);
    if (!save->stream()) return reportUnwritableSaveFile(saveName);
    // The body arrives in pieces of many kilobytes: each is written at once,
    // without a pass through the stream's own buffer.
    std::setvbuf(save->stream(), nullptr, _IONBF, 0);
  }
  int result = fetchOutcome(url, port, save ? save->stream() : nullptr);
  if (save && save->finish() != WholeFile::Finished::written) return reportUnwritableSaveFile(saveName);
  return result;
}

#else

namespace {

const char *const requestHeaders = "Accept: text/*\r\nUser-Agent: Tarnwick\r\n";

// Room of one body piece: at most 1022 characters and the terminator.
constexpr size_t linePiece = 1023;

// Steps from the URL parse on; an internet failure throws.
int fetchToPage(CInternetSession &session, const std::string &url) {
  Exchange exchange;
  if (!sendFirstGet(session, url, INTERNET_DEFAULT_HTTP_PORT, requestHeaders, exchange)) return 90;
  DWORD status = exchange.request->QueryInfoStatusCode();
  if (status == 401) {
    const char *denied = "Access denied: Invalid password<br>";
    writeDirect(denied, std::strlen(denied));
    return 2;
  }
  if (isRedirect(status)) {
    std::string target;
    if (!redirectTarget(exchange.request->QueryInfoRawHeaders(), target)) {
      reportOnErrorStream("Error: Site redirects with no new location");
      return 2;
    }
    exchange = Exchange();
    std::string server, object;
    INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
    DWORD service = 0;
    if (!AfxParseURL(target, service, server, object, port)) {
      reportOnErrorStream("Error: the redirected URL could not be parsed.");
      return 3;
    }
    if (service != AFX_INET_SERVICE_HTTP) {
      reportOnErrorStream("Error: the redirected URL does not reference a HTTP resource.");
      return 2;
    }
    exchange = sendGet(session, server, port, object, requestHeaders);
    status = exchange.request->QueryInfoStatusCode();
    if (status != 200) {
      reportOnErrorStream("Error: Got status code " + std::to_string(status));
      return 2;
    }
  }
  if (status != 0) reportOnErrorStream("Status Code is " + std::to_string(status));
  char piece[linePiece];
  while (exchange.request->ReadString(piece, sizeof piece)) writeDirect(piece, std::strlen(piece));
  return 0;
}

}  // namespace

// (GetWebPage URL) of the earlier build: the body goes into the page, without
// its carriage returns; reports go to the error stream. A 401 answer writes
// "Access denied: Invalid password<br>" into the page and gives 2.
int GetHTTPToPage() {
  if (!countIs(engine::Count::exactly, 1)) {
    const char *usage = "GetWebPage takes 1 argument, the web page to read";
    writeDirect(usage, std::strlen(usage));
    return 0;
  }
  std::string url = argText(1);
  try {
    CInternetSession session(sessionAgent);
    return fetchToPage(session, url);
  } catch (const CInternetException &error) {
    reportOnErrorStream("Error: (" + std::to_string(error.m_dwError) + ") " + error.GetErrorMessage());
    return 2;
  } catch (const std::exception &) {
    return 0;
  }
}

#endif
