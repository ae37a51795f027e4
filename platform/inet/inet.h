// HTTP as internet-session classes, the shape the web page fetch calls: a
// session, a connection to one server and port, and a request whose response is
// read piece by piece; with the URL parse that goes with them. Over libcurl,
// which is opened the first time a session is made.
//
// What callers may rely on:
// - A request sends exactly its request line, a Host header and the headers it
//   was given (a User-Agent of the session's agent name only when those name
//   none); no proxy is ever used, whatever the environment says.
// - Redirects are never followed here: a 3xx answer is handed to the caller.
// - Connecting (the name look-up with it) waits at most net.connect_timeout
//   seconds of the settings file, a transfer fails net.timeout seconds after
//   the last byte that came (or after connecting, when none came), and so does
//   every request still running net.total_timeout seconds after its session
//   began (one bound for a fetch and the redirect it follows). A look-up that
//   is given up holds nothing that waits for it.
// - The body is handed on as it arrives, so memory does not grow with it.
// - Every failure of the network or the transfer throws CInternetException.
#ifndef KESTRELON_PLATFORM_INET_INET_H
#define KESTRELON_PLATFORM_INET_INET_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using DWORD = std::uint32_t;  // 32 bits, as everywhere the program speaks of a DWORD
using INTERNET_PORT = unsigned short;

// Service types that AfxParseURL tells apart.
constexpr DWORD AFX_INET_SERVICE_FTP = 1;
constexpr DWORD AFX_INET_SERVICE_HTTP = 3;
constexpr DWORD AFX_INET_SERVICE_HTTPS = 4;
constexpr DWORD AFX_INET_SERVICE_FILE = 5;
constexpr DWORD AFX_INET_SERVICE_GOPHER = 7;

constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;

// Request flags. This layer keeps no cache and follows no redirect whatever the
// flags say, and opens a connection per request; the flags are taken so that
// callers state what they ask for.
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
constexpr DWORD INTERNET_FLAG_EXISTING_CONNECT = 0x20000000;
constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;

// How AddRequestHeaders adds: a header whose name the request already has is
// left out.
constexpr DWORD HTTP_ADDREQ_FLAG_ADD_IF_NEW = 0x10000000;

// Splits "scheme://[user[:password]@]server[:port][/object]". True when the URL
// has a scheme this parse knows (http, https, ftp, gopher, file), a server, and a
// port of 1 to 65535 when it names one; the object is "/" when the URL names
// none, and the port the scheme's own when the URL names none. On false the out
// values are unspecified.
bool AfxParseURL(const std::string &url, DWORD &serviceType, std::string &server, std::string &object,
                 INTERNET_PORT &port);

// The URL with the user name and password before its server taken out, for
// logging; a URL without them comes back unchanged.
std::string urlWithoutUserInfo(const std::string &url);

// A failure of the network or of a transfer: an error number and its text,
// and at times the system's own reason behind it, for a log line.
class CInternetException : public std::runtime_error {
 public:
  CInternetException(DWORD error, const std::string &message, std::string reason = std::string());
  // The text of the failure; it may be empty.
  std::string GetErrorMessage() const { return what(); }
  DWORD m_dwError;
  std::string systemReason;  // empty when there is none beyond the text
};

class CHttpFile;

// When a session began: its requests' total time-out counts from there.
using SessionStart = std::chrono::steady_clock::time_point;

// Objects of these classes close what they hold when they are deleted.
class CHttpConnection {
 public:
  CHttpConnection(std::string agent, std::string server, INTERNET_PORT port, SessionStart started);
  // A GET request (the only verb this layer speaks) for the object path.
  std::unique_ptr<CHttpFile> OpenRequest(const char *verb, const std::string &object, DWORD flags);

 private:
  std::string agent_, server_;
  INTERNET_PORT port_;
  SessionStart started_;
};

class CInternetSession {
 public:
  // Throws CInternetException when the HTTP library cannot be loaded.
  explicit CInternetSession(const char *agent);
  std::unique_ptr<CHttpConnection> GetHttpConnection(const std::string &server, INTERNET_PORT port);

 private:
  std::string agent_;
  SessionStart started_;
};

// One request and its response.
class CHttpFile {
 public:
  CHttpFile(std::string agent, std::string url, SessionStart started);
  ~CHttpFile();
  CHttpFile(const CHttpFile &) = delete;
  CHttpFile &operator=(const CHttpFile &) = delete;

  // Adds each "Name: value" line of the text (lines ended by CR LF).
  void AddRequestHeaders(const char *headers, DWORD modifiers);
  // Sends the request and waits for the response's header block.
  void SendRequest();
  DWORD QueryInfoStatusCode() const { return status_; }
  // The response's header block, status line first, each line ended by CR LF,
  // then the empty line.
  std::string QueryInfoRawHeaders() const { return headerBlock_; }
  // Hands the whole body to the sink, in the pieces the network delivers, each
  // as it arrives: the bytes go straight from the network's buffer to the sink,
  // never gathered. Throws when the transfer fails, after handing on what came.
  using BodySink = void (*)(const char *data, size_t length, void *context);
  void ReadAll(BodySink sink, void *context);
  // The next piece of the body up to and with a line feed, carriage returns
  // dropped, at most room - 1 characters and a terminator; false at the end.
  bool ReadString(char *buffer, size_t room);

  // What libcurl calls; not for callers.
  struct Transfer;

 private:
  bool fill();
  std::string agent_, url_;
  SessionStart started_;
  std::vector<std::string> headers_;
  std::unique_ptr<Transfer> transfer_;
  std::string headerBlock_;
  DWORD status_ = 0;
};

#endif
