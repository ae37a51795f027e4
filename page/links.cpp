// The small page elements: links, line and paragraph breaks, rules, headings,
// pictures with or without a link, and a font colour. The texts they are given
// are written unescaped, so that a rule program can pass markup through them.
#include <string>

#include "base/base.h"
#include "page/page.h"

namespace {

void writeAnchor(const std::string &target, const std::string &text) {
  pagePrint("<a href=\"" + target + "\">" + text + "</a>");
}

// The three fixed elements: the guard, the engine's count check, the markup.
void writeFixedElement(const char *guardMessage, const char *countName, const char *countMessage,
                       const char *markup) {
  requireTitle(guardMessage);
  if (!checkArgCount(countName, engine::Count::exactly, 0, countMessage, pagePrint)) return;
  pagePrint(markup);
}

// Levels 1 to 3 end without a line end, levels 4 to 6 with one. A wrong count
// leaves only the engine's own message.
void writeHeading(int level) {
  requireTitle("You must first title the page before adding text");
  std::string tag = "h" + std::to_string(level);
  if (!checkArgCount(tag.c_str(), engine::Count::exactly, 1)) return;
  pagePrint("<" + tag + ">" + argText(1) + "</" + tag + ">" + (level >= 4 ? "\n" : ""));
}

// The optional size and alignment attributes of a picture, from the argument at
// position first on: height, width, alignment (the last one not quoted).
void writeImageAttributes(int first) {
  if (argPresent(first)) pagePrintf("height=%d ", argInt(first));
  if (argPresent(first + 1)) pagePrintf("width=%d ", argInt(first + 1));
  if (argPresent(first + 2)) pagePrint("align=" + argText(first + 2) + " ");
}

}  // namespace

void Link() {
  requireTitle("You must first title the page before adding a link");
  if (!checkArgCount("Link", engine::Count::exactly, 2, "Error:Link requires two arguments", pagePrint)) return;
  writeAnchor(argText(1), argText(2));
}

// The same anchor from the caller's texts; nothing registers it, so rule programs
// cannot call it.
void writeLink(const std::string &target, const std::string &text) {
  requireTitle("You must first title the page before adding a link");
  if (!checkArgCount("Link", engine::Count::exactly, 2, "Error: Link takes 2 arguments", pagePrint)) return;
  writeAnchor(target, text);
}

void line1() {
  writeFixedElement("You must first title the page before adding a blank line", "line1",
                    "Error:line1 takes no arguments", "<br>");
}

void line2() {
  writeFixedElement("You must first title the page before adding blank lines", "line2",
                    "Error:line2 takes no arguments", "<p>");
}

void hr() {
  writeFixedElement("You must first title the page before adding a ruler", "hr", "Error:rule takes no arguments",
                    "<hr>");
}

void DrawHeading1() { writeHeading(1); }
void DrawHeading2() { writeHeading(2); }
void DrawHeading3() { writeHeading(3); }
void DrawHeading4() { writeHeading(4); }
void DrawHeading5() { writeHeading(5); }
void DrawHeading6() { writeHeading(6); }

// Before the title the caller sees the notice, its exit notice, this function's
// own line and a second exit notice, and no markup at all.
void LinkGIF() {
  titleNotice(" add a link ");
  if (!pageState.titleSet) {
    pagePrint("This error occured because you attempted to add a GIF before the title.\n");  // "occured": deliberate
    exitNotice(1);
    return;
  }
  if (!countIs(engine::Count::atLeast, 3, "<bold>Function LinkGIF requires at least three arguments.</bold>\n",
               pagePrint))
    return;
  pagePrint("<a href=\"" + argText(3) + "\"><img src=\"" + argText(1) + "\" ");
  writeImageAttributes(4);
  pagePrint("alt=\"" + argText(2) + "\"></a>\n");
}

// Before the title the notice halts the run, and the picture is still written.
void GIF() {
  titleNotice(" add a picture ");
  if (!countIs(engine::Count::atLeast, 2, "<bold>Function GIF requires at least two arguments.</bold>\n", pagePrint))
    return;
  pagePrint("<img src=\"" + argText(1) + "\" ");
  writeImageAttributes(3);
  pagePrint("alt=\"" + argText(2) + "\">\n");
}

// Nothing writes the closing font tag: the colour holds to the end of the page
// unless the rule program closes it with markup of its own.
void HTMLColor() {
  titleNotice("set a color ");
  if (!checkArgCount("color", engine::Count::exactly, 1, "function 'color' takes exactly one argument\n", pagePrint))
    return;
  pagePrint("<font color=\"" + argText(1) + "\">\n");
}
