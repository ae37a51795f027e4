#include "platform/mapi/smtp.h"

#include <cstdlib>
#include <cstring>

#include <curl/curl.h>

namespace smtp {

namespace {

struct Upload {
  const std::string *text;
  size_t at;
};

size_t readUpload(char *buffer, size_t size, size_t count, void *userData) {
  Upload *upload = static_cast<Upload *>(userData);
  size_t room = size * count;
  size_t left = upload->text->size() - upload->at;
  size_t now = left < room ? left : room;
  std::memcpy(buffer, upload->text->data() + upload->at, now);
  upload->at += now;
  return now;
}

long seconds(const settings::Values &values, const char *key, long absent) {
  std::string text = settings::value(values, key);
  if (text.empty()) return absent;
  char *end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  return (end && *end == '\0' && value > 0 && value < 3600) ? value : absent;
}

bool curlStarted() {
  static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return started;
}

}  // namespace

bool onLoopback(const std::string &url) {
  CURLU *parts = curl_url();
  if (!parts) return false;
  bool loopback = false;
  char *host = nullptr;
  if (curl_url_set(parts, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parts, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) {
    std::string name = host;
    bool dottedNumbers = name.find_first_not_of("0123456789.") == std::string::npos;
    loopback = name == "localhost" || name == "[::1]" || name == "::1" ||
               (dottedNumbers && name.compare(0, 4, "127.") == 0);
    curl_free(host);
  }
  curl_url_cleanup(parts);
  return loopback;
}

Outcome send(const settings::Values &values, const std::string &from, const std::vector<std::string> &to,
             const std::string &text) {
  if (!curlStarted()) return Outcome::failed;
  CURL *curl = curl_easy_init();
  if (!curl) return Outcome::failed;
  std::string url = settings::value(values, "mail.smtp_url", "smtp://127.0.0.1:25");
  std::string user = settings::value(values, "mail.user");
  std::string password = settings::value(values, "mail.password");
  std::string caFile = settings::value(values, "mail.ca_file");
  bool credentials = !user.empty() || !password.empty();
  bool loopback = onLoopback(url);

  curl_slist *recipients = nullptr;
  for (const std::string &address : to) recipients = curl_slist_append(recipients, ("<" + address + ">").c_str());
  std::string envelopeFrom = "<" + from + ">";
  Upload upload{&text, 0};
  char error[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, envelopeFrom.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, seconds(values, "net.connect_timeout", 10));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds(values, "net.timeout", 30));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  if (credentials) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  }
  // Credentials cross the network only inside TLS; on this machine they may go
  // in the clear, as nothing leaves it.
  long tls = loopback ? CURLUSESSL_NONE : credentials ? CURLUSESSL_ALL : CURLUSESSL_TRY;
  curl_easy_setopt(curl, CURLOPT_USE_SSL, tls);

  CURLcode result = curl_easy_perform(curl);
  curl_slist_free_all(recipients);
  curl_easy_cleanup(curl);

  switch (result) {
    case CURLE_OK: return Outcome::sent;
    case CURLE_LOGIN_DENIED: return Outcome::logonRefused;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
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
