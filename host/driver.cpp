// The request driver: one process, one request. Takes the control fields, loads
// the rule file, asserts the request as facts in their fixed order, runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "data/data.h"
#include "host/host.h"
#include "host/request.h"
#include "page/page.h"

extern char **environ;

std::string progName;
bool progNameGiven = false;
int numRules = -1;
int suppressErrors = 0;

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

}  // namespace

bool environmentHas(const char *name) { return std::getenv(name) != nullptr; }

int getEnvValue(const char *name, char *value) {
  const char *found = std::getenv(name);
  if (!found) return 0;
  std::strncpy(value, found, 255);
  value[255] = '\0';
  return 1;
}

char *quotetopercent(char *text) {
  for (char *c = text; *c; ++c)
    if (*c == '"') *c = '%';
  return text;
}

void quotetopercent(std::string &text) {
  for (char &c : text)
    if (c == '"') c = '%';
}

void *assertFact(const std::string &factText) { return engine::assertString(factText.c_str()); }

namespace {

// The quoted fact of one relation and one value. The name is not quoted, so a
// name holding a parenthesis would reach the engine as a function call inside
// the fact text, which the engine evaluates: such a fact is left out (and
// logged), never handed to the engine.
void *assertRelationValue(const std::string &relation, const std::string &value) {
  if (relation.find_first_of("()") != std::string::npos) {
    wr_log("Request fact left out: its name holds a parenthesis: " + relation);
    return nullptr;
  }
  void *fact = nullptr;
  if (engine::assertOrderedString(relation.c_str(), value.c_str(), &fact)) return fact;
  return assertFact("(" + relation + " " + quoteFactValue(value) + ")");
}

// The fact of "(name value)" without building that text first: the text is cut
// at its first blank, so a name holding a blank gives the rest of the name to
// the value.
void *assertQuotedField(const std::string &name, const std::string &value) {
  size_t blank = name.find(' ');
  if (blank == std::string::npos) return assertRelationValue(name, value);
  return assertRelationValue(name.substr(0, blank), name.substr(blank + 1) + " " + value);
}

}  // namespace

// "(name value)" becomes "(name \"value\")", with a backslash before each double
// quote and backslash of the value; a name holding a blank is cut at the blank.
void *assertQuoted(const std::string &text) {
  size_t blank = text.find(' ');
  if (blank == std::string::npos || text.size() < 2) return assertFact(text);
  // The closing parenthesis of the input closes the quoted text as well.
  return assertRelationValue(text.substr(1, blank - 1), text.substr(blank + 1, text.size() - blank - 2));
}

// One environment-style text, a name, "=" and a value, as a quoted fact.
void *assertNameValue(const char *text) {
  const char *equals = std::strchr(text, '=');
  if (!equals) return assertQuotedField(text, "");
  return assertQuotedField(std::string(text, static_cast<size_t>(equals - text)), equals + 1);
}

void assertNameValueList(char **list) {
  for (; list && *list; ++list) assertNameValue(*list);
}

namespace {
// The names whose environment facts the engine asserted, in environment order;
// only the few server variable names are ever looked up. A fact that the engine
// refused is not among them, so that its server variable fact meets the same
// refusal (and the same message) again.
std::vector<std::string_view> environmentFactNames;

bool environmentFactAsserted(const char *name) {
  for (std::string_view asserted : environmentFactNames)
    if (asserted == name) return true;
  return false;
}
}  // namespace

void assertEnvironmentFacts() {
  for (char **entry = environ; entry && *entry; ++entry) {
    const char *equals = std::strchr(*entry, '=');
    if (assertNameValue(*entry) && equals)
      environmentFactNames.emplace_back(*entry, static_cast<size_t>(equals - *entry));
  }
}

