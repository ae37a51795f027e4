// Page generation: the page state that every page-writing function shares, the
// guards that keep the order of a response, and the header-text writer.
#ifndef KESTRELON_PAGE_PAGE_H
#define KESTRELON_PAGE_PAGE_H

#include <cstddef>
#include <string>

#include "base/rows.h"

// The start values of the six page attributes; the four letters "NULL" of the
// background image mean none.
struct PageAttributes {
  const char *bgColor;
  const char *textColor;
  const char *alinkColor;
  const char *vlinkColor;
  const char *linkColor;
  const char *tileImage;
};
extern const PageAttributes defaultAttributes;

// One record per process: the process serves one request. Each field starts as
// a request starts; reset() puts them all back there (the tests' way to begin a
// case afresh).
struct PageState {
  int titleSet = 0;  // the head is written and the header block closed
  std::string pageTitle;
  std::string bgColor = defaultAttributes.bgColor;
  std::string textColor = defaultAttributes.textColor;
  std::string alinkColor = defaultAttributes.alinkColor;
  std::string vlinkColor = defaultAttributes.vlinkColor;
  std::string linkColor = defaultAttributes.linkColor;
  std::string tileImage = defaultAttributes.tileImage;  // the four letters "NULL" mean no background image
  int formOpen = 0;
  int tableDepth = 0;
  int rowDepth = 0;
  int itemDepth = 0;
  int titleErrorShown = 0;
  int popUp2Count = 0;
  int buttonClickCount = 1;
  char bubbleHelpLetter = 'a';
  // The last byte written was no line end: the current line of the response is
  // still open.
  bool lineOpen = false;
  // The open line is a cookie's header line, written before the title.
  bool cookieLineOpen = false;

  void reset() { *this = PageState(); }
};
extern PageState pageState;

// Sets the six attributes to their start values.
void setDefaultAttributes();

// Page-order guards. requireTitle ends the process with exit code 23 before the
// title; refuseAfterTitle with 22 after it (the earlier build writes the message
// and goes on). titleNotice writes the before-title notice and halts the run.
void requireTitle(const char *attempted);
void titleNotice(const char *attempted);
void forceTitleNotice(const char *attempted);
void exitNotice(int value);
void refuseAfterTitle(const char *message);

// Writes one header text such as "Set-Cookie: a=1; ". A carriage return or line
// feed inside it is written as %0D or %0A, so that no text can start a header
// line of its own. Before the title, a header text that would follow anything on
// a line still open (another cookie text, a message) first ends that line, and
// whatever else follows it in the header block (a message, the error page's
// header, an engine report) starts on a line of its own, so that each cookie
// stands on a header line of its own and no text joins its value. The title's
// text begins with a line end, so a cookie right before it ends as it always
// did.
void writeHeaderText(const std::string &text);

// Told of every write to standard output before it is made (through the writer,
// base/writer.h), so that the header writer knows whether a line of the response
// is still open; true when a cookie's header line must be ended first.
bool notePageOutput(const char *text, size_t length);

// Title and page attributes (rule-callable).
void setTitle();
void background();
void setText();
void setAlink();
void clink();
void tile();
void setVlink();
void genericLink();

// Text, links, headings and pictures (rule-callable).
// HTMLWriteText is the one escaping writer: "<", ">", "&" and the double quote
// become entities and each line feed "<br>;". Print goes through it; DumpFile and
// AddSlashes write on the router's stream directly, flushed, so their text stands
// at the point of the call.
void HTMLWriteText(const std::string &text);
void HTMLWrite();
void DumpFile();
void *AddSlashes();
void Link();
void writeLink(const std::string &target, const std::string &text);  // not registered
void line1();
void line2();
void hr();
void DrawHeading1();
void DrawHeading2();
void DrawHeading3();
void DrawHeading4();
void DrawHeading5();
void DrawHeading6();
void LinkGIF();
void HTMLColor();
void GIF();

// Forms (rule-callable). The earlier build lacks DefFormRadio, SingleFormRadio
// and MultiFormOption.
void BeginForm();
void FormField();
void Write();
void HiddenField();
void FormArea();
void FormBox();
void FormRadio();
#if !KESTRELON_EARLIER
void DefFormRadio();
void SingleFormRadio();
void MultiFormOption();
#endif
void FormOption();
void EndForm();

// Cookies and environment (rule-callable). GetEnvironmentVar is not registered,
// so rule programs cannot call it.
void UnmakeCookie();
void MakeCookie();
void AssertCookie();
void *AddChar2String();
void AssertEnvironmentVar();
void *GetEnvironmentVar();

// Scripts (rule-callable).
void Frameset();
void PopUp();
void PopUp2();
void CallApplet();
void BubbleHelp();
void Marquee();
void StatusBar();
void JSFunction();
void ButtonClick();

// Tables (rule-callable).
void BeginTable();
void EndTable();
void BeginRow();
void EndRow();
void TitleRow();
void Row();
void BeginItem();
void EndItem();

// Text codec (rule-callable); the codec itself is in page/codec.h.
void *Compress();
void *UnCompress();

// The folder's registration rows.
RegistrationRows pageRows();

#endif
