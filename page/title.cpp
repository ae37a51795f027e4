// The title function, which closes the header block and opens the page, and the
// page-attribute functions whose values its BODY start tag carries.
#include "base/base.h"
#include "page/page.h"

void setTitle() {
  pagePrint("\n\n<html>");  // also on a refused call: it ends the header block
  if (!countBetween(1, 2, "\nfunction 'title' takes at most two arguments", pagePrint)) return;
  pageState.pageTitle = argText(1);
  refuseAfterTitle("\nToo late to specify title\n");
  pageState.titleSet = 1;
  pagePrint("\n<HEAD>\n");
  if (!argPresent(2)) pagePrint("\n<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\">");
  pagePrint("\n<TITLE>" + pageState.pageTitle + "</TITLE>");
  pagePrint("\n</HEAD>\n\n<BODY ");
  if (pageState.tileImage != "NULL") pagePrint(" background=\"" + pageState.tileImage + "\"\n");
  pagePrint(" bgcolor=\"" + pageState.bgColor + "\"");
  pagePrint(" text=\"" + pageState.textColor + "\" alink=\"" + pageState.alinkColor + "\" vlink=\"" +
            pageState.vlinkColor + "\" link=\"" + pageState.linkColor + "\">");
}

namespace {

// Stores argument 1 in one attribute; after the title the BODY tag is written
// and the value reaches no page, so the call only leaves a log line.
void setAttribute(std::string &attribute, const char *name, const char *countMessage, const char *lateLine) {
  if (checkArgCount(name, engine::Count::exactly, 1, countMessage, pagePrint)) attribute = argText(1);
  if (pageState.titleSet) wr_log(lateLine);
}

// "ingnored" is the log's own spelling for five of the six attributes.
const char *const lateAttribute = "Too much of page created already - page attribute ingnored";

}  // namespace

void background() {
  setAttribute(pageState.bgColor, "background", "function 'background' takes exactly one argument",
               "Too much of page created already - page attribute ignored");
}

void setText() {
  setAttribute(pageState.textColor, "text", "function 'text' takes exactly one argument", lateAttribute);
}

void setAlink() {
  setAttribute(pageState.alinkColor, "alink", "function 'alink' takes exactly one argument", lateAttribute);
}

void clink() {
  setAttribute(pageState.alinkColor, "clink", "function 'clink' takes exactly one argument", lateAttribute);
}

void tile() { setAttribute(pageState.tileImage, "tile", "function 'tile' takes exactly one argument", lateAttribute); }

void setVlink() {
  setAttribute(pageState.vlinkColor, "vlink", "function 'vlink' takes exactly one argument", lateAttribute);
}

void genericLink() {
  setAttribute(pageState.linkColor, "glink", "function 'glink' takes exactly one argument", lateAttribute);
}
