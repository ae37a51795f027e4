// The earlier build's web page fetcher, which no rule program can reach: it is
// registered here under its rule-language name and called by a rule, against a
// loopback server that answers with exact raw bytes. What it writes on standard
// output and on the error stream is checked byte for byte.
#include <gtest/gtest.h>

#if KESTRELON_EARLIER

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/base.h"
#include "host/registry.h"
#include "net/net.h"
#include "tests/unit/scratch.h"

namespace {

// Answers each request with the bytes given for its path; keeps the request heads.
// A path given with stall keeps its connection open after its bytes, sending
// nothing more, until the client lets go (30 s at most). A path given in pieces
// has them sent one after the other, a gap between each two.
class RawServer {
 public:
  RawServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(listener_, reinterpret_cast<sockaddr *>(&address), size);
    listen(listener_, 8);
    getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size);
    port_ = ntohs(address.sin_port);
    std::thread([this] { serve(); }).detach();
  }

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void answer(const std::string &path, const std::string &bytes, bool stall = false) {
    std::lock_guard<std::mutex> hold(lock_);
    answers_[path] = bytes;
    if (stall) stalling_.push_back(path);
  }
  void answerInPieces(const std::string &path, const std::vector<std::string> &pieces,
                      std::chrono::milliseconds gap) {
    std::lock_guard<std::mutex> hold(lock_);
    pieces_[path] = pieces;
    gap_ = gap;
  }
  std::vector<std::string> taken() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> heads;
    heads.swap(heads_);
    return heads;
  }

 private:
  void serve() {
    for (;;) {
      int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      std::string head;
      char piece[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = recv(connection, piece, sizeof piece, 0);
        if (n <= 0) break;
        head.append(piece, static_cast<size_t>(n));
      }
      std::string path = head.substr(4, head.find(' ', 4) - 4);
      std::vector<std::string> pieces;
      std::chrono::milliseconds gap{0};
      bool stall;
      {
        std::lock_guard<std::mutex> hold(lock_);
        heads_.push_back(head);
        auto inPieces = pieces_.find(path);
        pieces = inPieces != pieces_.end() ? inPieces->second : std::vector<std::string>{answers_[path]};
        gap = gap_;
        stall = std::find(stalling_.begin(), stalling_.end(), path) != stalling_.end();
      }
      for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) std::this_thread::sleep_for(gap);
        send(connection, pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL);
      }
      pollfd closing{connection, POLLIN, 0};
      if (stall) poll(&closing, 1, 30000);
      close(connection);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex lock_;
  std::map<std::string, std::string> answers_;
  std::map<std::string, std::vector<std::string>> pieces_;
  std::chrono::milliseconds gap_{0};
  std::vector<std::string> stalling_;
  std::vector<std::string> heads_;
};

std::string answer(const std::string &statusLine, const std::string &headers, const std::string &body) {
  return statusLine + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string readAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Output {
  std::string out, err;
};

class EarlierFetch : public ScratchTest {
 protected:
  static void SetUpTestSuite() {
    engine::create(UserFunctions);
    engine::defineFunction("GetWebPage", 'i',
                           reinterpret_cast<engine::EntryPoint>(&registry::callInteger<GetHTTPToPage>),
                           "GetHTTPToPage");
    server = new RawServer;
  }

  // Runs one rule that prints "[", the call's result and "]" on standard output.
  Output call(const std::string &arguments) {
    std::string rules = scratch / "r.clp", out = scratch / "out", err = scratch / "err";
    std::ofstream(rules) << "(defrule r => (printout stdout \"[\" (GetWebPage " << arguments << ") \"]\"))\n";
    std::fflush(stdout);
    std::fflush(stderr);
    int savedOut = dup(1), savedErr = dup(2);
    std::FILE *outFile = std::fopen(out.c_str(), "w"), *errFile = std::fopen(err.c_str(), "w");
    dup2(fileno(outFile), 1);
    dup2(fileno(errFile), 2);
    engine::load(rules.c_str());
    engine::reset();
    engine::run(-1);
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    std::fclose(outFile);
    std::fclose(errFile);
    return Output{readAll(out), readAll(err)};
  }

  static std::string head(const std::string &path) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server->port()) +
           "\r\nAccept: text/*\r\nUser-Agent: Tarnwick\r\n\r\n";
  }

  static RawServer *server;
};

