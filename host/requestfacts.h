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

// One environment-style text, a name, "=" and a value, as a quoted fact; and
// each text of a list that ends with a null entry.
void *assertNameValue(const char *text);
void assertNameValueList(char **list);

// Header text of a form field named "COOKIE_...": the name after the first "_"
// and the value; the field's own name has its double quotes made percent signs,
// in place.
void DoFormCookie(char *name, const char *value);

#endif
