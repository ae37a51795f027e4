// The URL parse that both fetchers use, the user information taken out of
// logged URLs, and the settings file that gives the network time-outs.
#include <gtest/gtest.h>

#include <string>

#include "platform/inet/inet.h"
#include "platform/settings/settings.h"

namespace {

// One row of the URL table. Service, server, object and port are checked only when parses is true.
struct Parsed {
  const char *url;
  bool parses;
  DWORD service;
  const char *server;
  const char *object;
  INTERNET_PORT port;
};

// A missing path becomes "/". A query or fragment right after the host gets "/" in front of it.
// The scheme matches in any case while the host keeps its case. User information up to the last @
// is dropped, and a bracketed host keeps its brackets. A URL with no port gets its scheme's
// default: 80, 443, 21 or 70.
const Parsed parses[] = {
    {"http://example.org", true, AFX_INET_SERVICE_HTTP, "example.org", "/", 80},
    {"http://example.org/a/b.html?x=1&y=(2)", true, AFX_INET_SERVICE_HTTP, "example.org", "/a/b.html?x=1&y=(2)", 80},
    {"HTTP://Example.org:8080/", true, AFX_INET_SERVICE_HTTP, "Example.org", "/", 8080},
    {"http://h?q=1", true, AFX_INET_SERVICE_HTTP, "h", "/?q=1", 80},
    {"http://h#top", true, AFX_INET_SERVICE_HTTP, "h", "/#top", 80},
    {"http://user:pw@h:81/p", true, AFX_INET_SERVICE_HTTP, "h", "/p", 81},
    {"http://a@b@h/p", true, AFX_INET_SERVICE_HTTP, "h", "/p", 80},
    {"http://[::1]:8000/", true, AFX_INET_SERVICE_HTTP, "[::1]", "/", 8000},
    {"http://h:65535/", true, AFX_INET_SERVICE_HTTP, "h", "/", 65535},
    {"https://h/", true, AFX_INET_SERVICE_HTTPS, "h", "/", 443},
    {"ftp://h/f", true, AFX_INET_SERVICE_FTP, "h", "/f", 21},
    {"gopher://h/", true, AFX_INET_SERVICE_GOPHER, "h", "/", 70},
    // Not URLs this parse takes.
    {"", false, 0, "", "", 0},
    {"/ok", false, 0, "", "", 0},
    {"page.html", false, 0, "", "", 0},
    {"http:/h/", false, 0, "", "", 0},
    {"mailto://h", false, 0, "", "", 0},
    {"http:///path", false, 0, "", "", 0},
    {"http://user@/path", false, 0, "", "", 0},
    {"http://h:0/", false, 0, "", "", 0},
    {"http://h:65536/", false, 0, "", "", 0},
    {"http://h:99999999999/", false, 0, "", "", 0},
    {"http://h:/", false, 0, "", "", 0},
    {"http://h:8x/", false, 0, "", "", 0},
    {"http://h:-1/", false, 0, "", "", 0},
};

// Rejected rows include a missing scheme, a single slash, an unknown scheme, an empty host, and a
// port that is 0, above 65535, empty, not numeric or negative.
TEST(Url, ParsesAsTheInternetClassesDo) {
  for (const Parsed &row : parses) {
    SCOPED_TRACE(row.url);
    DWORD service = 0;
    std::string server, object;
    // The port starts at 1234, a value no row expects, so a parse that leaves it unset cannot pass
    // by chance.
    INTERNET_PORT port = 1234;
    // ASSERT ends the loop at the first wrong verdict, so no outputs are compared for a row that
    // was judged wrongly.
    ASSERT_EQ(AfxParseURL(row.url, service, server, object, port), row.parses);
    if (!row.parses) continue;
    EXPECT_EQ(service, row.service);
    EXPECT_EQ(server, row.server);
    EXPECT_EQ(object, row.object);
    EXPECT_EQ(port, row.port);
  }
}

// Only user information before the host is removed. An @ in the query stays, and text that is not
// a URL, or is empty, comes back unchanged.
TEST(Url, LoggedUrlsLoseTheirUserInformation) {
  const char *const rows[][2] = {
      {"http://user:secret@h:81/p?q=1", "http://h:81/p?q=1"},
      {"http://user@h/", "http://h/"},
      {"http://a@b@h/", "http://h/"},
      {"http://h/mail?to=x@y", "http://h/mail?to=x@y"},
      {"http://h", "http://h"},
      {"not a url @ all", "not a url @ all"},
      {"", ""},
  };
  for (const auto &row : rows) EXPECT_EQ(urlWithoutUserInfo(row[0]), row[1]) << row[0];
}

// A value is used only when it is a whole number from 1 to 3599. A trailing comment and blanks are
// dropped, so "  5  # seconds" gives 5. Zero, 3600, negative or overflowing numbers, trailing
// letters, empty values and absent keys all give the fallback.
TEST(Settings, TimeOutsAreWholeSecondsUnderAnHour) {
  settings::Values values = settings::parse(
      "net.timeout =  5  # seconds\nnet.connect_timeout=3599\nzero = 0\nhour = 3600\nminus = -1\n"
      "word = 12x\nempty =\nhuge = 99999999999999999999999\n");
  EXPECT_EQ(settings::seconds(values, "net.timeout", 30), 5);
  EXPECT_EQ(settings::seconds(values, "net.connect_timeout", 10), 3599);
  for (const char *key : {"zero", "hour", "minus", "word", "empty", "huge", "absent"})
    EXPECT_EQ(settings::seconds(values, key, 7), 7) << key;
}

}  // namespace
