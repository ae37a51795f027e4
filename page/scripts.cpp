// Script snippets: framesets, dialogs, applets, bubble help, the status bar,
// script functions and scripted buttons. The texts of the arguments are written
// into the page and the scripts as they stand. The counters of the page state
// give each generated script function and form a name of its own in the page;
// a refused call leaves them as they were.
#include <cmath>
#include <vector>

#include "base/base.h"
#include "base/settings.h"
#include "page/page.h"

namespace {

// The items of a comma-separated text, each the whole text between two commas
// (blanks included).
std::vector<std::string> commaItems(const std::string &text) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) {
      items.push_back(text.substr(start));
      return items;
    }
    items.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
}

// The elements of an argument list, a comma and a blank between two of them.
std::string joinArguments(const std::vector<std::string> &elements) {
  std::string list;
  for (size_t i = 0; i < elements.size(); ++i) list += (i ? ", " : "") + elements[i];
  return list;
}

// True when every argument from first to last passes the engine's string check.
bool allStrings(const char *functionName, int first, int last) {
  for (int i = first; i <= last; ++i)
    if (!checkArgType(functionName, i, engine::Type::string)) return false;
  return true;
}

const char *const framesetUsage =
    "Frameset has been passed an incorrect number of arguments.\nCorrect usage is:<br><br>(Frameset "
    "\"c1,c2,c3...cn\"\"r11, r12, r13...r1n\" \"cell11.html, cell12.html, cell13.html, ..., cell1n.html\""
    "\"r21, r22, r23...r2n\" \"cell21.html, cell22.html, cell23.html, ..., cell2n.html\"\"r31, r32, "
    "r33...r3n\" \"cell31.html, cell32.html, cell33.html, ..., cell3n.html\")<br><br>";

const char *const popUpCountUsage =
    "PopUp has been passed an incorrect number of arguments.\nCorrect usage is:\n\n"
    "(PopUp message OnTrueURL OnFalseURL)\n\n";

const char *const popUpTypeUsage =
    "PopUp() has been passed incorrect arguments.\nCorrect usage is:\n\nPopUp(message OnTrueURL OnFalseURL)\n\n";

const char *const popUp2CountUsage =
    "PopUp2 has been passed an incorrect number of arguments.\nCorrect usage is:\n\n(PopUp2 message)\n\n";

const char *const popUp2TypeUsage =
    "PopUp2() has been passed incorrect arguments.\nCorrect usage is:\n\nPopUp2(message)\n\n";

const char *const bubbleHelpUsage =
    "BubbleHelp has been passed an incorrect number of arguments.\nCorrect usage is:\t"
    "(BubbleHelp target message seconds)\n\n";

const char *const marqueeUsage =
    "Marquee has been passed an incorrect number of arguments.\nCorrect usage is:\t(Marquee message)\n\n";

const char *const statusBarUsage =
    "Function Status has been passed an incorrect number of arguments.\nCorrect usage is:\t(StatusBar message)\n\n";

const char *const buttonClickUsage =
    "ButtonClick takes at least two arguments, a caption (string) and the name of a function (string)";

const char *const callAppletCountUsage =
    "CallApplet has been passed an incorrect number of arguments.\nCorrect usage is:\n\n(CallApplet AppletName "
    "Width Height CodeBase [Param1 Value1 [Param2 Value2] ...])\n\n";

const char *const callAppletTypeUsage =
    "CallApplet has been passed incorrect arguments.\nCorrect usage is:\n\n(CallApplet AppletName Width Height "
    "CodeBase [Param1 Value1 [Param2 Value2] ...])\n\n";

// The suffix of the next bubble help's names. The letter counts up from "b";
// past "z" the names go on as "z1", "z2", ... so that each stays a valid script
// name, until the 8-bit field has reached its last value.
std::string nextBubbleHelpName() {
  unsigned char code = static_cast<unsigned char>(pageState.bubbleHelpLetter);
  if (code < 255) ++code;
  pageState.bubbleHelpLetter = static_cast<char>(code);
  if (code <= 'z') return std::string(1, static_cast<char>(code));
  return "z" + std::to_string(code - 'z');
}

// The close delay of a bubble help: the argument counts seconds, as the usage
// message tells the rule author, and the script counts milliseconds.
long long bubbleHelpDelay() {
  double milliseconds = argDouble(3) * 1000.0;
  if (!(milliseconds > 0)) return 0;
  if (milliseconds > 2147483647.0) return 2147483647;
  return std::llround(milliseconds);
}

}  // namespace