RawServer *EarlierFetch::server = nullptr;

const std::string longLine = std::string(2500, 'x') + "\n";
const std::string body = "line one\r\nline two\n" + longLine + "last";

TEST_F(EarlierFetch, CopiesTheBodyIntoThePageWithoutCarriageReturns) {
  server->answer("/ok", answer("HTTP/1.1 200 OK", "", body));
  server->answer("/missing", answer("HTTP/1.1 404 Not Found", "", "gone\r\n"));
  Output got = call("\"" + server->base() + "/ok\"");
  EXPECT_EQ(got.out, "[line one\nline two\n" + longLine + "last0]");
  EXPECT_EQ(got.err, "Status Code is 200\n");
  EXPECT_EQ(server->taken(), std::vector<std::string>{head("/ok")});
  got = call("\"" + server->base() + "/missing\"");
  EXPECT_EQ(got.out, "[gone\n0]");
  EXPECT_EQ(got.err, "Status Code is 404\n");
  server->taken();
}

TEST_F(EarlierFetch, TakesExactlyOneArgument) {
  const std::string usage = "GetWebPage takes 1 argument, the web page to read";
  for (const char *arguments : {"", "\"http://127.0.0.1/\" 2"}) {
    Output got = call(arguments);
    EXPECT_EQ(got.out, "[" + usage + "0]");
    EXPECT_EQ(got.err, "");
  }
  EXPECT_TRUE(server->taken().empty());
}

struct Ending {
  const char *name;
  const char *path;
  std::string response;  // what the first request gets
  std::string out, err;
};

TEST_F(EarlierFetch, EachEndingHasItsReportAndResult) {
  const std::string base = server->base();
  server->answer("/ok", answer("HTTP/1.1 200 OK", "", "fine\n"));
  server->answer("/moved", answer("HTTP/1.1 301 Moved Permanently", "Location: " + base + "/ok\r\n", ""));
  const Ending endings[] = {
      {"redirect", "/r1", answer("HTTP/1.1 302 Found", "Location: " + base + "/ok\r\n", "x"), "[fine\n0]",
       "Status Code is 200\n"},
      {"redirect past a decoy", "/r2",
       answer("HTTP/1.1 303 See Other", "Content-Location: /nowhere\r\nLocation: " + base + "/ok\r\n", ""),
       "[fine\n0]", "Status Code is 200\n"},
      {"second redirect", "/r3", answer("HTTP/1.1 302 Found", "Location: " + base + "/moved\r\n", ""), "[2]",
       "Error: Got status code 301\n"},
      {"lower-case location", "/r4", answer("HTTP/1.1 302 Found", "location: " + base + "/ok\r\n", ""), "[2]",
       "Error: Site redirects with no new location\n"},
      {"target does not parse", "/r5", answer("HTTP/1.1 302 Found", "Location: /ok\r\n", ""), "[3]",
       "Error: the redirected URL could not be parsed.\n"},
      {"target not http", "/r6", answer("HTTP/1.1 302 Found", "Location: https://127.0.0.1/ok\r\n", ""), "[2]",
       "Error: the redirected URL does not reference a HTTP resource.\n"},
      {"refused access", "/r7", answer("HTTP/1.1 401 Unauthorized", "", "no"),
       "[Access denied: Invalid password<br>2]", ""},
  };
  for (const Ending &ending : endings) {
    SCOPED_TRACE(ending.name);
    server->answer(ending.path, ending.response);
    Output got = call("\"" + base + ending.path + "\"");
    EXPECT_EQ(got.out, ending.out);
    EXPECT_EQ(got.err, ending.err);
    server->taken();
  }
}

