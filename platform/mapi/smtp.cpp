// Sends one message through libcurl's SMTP to the server of mail.smtp_url: TLS
// whenever credentials would cross the network, the server's certificate and
// name always checked, every wait bounded by the net.* time-outs, and each
// way it can fail told apart for the caller's log line.
#include "platform/mapi/smtp.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <sys/socket.h>

#include "platform/curl/curl.h"

namespace smtp {

namespace {

using Clock = std::chrono::steady_clock;

struct Upload {
  const std::string *text = nullptr;
  size_t at = 0;
  bool ended = false;  // the whole text was handed over
  Clock::time_point deadline;  // of the whole send
  Clock::time_point started;  // of the send, which libcurl's phase times count from
  // The name look-up and the TCP connection end by this time, together.
  Clock::time_point connectDeadline;
  bool lookedUp = false;     // a connection to one of the server's addresses was begun
  bool lookupLate = false;   // the look-up was given up at connectDeadline
  bool connectLate = false;  // the connection was given up at connectDeadline
  // A TLS handshake waits for the server's reply like a command does, and for
  // as long: replyWait from the connection, or from the start of TLS after it.
  std::chrono::seconds replyWait{30};
  std::optional<Clock::time_point> tlsBegunAt;
  const CurlLibrary *calls = nullptr;
  CURL *curl = nullptr;

  // When a phase of the send ended (CURLINFO_CONNECT_TIME_T: the TCP
  // connection; CURLINFO_APPCONNECT_TIME_T: the TLS handshake); none before.
  std::optional<Clock::time_point> phaseEnded(CURLINFO phase) const {
    curl_off_t microseconds = 0;
    if (calls->easy_getinfo(curl, phase, &microseconds) != CURLE_OK || microseconds <= 0) return std::nullopt;
    return started + std::chrono::microseconds(microseconds);
  }

  bool connectionLate(Clock::time_point now) const {
    return now >= connectDeadline && !phaseEnded(CURLINFO_CONNECT_TIME_T);
  }