// Columns, then per column a rows text and a cells text: a frameset of column
// framesets, each holding one frame per row.
void Frameset() {
  // Columns, then pairs of a rows text and a cells text.
  if (!countIsHeadAndPairs(1) || !allStrings("Frameset", 1, argCount())) {
    pagePrint(framesetUsage);
    return;
  }
  int n = argCount();
  std::string columns = argText(1);
  size_t columnCount = commaItems(columns).size();
  pagePrint("\n<FRAMESET COLS=\"" + columns + "\">\n");
  // A refusal from here on leaves what was written in the page, unclosed.
  if (columnCount > static_cast<size_t>((n - 1) / 2)) {
    pagePrint(framesetUsage);
    return;
  }
  for (size_t column = 0; column < columnCount; ++column) {
    int rowsAt = static_cast<int>(2 * column + 2);
    std::string rows = argText(rowsAt);
    size_t rowCount = commaItems(rows).size();
    pagePrint("   <FRAMESET ROWS=\"" + rows + "\">\n");
    std::vector<std::string> cells = commaItems(argText(rowsAt + 1));
    if (cells.size() < 2 * rowCount) {
      pagePrint(framesetUsage);
      return;
    }
    for (size_t row = 0; row < rowCount; ++row)
      pagePrint("      <FRAME SRC=\"" + cells[2 * row] + "\" NAME=\"" + cells[2 * row + 1] + "\">\n");
    pagePrint("   </FRAMESET>\n");
  }
  pagePrint("</FRAMESET>\n");
}

// A confirm dialog: OK loads the first address, Cancel the second.
void PopUp() {
  if (!countIs(engine::Count::exactly, 3, popUpCountUsage, pagePrint)) return;
  if (!allStrings("PopUp", 1, 3)) return pagePrint(popUpTypeUsage);
  pagePrint("<SCRIPT LANGUAGE=\"LiveScript\">\nif(confirm(\"" + argText(1) + "\")){\n");
  pagePrint("\twindow.location.replace(\"" + argText(2) + "\")\n");
  pagePrint("}\nelse{\n  window.location.replace(\"" + argText(3) + "\")\n");
  pagePrint("}\n</SCRIPT>\n");
}

// An alert behind a button: the function boxN shows the message, and the form's
// one button calls it.
void PopUp2() {
  if (!countIs(engine::Count::exactly, 1, popUp2CountUsage, pagePrint) ||
      !checkArgType("PopUp2", 1, engine::Type::string, popUp2TypeUsage, pagePrint))
    return;
  int number = ++pageState.popUp2Count;
  pagePrint(formatText("<SCRIPT LANGUAGE=\"JavaScript\">\nfunction box%d() {\n  alert(\"", number) + argText(1) +
            "\");\n}\n</SCRIPT>\n");
  pagePrint(formatText("<form><input type=\"button\" value=\"Show message\" onclick=\"box%d()\"></form>\n", number));
}

// An applet with its parameters, each value written by its type, and the
// fallback text that browsers without applets show.
void CallApplet() {
  // Four arguments, then name and value pairs.
  if (!countIsHeadAndPairs(4, callAppletCountUsage, pagePrint)) return;
  if (!checkArgType("CallApplet", 1, engine::Type::string) || !checkArgType("CallApplet", 2, engine::Type::integer) ||
      !checkArgType("CallApplet", 3, engine::Type::integer) || !checkArgType("CallApplet", 4, engine::Type::string)) {
    pagePrint(callAppletTypeUsage);
    return;
  }
  pagePrint("<APPLET CODEBASE=\"" + argText(4) + "\" CODE=" + argText(1) +
            formatText(" WIDTH=%lld HEIGHT=%lld>\n", argLong(2), argLong(3)));
  int n = argCount();
  for (int i = 5; i < n; i += 2) {
    pagePrint("<PARAM NAME=" + argText(i) + " ");
    switch (argKind(i + 1)) {
      case engine::Kind::floating: pagePrintf("VALUE=%f>\n", argDouble(i + 1)); break;
      case engine::Kind::integer: pagePrintf("VALUE=%lld>\n", argLong(i + 1)); break;
      case engine::Kind::string: pagePrint("VALUE=\"" + argText(i + 1) + "\">\n"); break;
      default: pagePrint("VALUE= >\n");
    }
  }
  // "control through" is the fallback text's own wording, kept deliberately.
  pagePrint(std::string("<hr>This space is normally occupied by a Java(tm) applet \nthat is control through <a href=") +
            appletHomeLink + ">\nKestrelon(tm).</a>  If your browser \ndoesn't handle Java applets you might "
            "consider upgrading to \n<a href=" + appletBrowserLink + ">one that does.</a>\n<hr>\n</APPLET>\n");
}

