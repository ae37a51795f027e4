// Sending and receiving through the provider's four entry points, and their
// load for the request.
#include <cstdio>

#include "base/base.h"
#include "mail/layer.h"
#include "mail/mail.h"
#include "mail/state.h"
#include "page/page.h"
#include "platform/mapi/library.h"

MailState mailState;

void MailState::reset() {
  if (hMapiLibrary) mapi::freeLibrary(hMapiLibrary);
  *this = MailState();
}

namespace {

// The request's load of the provider, with the four entry points that SendMail
// and ReceiveMail call.
void loadRequestEntryPoints() {
  MailState &mail = mailState;
  mail.hMapiLibrary = mapi::loadLibrary(mapi::providerName);
  mail.lpfnMAPILogon = reinterpret_cast<LPMAPILOGON>(mapi::procAddress(mail.hMapiLibrary, "MAPILogon"));
  mail.lpfnMAPISendMail = reinterpret_cast<LPMAPISENDMAIL>(mapi::procAddress(mail.hMapiLibrary, "MAPISendMail"));
  mail.lpfnMAPIReadMail = reinterpret_cast<LPMAPIREADMAIL>(mapi::procAddress(mail.hMapiLibrary, "MAPIReadMail"));
  mail.lpfnMAPILogoff = reinterpret_cast<LPMAPILOGOFF>(mapi::procAddress(mail.hMapiLibrary, "MAPILogoff"));
  if (mail.hMapiLibrary && mail.lpfnMAPILogon && mail.lpfnMAPISendMail && mail.lpfnMAPIReadMail &&
      mail.lpfnMAPILogoff) {
    mail.mailInitialized = 1;
  } else {
    wr_log("EMail-handling cannot be initialized");
    mail.mailInitialized = 0;
  }
}

}  // namespace

// At the start of the request the provider's file is only looked for: without
// it mail cannot be used, and the log says so then, as a load at the start
// would. The provider itself is opened when a mail function first needs it.
void MailInitialize() {
  if (mapi::libraryPresent(mapi::providerName)) return;
  mailState.providerOpened = true;
  wr_log("EMail-handling cannot be initialized");
}

// The wrapper's load with its entry points, then the request's own, so that a
// request without mail never loads the provider; the results and texts are
// those of a load at the start.
int openMail() {
  MailState &mail = mailState;
  if (!mail.providerOpened) {
    mail.providerOpened = true;
    theMapiLayer.Load();
    loadRequestEntryPoints();
  }
  return mail.mailInitialized;
}

// The entry points stay as they are: the wrapper's load keeps the provider in
// the process, so they stay valid.
void MailUnload() {
  mapi::freeLibrary(mailState.hMapiLibrary);
  mailState.hMapiLibrary = nullptr;
}

namespace {

// Why a send failed, for the log. No address or other outside text goes in.
const char *sendFailure(ULONG code) {
  switch (code) {
    case MAPI_E_UNKNOWN_RECIPIENT: return "the mail server refused the recipient";
    case MAPI_E_MESSAGE_REFUSED: return "the mail server refused the message";
    case MAPI_E_TIMED_OUT: return "the mail server did not answer in time";
    case MAPI_E_INVALID_RECIPS: return "the recipient address is not a valid address";
    case MAPI_E_BAD_RECIPTYPE: return "the recipient type is not valid";
    case MAPI_E_NETWORK_FAILURE: return "the mail server could not be reached or broke off the connection";
    case MAPI_E_LOGIN_FAILURE: return "the mail server refused the logon";
    case MAPI_E_INVALID_SESSION: return "there is no mail session";
    default: return "the mail server or the mail settings failed";
  }
}

// Logs off the call's session, which is then forgotten.
void endSession() {
  MailState &mail = mailState;
  if (mail.hMapiSession != 0) mail.lpfnMAPILogoff(mail.hMapiSession, 0, 0, 0);
  mail.hMapiSession = 0;
}

}  // namespace

