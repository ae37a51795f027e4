// HTML import: rule-callable functions that read an HTML file into instances or
// facts, one per element and one for the document root.
#ifndef KESTRELON_HTML_HTML_H
#define KESTRELON_HTML_HTML_H

#include "base/rows.h"

// ImportHTML: one instance per element. The earlier build returns nothing.
#if KESTRELON_EARLIER
void parse();
#else
int parse();
#endif
// SetTagNum: the running number of the next element name.
void SetTagNum();
// ImportHTMLFacts: one fact per element, with the engine's error tolerance held
// on during the import.
int factParseHelp();

RegistrationRows htmlRows();

#endif
