// Cookies and environment facts: header texts that set and remove cookies
// before the title, and facts made from environment variables.
#include <cstdlib>

#include "base/base.h"
#include "page/page.h"

namespace {

const char *const tooLateToCreate =
    "It is too late to create a cookie - cookies must be created before the title is set.";

// The value of an environment variable, or "NULL" when it is not set.
std::string environmentValue(const std::string &name) {
  const char *value = std::getenv(name.c_str());
  return value ? value : "NULL";
}

}  // namespace

void UnmakeCookie() {
  refuseAfterTitle("It is too late to destroy a cookie - cookies can only be affected before the title is set.");
  if (!countIs(engine::Count::exactly, 1, "<bold>UnmakeCookie takes one string argument.</bold>", pagePrint)) return;
  writeHeaderText("Set-Cookie: " + argText(1) + "=REMOVE; expires=Tuesday, 01-Jul-97 10:10:10 GMT; ");
}

// Double quotes of the value become percent signs in the header only; the
// rule's own text of the value is left as it was.
void MakeCookie() {
  refuseAfterTitle(tooLateToCreate);
  if (!countIs(engine::Count::exactly, 2, "<bold>MakeCookie takes two string arguments.</bold>", pagePrint)) return;
  std::string value = argText(2);
  quotetopercent(value);
  writeHeaderText("Set-Cookie: " + argText(1) + "=" + value + "; ");
}

// The value is that of the variable named by argument 2, but only while one
// named by argument 1 also exists. The relation is "COOKIE" and the name with no
// underscore between, and the header text ends without "; ": both deliberate.
void AssertCookie() {
  std::string value = "NULL";
  refuseAfterTitle(tooLateToCreate);
  if (!countIs(engine::Count::exactly, 2)) return;
  std::string name = argText(1);
  std::string variable = argText(2);
  if (environmentHas(name.c_str()) && environmentHas(variable.c_str())) value = environmentValue(variable);
  assertFact("(" + factWords("COOKIE" + name + " " + value) + ")");
  writeHeaderText("Set-Cookie: COOKIE" + name + "=" + value);
}

void *AddChar2String() {
  if (!countIs(engine::Count::exactly, 2, "<bold>AddChar takes two arguments, a string and an ASCII code.</bold>",
               pagePrint))
    return textResult("");
  std::string text = argText(1);
  char code = static_cast<char>(argLong(2) & 0xFF);
  if (code != '\0') text += code;
  return textResult(text);
}

// One field per word of the value, as the fact text has no quotes around it;
// a variable that is not set gives the value NULL.
void AssertEnvironmentVar() {
  if (!countIs(engine::Count::exactly, 1, "<bold>AssertEnvironmentVar takes 1, string argument.</bold>\n", pagePrint))
    return;
  std::string name = argText(1);
  assertFact("(" + factWords(name + " " + environmentValue(name)) + ")");
}

void *GetEnvironmentVar() {
  if (!countIs(engine::Count::exactly, 1, "<bold>GetEnvironmentVar takes one, string argument.</bold>", pagePrint))
    return textResult("");
  const char *value = std::getenv(argText(1).c_str());
  return textResult(value ? value : "");
}
