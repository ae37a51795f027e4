// Mail: sending through the mail provider module, the provider's wrapper with
// its session and message operations, and the mail reader that turns a received
// message into facts. The folder's own state and the wrapper are in its private
// headers (mail/state.h, mail/layer.h).
#ifndef KESTRELON_MAIL_MAIL_H
#define KESTRELON_MAIL_MAIL_H

#include "base/rows.h"

// Called by the request driver: before the request, which looks for the
// provider (mail/send.cpp), and after it unless NOMAPI or NOCMC is set, which
// gives back the request's load of the provider, if a mail function made one.
void MailInitialize();
void MailUnload();

// Rule-callable functions.
int SendMail();
int ReceiveMail();
// The mail reader: registered by no build; [unread-only [suppress-attachments]].
int ReadMail();
#if KESTRELON_EARLIER
// The earlier build's mail logon: registered by no build.
int Logon();
#endif

RegistrationRows mailRows();

#endif