// A link whose mouse-over opens a small window with the message, closed again
// after the delay.
void BubbleHelp() {
  if (!countIs(engine::Count::exactly, 3, bubbleHelpUsage, pagePrint)) return;
  std::string target = argText(1);
  std::string message = argText(2);
  long long delay = bubbleHelpDelay();
  std::string name = nextBubbleHelpName();
  pagePrint("<SCRIPT>\nfunction popuphelp" + name + "(){");
  pagePrint("msg=window.open(\"\",\"PopupHelp" + name + "\",\"toolbar=no,width=250,height=280\");\n");
  pagePrint("msg.document.write(\"<h4>" + message + "</h4>\");\n");
  pagePrint(formatText("setTimeout('msg.close()', %lld);\n}</script>\n", delay));
  pagePrint(std::string("<A href = \"") + bubbleHelpLink + "\" onMouseOver=\"popuphelp" + name +
            "();return true;\">" + target + "</a>\n");
}

// The status-bar scroller: scrollit_r2l moves the message from the right to the
// left through the status bar, one column per step, and starts over.
void Marquee() {
  if (!countIs(engine::Count::exactly, 1, marqueeUsage, pagePrint)) return;
  std::string message = argText(1);
  pagePrint(
      "<SCRIPT LANGUAGE=\"JavaScript\">\n<!--\n"
      "var timerTwo;\n"
      "function scrollit_r2l(seed) {\n"
      "  var msg = \"" + message + "\";\n"
      "  var out = \" \";\n"
      "  var next = function () { scrollit_r2l(seed); };\n"
      "  if (seed > 100) {\n"
      "    seed--;\n"
      "  } else if (seed > 0) {\n"
      "    for (var c = 0; c < seed; c++) out += \" \";\n"
      "    window.status = out + msg;\n"
      "    seed--;\n"
      "  } else if (-seed < msg.length) {\n"
      "    window.status = out + msg.substring(-seed);\n"
      "    seed--;\n"
      "  } else {\n"
      "    window.status = \" \";\n"
      "    timerTwo = window.setTimeout(function () { scrollit_r2l(100); }, 75);\n"
      "    return;\n"
      "  }\n"
      "  timerTwo = window.setTimeout(next, 100);\n"
      "}\n" +
      formatText("scrollit_r2l(%zu);\n// -->\n</SCRIPT>\n", message.size() / 2));
}

void StatusBar() {
  if (!countIs(engine::Count::exactly, 1, statusBarUsage, pagePrint)) return;
  pagePrint("<script>self.defaultStatus='" + argText(1) + "'; </script>");
}

// A script function from its name, body and parameter list (a multifield).
void JSFunction() {
  std::vector<std::string> parameters;
  if (argPresent(3) && !argMultifieldTexts("JSFunction", 3, parameters)) return;
  std::string name = argText(1);
  std::string body = argText(2);
  pagePrint("<SCRIPT language=\"JavaScript\">\n<!-- hide from old browsers\nfunction " + name + "(" +
            joinArguments(parameters) + ") {\n" + body + "}\n// end hide -->\n</SCRIPT>");
}

// A form with one button that calls a script function with the arguments of
// the multifield. The forms are numbered 1, 3, 5, ... (steps of 2, deliberate).
void ButtonClick() {
  if (!countIs(engine::Count::atLeast, 2, buttonClickUsage, pagePrint)) return;
  int number = pageState.buttonClickCount;
  pageState.buttonClickCount += 2;
  // Read one by one, in argument order, so that the engine's messages about them
  // come in that order too.
  std::string caption = argText(1);
  std::string function = argText(2);
  std::vector<std::string> arguments;
  if (argPresent(3) && !argMultifieldTexts("ButtonClick", 3, arguments)) return;
  pagePrint(formatText("<form name=\"ButForm%d\">\n<input type=\"button\" name=\"Button%d\" value=\"", number, number) +
            caption + "\" onClick=\"" + function + "(" + joinArguments(arguments) + ")\">\n</form>");
}
