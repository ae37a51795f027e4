// The engine facade over the CLIPS 6.30 environment interface.
#include "base/engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "base/writer.h"


extern "C" {
#include <clips/clips.h>
#include <clips/extnfunc.h>
#include <clips/memalloc.h>
#include <clips/pattern.h>
#include <clips/exprnops.h>
#include <clips/modulpsr.h>
#include <clips/modulutl.h>
#include <clips/prntutil.h>
#include <clips/tmpltutl.h>
}

namespace {

void *theEnvironment = nullptr;

// The registration hook that create() was given, for the engine to call.
void (*registrationHook)() = nullptr;

// The logical names that the page router takes over: the engine's standard
// output names and "wclips", the name under which the program prints its page.
const char *const pageNames[] = {"wclips", "stdout", "wdisplay", "wdialog", "wtrace", "werror", "wwarning"};

int pageRouterQuery(void *, const char *logicalName) {
  for (const char *name : pageNames)
    if (std::strcmp(name, logicalName) == 0) return TRUE;
  return FALSE;
}

// Every page write reaches the web server at once, through the writer, so
// nothing is lost when the process ends early with an exit code.
int pageRouterPrint(void *, const char *, const char *text) {
  writeDirect(text, std::strlen(text));
  return TRUE;
}

int pageRouterExit(void *, int) { return TRUE; }

struct OwnRouter {
  std::string name;
  bool (*query)(const char *);
  engine::RouterPrint print;
  engine::RouterExit exit;
};

// A deque: the engine keeps a pointer to each entry, which must never move.
std::deque<OwnRouter> ownRouters;

const OwnRouter *routerFor(void *environment) {
  // The engine hands back the context pointer that the router was added with.
  return static_cast<const OwnRouter *>(GetEnvironmentRouterContext(environment));
}

int ownRouterQuery(void *environment, const char *logicalName) {
  const OwnRouter *router = routerFor(environment);
  return router && router->query(logicalName) ? TRUE : FALSE;
}

int ownRouterPrint(void *environment, const char *logicalName, const char *text) {
  const OwnRouter *router = routerFor(environment);
  if (router && router->print) router->print(logicalName, text);
  return TRUE;
}

int ownRouterExit(void *environment, int code) {
  const OwnRouter *router = routerFor(environment);
  if (router && router->exit) router->exit(code);
  return TRUE;
}

int typeCode(engine::Type type) {
  switch (type) {
    case engine::Type::integer: return INTEGER;
    case engine::Type::string: return STRING;
    case engine::Type::multifield: return MULTIFIELD;
  }
  return STRING;
}

}  // namespace

