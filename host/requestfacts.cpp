// The request facts: environment entries, cookies, server variables and form
// fields, each asserted as the engine reads an ordered fact. Every name and
// value here comes from outside; a value reaches the engine only as one string
// field or as a plain word (base/facttext.cpp), a name only when it is a plain
// symbol, so no request text is ever read as a function call or a variable.
#include "host/requestfacts.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/base.h"
#include "host/request.h"
#include "page/page.h"

extern char **environ;

namespace {

// The server variables asserted after the environment. Four names end in a blank
// and "HTTPS" stands twice, deliberately: the blanks keep those names from
// matching any variable, and the engine drops the identical second fact.
const char *const serverVariableNames[] = {
    "ALL_HTTP", "ALL_RAW", "APPL_MD_PATH", "APPL_PHYSICAL_PATH", "AUTH_PASSWORD", "AUTH_TYPE", "AUTH_USER",
    "CERT_COOKIE", "CERT_FLAGS", "CERT_ISSUER", "CERT_KEYSIZE", "CERT_SECRETKEYSIZE", "CERT_SERIALNUMBER",
    "CERT_SERVER_ISSUER", "CERT_SERVER_SUBJECT", "CERT_SUBJECT", "CONTENT_LENGTH ", "CONTENT_TYPE",
    "GATEWAY_INTERFACE", "HTTP_ACCEPT", "HTTP_ACCEPT_ENCODING", "HTTP_ACCEPT_LANGUAGE", "HTTP_CONNECTION ",
    "HTTP_HOST", "HTTP_REFERER", "HTTP_UA_COLOR", "HTTP_UA_CPU", "HTTP_UA_OS", "HTTP_UA_PIXELS",
    "HTTP_USER_AGENT", "HTTPS", "HTTPS", "HTTPS_KEYSIZE", "HTTPS_SECRETKEYSIZE", "HTTPS_SERVER_ISSUER",
    "HTTPS_SERVER_SUBJECT", "INSTANCE_ID", "INSTANCE_META_PATH", "LOCAL_ADDR", "LOGON_USER", "PATH_INFO",
    "PATH_INFO ", "PATH_TRANSLATED", "QUERY_STRING", "REMOTE_ADDR", "REMOTE_HOST ", "REMOTE_USER",
    "REQUEST_METHOD", "SCRIPT_NAME", "SERVER_PORT", "SERVER_PORT_SECURE", "SERVER_PROTOCOL", "SERVER_SOFTWARE",
    "URL"};

bool isAsciiAlphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool environmentFactAsserted(const char *name) {
  for (const std::string &asserted : request.environmentFactNames)
    if (asserted == name) return true;
  return false;
}

}  // namespace

void *assertNameValue(const char *text) {
  const char *equals = std::strchr(text, '=');
  if (!equals) return assertQuotedField(text, "");
  return assertQuotedField(std::string(text, static_cast<size_t>(equals - text)), equals + 1);
}

void assertNameValueList(char **list) {
  for (; list && *list; ++list) assertNameValue(*list);
}

// The names of the environment facts that the engine asserted are kept, so that
// the server variables can skip those the engine would drop as duplicates; a
// fact that the engine refused is not among them, so that its server variable
// fact meets the same refusal (and the same message) again.
void assertEnvironmentFacts() {
  size_t entries = 0;
  for (char **entry = environ; entry && *entry; ++entry) ++entries;
  request.environmentFactNames.reserve(entries);
  for (char **entry = environ; entry && *entry; ++entry) {
    const char *equals = std::strchr(*entry, '=');
    if (!assertNameValue(*entry))
      request.environmentFactRefused = true;
    else if (equals)
      request.environmentFactNames.emplace_back(*entry, static_cast<size_t>(equals - *entry));
  }
}

// Cookie facts hold only runs of ASCII letters and digits, unquoted: a name and
// a value per pair, as the engine reads a symbol or a number (a number too large
// for the engine to hold becomes a string). A cookie named so that its relation
// names a deftemplate of the rules is left out like a form field of that name.
void assertCookieFacts() {
  const char *cookies = std::getenv("HTTP_COOKIE");
  if (!cookies) return;
  const char *c = cookies;
  for (;;) {
    std::string fact = "(COOKIE_";
    while (*c && !isAsciiAlphanumeric(*c)) ++c;
    while (isAsciiAlphanumeric(*c)) fact += *c++;
    bool leftOut = leftOutRelation(fact.substr(1));
    fact += ' ';
    while (*c && !isAsciiAlphanumeric(*c)) ++c;
    const char *value = c;
    while (isAsciiAlphanumeric(*c)) ++c;
    fact += factWords(std::string(value, static_cast<size_t>(c - value)));
    fact += ')';
    if (!leftOut) assertFact(fact);
    if (!*c) break;
  }
}

// Every server variable is an entry of the process environment, and its fact
// text is the same text as the environment fact asserted a moment ago, which the
// engine would drop as a duplicate (fact duplication is off). The duplicate is
// therefore not handed to the engine again: it would cost the engine's work for
// each variable and change nothing. When every environment fact was asserted,
// no server variable is left to assert, and the table is not even looked up.
void assertServerFacts() {
  if (request.environmentFactRefused)
    for (const char *name : serverVariableNames) {
      const char *value = std::getenv(name);
      if (value && !environmentFactAsserted(name)) assertQuotedField(name, value);
    }
  if (environmentHas("Testing")) baseState.traceOn = 1;
}

void DoFormCookie(char *name, const char *value) {
  quotetopercent(name);
  const char *underscore = std::strchr(name, '_');
  std::string cookieName = underscore ? underscore + 1 : name;
  writeHeaderText("Set-Cookie: " + cookieName + "=" + value + "; ");
}

void assertFormFieldFacts() {
  for (FieldNode *field = request.fieldList.head; field; field = field->next) {
    assertQuotedField(field->name, field->value);
    if (std::strncmp(field->name, "COOKIE_", 7) == 0) DoFormCookie(field->name, field->value);
  }
}
