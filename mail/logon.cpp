// The earlier build's mail logon: it checks and reports, and opens no session.
#include "base/base.h"
#include "mail/mail.h"
#include "mail/state.h"

#if KESTRELON_EARLIER
// (Logon profile password): 1 for any other count, with nothing written; 0
// otherwise, after the report.
int Logon() {
  if (!countIs(engine::Count::exactly, 2)) return 1;
  argText(1);
  argText(2);
  if (!openMail()) {
    err_msg("Logon: no access to email is possible - server incorrectly configured");
    return 0;
  }
  wr_log("Logon should be called with a profile and password");
  return 0;
}
#endif