namespace engine {

void create(void (*registerFunctions)()) {
  if (theEnvironment) return;
  registrationHook = registerFunctions;
  theEnvironment = CreateEnvironment();
}


// The engine's own steps for a name that is new to it, without its search for an
// earlier function of that name: a name the symbol table did not hold in use
// names no function (every function name is a symbol in use), and every
// rule-language name of the program is new. The function's record, its symbol
// and its hash entry are the engine's, made from the same pools, so the
// function list, mem-used and mem-requests stay as the engine's own call leaves
// them. A name already in use, a return letter the engine might refuse, or an
// engine without its function table yet takes the engine's call unchanged.
void defineFunction(const char *ruleName, char letter, EntryPoint entry, const char *functionName) {
  defineFunction(ruleName, letter, entry, functionName, nameTally(ruleName));
}

void defineFunction(const char *ruleName, char letter, EntryPoint entry, const char *functionName,
                    unsigned long tally) {
  struct externalFunctionData *functions = ExternalFunctionData(theEnvironment);
  SYMBOL_HN *name = static_cast<SYMBOL_HN *>(EnvAddSymbol(theEnvironment, ruleName));
  if (name->count > 0 || (letter != 'i' && letter != 's' && letter != 'v') || !functions->FunctionHashtable) {
    EnvDefineFunction(theEnvironment, ruleName, letter, entry, functionName);
    return;
  }
  struct FunctionDefinition *definition = get_struct(theEnvironment, FunctionDefinition);
  definition->callFunctionName = name;
  IncrementSymbolCount(name);
  definition->next = functions->ListOfFunctions;
  functions->ListOfFunctions = definition;
  struct FunctionHash *hashed = get_struct(theEnvironment, FunctionHash);
  unsigned long bucket = tally % SIZE_FUNCTION_HASH;
  hashed->fdPtr = definition;
  hashed->next = functions->FunctionHashtable[bucket];
  functions->FunctionHashtable[bucket] = hashed;
  definition->returnValueType = letter;
  definition->functionPointer = reinterpret_cast<int (*)(void)>(reinterpret_cast<void (*)()>(entry));
  definition->actualFunctionName = functionName;
  definition->restrictions = nullptr;
  definition->parser = nullptr;
  definition->overloadable = TRUE;
  definition->sequenceuseok = TRUE;
  definition->environmentAware = TRUE;
  definition->usrData = nullptr;
  definition->context = nullptr;
}

void addPageRouter(bool (*written)(const char *text, size_t length)) {
  watchOutput(written);
  EnvAddRouter(theEnvironment, "kestrelon-page", 10, pageRouterQuery, pageRouterPrint, nullptr, nullptr,
               pageRouterExit);
}

void addRouter(const char *name, int priority, bool (*query)(const char *), RouterPrint print,
               RouterExit exit) {
  ownRouters.push_back(OwnRouter{name, query, print, exit});
  EnvAddRouterWithContext(theEnvironment, name, priority, ownRouterQuery, ownRouterPrint, nullptr, nullptr,
                          ownRouterExit, &ownRouters.back());
}

void deleteRouter(const char *name) { EnvDeleteRouter(theEnvironment, name); }

void print(const char *logicalName, const char *text) { EnvPrintRouter(theEnvironment, logicalName, text); }

int load(const char *fileName) { return EnvLoad(theEnvironment, fileName); }

void reset() { EnvReset(theEnvironment); }

void clear() { EnvClear(theEnvironment); }

long long run(long long limit) { return EnvRun(theEnvironment, limit); }

void *assertString(const char *factText) { return EnvAssertString(theEnvironment, factText); }

namespace {

// The steps of the engine's own reader of an ordered fact, for the one shape of
// relation that reads without a message: a plain symbol, not reserved, without
// the module separator "::", that names an ordered fact (an implied
// deftemplate, made on first use) in the only module. Null when the relation
// is not of that shape.
struct deftemplate *orderedDeftemplate(const char *relation) {
  if (!relation[0] || ReservedPatternSymbol(theEnvironment, relation, nullptr) || FindModuleSeparator(relation))
    return nullptr;
  void *mainModule = EnvGetNextDefmodule(theEnvironment, nullptr);
  if (EnvGetNextDefmodule(theEnvironment, mainModule) != nullptr) return nullptr;
  // A name that is no symbol yet names no construct either, which spares the
  // search of the module's deftemplates for most request names.
  struct deftemplate *deftemplate = nullptr;
  if (FindSymbolHN(theEnvironment, relation))
    deftemplate = static_cast<struct deftemplate *>(EnvFindDeftemplate(theEnvironment, relation));
  if (deftemplate && !deftemplate->implied) return nullptr;
  if (!deftemplate)
    deftemplate =
        CreateImpliedDeftemplate(theEnvironment, static_cast<SYMBOL_HN *>(EnvAddSymbol(theEnvironment, relation)), TRUE);
  return deftemplate;
}

// The fact's one multifield slot holds the fields, all of them.
void *assertOrderedFact(struct deftemplate *deftemplate, void *fields, long count) {
  struct fact *theFact = EnvCreateFact(theEnvironment, deftemplate);
  DATA_OBJECT slot;
  SetType(slot, MULTIFIELD);
  SetValue(slot, fields);
  SetDOBegin(slot, 1);
  SetDOEnd(slot, count);
  EnvPutFactSlot(theEnvironment, theFact, nullptr, &slot);
  return EnvAssert(theEnvironment, theFact);
}

bool assertableKind(Kind kind) {
  return kind == Kind::symbol || kind == Kind::string || kind == Kind::integer || kind == Kind::floating;
}

// A multifield of the fields, each as the engine's reader makes it from its
// text (see assertOrderedFields); the caller has checked their kinds.
void *multifieldOf(const std::vector<FactField> &fields) {
  void *values = EnvCreateMultifield(theEnvironment, static_cast<long>(fields.size()));
  long position = 1;
  for (const FactField &field : fields) {
    const char *text = field.text.c_str();
    switch (field.kind) {
      case Kind::symbol:
      case Kind::string:
        SetMFType(values, position, field.kind == Kind::symbol ? SYMBOL : STRING);
        SetMFValue(values, position, EnvAddSymbol(theEnvironment, text));
        break;
      case Kind::integer:
        SetMFType(values, position, INTEGER);
        SetMFValue(values, position,
                   EnvAddLong(theEnvironment, field.valued ? field.integer : std::strtoll(text, nullptr, 10)));
        break;
      default:
        SetMFType(values, position, FLOAT);
        SetMFValue(values, position,
                   EnvAddDouble(theEnvironment, field.valued ? field.floating : std::strtod(text, nullptr)));
        break;
    }
    ++position;
  }
  return values;
}

// The reader's check of the values it reads for a slot against the slot's
// constraints (while static constraint checking is on, as it is by default):
// false after the reader's own message.
bool slotAllows(struct templateSlot *slot, void *values, long count) {
  struct expr *chain = nullptr, *last = nullptr;
  for (long position = 1; position <= count; ++position) {
    struct expr *constant = GenConstant(theEnvironment, static_cast<unsigned short>(GetMFType(values, position)),
                                        GetMFValue(values, position));
    (last ? last->nextArg : chain) = constant;
    last = constant;
  }
  bool allowed = CheckRHSSlotTypes(theEnvironment, chain, slot, "assert") != 0;
  ReturnExpression(theEnvironment, chain);
  return allowed;
}

bool slotGiven(const std::vector<SlotFields> &slots, const struct templateSlot *slot) {
  for (const SlotFields &given : slots)
    if (given.slot == slot) return true;
  return false;
}

}  // namespace

bool assertOrderedString(const char *relation, const char *value, void **fact) {
  struct deftemplate *deftemplate = orderedDeftemplate(relation);
  if (!deftemplate) return false;
  void *fields = EnvCreateMultifield(theEnvironment, 1);
  SetMFType(fields, 1, STRING);
  SetMFValue(fields, 1, EnvAddSymbol(theEnvironment, value));
  *fact = assertOrderedFact(deftemplate, fields, 1);
  return true;
}

bool assertOrderedFields(const char *relation, const std::vector<FactField> &fields, void **fact) {
  for (const FactField &field : fields)
    if (!assertableKind(field.kind)) return false;
  void *deftemplate = orderedRelation(relation);
  return deftemplate && assertOrderedFields(deftemplate, fields, fact);
}

void *orderedRelation(const char *relation) { return orderedDeftemplate(relation); }

// The reader's checks of an ordered fact's relation, in its order, each of
// which it reports with a message of its own: a reserved word, the module
// separator, a deftemplate that more than one module offers, a deftemplate of
// the constructs' own (the engine's initial-fact among them: the fact then
// reads as a template fact, and a bare value does not), and a name that
// clashes with an imported deftemplate.
bool refusesOrderedRelation(const char *relation) {
  if (ReservedPatternSymbol(theEnvironment, relation, nullptr) || FindModuleSeparator(relation)) return true;
  int count = 0;
  auto *deftemplate = static_cast<struct deftemplate *>(
      FindImportedConstruct(theEnvironment, "deftemplate", nullptr, relation, &count, TRUE, nullptr));
  if (count > 1) return true;
  if (deftemplate) return !deftemplate->implied;
  auto *module = static_cast<struct defmodule *>(EnvGetCurrentModule(theEnvironment));
  return FindImportExportConflict(theEnvironment, "deftemplate", module, relation) != 0;
}

bool assertOrderedFields(void *relation, const std::vector<FactField> &fields, void **fact) {
  for (const FactField &field : fields)
    if (!assertableKind(field.kind)) return false;
  *fact = assertOrderedFact(static_cast<struct deftemplate *>(relation), multifieldOf(fields),
                            static_cast<long>(fields.size()));
  return true;
}

void *findTemplate(const char *name) {
  auto *deftemplate = static_cast<struct deftemplate *>(EnvFindDeftemplate(theEnvironment, name));
  return deftemplate && !deftemplate->implied ? deftemplate : nullptr;
}

void *templateSlot(void *deftemplate, const char *name) {
  // A name that is no symbol names no slot.
  SYMBOL_HN *symbol = FindSymbolHN(theEnvironment, name);
  short position = 0;
  return symbol ? FindSlot(static_cast<struct deftemplate *>(deftemplate), symbol, &position) : nullptr;
}

bool assertTemplateFact(void *deftemplate, const std::vector<SlotFields> &slots, void **fact) {
  auto *theDeftemplate = static_cast<struct deftemplate *>(deftemplate);
  std::vector<void *> values(slots.size());
  for (size_t i = 0; i < slots.size(); ++i) {
    auto *slot = static_cast<struct templateSlot *>(slots[i].slot);
    if (!slot) {
      InvalidDeftemplateSlotMessage(theEnvironment, slots[i].name, ValueToString(theDeftemplate->header.name), TRUE);
      return false;
    }
    const char *name = ValueToString(slot->slotName);
    for (size_t before = 0; before < i; ++before) {
      if (slots[before].slot != slot) continue;
      AlreadyParsedErrorMessage(theEnvironment, "slot ", name);
      return false;
    }
    long count = static_cast<long>(slots[i].fields.size());
    if (!slot->multislot && count != 1) {
      SingleFieldSlotCardinalityError(theEnvironment, name);
      return false;
    }
    for (const FactField &field : slots[i].fields)
      if (!assertableKind(field.kind)) return false;
    values[i] = multifieldOf(slots[i].fields);
    if (!slotAllows(slot, values[i], count)) return false;
  }
  for (auto *slot = theDeftemplate->slotList; slot; slot = slot->next) {
    if (!slot->noDefault || slotGiven(slots, slot)) continue;
    PrintErrorID(theEnvironment, "TMPLTRHS", 1, TRUE);
    EnvPrintRouter(theEnvironment, WERROR, "Slot ");
    EnvPrintRouter(theEnvironment, WERROR, ValueToString(slot->slotName));
    EnvPrintRouter(theEnvironment, WERROR, " requires a value because of its (default ?NONE) attribute.\n");
    return false;
  }
  struct fact *theFact = EnvCreateFact(theEnvironment, deftemplate);
  for (size_t i = 0; i < slots.size(); ++i) {
    auto *slot = static_cast<struct templateSlot *>(slots[i].slot);
    DATA_OBJECT value;
    if (slot->multislot) {
      SetType(value, MULTIFIELD);
      SetValue(value, values[i]);
      SetDOBegin(value, 1);
      SetDOEnd(value, static_cast<long>(slots[i].fields.size()));
    } else {
      SetType(value, GetMFType(values[i], 1));
      SetValue(value, GetMFValue(values[i], 1));
    }
    EnvPutFactSlot(theEnvironment, theFact, ValueToString(slot->slotName), &value);
  }
  EnvAssignFactSlotDefaults(theEnvironment, theFact);
  *fact = EnvAssert(theEnvironment, theFact);
  return true;
}

void *makeInstance(const char *instanceText) { return EnvMakeInstance(theEnvironment, instanceText); }

void *nextFact(void *fact) { return EnvGetNextFact(theEnvironment, fact); }

std::string factText(void *fact) {
  // The pretty-print form is written into a caller's room; the room grows until
  // the whole fact fits, however long, so that a fact is never cut.
  std::vector<char> room(1024);
  for (;;) {
    EnvGetFactPPForm(theEnvironment, room.data(), room.size(), fact);
    size_t used = std::strlen(room.data());
    if (used + 1 < room.size()) return std::string(room.data(), used);
    room.resize(room.size() * 4);
  }
}

std::string factRelation(void *fact) {
  struct fact *theFact = static_cast<struct fact *>(fact);
  return ValueToString(theFact->whichDeftemplate->header.name);
}

namespace {

bool factIsTemplate(void *fact) {
  struct fact *theFact = static_cast<struct fact *>(fact);
  return !theFact->whichDeftemplate->implied;
}

}  // namespace

void retract(void *fact) { EnvRetract(theEnvironment, fact); }


void setHaltExecution(bool value) { SetHaltExecution(theEnvironment, value ? TRUE : FALSE); }

bool haltExecution() { return GetHaltExecution(theEnvironment) != 0; }

bool evaluationError() { return GetEvaluationError(theEnvironment) != 0; }

void clearErrorFlags() {
  SetHaltExecution(theEnvironment, FALSE);
  SetEvaluationError(theEnvironment, FALSE);
}

void clearEvaluationError() { SetEvaluationError(theEnvironment, FALSE); }

int argCount() { return EnvRtnArgCount(theEnvironment); }

int argCountCheck(const char *functionName, Count relation, int count) {
  int code = EXACTLY;
  if (relation == Count::atLeast) code = AT_LEAST;
  if (relation == Count::noMoreThan) code = NO_MORE_THAN;
  return EnvArgCountCheck(theEnvironment, functionName, code, count);
}

const char *argLexeme(int position) { return EnvRtnLexeme(theEnvironment, position); }

long long argLong(int position) { return EnvRtnLong(theEnvironment, position); }

double argDouble(int position) { return EnvRtnDouble(theEnvironment, position); }

bool argTypeCheck(const char *functionName, int position, Type type) {
  DATA_OBJECT value;
  return EnvArgTypeCheck(theEnvironment, functionName, position, typeCode(type), &value) != 0;
}

namespace {
int argType(int position) {
  if (position < 1 || position > EnvRtnArgCount(theEnvironment)) return -1;
  DATA_OBJECT value;
  EnvRtnUnknown(theEnvironment, position, &value);
  return GetType(value);
}

Kind kindOf(int type) {
  switch (type) {
    case -1: return Kind::none;
    case INTEGER: return Kind::integer;
    case FLOAT: return Kind::floating;
    case SYMBOL: return Kind::symbol;
    case STRING: return Kind::string;
    case INSTANCE_NAME: return Kind::instanceName;
    case MULTIFIELD: return Kind::multifield;
    default: return Kind::other;
  }
}
}  // namespace


Kind argKind(int position) { return kindOf(argType(position)); }

std::vector<FactField> factFields(void *fact) {
  std::vector<FactField> fields;
  DATA_OBJECT slot;
  if (factIsTemplate(fact) || !EnvGetFactSlot(theEnvironment, fact, nullptr, &slot)) return fields;
  void *elements = GetValue(slot);
  for (long i = GetDOBegin(slot); i <= GetDOEnd(slot); ++i) {
    int type = GetMFType(elements, i);
    void *value = GetMFValue(elements, i);
    std::string text;
    if (type == SYMBOL || type == STRING || type == INSTANCE_NAME) text = ValueToString(value);
    if (type == INTEGER) text = std::to_string(ValueToLong(value));
    if (type == FLOAT) text = std::to_string(ValueToDouble(value));
    fields.push_back(FactField{kindOf(type), text});
  }
  return fields;
}

bool argMultifieldTexts(const char *functionName, int position, std::vector<std::string> &texts) {
  DATA_OBJECT value;
  if (!EnvArgTypeCheck(theEnvironment, functionName, position, MULTIFIELD, &value)) return false;
  void *elements = GetValue(value);
  bool reported = false;
  for (long i = GetDOBegin(value); i <= GetDOEnd(value); ++i) {
    int type = GetMFType(elements, i);
    if (type == SYMBOL || type == STRING || type == INSTANCE_NAME) {
      texts.emplace_back(ValueToString(GetMFValue(elements, i)));
      continue;
    }
    texts.emplace_back();
    if (reported) continue;
    ExpectedTypeError1(theEnvironment, functionName, position, "multifield of symbols or strings");
    SetEvaluationError(theEnvironment, TRUE);
    SetHaltExecution(theEnvironment, TRUE);
    reported = true;
  }
  return true;
}

void *addSymbol(const char *text) { return EnvAddSymbol(theEnvironment, text); }

}  // namespace engine

// The engine calls this hook while it creates the environment.
extern "C" void EnvUserFunctions(void *environment) {
  theEnvironment = environment;
  if (registrationHook) registrationHook();
}
