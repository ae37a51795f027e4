// The input-error page, which no request reaches: written to a file and compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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
  EXPECT_EQ(logText("a\r\nb\x01\x1f c%20\x7f\xe9"), "a%0D%0Ab%01%1F c%20\x7f\xe9");
  EXPECT_EQ(logText(std::string("\0x", 2)), "%00x");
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
