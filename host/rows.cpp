// The rule-language names of the request host's own functions.
#include "base/base.h"
#include "host/host.h"

#include "base/rows.h"

namespace {

const Registration rows[] = {
    // request host
    RULE_V("StartLog", StartLog),
#if !KESTRELON_EARLIER
    RULE_V("ReportErrors", ReportErrors),
#endif
};

}  // namespace

RegistrationRows hostRows() { return rowsOf(rows); }
