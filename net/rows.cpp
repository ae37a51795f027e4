// The rule-language names of the web and socket functions; the earlier build
// has none of them.
#include "net/net.h"

#include "base/rows.h"

#if !KESTRELON_EARLIER
namespace {

const Registration rows[] = {
    RULE_I("GetWebPage", GetHTTP),
    RULE_V("CloseSocket", CloseSocket),
    RULE_V("SendSocket", SendSocketHelp),
    RULE_V("StartSocket", MakeSocket),
};

}  // namespace

RegistrationRows netRows() { return rowsOf(rows); }
#else
RegistrationRows netRows() { return {nullptr, 0}; }
#endif
