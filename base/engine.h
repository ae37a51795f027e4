// The engine facade: the one place that knows the rule engine's own interface.
// Everything else in the program talks to the engine through these calls, so the
// engine's headers (and the macros they define) stay inside engine.cpp and the
// error tolerance's replacements of engine functions (tolerance.cpp).
#ifndef KESTRELON_BASE_ENGINE_H
#define KESTRELON_BASE_ENGINE_H

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

// What a rule-callable function's entry point looks like to the engine: it is
// called with the environment and returns according to its return letter.
using EntryPoint = int (*)(void *environment);

// Argument-count relations of the engine's count check.
enum class Count { exactly, atLeast, noMoreThan };

// Argument types of the engine's type check.
enum class Type { integer, string, multifield };

// Creates the one environment of the process; the engine calls the registration
// hook while doing so, which enters the rule-callable functions with
// defineFunction. A second call does nothing.
void create(void (*registerFunctions)());

// The engine's hash of a name before it is reduced to the size of a table, so
// that a name known when the program is built is hashed then.
constexpr unsigned long nameTally(const char *name) {
  unsigned long tally = 0;
  for (; *name; ++name) tally = tally * 127 + static_cast<unsigned long>(*name);
  return tally;
}

// Registers one rule-language name; the second form takes the name's tally.
void defineFunction(const char *ruleName, char letter, EntryPoint entry, const char *functionName);
void defineFunction(const char *ruleName, char letter, EntryPoint entry, const char *functionName,
                    unsigned long tally);

// Adds the router that sends the engine's standard logical names and "wclips" to
// standard output through the writer; written() is told of each write, as
// watchOutput of the writer says.
void addPageRouter(bool (*written)(const char *text, size_t length));

// A router of the rules' own: recognises one logical name, writes to a callback.
using RouterPrint = void (*)(const char *logicalName, const char *text);
using RouterExit = void (*)(int code);
void addRouter(const char *name, int priority, bool (*query)(const char *logicalName),
               RouterPrint print, RouterExit exit);
void deleteRouter(const char *name);

// Writes a text to a logical name through the engine's router.
void print(const char *logicalName, const char *text);

// Loads a construct file: 0 when it cannot be opened, 1 when all loaded, -1 when
// some constructs had errors.
int load(const char *fileName);
void reset();
// Removes every construct and fact; the registered functions stay.
void clear();
long long run(long long limit);

// Asserts a fact from its text; null when the engine refuses it.
void *assertString(const char *factText);

// Asserts the ordered fact (relation "value") without reading it from text: the
// same fact that the text would give, for a tenth of the cost of reading it, and
// with the value exactly as given (the engine's reader would let a backspace in
// a string take away the character before it). The caller passes only a relation
// that the engine's reader takes for a symbol; of those, one that is no reserved
// word, holds no module separator "::" and names no deftemplate of its own, in
// a program of one module, is taken. False means "not taken": the caller then asserts the text, so that the
// engine says what it makes of the relation.
bool assertOrderedString(const char *relation, const char *value, void **fact);

// Creates an instance from its text; null when the engine refuses it.
void *makeInstance(const char *instanceText);

// The fact list, in order; pass null for the first fact.
void *nextFact(void *fact);
std::string factText(void *fact);
std::string factRelation(void *fact);
void retract(void *fact);

// The engine's evaluation-error and halt flags.
void setHaltExecution(bool value);
bool haltExecution();
bool evaluationError();
void clearErrorFlags();
void clearEvaluationError();

// Argument access inside a rule-callable function.
int argCount();
int argCountCheck(const char *functionName, Count relation, int count);
const char *argLexeme(int position);  // null for a missing or non-text argument
long long argLong(int position);
double argDouble(int position);
bool argTypeCheck(const char *functionName, int position, Type type);
// The engine's type of argument n, for functions that act on it; none for a
// missing argument.
enum class Kind { none, integer, floating, symbol, string, instanceName, multifield, other };
Kind argKind(int position);
// The fields of an ordered fact, each with its type and its text (a number as
// std::to_string writes it); none for a deftemplate fact.
struct FactField {
  Kind kind;
  std::string text;
  // An integer or floating field may carry its value instead of its text: then
  // valued is set and the text is not read.
  bool valued = false;
  long long integer = 0;
  double floating = 0;
};
std::vector<FactField> factFields(void *fact);
// Asserts the ordered fact (relation field ...) from its fields, without reading
// it from text, as assertOrderedString does for one string, and takes a relation
// on the same terms (false: not taken, nothing asserted). A symbol or string
// field holds its text exactly; an integer field is its text as strtoll reads
// it, a floating field its text as strtod reads it, which is how the engine's
// reader turns a number's text into its value. A field of any other kind is
// not taken either. The caller vouches that each symbol is one the reader would
// read as that symbol.
bool assertOrderedFields(const char *relation, const std::vector<FactField> &fields, void **fact);
// The same in two steps, for many facts of one relation: the relation looked up
// once (null: not taken), then each fact asserted from its fields (false: a
// field of a kind not taken, nothing asserted). Nothing may run between the
// steps that could change the constructs.
void *orderedRelation(const char *relation);
bool assertOrderedFields(void *relation, const std::vector<FactField> &fields, void **fact);
// Whether the engine's reader, given "(relation ...)" for a relation that it
// reads as a symbol, refuses it with a message instead of reading an ordered
// fact: a reserved word of the patterns (not, and, or, test, exists, forall,
// logical, object), a name holding the module separator "::", or a name of a
// deftemplate of the loaded constructs or of the engine's own initial-fact (in
// a program of several modules also one that two modules offer, or that
// clashes with an imported one). Nothing is made or changed.
bool refusesOrderedRelation(const char *relation);
// Template facts from values, never from a text: no value is read by the
// engine's reader, so none can be taken for a call or change on the way.
// findTemplate gives the rules' own deftemplate of that name (module names
// as the engine takes them), or null when there is none: the relation of an
// ordered fact is none. templateSlot gives its slot of that name, or null.
void *findTemplate(const char *name);
void *templateSlot(void *deftemplate, const char *name);
struct SlotFields {
  void *slot;  // from templateSlot of the same deftemplate; null: name names none
  std::vector<FactField> fields;
  const char *name = nullptr;  // with no slot: the name given, one symbol
};
// Asserts the template fact whose slots hold these fields (kinds as
// assertOrderedFields takes them), every other slot its default. What the
// engine's reader refuses in the text of such a fact is refused here with the
// reader's own message, in the reader's order, and nothing is asserted (false):
// a name that names no slot, a slot given twice, a single-field slot given
// other than one field, fields that the slot's constraints do not allow, a
// slot of (default ?NONE) left out. Else true, and fact is what the engine's
// assert gives (null for a duplicate).
bool assertTemplateFact(void *deftemplate, const std::vector<SlotFields> &slots, void **fact);
// The elements of multifield argument n as texts, after the engine's type check
// for a multifield (its message and halt on failure, then false). An element that
// is not a symbol, string or instance name gets the engine's type message and
// halt, and stands as an empty text.
bool argMultifieldTexts(const char *functionName, int position, std::vector<std::string> &texts);
void *addSymbol(const char *text);

}  // namespace engine

#endif
