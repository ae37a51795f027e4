// Forms: one open form at a time that posts back to the program, its fields, and
// its end with the buttons and, on request, the facts as hidden fields; and
// Write, which wraps a text in one-letter tags.
//
// A form function checks, in this order: that a form is open (BeginForm: that the
// title is written and no form is open), the lower bound of its argument count
// through the engine (whose message comes first and which halts the run), the
// types of its optional arguments through the engine, then the upper bound of the
// count itself. Each refusal writes its message into the page and leaves the page
// state as it was. Texts are written unescaped; only the fact dump escapes.
#include <cctype>
#include <string>

#include "base/base.h"
#include "page/page.h"

namespace {

const char *const noFormField = "<bold>You are defining a form field which is in no form.</bold>";

// The no-form check every field function starts with.
bool formIsOpen(const char *message = noFormField) {
  if (pageState.formOpen) return true;
  pagePrint(message);
  return false;
}

// An optional argument of a field function: its type, and the function's own
// message when the engine refuses it.
struct OptionalArgument {
  engine::Type type;
  const char *message;
};

// The arguments of FormField and FormArea: the field name, then the optional
// arguments from position 2 on, each one present checked by the engine, and no
// more arguments than those.
template <size_t N>
bool fieldArguments(const char *function, const char *countMessage, const OptionalArgument (&optional)[N],
                    const char *tooMany) {
  if (!checkArgCount(function, engine::Count::atLeast, 1, countMessage, pagePrint)) return false;
  for (size_t i = 0; i < N; ++i)
    if (!presentHasType(function, static_cast<int>(i) + 2, optional[i].type, optional[i].message, pagePrint))
      return false;
  return countIs(engine::Count::noMoreThan, static_cast<int>(N) + 1, tooMany, pagePrint);
}

const char *checkedWhen(bool on) { return on ? "CHECKED" : ""; }

// The dump leaves out the facts that must not travel with the form: the three
// control fields (a dumped prog_name would come after the form's own and name the
// next request's rule file, a dumped num_rules would stop its rules), and the
// visitor's login secrets (the password, and the credentials of an Authorization
// header when the server passes them on), which would stand in the page in the
// clear. The engine's initial fact stays out too: posted back as the field
// initial-fact it could not be asserted (the engine's own template has no
// slot), and the engine's message would land in the next response's header
// block; every request's engine has its own.
bool staysOutOfDump(const std::string &relation) {
  static const char *const names[] = {"prog_name", "num_rules", "suppress_errors", "AUTH_PASSWORD",
                                      "HTTP_AUTHORIZATION", "initial-fact"};
  for (const char *name : names)
    if (relation == name) return true;
  return false;
}

// Every double quote of the value becomes a back quote, except one in the first or
// the last position, so that the quotes around a single string field stay.
void quotetobackquote(std::string &value) {
  for (size_t i = 1; i + 1 < value.size(); ++i)
    if (value[i] == '"') value[i] = '`';
}

// One hidden input per fact of the engine's fact list, in order, with nothing
// between two inputs; a template fact too, its printed slots as the value. The
// field is named after the fact's relation; its value is the rest of the
// printed fact less the closing parenthesis, escaped, then " QRXHF", so that the
// next request can tell the carried facts from its own.
void writeHiddenFacts() {
  traceStep(0, "writing hidden fields");
  for (void *fact = engine::nextFact(nullptr); fact; fact = engine::nextFact(fact)) {
    std::string printed = engine::factText(fact);
    // The earlier build takes printed facts of up to 254 characters.
    if (earlierBuild && printed.size() > 254) printed.resize(254);
    size_t start = printed.find('(');
    if (start == std::string::npos) continue;
    ++start;
    size_t end = start;
    while (end < printed.size() && !std::isspace(static_cast<unsigned char>(printed[end]))) ++end;
    std::string relation = printed.substr(start, end - start);
    size_t valueStart = end + 1;
    if (!relation.empty() && relation.back() == ')') relation.pop_back();
    if (staysOutOfDump(relation)) continue;
    std::string value;
    if (valueStart < printed.size()) value = printed.substr(valueStart, printed.size() - valueStart - 1);
    // The earlier build leaves the quotes: they reach the page as entities.
    if (!earlierBuild) quotetobackquote(value);
    std::string opening = "<INPUT NAME=\"" + relation + "\" TYPE=\"HIDDEN\" VALUE=\"";
    traceStep(0, "Rest is");
    traceStep(0, logText(value).c_str());
    traceStep(0, "rest = ");
    traceStep(0, logText(opening).c_str());
    pagePrint(opening);
    traceStep(0, "just called PrintCLIPS");
    HTMLWriteText(value);
    traceStep(0, "just called HtmlWriteText");
    pagePrint(" QRXHF\">");
  }
}

// The earlier build writes "</PRE>" in front of each submit input.
void writeSubmit(const std::string &caption) {
  pagePrint(std::string(earlierBuild ? "</PRE>" : "") + "<INPUT NAME=\"SUBMIT\" VALUE=\"" + caption +
            "\" TYPE=\"SUBMIT\">");
}

}  // namespace

