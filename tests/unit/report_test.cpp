// The input-error page, which no request reaches: written to a file and compared.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "base/base.h"
#include "base/report.h"
#include "host/registry.h"
#include "page/page.h"
#include "tests/unit/scratch.h"

namespace {

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using InputErrorPageDeathTest = ScratchTest;
TEST_F(InputErrorPageDeathTest, WritesItsPageLogsAndEndsWithStatus1) {
  std::string page = scratch / "page.txt";
  std::string log = scratch / "KESTRELON.LOG";
  EXPECT_EXIT(
      {
        enter();
        if (!std::freopen(page.c_str(), "w", stdout)) std::exit(2);
        unsetenv("HTTP_LOG");
        engine::create(UserFunctions);
        engine::addPageRouter(notePageOutput);
        inputErrorPage();
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(readFile(page),
            "Content-type: text/html\n\n<TITLE>Error</TITLE>\n"
            "<IMG SRC = \"/GIF/error.gif\" ALIGN=BOTTOM ALT=\"ERROR\">  Please correct and resubmit the text.\n<P>\n"
            "The data entered should still be available from your \nviewer by using BACK to return to the previous "
            "form. Please inquire by e-mail.<P><HR>\n");
  EXPECT_EQ(readFile(log), "INPUT ERROR\n");
}

TEST(LogText, ControlCharactersBecomePercentCodes) {
  EXPECT_EQ(logText("a\r\nb\x01\x1f c%20\x7f\xe9"), "a%0D%0Ab%01%1F c%20%7F\xe9");
  EXPECT_EQ(logText(std::string("\0x", 2)), "%00x");
}

// What a reader that decodes UTF-8 or Latin-1 takes for a control or a line
// end, and what reorders a line on a terminal, is escaped too; letters of
// either stay as they came.
TEST(LogText, UnicodeControlsAndLineSeparatorsBecomePercentCodes) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\xe2\x80\xa8" "FORGED\xc2\x85" "NEL\xc2\x9b" "31m", "a%E2%80%A8FORGED%C2%85NEL%C2%9B31m"},
      {"\xe2\x80\xa9|\xc2\x80|\xc2\x9f", "%E2%80%A9|%C2%80|%C2%9F"},
      // Letters: UTF-8 é, Å (whose second byte is 0x85), ÿ, € and an emoji; a
      // lone Latin-1 é; the no-break space, in both.
      {"\xc3\xa9\xc3\x85\xc3\xbf\xe2\x82\xac\xf0\x9f\x98\x80|\xe9|\xc2\xa0\xa0",
       "\xc3\xa9\xc3\x85\xc3\xbf\xe2\x82\xac\xf0\x9f\x98\x80|\xe9|\xc2\xa0\xa0"},
      {"\xe2\x80\xa7\xe2\x80\xaf\xc2\xa0", "\xe2\x80\xa7\xe2\x80\xaf\xc2\xa0"},  // U+2027, U+202F, U+00A0
      // The bidirectional embeddings, overrides and isolates, U+202A to U+202E
      // and U+2066 to U+2069; their neighbours U+2065 and U+206A stay.
      {"\xe2\x80\xaa|\xe2\x80\xab|\xe2\x80\xac|\xe2\x80\xad|\xe2\x80\xae",
       "%E2%80%AA|%E2%80%AB|%E2%80%AC|%E2%80%AD|%E2%80%AE"},
      {"\xe2\x81\xa5|\xe2\x81\xa6|\xe2\x81\xa7|\xe2\x81\xa8|\xe2\x81\xa9|\xe2\x81\xaa",
       "\xe2\x81\xa5|%E2%81%A6|%E2%81%A7|%E2%81%A8|%E2%81%A9|\xe2\x81\xaa"},
      // A byte 0x80 to 0x9F of no well-formed sequence: alone, after a cut or
      // overlong lead, in a surrogate's or an out-of-range form.
      {"\x85|\x9b[1m|\xe2\x80|\xc0\x85|\xc1\x9f|\xe0\x80\x80|\xed\xa0\x80|\xf4\x90\x80\x80|\xf8\x88",
       "%85|%9B[1m|\xe2%80|\xc0%85|\xc1%9F|\xe0%80%80|\xed\xa0%80|\xf4%90%80%80|\xf8%88"},
      {"\xe2\x80\xa8", "%E2%80%A8"},
      {"\xc2", "\xc2"},
  };
  for (const auto &[text, logged] : cases) EXPECT_EQ(logText(text), logged);
}

// A line cut short on a descriptor that takes later lines as well (the site's
// log, the rules' own) is ended, and the descriptor appends again after that:
// what another process appended meanwhile stays as it was.
using CutLineDeathTest = ScratchTest;
TEST_F(CutLineDeathTest, ADescriptorKeptForLaterLinesAppendsAgainAfterACutLine) {
  EXPECT_EXIT(
      {
        enter();
        std::signal(SIGXFSZ, SIG_IGN);
        int file = open("site.log", O_WRONLY | O_CREAT | O_APPEND, 0644);
        struct rlimit whole;
        if (file < 0 || getrlimit(RLIMIT_FSIZE, &whole) != 0) std::exit(2);
        struct rlimit small = whole;
        small.rlim_cur = 10;
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) std::exit(3);
        appendText(file, "a line longer than ten bytes\n");
        if (setrlimit(RLIMIT_FSIZE, &whole) != 0) std::exit(4);
        int other = open("site.log", O_WRONLY | O_APPEND);
        if (other < 0 || write(other, "other\n", 6) != 6) std::exit(5);
        appendText(file, "next\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(readFile(scratch / "site.log"), "a line lo\nother\nnext\n");
}

TEST(LogStamp, ATimeThatCannotBeBrokenDownGivesZeros) {
  EXPECT_EQ(logStamp(nullptr), "January 00, 1900 at 00:00:00");
  std::tm time{};
  time.tm_year = 126;
  time.tm_mon = 11;
  time.tm_mday = 15;
  time.tm_hour = 9;
  time.tm_min = 5;
  time.tm_sec = 7;
  EXPECT_EQ(logStamp(&time), "December 15, 2026 at 09:05:07");
}

TEST(EscapeMarkup, TheFourCharacters) {
  EXPECT_EQ(escapeMarkup("<a href=\"x\">&</a>'"), "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;'");
  EXPECT_EQ(escapeMarkup(""), "");
}

}  // namespace