// Cookie facts hold only runs of ASCII letters and digits, unquoted: a name and
// a value per pair, as the engine reads a symbol or a number.
void assertCookieFacts() {
  const char *cookies = std::getenv("HTTP_COOKIE");
  if (!cookies) return;
  const char *c = cookies;
  for (;;) {
    std::string fact = "(COOKIE_";
    while (*c && !isAsciiAlphanumeric(*c)) ++c;
    while (isAsciiAlphanumeric(*c)) fact += *c++;
    fact += ' ';
    while (*c && !isAsciiAlphanumeric(*c)) ++c;
    while (isAsciiAlphanumeric(*c)) fact += *c++;
    fact += ')';
    assertFact(fact);
    if (!*c) break;
  }
}

// Every server variable is an entry of the process environment, and its fact
// text is the same text as the environment fact asserted a moment ago, which the
// engine would drop as a duplicate (fact duplication is off). The duplicate is
// therefore not handed to the engine again: it would cost the engine's work for
// each variable and change nothing.
void assertServerFacts() {
  for (const char *name : serverVariableNames) {
    const char *value = std::getenv(name);
    if (value && !environmentFactAsserted(name))
      assertQuotedField(name, value);
  }
  if (environmentHas("Testing")) traceOn = 1;
}

// Header texts of form fields named "COOKIE_...": the name after the first "_"
// and the value, written without a line end.
void DoFormCookie(std::string &name, const std::string &value) {
  quotetopercent(name);
  size_t underscore = name.find('_');
  std::string cookieName = underscore == std::string::npos ? name : name.substr(underscore + 1);
  writeHeaderText("Set-Cookie: " + cookieName + "=" + value + "; ");
}

int GenericCLIPS() {
  traceStep(0, "in GenericCLIPS");
  for (FieldNode *field = fieldList.head; field; field = field->next) {
    if (field->name == "prog_name") {
      progName = field->value;
      progNameGiven = true;
    } else if (field->name == "num_rules") {
      numRules = std::atoi(field->value.c_str());
    } else if (field->name == "suppress_errors") {
      suppressErrors = std::atoi(field->value.c_str());
    } else if (earlierBuild && field->name == "log_file") {
      setLogFileFromRequest(field->value);
    }
  }

  bool runProgram = true;
  if (!progNameGiven) {
    wr_log("No program found");
    err_msg("\n\nNo program specified.");
    if (!earlierBuild) std::exit(0);
    runProgram = false;
  }
  if (runProgram && engine::load(progName.c_str()) == 0) {
    pagePrint("\n\nError loading |" + escapeMarkup(progName) + "|\n");
    wr_log("\n\nError loading |" + progName + "|\n");
    if (!earlierBuild) std::exit(66);
  }
  traceStep(0, "loaded program");

  engine::reset();
  assertEnvironmentFacts();
  assertCookieFacts();
  assertServerFacts();
  for (FieldNode *field = fieldList.head; field; field = field->next) {
    assertQuotedField(field->name, field->value);
    if (field->name.compare(0, 7, "COOKIE_") == 0) DoFormCookie(field->name, field->value);
  }
  traceStep(0, "asserted facts");

  // A request fact that did not parse leaves the engine's halt and error flags
  // set; the rules still run.
  engine::clearErrorFlags();
  engine::run(numRules);
  traceStep(0, "ran rules");
  return 0;
}

namespace {
void startEngine() {
  engine::create();
  engine::addPageRouter(notePageOutput);
}
}  // namespace

void registerLogRouter();

int runRequest() {
  traceStep(0, "in runRequest");
  setDefaultAttributes();
  if (!earlierBuild) startEngine();
  readFormInput();
  pagePrint("Content-Type: text/html\n");
  GenericCLIPS();
  freeFieldList();
  pagePrint("\n</BODY>\n</HTML>\n");
  if (traceOn) wr_log("about to add router  StartCLIPS\n");
  return 1;
}

int StartCLIPS() {
  traceOn = 0;
  traceStep(0, "in StartCLIPS");
  if (!environmentHas("NODAO")) DAOInitialize();
  if (earlierBuild) {
    startEngine();
    registerLogRouter();
  }
  runRequest();
  if (earlierBuild) engine::deleteRouter("trace");
  return 0;
}
