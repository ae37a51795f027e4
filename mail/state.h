// The mail state of the process: the provider's load for the request, the four
// entry points the mail functions call, the session of one call.
#ifndef KESTRELON_MAIL_STATE_H
#define KESTRELON_MAIL_STATE_H

#include "platform/mapi/mapi.h"

// The mail state of the process.
struct MailState {
  // Whether the provider was opened for this request (openMail), or found
  // missing at its start (MailInitialize).
  bool providerOpened = false;
  // 1 while mail can be used: set by the wrapper's load when it found every
  // entry point, set or cleared by the request's load (openMail), cleared when
  // the wrapper goes.
  int mailInitialized = 0;
  // MailInitialize's load of the provider and the entry points SendMail and
  // ReceiveMail call through.
  void *hMapiLibrary = nullptr;
  LPMAPILOGON lpfnMAPILogon = nullptr;
  LPMAPISENDMAIL lpfnMAPISendMail = nullptr;
  LPMAPIREADMAIL lpfnMAPIReadMail = nullptr;
  LPMAPILOGOFF lpfnMAPILogoff = nullptr;
  // The session of one SendMail or ReceiveMail call; 0 outside a call and after
  // a failed logon, so that no earlier session is ever used again.
  LHANDLE hMapiSession = 0;
  // The number of the next message fact.
  int mailMessageCount = 0;

  // Back to the state of a process start: MailInitialize's load is given back,
  // and the next mail function opens the provider again.
  void reset();
};

extern MailState mailState;

// Opens the provider for the request the first time a mail function needs it;
// gives mailInitialized.
int openMail();

#endif