void BeginForm() {
  requireTitle("You must first title the page before adding a form");
  if (pageState.formOpen) {
    pagePrint("<bold>You are incorrectly trying to nest forms.</bold>");
    return;
  }
  if (!checkArgCount("BeginForm", engine::Count::atLeast, 1,
                     "<bold>Function BeginForm requires at least one argument.</bold>", pagePrint))
    return;
  pageState.formOpen = 1;
  pagePrint("<FORM METHOD=POST ACTION=\"");
  pagePrint(argText(1) + "\">");
  if (argPresent(2)) pagePrint("<INPUT TYPE=\"hidden\" NAME=\"prog_name\" VALUE=\"" + argText(2) + "\">\n");
}

void FormField() {
  static const OptionalArgument optional[] = {
      {engine::Type::string, "Second argument to FormField (the field caption) must be a string"},
      {engine::Type::string, "Third argument to FormField (the field value) must be a string"},
      {engine::Type::integer, "Fourth argument to FormField (the field size) must be an integer"}};
  if (!formIsOpen() ||
      !fieldArguments("FormField", "<bold>FormField must have at least one argument.</bold>", optional,
                      "<bold>FormField can have at most four arguments.</bold>"))
    return;
  pagePrintf("%s<INPUT NAME=\"%s\" VALUE=\"%s\" SIZE=\"%d\">", optionalText(2).c_str(), argText(1).c_str(),
             optionalText(3).c_str(), optionalInteger(4, 80));
}

void HiddenField() {
  if (!formIsOpen()) return;
  if (!checkArgCount("HiddenField", engine::Count::atLeast, 1,
                     "<bold>HiddenField must have at least one argument.</bold>", pagePrint))
    return;
  if (!presentHasType("HiddenField", 2, engine::Type::string,
                      "Second argument to HiddenField (the field value) must be a string", pagePrint))
    return;
  pagePrint("<INPUT TYPE=\"HIDDEN\" NAME=\"" + argText(1) + "\" VALUE=\"" + optionalText(2) + "\">");
}

void FormArea() {
  static const OptionalArgument optional[] = {
      {engine::Type::string, "Second argument to FormArea (the field caption) must be a string"},
      {engine::Type::string, "Third argument to FormArea (the field value) must be a string"},
      {engine::Type::integer, "Fourth argument to FormArea (the number of rows) must be an integer"},
      {engine::Type::integer, "Fifth argument to FormArea (the number of columns) must be an integer"}};
  if (!formIsOpen("<bold>You are defining a form area which is in no form.</bold>") ||
      !fieldArguments("FormArea", "<bold>FormArea must have at least one argument.</bold>", optional,
                      "<bold>FormArea can have at most five arguments.</bold>"))
    return;
  pagePrintf("%s<TEXTAREA NAME=\"%s\" ROWS=\"%d\" COLS=\"%d\">%s</TEXTAREA>", optionalText(2).c_str(),
             argText(1).c_str(), optionalInteger(4, 80), optionalInteger(5, 80), optionalText(3).c_str());
}

// A fourth argument, whatever its value, pre-sets the box; it is not read. The
// count message has no closing tag, deliberately. The earlier build takes a name
// and a caption only and never pre-sets.
void FormBox() {
  if (!formIsOpen()) return;
  if (!checkArgCount("FormBox", engine::Count::atLeast, 1, "<bold>FormBox must have at least one argument.",
                     pagePrint))
    return;
  if (earlierBuild) {
    pagePrint("<INPUT TYPE=\"CHECKBOX\" NAME=\"" + argText(1) + "\" VALUE=\"YES\">" + optionalText(2) + "\n");
    return;
  }
  pagePrint("<INPUT TYPE=\"CHECKBOX\" NAME=\"" + argText(1) + "\" VALUE=\"" + optionalText(3, "YES") + "\" " +
            checkedWhen(argPresent(4)) + ">" + optionalText(2) + "\n");
}

// One button per argument from the second (the default included), valued by its
// position in the call, unquoted, with the argument's text inside the tag. The
// count messages have no closing tag, deliberately; the earlier build's buttons
// carry no text.
void FormRadio() {
  if (!formIsOpen()) return;
  bool counted =
      earlierBuild
          ? checkArgCount("FormRadio", engine::Count::atLeast, 2,
                          "<bold>FormRadio must have at least two arguments, a name and some values prompt.", pagePrint)
          : checkArgCount("FormRadio", engine::Count::atLeast, 3,
                          "<bold>FormRadio must have at least three arguments, a name, the default value, "
                          "and at least one value prompt.",
                          pagePrint);
  if (!counted) return;
  std::string name = argText(1);
  int n = argCount();
  for (int k = 2; k <= n; ++k) {
    if (earlierBuild)
      pagePrintf("<INPUT TYPE=RADIO NAME=\"%s\" VALUE=%d>\n", name.c_str(), k);
    else
      pagePrintf("<INPUT TYPE=RADIO NAME=\"%s\" VALUE=%d %s>\n", name.c_str(), k, argText(k).c_str());
  }
}

