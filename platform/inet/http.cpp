// The session, connection and request classes over libcurl's multi interface:
// a request is driven only as far as its caller reads, so the body passes
// through a small buffer instead of being gathered whole.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <strings.h>

#include "platform/curl/curl.h"
#include "platform/inet/inet.h"
#include "platform/settings/settings.h"

namespace {

// The error number of a failure that libcurl did not report itself.
constexpr DWORD noLibrary = 0xFFFF;

bool startsWithName(const std::string &header, const char *name) {
  size_t length = std::strlen(name);
  return header.size() > length && header[length] == ':' && strncasecmp(header.c_str(), name, length) == 0;
}

}  // namespace

struct CHttpFile::Transfer {
  const CurlLibrary &curl;
  CURL *easy = nullptr;
  CURLM *multi = nullptr;
  curl_slist *headers = nullptr;
  char error[CURL_ERROR_SIZE] = "";

  // The header block of the response being received; a new status line (after
  // an interim 1xx answer) starts it again.
  std::string block;
  long status = 0;
  bool headersDone = false;

  // Body bytes received and not yet read; taken counts those already read. While
  // some wait, the transfer is paused, so that at most one piece of the network's
  // is ever held here. Once a sink is given, the bytes go to it instead.
  std::string body;
  size_t taken = 0;
  bool paused = false;
  BodySink sink = nullptr;
  void *sinkContext = nullptr;

  bool done = false;
  CURLcode result = CURLE_OK;

  // The transfer fails once nothing has come for net.timeout seconds, counted
  // from the connection and then from every byte that arrives, header bytes
  // too: a header line that comes a byte at a time reaches no callback until it
  // is whole, so arrivals are seen as events on the connection's socket. This
  // is the fetch's only stall check: libcurl's low-speed check counts body
  // bytes alone and averages them over seconds, so it would cut a slow header
  // or a body of a byte every few seconds that never stalled. A fetch that
  // keeps coming, however slowly, ends at net.total_timeout.
  std::chrono::seconds stallLimit{30};
  std::optional<std::chrono::steady_clock::time_point> lastByte;  // none before the connection

  explicit Transfer(const CurlLibrary &library) : curl(library) {}
  ~Transfer() {
    if (multi && easy) curl.multi_remove_handle(multi, easy);
    if (easy) curl.easy_cleanup(easy);
    if (multi) curl.multi_cleanup(multi);
    if (headers) curl.slist_free_all(headers);
  }

  size_t available() const { return body.size() - taken; }

  // Nothing thrown may cross libcurl: a failure here ends the transfer, as a
  // write error.
  static size_t onHeader(char *data, size_t size, size_t count, void *self) {
    try {
      Transfer &t = *static_cast<Transfer *>(self);
      t.header(std::string(data, size * count));
      t.lastByte = std::chrono::steady_clock::now();
      return size * count;
    } catch (...) {
      return 0;
    }
  }

  static size_t onBody(char *data, size_t size, size_t count, void *self) {
    Transfer &t = *static_cast<Transfer *>(self);
    if (t.sink) {
      t.sink(data, size * count, t.sinkContext);
      t.lastByte = std::chrono::steady_clock::now();  // the sink's own time is no stall
      return size * count;
    }
    if (t.available() > 0) {
      t.paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    try {
      t.body.assign(data, size * count);
    } catch (...) {
      return 0;
    }
    t.taken = 0;
    t.lastByte = std::chrono::steady_clock::now();
    return size * count;
  }

  // Lets a paused transfer go on; libcurl hands the piece it held back at once.
  // The time the reader took is no stall of the network's.
  void resume() {
    if (!paused) return;
    paused = false;
    lastByte = std::chrono::steady_clock::now();
    curl.easy_pause(easy, CURLPAUSE_CONT);
  }

  // Lines after the final header block (the trailers of a chunked body) are not
  // part of it.
  void header(std::string line) {
    if (headersDone) return;
    if (line.compare(0, 5, "HTTP/") == 0) {
      block.clear();
      size_t blank = line.find(' ');
      status = blank == std::string::npos ? 0 : std::atol(line.c_str() + blank + 1);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    block += line + "\r\n";
    if (line.empty() && status >= 200) headersDone = true;
  }

  // Drives the transfer until the condition holds or the transfer has ended.
  template <typename Condition>
  void driveUntil(Condition satisfied) {
    using namespace std::chrono;
    for (;;) {
      int running = 0;
      curl.multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg *message = curl.multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) {
          done = true;
          result = message->data.result;
        }
      }
      if (done || satisfied()) return;
      if (!lastByte && connected()) lastByte = steady_clock::now();
      milliseconds wait{1000};
      if (lastByte) {
        auto stallEnds = *lastByte + stallLimit, now = steady_clock::now();
        if (now >= stallEnds) return endStalled();
        wait = std::min(wait, ceil<milliseconds>(stallEnds - now));
      }
      int events = 0;
      curl.multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), &events);
      // Once connected, the transfer's socket is the one libcurl waits on: an
      // event there is bytes that came (or the end, which the next round sees).
      if (lastByte && events > 0) lastByte = steady_clock::now();
    }
  }

  // Whether the connection to the server has been made.
  bool connected() const {
    curl_off_t microseconds = 0;
    return curl.easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &microseconds) == CURLE_OK && microseconds > 0;
  }

  // Ends a transfer whose bytes stopped, with the words of libcurl's own
  // low-speed check, which the fetch's stall report has always had.
  void endStalled() {
    done = true;
    result = CURLE_OPERATION_TIMEDOUT;
    std::snprintf(error, sizeof error, "Operation too slow. Less than 1 bytes/sec transferred the last %lld seconds",
                  static_cast<long long>(stallLimit.count()));
  }

  [[noreturn]] void fail() const {
    throw CInternetException(static_cast<DWORD>(result), *error ? error : curl.easy_strerror(result));
  }
};

