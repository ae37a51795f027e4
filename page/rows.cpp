// The rule-language names of the page functions. Synonyms are rows of their own.
#include "page/page.h"

#include "base/rows.h"

namespace {

// Each row binds one rule-language name to a page function. RULE_S rows hold the functions that
// return a pointer (AddSlashes, AddChar2String, Compress, UnCompress) and RULE_V rows hold the
// void ones. A synonym is simply a second row naming the same function: "Br" calls line1, "P"
// calls line2, "Hr" calls hr, "TextField" calls FormField, and "Select" calls FormOption. The rule
// name can differ from the C++ name, as "MFormOption" calls MultiFormOption and "Print" calls
// HTMLWrite. writeLink and GetEnvironmentVar have no row, so rule programs cannot reach them.
const Registration rows[] = {
    // title and page attributes
    RULE_V("Title", setTitle),
    RULE_V("title", setTitle),
    RULE_V("Background", background),
    RULE_V("background", background),
    RULE_V("Text", setText),
    RULE_V("text", setText),
    RULE_V("Alink", setAlink),
    RULE_V("alink", setAlink),
    RULE_V("Tile", tile),
    RULE_V("tile", tile),
    RULE_V("Vlink", setVlink),
    RULE_V("vlink", setVlink),
    RULE_V("Glink", genericLink),
    RULE_V("glink", genericLink),

    // text, links, headings and pictures
    RULE_V("Print", HTMLWrite),
    RULE_V("DumpFile", DumpFile),
    RULE_S("AddSlashes", AddSlashes),
    RULE_V("Link", Link),
    RULE_V("line1", line1),
    RULE_V("Line1", line1),
    RULE_V("Br", line1),
    RULE_V("line2", line2),
    RULE_V("Line2", line2),
    RULE_V("P", line2),
    RULE_V("Rule", hr),
    RULE_V("rule", hr),
    RULE_V("Hr", hr),
    RULE_V("h1", DrawHeading1),
    RULE_V("H1", DrawHeading1),
    RULE_V("h2", DrawHeading2),
    RULE_V("H2", DrawHeading2),
    RULE_V("h3", DrawHeading3),
    RULE_V("H3", DrawHeading3),
    RULE_V("h4", DrawHeading4),
    RULE_V("H4", DrawHeading4),
    RULE_V("h5", DrawHeading5),
    RULE_V("H5", DrawHeading5),
    RULE_V("h6", DrawHeading6),
    RULE_V("H6", DrawHeading6),
    RULE_V("LinkGIF", LinkGIF),
    RULE_V("color", HTMLColor),
    RULE_V("Color", HTMLColor),
    RULE_V("GIF", GIF),

    // forms
    RULE_V("BeginForm", BeginForm),
    RULE_V("FormField", FormField),
    RULE_V("TextField", FormField),
    RULE_V("Write", Write),
    RULE_V("HiddenField", HiddenField),
    RULE_V("FormArea", FormArea),
    RULE_V("TextArea", FormArea),
    RULE_V("FormBox", FormBox),
    RULE_V("CheckBox", FormBox),
    RULE_V("FormRadio", FormRadio),
#if !KESTRELON_EARLIER
    RULE_V("DefFormRadio", DefFormRadio),
    RULE_V("SingleFormRadio", SingleFormRadio),
    RULE_V("MFormOption", MultiFormOption),
#endif
    RULE_V("FormOption", FormOption),
    RULE_V("Select", FormOption),
    RULE_V("EndForm", EndForm),

    // cookies and environment
    RULE_V("UnmakeCookie", UnmakeCookie),
    RULE_V("MakeCookie", MakeCookie),
    RULE_V("AssertCookie", AssertCookie),
#if !KESTRELON_EARLIER
    RULE_S("AddChar", AddChar2String),
#endif
    RULE_V("AssertEnvironmentVar", AssertEnvironmentVar),

    // scripts
    RULE_V("Frameset", Frameset),
    RULE_V("PopUp", PopUp),
    RULE_V("PopUp2", PopUp2),
    RULE_V("CallApplet", CallApplet),
    RULE_V("BubbleHelp", BubbleHelp),
    RULE_V("Marquee", Marquee),
    RULE_V("StatusBar", StatusBar),
    RULE_V("JSFunction", JSFunction),
    RULE_V("ButtonClick", ButtonClick),

    // tables
    RULE_V("BeginTable", BeginTable),
    RULE_V("EndTable", EndTable),
    RULE_V("BeginRow", BeginRow),
    RULE_V("TitleRow", TitleRow),
    RULE_V("Row", Row),
    RULE_V("EndRow", EndRow),
    RULE_V("BeginItem", BeginItem),
    RULE_V("EndItem", EndItem),

    // text codec
#if !KESTRELON_EARLIER
    RULE_S("Compress", Compress),
    RULE_S("UnCompress", UnCompress),
#endif
};

}  // namespace

// The table sits in an unnamed namespace, so this call is the only way other files can reach it.
// The number of rows depends on the build: with KESTRELON_EARLIER set, six rows drop out. These
// are DefFormRadio, SingleFormRadio, MFormOption, AddChar, Compress and UnCompress. Any new row
// added under a build switch must also have its declaration in page/h guarded by the same switch.
RegistrationRows pageRows() { return rowsOf(rows); }
