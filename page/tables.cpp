// Tables: tables, rows and cells with their nesting counters in the page state.
// A row asked for outside a table, or a cell outside a row, first opens the
// missing element; nothing ever closes one on its own.
#include "base/base.h"
#include "page/page.h"

namespace {

// One attribute: a blank, the name, "=" and the value in double quotes. The
// value is written in full, however long.
std::string attribute(const char *name, const std::string &value) {
  return std::string(" ") + name + "=\"" + value + "\"";
}

// The attribute of argument n when the call has it, else nothing.
std::string optionalAttribute(const char *name, int position) {
  return argPresent(position) ? attribute(name, argText(position)) : std::string();
}

const char *const tableBeforeTitle = "You must first title the page before adding a table";

void openTable(const std::string &attributes) {
  ++pageState.tableDepth;
  pagePrint("<table" + attributes + ">\n");
}

void openRow(const std::string &attributes) {
  ++pageState.rowDepth;
  pagePrint("<tr" + attributes + ">\n");
}

// A whole row in one call: one cell per argument, between the given tags.
void writeRow(const char *cellStart, const char *cellEnd) {
  int n = argCount();
  std::string row = "<tr>";
  for (int i = 1; i <= n; ++i) row += cellStart + argText(i) + cellEnd;
  pagePrint(row + "</tr>");
}

}  // namespace

// Arguments: border, width, background colour, and a fourth that is accepted
// and never written.
void BeginTable() {
  requireTitle(tableBeforeTitle);
  if (!checkArgCount("BeginTable", engine::Count::noMoreThan, 4,
                     "<bold>Function BeginTable takes at most four arguments.</bold>"
                     "<bold>(background-color border-size text-color width-percentage)</bold>",
                     pagePrint))
    return;
  // One by one, in argument order, so that the engine's messages about them come
  // in that order too.
  std::string attributes = optionalAttribute("border", 1);
  attributes += optionalAttribute("width", 2);
  attributes += optionalAttribute("bgcolor", 3);
  openTable(attributes);
}

void EndTable() {
  if (!checkArgCount("EndTable", engine::Count::exactly, 0, "<bold>Function EndTable takes no arguments.</bold>",
                     pagePrint))
    return;
  --pageState.tableDepth;
  pagePrint("</table>");
}

// With no table open, a table without attributes is opened first: the row's
// colour is no table attribute. A surplus EndTable leaves tableDepth below 0,
// and then no table is opened: only a depth of exactly 0 counts as "no table".
void BeginRow() {
  if (pageState.tableDepth == 0) {
    wr_log("Bypass from BeginRow");
    requireTitle(tableBeforeTitle);
    openTable("");
  }
  if (!checkArgCount("BeginRow", engine::Count::noMoreThan, 1,
                     "<bold>Function BeginRow is of the form (BeginRow optional_color).</bold>", pagePrint))
    return;
  // The blank after the colour attribute is the row tag's own.
  openRow(argPresent(1) ? attribute("color", argText(1)) + " " : "");
}

void EndRow() {
  if (!countIs(engine::Count::exactly, 0, "<bold>Function EndRow takes no arguments.</bold>", pagePrint)) return;
  --pageState.rowDepth;
  pagePrint("</tr>");
}

void Row() { writeRow("<td>", "</td>"); }

void TitleRow() { writeRow("<th>", "</th>"); }

// Arguments: colour, number of columns spanned (an integer), width.
void BeginItem() {
  if (pageState.tableDepth == 0) {
    pagePrint("<bold>You are defining a table item for which is in no table.</bold>");  // wording deliberate
    return;
  }
  if (pageState.rowDepth == 0) {  // the row opened here carries no attributes either
    wr_log("Bypass from Item");
    openRow("");
  }
  if (!countIs(engine::Count::noMoreThan, 3,
               "<bold>BeginItem is of the form (BeginItem optional_color num-columns-spanned "
               "num/%-pixels-wide).</bold>",
               pagePrint))
    return;
  std::string attributes = optionalAttribute("color", 1);
  if (argPresent(2)) attributes += formatText(" colspan=\"%lld\"", argLong(2));
  attributes += optionalAttribute("width", 3);
  ++pageState.itemDepth;
  pagePrint("<td" + attributes + ">\n");
}

// A cell end with no open cell is still written and leaves the depth at 0; one
// with arguments counts the cell as closed although nothing is written.
void EndItem() {
  if (pageState.itemDepth == 0) {
    if (earlierBuild) {
      pagePrint("<bold>You are ending a table item which was never started.</bold>");
      return;
    }
    wr_log("Ending a table item which was never started.");
    ++pageState.itemDepth;
  }
  if (countIs(engine::Count::exactly, 0, "<bold>EndItem takes no arguments.</bold>", pagePrint)) pagePrint("</td>");
  --pageState.itemDepth;
}