  bool handshakeLate(Clock::time_point now) const {
    std::optional<Clock::time_point> connected = phaseEnded(CURLINFO_CONNECT_TIME_T);
    if (!connected || !tlsBegunAt || now < std::max(*connected, *tlsBegunAt) + replyWait) return false;
    return !phaseEnded(CURLINFO_APPCONNECT_TIME_T);
  }
};

// libcurl counts an SMTP server's greeting, and every reply before the message,
// into its connection time, so its connect time-out would cut a server that
// delays its greeting (as some do on purpose): that time-out is the whole
// send's here, and the look-up and the TCP connection are held to
// net.connect_timeout by this check instead. libcurl still makes the
// connection, so a server of several addresses is tried address by address,
// one family after the other when the first does not answer (as a name with an
// IPv6 address that goes nowhere needs). libcurl bounds the wait for the reply
// to the final "." by the reply time-out alone, not by the whole send's, and a
// TLS handshake by its connect time-out alone. Its blocking wait reports
// progress at least once a second (every quarter second while a name is looked
// up), and that is where a send past its deadline, a look-up or connection past
// theirs, or a handshake past the reply time-out is ended.
int checkDeadline(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  Upload *upload = static_cast<Upload *>(userData);
  auto now = Clock::now();
  if (upload->connectionLate(now)) {
    (upload->lookedUp ? upload->connectLate : upload->lookupLate) = true;
    return 1;
  }
  return now > upload->deadline || upload->handshakeLate(now) ? 1 : 0;
}

// Called as libcurl starts TLS on the connection (at once for smtps, after the
// server's answer to STARTTLS otherwise); the context is left as libcurl made it.
CURLcode noteTlsBegun(CURL *, void *, void *userData) {
  static_cast<Upload *>(userData)->tlsBegunAt = Clock::now();
  return CURLE_OK;
}

// Makes the socket of each connection libcurl begins, as libcurl itself would,
// noting that the name was looked up: a connection given up after this is a
// server that did not answer, before it a name that did not resolve.
curl_socket_t openSocket(void *userData, curlsocktype, curl_sockaddr *address) {
  static_cast<Upload *>(userData)->lookedUp = true;
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

size_t readUpload(char *buffer, size_t size, size_t count, void *userData) {
  Upload *upload = static_cast<Upload *>(userData);
  size_t room = size * count;
  size_t left = upload->text->size() - upload->at;
  size_t now = left < room ? left : room;
  std::memcpy(buffer, upload->text->data() + upload->at, now);
  upload->at += now;
  if (now == 0) upload->ended = true;
  return now;
}

// The host of "scheme://[user@]host[:port][/path]"; an IPv6 host keeps its
// brackets.
std::string hostOf(const std::string &url) {
  size_t scheme = url.find("://");
  if (scheme == std::string::npos) return std::string();
  size_t start = scheme + 3;
  size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority[0] == '[') return authority.substr(0, authority.find(']') + 1);
  return authority.substr(0, authority.find(':'));
}

}  // namespace

bool onLoopback(const std::string &url) {
  std::string name = hostOf(url);
  for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool dottedNumbers = !name.empty() && name.find_first_not_of("0123456789.") == std::string::npos;
  return name == "localhost" || name == "[::1]" || (dottedNumbers && name.compare(0, 4, "127.") == 0);
}

Outcome send(const settings::Values &values, const std::string &from, const std::vector<std::string> &to,
             const std::string &text) {
  const CurlLibrary *calls = curlLibrary();
  if (!calls) return Outcome::failed;
  CURL *curl = calls->easy_init();
  if (!curl) return Outcome::failed;
  std::string url = settings::value(values, "mail.smtp_url", "smtp://127.0.0.1:25");
  std::string user = settings::value(values, "mail.user");
  std::string password = settings::value(values, "mail.password");
  std::string caFile = settings::value(values, "mail.ca_file");
  bool credentials = !user.empty() || !password.empty();
  bool loopback = onLoopback(url);

  curl_slist *recipients = nullptr;
  for (const std::string &address : to) recipients = calls->slist_append(recipients, ("<" + address + ">").c_str());
  std::string envelopeFrom = "<" + from + ">";
  long total = settings::seconds(values, "net.total_timeout", 120);
  long replyWait = settings::seconds(values, "net.timeout", 30);
  Upload upload;
  upload.text = &text;
  upload.started = Clock::now();
  upload.deadline = upload.started + std::chrono::seconds(total);
  auto connectWait = std::chrono::seconds(settings::seconds(values, "net.connect_timeout", 10));
  upload.connectDeadline = std::min(upload.deadline, upload.started + connectWait);
  upload.replyWait = std::chrono::seconds(replyWait);
  upload.calls = calls;
  upload.curl = curl;
  char error[CURL_ERROR_SIZE] = {0};

  calls->easy_setopt(curl, CURLOPT_URL, url.c_str());
  calls->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  calls->easy_setopt(curl, CURLOPT_MAIL_FROM, envelopeFrom.c_str());
  calls->easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
  calls->easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
  calls->easy_setopt(curl, CURLOPT_READDATA, &upload);
  calls->easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  calls->easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  calls->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  leaveLateLookups(*calls, curl);
  calls->easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, openSocket);
  calls->easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &upload);
  calls->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, total);
  calls->easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  calls->easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, replyWait);
  // Each wait for a reply of the server, the greeting too, and the whole send
  // are bounded, so that a silent server cannot hold the request.
  calls->easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, replyWait);
  calls->easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, noteTlsBegun);
  calls->easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &upload);
  calls->easy_setopt(curl, CURLOPT_TIMEOUT, total);
  calls->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkDeadline);
  calls->easy_setopt(curl, CURLOPT_XFERINFODATA, &upload);
  calls->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  calls->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  calls->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) calls->easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  if (credentials) {
    calls->easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
    calls->easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  }
  // Credentials cross the network only inside TLS; on this machine they may go
  // in the clear, as nothing leaves it.
  long tls = loopback ? CURLUSESSL_NONE : credentials ? CURLUSESSL_ALL : CURLUSESSL_TRY;
  calls->easy_setopt(curl, CURLOPT_USE_SSL, tls);

  CURLcode result = calls->easy_perform(curl);
  long reply = 0;
  calls->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
  bool late = result == CURLE_OPERATION_TIMEDOUT || result == CURLE_ABORTED_BY_CALLBACK;
  // libcurl says QUIT to a server it leaves and waits for the answer: to a server
  // that is silent already, the connection is cut first, so no wait follows.
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (late && calls->easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD)
    shutdown(socket, SHUT_RDWR);
  calls->slist_free_all(recipients);
  calls->easy_cleanup(curl);

  // A refusal of the whole text, after it was handed over (554, 452), is the
  // server's answer to the message, not a failure of the connection.
  if (result != CURLE_OK && !late && upload.ended && reply >= 400 && reply < 600)
    return Outcome::messageRefused;
  // A look-up given up is a name that does not resolve, as the socket's is; a
  // connection given up is a server that did not answer in time, as before.
  if (result != CURLE_OK && upload.lookupLate) return Outcome::unreachable;
  if (result != CURLE_OK && upload.connectLate) return Outcome::timedOut;
  switch (result) {
    case CURLE_OK: return Outcome::sent;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_ABORTED_BY_CALLBACK:  // only checkDeadline aborts
      return Outcome::timedOut;
    case CURLE_LOGIN_DENIED: return Outcome::logonRefused;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
      return Outcome::unreachable;
    case CURLE_SEND_ERROR:
      // libcurl reports a refused recipient as a send error; its message names
      // the command.
      if (std::strncmp(error, "RCPT", 4) == 0) return Outcome::recipientRefused;
      return std::strstr(error, "failed") ? Outcome::failed : Outcome::unreachable;
    default:
      return Outcome::failed;
  }
}

}  // namespace smtp