CInternetException::CInternetException(DWORD error, const std::string &message, std::string reason)
    : std::runtime_error(message), m_dwError(error), systemReason(std::move(reason)) {}

CInternetSession::CInternetSession(const char *agent) : agent_(agent), started_(std::chrono::steady_clock::now()) {
  if (!curlLibrary())
    throw CInternetException(noLibrary, "The HTTP library libcurl.so.4 could not be loaded", curlLoadFailure());
}

std::unique_ptr<CHttpConnection> CInternetSession::GetHttpConnection(const std::string &server,
                                                                     INTERNET_PORT port) {
  return std::make_unique<CHttpConnection>(agent_, server, port, started_);
}

CHttpConnection::CHttpConnection(std::string agent, std::string server, INTERNET_PORT port, SessionStart started)
    : agent_(std::move(agent)), server_(std::move(server)), port_(port), started_(started) {}

std::unique_ptr<CHttpFile> CHttpConnection::OpenRequest(const char *verb, const std::string &object, DWORD) {
  if (std::strcmp(verb, "GET") != 0) throw CInternetException(noLibrary, "Only GET requests are made");
  return std::make_unique<CHttpFile>(agent_, "http://" + server_ + ":" + std::to_string(port_) + object, started_);
}

CHttpFile::CHttpFile(std::string agent, std::string url, SessionStart started)
    : agent_(std::move(agent)), url_(std::move(url)), started_(started) {}

CHttpFile::~CHttpFile() = default;

void CHttpFile::AddRequestHeaders(const char *text, DWORD modifiers) {
  std::string rest = text;
  while (!rest.empty()) {
    size_t end = rest.find("\r\n");
    std::string line = rest.substr(0, end);
    rest.erase(0, end == std::string::npos ? rest.size() : end + 2);
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    std::string name = line.substr(0, colon);
    bool present = false;
    for (const std::string &header : headers_) present = present || startsWithName(header, name.c_str());
    if (!(present && (modifiers & HTTP_ADDREQ_FLAG_ADD_IF_NEW))) headers_.push_back(line);
  }
}

void CHttpFile::SendRequest() {
  const CurlLibrary &curl = *curlLibrary();
  transfer_ = std::make_unique<Transfer>(curl);
  Transfer &t = *transfer_;
  t.easy = curl.easy_init();
  t.multi = curl.multi_init();
  if (!t.easy || !t.multi) throw CInternetException(noLibrary, "The HTTP library could not start a request");

  bool namesAgent = false, namesAccept = false;
  for (const std::string &header : headers_) {
    namesAgent = namesAgent || startsWithName(header, "User-Agent");
    namesAccept = namesAccept || startsWithName(header, "Accept");
    t.headers = curl.slist_append(t.headers, header.c_str());
  }
  // libcurl's own "Accept: */*" goes out only when asked for by name.
  if (!namesAccept) t.headers = curl.slist_append(t.headers, "Accept:");

  CURL *easy = t.easy;
  curl.easy_setopt(easy, CURLOPT_URL, url_.c_str());
  curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
  // An empty proxy turns every proxy off, also those the environment names: a
  // CGI request's "Proxy:" header reaches the environment as HTTP_PROXY.
  curl.easy_setopt(easy, CURLOPT_PROXY, "");
  curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl.easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl.easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
  if (!namesAgent) curl.easy_setopt(easy, CURLOPT_USERAGENT, agent_.c_str());
  curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  leaveLateLookups(curl, easy);
  settings::Values values = settings::load();
  curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, settings::seconds(values, "net.connect_timeout", 10));
  t.stallLimit = std::chrono::seconds(settings::seconds(values, "net.timeout", 30));
  // What is left of the session's whole time; at least a millisecond, since 0
  // would mean no bound at all.
  auto total = std::chrono::seconds(settings::seconds(values, "net.total_timeout", 120));
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(started_ + total - std::chrono::steady_clock::now());
  curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(left.count(), 1)));
  curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, t.error);
  curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
  curl.easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
  curl.easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl.multi_add_handle(t.multi, easy);

  t.driveUntil([&t] { return t.headersDone; });
  if (!t.headersDone) t.fail();
  status_ = static_cast<DWORD>(t.status);
  headerBlock_ = t.block;
}

// True when body bytes wait to be read; throws when the transfer failed and all
// that arrived before the failure has been read.
bool CHttpFile::fill() {
  if (!transfer_) return false;
  Transfer &t = *transfer_;
  if (t.available() == 0) t.resume();
  if (t.available() == 0 && !t.done) t.driveUntil([&t] { return t.available() > 0; });
  if (t.available() > 0) return true;
  if (t.result != CURLE_OK) t.fail();
  return false;
}

void CHttpFile::ReadAll(BodySink sink, void *context) {
  if (!transfer_) return;
  Transfer &t = *transfer_;
  if (t.available() > 0) sink(t.body.data() + t.taken, t.available(), context);
  t.taken = t.body.size();
  t.sink = sink;
  t.sinkContext = context;
  t.resume();
  if (!t.done) t.driveUntil([] { return false; });
  if (t.result != CURLE_OK) t.fail();
}

bool CHttpFile::ReadString(char *buffer, size_t room) {
  if (room == 0) return false;
  size_t length = 0;
  bool any = false;
  while (length + 1 < room && fill()) {
    Transfer &t = *transfer_;
    char c = t.body[t.taken++];
    any = true;
    if (c == '\r') continue;
    buffer[length++] = c;
    if (c == '\n') break;
  }
  buffer[length] = '\0';
  return any;
}
