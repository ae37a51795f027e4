// The page state and the page-order guards.
#include "base/base.h"
#include "page/page.h"

const PageAttributes defaultAttributes = {"#000000", "#FFFFFF", "#0000FF", "#00FF00", "#666666", "NULL"};

PageState pageState;

void setDefaultAttributes() {
  pageState.bgColor = defaultAttributes.bgColor;
  pageState.textColor = defaultAttributes.textColor;
  pageState.alinkColor = defaultAttributes.alinkColor;
  pageState.vlinkColor = defaultAttributes.vlinkColor;
  pageState.linkColor = defaultAttributes.linkColor;
  pageState.tileImage = defaultAttributes.tileImage;
}

void requireTitle(const char *attempted) {
  if (pageState.titleSet) return;
  pagePrint(attempted);
  if (!earlierBuild) endRequest(ExitStatus::beforeTitle);
}

void exitNotice(int value) {
  pagePrintf(" Exited with value %d\n", value);
  engine::setHaltExecution(true);
}

void forceTitleNotice(const char *attempted) {
  pagePrint("This error occured because you attempted to ");  // "occured" is the page's own spelling
  pagePrintf("%s before setting the title.<p>", attempted);
  pageState.titleErrorShown = 1;
  exitNotice(1);
}

// Once the title is written no notice appears any more, also after an earlier
// notice: a picture that follows a correct title must not halt the run.
void titleNotice(const char *attempted) {
  if (pageState.titleSet) return;
  if (pageState.titleErrorShown) exitNotice(2);
  forceTitleNotice(attempted);
}

void refuseAfterTitle(const char *message) {
  if (!pageState.titleSet) return;
  pagePrint(message);
  if (!earlierBuild) endRequest(ExitStatus::afterTitle);
}

bool notePageOutput(const char *text, size_t length) {
  if (length == 0) return false;
  bool endCookieLine = pageState.cookieLineOpen && text[0] != '\n';
  pageState.cookieLineOpen = false;
  pageState.lineOpen = text[length - 1] != '\n';
  return endCookieLine;
}

void writeHeaderText(const std::string &text) {
  std::string safe;
  safe.reserve(text.size());
  for (char c : text) {
    if (c == '\r')
      safe += "%0D";
    else if (c == '\n')
      safe += "%0A";
    else
      safe += c;
  }
  if (!pageState.titleSet && pageState.lineOpen) pagePrint("\n");
  pagePrint(safe);
  pageState.cookieLineOpen = !pageState.titleSet;
}
