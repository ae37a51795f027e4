// The facts that describe the request, in the four groups that the driver
// asserts in this order: environment, cookies, server variables, form fields.
#ifndef KESTRELON_HOST_REQUESTFACTS_H
#define KESTRELON_HOST_REQUESTFACTS_H

#include <string>

void assertEnvironmentFacts();
void assertCookieFacts();
// Also switches tracing on when the environment variable "Testing" exists.
void assertServerFacts();
// One fact per field of the request's field list, in list order; a field named
// "COOKIE_..." also writes its header text.
void assertFormFieldFacts();

// The fact "(name \"value\")", the value one string field. A name holding a
// blank is cut there and the rest of it joins the value. A name that is not a
// plain symbol is left out and logged: the name is not quoted in its fact, so
// the engine would read anything else as code or refuse it.
void *assertQuotedField(const std::string &name, const std::string &value);

// Whether the engine's reader takes a plain symbol (the caller has checked it
// with isPlainSymbol) for a symbol: one that is no number, no instance name ("[" first and a "]"
// after it), and not the
// constraint tokens "=" or ":". Defined beside the other fact-text helpers.
bool readsAsSymbol(const std::string &word);

// One environment-style text, a name, "=" and a value, as a quoted fact; and
// each text of a list that ends with a null entry.
void *assertNameValue(const char *text);
void assertNameValueList(char **list);

// Header text of a form field named "COOKIE_...": the name after the first "_"
// and the value; the field's own name has its double quotes made percent signs,
// in place.
void DoFormCookie(char *name, const char *value);

#endif
