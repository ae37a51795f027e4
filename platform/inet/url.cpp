// The URL parse of the internet classes.
#include <cctype>
#include <string>

#include "platform/inet/inet.h"

namespace {

// One known scheme: its name in lower case, the service type reported for it, and the port used
// when the URL names none.
struct Scheme {
  const char *name;
  DWORD service;
  INTERNET_PORT port;
};

// The file scheme has port 0, so a file URL without a ":port" reports port 0.
const Scheme schemes[] = {
    {"http", AFX_INET_SERVICE_HTTP, 80},   {"https", AFX_INET_SERVICE_HTTPS, 443},
    {"ftp", AFX_INET_SERVICE_FTP, 21},     {"gopher", AFX_INET_SERVICE_GOPHER, 70},
    {"file", AFX_INET_SERVICE_FILE, 0},
};

// Compares without regard to case, but only on the text's side, so each name here must be given in
// lower case; "HTTP" matches "http". The text matches only when both strings end together, so
// "http" never matches "https".
bool sameLetters(const std::string &text, const char *lower) {
  size_t i = 0;
  for (; i < text.size() && lower[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  return i == text.size() && !lower[i];
}

// Where the server part of a URL begins (after "scheme://") and ends; npos
// when the URL has no "://".
size_t authorityStart(const std::string &url) {
  size_t mark = url.find("://");
  return mark == std::string::npos ? mark : mark + 3;
}

// The server part runs up to the first "/", "?" or "#" after start, or to the end of the URL.
size_t authorityEnd(const std::string &url, size_t start) {
  size_t end = url.find_first_of("/?#", start);
  return end == std::string::npos ? url.size() : end;
}

// Takes one to five decimal digits with a value from 1 to 65535: "8080" gives 8080, while "0",
// "99999" and "" are refused and leave port unchanged.
bool portNumber(const std::string &digits, INTERNET_PORT &port) {
  if (digits.empty() || digits.size() > 5) return false;
  unsigned long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (value < 1 || value > 65535) return false;
  port = static_cast<INTERNET_PORT>(value);
  return true;
}

}  // namespace

bool AfxParseURL(const std::string &url, DWORD &serviceType, std::string &server, std::string &object,
                 INTERNET_PORT &port) {
  size_t start = authorityStart(url);
  if (start == std::string::npos) return false;
  // The scheme is everything before "://", compared without regard to case; an unknown scheme
  // refuses the whole URL.
  std::string scheme = url.substr(0, start - 3);
  const Scheme *known = nullptr;
  for (const Scheme &s : schemes)
    if (sameLetters(scheme, s.name)) known = &s;
  if (!known) return false;
  serviceType = known->service;
  port = known->port;

  size_t end = authorityEnd(url, start);
  std::string authority = url.substr(start, end - start);
  // Only the text after the last "@" in the server part is kept, so "u:p@host" leaves "host".
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  // A bracketed IPv6 address holds colons of its own.
  size_t colon = authority.find(':', authority[0] == '[' ? authority.find(']') : 0);
  if (colon != std::string::npos) {
    // A colon with no valid number after it refuses the URL.
    if (!portNumber(authority.substr(colon + 1), port)) return false;
    authority.erase(colon);
  }
  if (authority.empty()) return false;
  server = authority;
  object = url.substr(end);
  if (object.empty() || object[0] != '/') object.insert(0, "/");
  return true;
}

// Gives the URL back with its "user:password@" part dropped, and unchanged when it has none.
std::string urlWithoutUserInfo(const std::string &url) {
  size_t start = authorityStart(url);
  if (start == std::string::npos) return url;
  // Only an "@" inside the server part counts; one found before start lies in the scheme, and the
  // URL is returned as it is.
  size_t at = url.rfind('@', authorityEnd(url, start));
  if (at == std::string::npos || at < start) return url;
  return url.substr(0, start) + url.substr(at + 1);
}