#if !KESTRELON_EARLIER
// Prompt and value pairs from the third argument on; a value equal to the default
// pre-sets its button. A prompt without its value is reported by the engine and
// gets an empty value.
void DefFormRadio() {
  if (!formIsOpen()) return;
  if (!checkArgCount("DefFormRadio", engine::Count::atLeast, 4,
                     "<bold>DefFormRadio must have at least four arguments, a name, the default value, and at least "
                     "one prompt/value pair.",  // no closing tag: deliberate
                     pagePrint))
    return;
  std::string name = argText(1);
  std::string chosen = argText(2);
  int n = argCount();
  for (int k = 3; k <= n; k += 2) {
    std::string prompt = argText(k);
    std::string value = argText(k + 1);
    pagePrint("<INPUT TYPE=RADIO NAME=\"" + name + "\" VALUE=\"" + value + "\" " + checkedWhen(value == chosen) +
              ">" + prompt + "\n");
  }
}

// A third argument, whatever its value, pre-sets the button. The count message
// has no closing tag, deliberately.
void SingleFormRadio() {
  if (!formIsOpen()) return;
  if (!checkArgCount("SingleFormRadio", engine::Count::atLeast, 2,
                     "<bold>SingleFormRadio must have two arguments, a name and a value.", pagePrint))
    return;
  pagePrint("<INPUT TYPE=RADIO NAME=\"" + argText(1) + "\" VALUE=\"" + argText(2) + "\" " +
            checkedWhen(argPresent(3)) + ">\n");
}
#endif

void FormOption() {
  if (!formIsOpen()) return;
  if (!checkArgCount("FormOption", engine::Count::atLeast, 2,
                     "<bold>FormOption must have at least two arguments.\nThe caption field can be empty quotes</bold>",
                     pagePrint))
    return;
  pagePrint(argText(2) + "<SELECT NAME=\"" + argText(1) + "\">\n");
  int n = argCount();
  for (int k = 3; k <= n; ++k) pagePrint("<OPTION>" + argText(k) + "</OPTION>\n");
  pagePrint("</SELECT>\n");
}

#if !KESTRELON_EARLIER
// Every option equal to the selected one is marked, so equal options are all
// marked; the others keep a blank before their ">".
void MultiFormOption() {
  if (!formIsOpen()) return;
  if (!checkArgCount("MFormOption", engine::Count::atLeast, 4,
                     "<bold>MFormOption must have at least four arguments.\nThe caption field can be empty "
                     "quotes</bold>",
                     pagePrint))
    return;
  std::string selected = argText(3);
  pagePrint(argText(2) + "<SELECT NAME=\"" + argText(1) + "\" MULTIPLE>\n");
  int n = argCount();
  for (int k = 4; k <= n; ++k) {
    std::string option = argText(k);
    pagePrint(std::string("<OPTION ") + (option == selected ? "SELECTED" : "") + ">" + option + "</OPTION>\n");
  }
  pagePrint("</SELECT>\n");
}
#endif

// Closes the form with its buttons. The reset input is written three ways on
// purpose ("type=" with no caption, "Reset" with a caption alone, "RESET" with a
// reset word); "NORESET", case as written, leaves it out. A third argument, of any
// value, dumps the facts: before the buttons, or in the earlier build after them.
void EndForm() {
  if (!formIsOpen()) return;
  if (!countIs(engine::Count::noMoreThan, 3, "<bold>EndForm can be called with at most three arguments.</bold>",
               pagePrint))
    return;
  int n = argCount();
  pageState.formOpen = 0;
  if (n == 3 && !earlierBuild) writeHiddenFacts();
  if (n == 0) {
    writeSubmit("Submit");
    pagePrint("<INPUT type=\"RESET\">");
  } else if (n == 1) {
    writeSubmit(argText(1));
    pagePrint("<INPUT TYPE=\"Reset\">");
  } else {
    writeSubmit(argText(1));
    if (argText(2) != "NORESET") pagePrint("<INPUT TYPE=\"RESET\">");
  }
  if (n == 3 && earlierBuild) writeHiddenFacts();
  pagePrint("</FORM>");
}

// Opening tags first to last, the text unescaped, then the closing tags again
// first to last, deliberately not reversed: letters "bi" give "<b><i>x</b></i>".
void Write() {
  if (!countIs(engine::Count::atLeast, 1)) return;
  std::string text = argText(1);
  std::string letters = optionalText(2);
  for (char letter : letters) pagePrint(std::string("<") + letter + ">");
  pagePrint(text);
  for (char letter : letters) pagePrint(std::string("</") + letter + ">");
}
