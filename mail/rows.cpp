// The rule-language names of the mail functions. The mail reader and the
// earlier build's logon are registered by neither build.
#include "base/rows.h"
#include "mail/mail.h"

namespace {

const Registration rows[] = {
    RULE_I("SendMail", SendMail),
    RULE_I("ReceiveMail", ReceiveMail),
};

}  // namespace

RegistrationRows mailRows() { return rowsOf(rows); }
