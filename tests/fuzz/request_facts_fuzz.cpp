// Fuzz target: the request facts, with a real engine. Input: up to four form
// fields, then an environment entry, then the cookie text, each name and value
// ending at a zero byte (no request text can hold one); whatever is left is the
// cookie text. Every function that the dictionary names is replaced by a trap,
// so a request text read as code, anywhere in the engine, is caught; and every
// quoted fact must hold its value as one string field.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "base/base.h"
#include "host/registry.h"
#include "host/request.h"
#include "host/requestfacts.h"

namespace {

int trapCalls = 0;

int trap(void *) {
  ++trapCalls;
  return 0;
}

// The engine's own functions that a request text could call, and some of ours.
// Not "assert" nor "create$": the engine's reset calls them for its own
// constructs.
const char *const trappedNames[] = {
    "remove", "rename", "system", "open", "close", "printout", "format", "retract", "modify",
    "duplicate", "build", "eval", "load", "load*", "batch", "batch*", "bload", "save", "dribble-on", "exit",
    "halt", "reset", "clear", "run", "facts", "bind", "str-cat", "sym-cat", "+", "-", "*", "/", "=", "<",
    ">", "eq", "neq", "not", "and", "or", "if", "while", "loop-for-count", "progn", "make-instance", "send",
    "nth$", "str-index", "sub-string", "Title", "title", "Print", "MakeCookie", "DumpFile",
    "AssertEnvironmentVar", "ReportErrors", "StartLog", "BeginImage", "SaveImage"};

bool quiet(const char *) { return true; }
void swallow(const char *, const char *) {}

// The target's working folder under the temporary directory; it goes when the
// process ends, and before a failed check ends it.
std::string folder;
void removeFolder() {
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

void start() {
  static bool started = false;
  if (started) return;
  started = true;
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrelon-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  folder = pattern;
  std::atexit(removeFolder);
  // Log lines of names left out would fill a disk: the log is the null device.
  if (chdir(folder.c_str()) != 0 || symlink("/dev/null", "KESTRELON.LOG") != 0) std::abort();
  unsetenv("HTTP_LOG");
  engine::create(UserFunctions);
  for (const char *name : trappedNames) engine::defineFunction(name, 'i', trap, "trap");
  // Engine messages (a refused fact) and header texts are not the target's output.
  engine::addRouter("fuzz-quiet", 100, quiet, swallow, nullptr);
}

std::string take(std::string &rest) {
  size_t end = rest.find('\0');
  std::string text = rest.substr(0, end);
  rest.erase(0, end == std::string::npos ? rest.size() : end + 1);
  return text;
}

// A failed check names itself on the error stream, then ends the run.
#define check(condition)                                                  \
  do {                                                                    \
    if (!(condition)) {                                                   \
      std::fprintf(stderr, "request_facts: check failed: %s\n", #condition); \
      removeFolder();                                                     \
      std::abort();                                                       \
    }                                                                     \
  } while (0)

struct Quoted {
  std::string relation;
  std::string value;
};

// What the fact of a quoted field must hold: the name up to its first blank as
// the relation, and one string field, the value with the rest of the name in
// front of it.
Quoted quotedForm(const std::string &name, const std::string &value) {
  size_t blank = name.find(' ');
  if (blank == std::string::npos) return {name, value};
  return {name.substr(0, blank), name.substr(blank + 1) + " " + value};
}

bool holds(void *fact, const Quoted &form) {
  std::vector<engine::FactField> fields = engine::factFields(fact);
  return readsBackAsSymbol(form.relation) && engine::factRelation(fact) == form.relation && fields.size() == 1 &&
         fields[0].kind == engine::Kind::string && fields[0].text == form.value;
}

bool isCookieFact(void *fact) {
  std::string relation = engine::factRelation(fact);
  if (relation.compare(0, 7, "COOKIE_") != 0) return false;
  for (size_t i = 7; i < relation.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(relation[i]))) return false;
  std::vector<engine::FactField> fields = engine::factFields(fact);
  if (fields.size() > 1) return false;
  for (const engine::FactField &field : fields)
    if (field.kind != engine::Kind::symbol && field.kind != engine::Kind::integer &&
        field.kind != engine::Kind::floating && field.kind != engine::Kind::string)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  start();
  std::string rest(reinterpret_cast<const char *>(data), size);
  int fieldCount = rest.empty() ? 0 : static_cast<unsigned char>(rest[0]) % 5;
  if (!rest.empty()) rest.erase(0, 1);

  engine::clear();
  engine::reset();
  request.reset();
  trapCalls = 0;

  std::vector<Quoted> forms;
  for (int i = 0; i < fieldCount; ++i) {
    std::string name = take(rest);
    std::string value = take(rest);
    forms.push_back(quotedForm(name, value));
    appendField(new FieldNode(name, value));
  }
  std::string entryName = take(rest);
  std::string entryValue = take(rest);
  std::string cookies = rest.substr(0, rest.find('\0'));

  // The groups in the driver's order: an environment entry (as an entry of the
  // environment array reads), the cookies, the form fields.
  if (entryName.find('=') == std::string::npos) {
    forms.push_back(quotedForm(entryName, entryValue));
    assertNameValue((entryName + "=" + entryValue).c_str());
  }
  // The cookie text through an entry of our own: setenv would keep every old
  // value alive, one per input.
  static std::string cookieEntry;
  cookieEntry = "HTTP_COOKIE=" + cookies;
  putenv(&cookieEntry[0]);
  assertCookieFacts();
  assertFormFieldFacts();
  check(trapCalls == 0);

  // Every fact but the initial one is a quoted fact of one of the texts, or a
  // cookie fact: a relation of letters and digits after "COOKIE_" and at most
  // one plain field.
  for (void *fact = engine::nextFact(nullptr); fact; fact = engine::nextFact(fact)) {
    if (engine::factRelation(fact) == "initial-fact" || isCookieFact(fact)) continue;
    bool known = false;
    for (const Quoted &form : forms) known = known || holds(fact, form);
    check(known);
  }
  request.reset();
  // A run (with no rules, nothing fires) lets the engine release the symbols
  // that no fact holds any more, as it does after every rule run of a request.
  engine::run(-1);
  return 0;
}
