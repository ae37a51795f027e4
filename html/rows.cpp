// The rule-language names of the HTML import.
#include "html/html.h"

#include "base/base.h"

namespace {

const Registration rows[] = {
#if KESTRELON_EARLIER
    RULE_V("ImportHTML", parse),
#else
    RULE_I("ImportHTML", parse),
    RULE_V("SetTagNum", SetTagNum),
    RULE_I("ImportHTMLFacts", factParseHelp),
#endif
};

}  // namespace

RegistrationRows htmlRows() { return rowsOf(rows); }