TEST_F(EarlierFetch, FailuresBeforeAnyAnswer) {
  Output got = call("\"ftp://127.0.0.1/\"");
  EXPECT_EQ(got.out, "[90]");
  EXPECT_EQ(got.err, "Error: can only use URLs beginning with http://\n");
  got = call("\"http://nowhere.invalid/\"");
  EXPECT_EQ(got.out, "[2]");
  EXPECT_EQ(got.err, "Error: (6) Could not resolve host: nowhere.invalid\n");
  EXPECT_TRUE(server->taken().empty());
}

// The seconds a call of the fetcher takes.
template <typename Call>
double secondsOf(Call call) {
  auto started = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The settings file named for the fetches of a test: one that holds the text,
// for as long as the object lives.
class SettingsFor {
 public:
  SettingsFor(const std::string &path, const std::string &text) {
    const char *given = std::getenv("KESTRELON_CONF");
    given_ = given != nullptr;
    if (given) before_ = given;
    std::ofstream(path) << text;
    setenv("KESTRELON_CONF", path.c_str(), 1);
  }
  ~SettingsFor() {
    if (given_) setenv("KESTRELON_CONF", before_.c_str(), 1);
    else unsetenv("KESTRELON_CONF");
  }

 private:
  bool given_ = false;
  std::string before_;
};

// A body that stops after its first bytes is cut net.timeout after the last of
// them, not when the average rate falls below a byte a second (seconds later).
TEST_F(EarlierFetch, ABodyThatStallsIsCutTheTimeOutAfterItsLastByte) {
  SettingsFor settings(scratch / "kestrelon.conf", "net.timeout = 3\n");
  server->answer("/stall", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789abc", true);
  Output got;
  double took = secondsOf([&] { got = call("\"" + server->base() + "/stall\""); });
  EXPECT_EQ(got.out, "[2]");
  EXPECT_EQ(got.err, "Status Code is 200\n"
                     "Error: (28) Operation too slow. Less than 1 bytes/sec transferred the last 3 seconds\n");
  EXPECT_LE(took, 4.5);
  server->taken();
}

// Every byte that comes counts against the stall time-out, header bytes too: a
// header line at 4 bytes a second for 6 s, at net.timeout = 4, is no stall.
TEST_F(EarlierFetch, AHeaderLineThatComesSlowlyIsNoStall) {
  SettingsFor settings(scratch / "kestrelon.conf", "net.timeout = 4\n");
  std::vector<std::string> pieces{"HTTP/1.1 200 OK\r\nX-Slow: "};
  pieces.insert(pieces.end(), 24, "s");
  pieces.push_back("\r\nContent-Length: 6\r\n\r\nhello\n");
  server->answerInPieces("/slow-header", pieces, std::chrono::milliseconds(250));
  Output got = call("\"" + server->base() + "/slow-header\"");
  EXPECT_EQ(got.out, "[hello\n0]");
  EXPECT_EQ(got.err, "Status Code is 200\n");
  server->taken();
}

// Run by tests/cgi/name_server.py, in a mount namespace whose name server never
// answers, with the host to fetch and the seconds the call may take; skipped
// elsewhere. The look-up is given up at the connect time-out, and the call ends
// then, not when the resolver would give up.
TEST_F(EarlierFetch, ANameServerThatNeverAnswers) {
  const char *host = std::getenv("KESTRELON_TEST_UNANSWERED_HOST"), *bound = std::getenv("KESTRELON_TEST_BOUND");
  if (!host || !bound) GTEST_SKIP() << "only under tests/cgi/name_server.py";
  Output got;
  double took = secondsOf([&] { got = call("\"http://" + std::string(host) + "/\""); });
  EXPECT_EQ(got.out, "[2]");
  // libcurl counts the milliseconds it waited, a few over the setting at times.
  const std::string before = "Error: (28) Resolving timed out after ", after = " milliseconds\n";
  bool reported = got.err.size() > before.size() + after.size() && got.err.compare(0, before.size(), before) == 0 &&
                  got.err.compare(got.err.size() - after.size(), after.size(), after) == 0 &&
                  got.err.find_first_not_of("0123456789", before.size()) == got.err.size() - after.size();
  EXPECT_TRUE(reported) << got.err;
  EXPECT_LE(took, std::atof(bound));
}

}  // namespace

#endif