// (SendMail address body name [subject [profile password]]): 1 when the message
// was handed to the mail server, 0 when refused or when the logon or the send
// failed (the reason is logged).
int SendMail() {
  if (!countIs(engine::Count::atLeast, 3)) {
    err_msg("<bold>(SendMail email-address email-text name subject) must have at least 3 arguments</bold>\n");
    return 0;
  }
  MailState &mail = mailState;
  if (!openMail() || !mail.lpfnMAPILogon || !mail.lpfnMAPISendMail || !mail.lpfnMAPILogoff) {
    err_msg("SendMail: no access to email is possible - server incorrectly configured");
    return 0;
  }
  std::string address, body, name, subject, profile, password;
  if (!argTextGiven(1, address) || !argTextGiven(2, body) || !argTextGiven(3, name)) return 0;
  if (!optionalTextGiven(4, subject)) return 0;
  if (countIs(engine::Count::exactly, 6) && (!argTextGiven(5, profile) || !argTextGiven(6, password))) return 0;

  std::string recipientAddress = "SMTP:" + address;
  MapiRecipDesc recipient{};
  recipient.ulRecipClass = MAPI_TO;
  recipient.lpszName = &name[0];
  recipient.lpszAddress = &recipientAddress[0];

  // The subject is cut to 255 bytes, but not inside a UTF-8 character: when the
  // cut falls after the lead byte of one, the cut goes before that byte.
  if (subject.size() > 255) {
    size_t cut = 255;
    size_t lead = cut;
    while (lead > 0 && cut - lead < 3 && (static_cast<unsigned char>(subject[lead]) & 0xC0) == 0x80) --lead;
    if (lead != cut && (static_cast<unsigned char>(subject[lead]) & 0xC0) == 0xC0) cut = lead;
    subject.resize(cut);
  }
  MapiMessage message{};
  message.lpszSubject = argPresent(4) ? &subject[0] : nullptr;
  message.lpszNoteText = &body[0];
  message.nRecipCount = 1;
  message.lpRecips = &recipient;

  mail.hMapiSession = 0;
  ULONG logon;
  if (!profile.empty()) {
    logon = mail.lpfnMAPILogon(0, &profile[0], &password[0], MAPI_NEW_SESSION, 0, &mail.hMapiSession);
    if (logon == MAPI_E_FAILURE || logon == MAPI_E_LOGIN_FAILURE)
      wr_log("Logon unsuccessful for one of many general reasons");
    else if (logon == MAPI_E_INSUFFICIENT_MEMORY)
      wr_log("Ran out of memory logging on");
  } else {
    logon = mail.lpfnMAPILogon(0, nullptr, nullptr, 0, 0, &mail.hMapiSession);
    if (logon == MAPI_E_LOGIN_FAILURE) wr_log("No default logon");
  }
  // A failed logon sends nothing: the message would go out unchecked.
  if (logon != SUCCESS_SUCCESS || mail.hMapiSession == 0) {
    mail.hMapiSession = 0;
    wr_log("SendMail: the message was not sent: the logon failed");
    return 0;
  }
  ULONG sent = mail.lpfnMAPISendMail(mail.hMapiSession, 0, &message, 0, 0);
  endSession();
  if (sent != SUCCESS_SUCCESS) {
    wr_log(std::string("SendMail: the message was not sent: ") + sendFailure(sent));
    return 0;
  }
  return 1;
}

// (ReceiveMail [leave-on-server]): logs on and off again; the argument is not
// read and nothing is asserted.
int ReceiveMail() {
  if (!countIs(engine::Count::noMoreThan, 1)) {
    err_msg("<bold>ReceiveMail takes only one argument, TRUE if to leave email on the server</bold>\n");
    return 0;
  }
  MailState &mail = mailState;
  if (!openMail() || !mail.lpfnMAPILogon || !mail.lpfnMAPILogoff) {
    err_msg("ReceiveMail: no access to email is possible - server incorrectly configured");
    return 0;
  }
  mail.hMapiSession = 0;
  if (mail.lpfnMAPILogon(0, nullptr, nullptr, 0, 0, &mail.hMapiSession) != SUCCESS_SUCCESS) mail.hMapiSession = 0;
  // Through the page writer, which then knows that a line of the response is
  // open: a cookie after it still starts a header line of its own.
  static const char loggedOn[] = "logged on<p>";
  if (earlierBuild) writeDirect(loggedOn, sizeof loggedOn - 1);
  std::fflush(stdout);
  endSession();
  return 1;
}
