// The one registration table: every rule-language name, its return letter, the
// function and the function's name. Synonyms are rows of their own.
#include "host/registry.h"

#include "page/page.h"

namespace {

const Registration table[] = {
    // request host
    RULE_V("StartLog", StartLog),
#if !KESTRELON_EARLIER
    RULE_V("ReportErrors", ReportErrors),
#endif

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

    // forms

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

    // images
};

}  // namespace

const Registration *registrationTable(size_t &count) {
  count = sizeof table / sizeof table[0];
  return table;
}

void registry::reportEscaped(const char *what) {
  wr_log(std::string("A rule-callable function failed: ") + what);
}

void UserFunctions() {
  size_t count = 0;
  const Registration *rows = registrationTable(count);
  for (size_t i = 0; i < count; ++i)
    engine::defineFunction(rows[i].ruleName, rows[i].letter, rows[i].entry, rows[i].functionName);
}
