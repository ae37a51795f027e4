// The provider's wrapper and its operations, with their fixed texts.
#include <cstring>

#include "base/base.h"
#include "mail/layer.h"
#include "mail/mail.h"
#include "mail/state.h"
#include "platform/mapi/library.h"

namespace {

// The result codes an operation reports, each with its text.
struct CodeText {
  ULONG code;
  const char *text;
};

// Reports the text of a listed code and gives 0; any other code gives 1.
template <size_t N>
int reportListed(ULONG code, const CodeText (&listed)[N]) {
  // The first entry whose code equals the given one decides, so a code listed twice would only
  // ever show its first text.
  for (const CodeText &entry : listed) {
    if (entry.code == code) {
      err_msg(entry.text);
      return 0;
    }
  }
  // A code not in the table, whether success or an unlisted failure, gives 1 with no report. For
  // example, FindNextMessage treats code 16 as a failure but an unlisted code as a success.
  return 1;
}

// A null pointer becomes an empty text, so provider records that lack a name, address or path can
// still be copied or returned. Building a std::string from null is undefined.
std::string textOf(const char *pointer) { return pointer ? std::string(pointer) : std::string(); }

}  // namespace

// The wrapper holds nothing until a mail function first needs the provider
// (openMail), so a request without mail never loads it.
CMapiLayer theMapiLayer;

void CMapiLayer::Load() {
  // A second call keeps the first load and its entry points. A failed load leaves library null, so
  // a later call tries again.
  if (library) return;
  library = mapi::loadLibrary(mapi::providerName);
  // Without the library, no entry point is looked up and mailInitialized keeps its value.
  if (!library) return;
  LoadEntryPoints();
}

// The entry points in their order; at the first one missing the rest stay null
// and mail is not declared usable.
void CMapiLayer::LoadEntryPoints() {
// For each listed entry point, the name is looked up as its own text. The first one missing
// returns at once.
#define MAPI_LAYER_LOOKUP(type, name)                                       \
  lpfn##name = reinterpret_cast<type>(mapi::procAddress(library, #name)); \
  if (!lpfn##name) return;
  // The expansion follows the list in layer.h. If MAPISendMail is missing, MAPILogon and
  // MAPILogoff stay set and every later pointer stays null.
  MAPI_LAYER_ENTRY_POINTS(MAPI_LAYER_LOOKUP)
#undef MAPI_LAYER_LOOKUP
  std::memset(messageId, 0, sizeof messageId);
  // This is reached only when all twelve listed entry points were found.
  mailState.mailInitialized = 1;
}

CMapiLayer::~CMapiLayer() {
  // The global wrapper gives back the provider at process end only when a load was made.
  if (library) Unload();
}

void CMapiLayer::Unload() {
  // The resolved record is the provider's buffer. It must be freed through MAPIFreeBuffer before
  // the library goes, or the call would reach unloaded code.
  if (resolved && lpfnMAPIFreeBuffer) lpfnMAPIFreeBuffer(resolved);
  resolved = nullptr;
  // ReleaseMessage also frees through lpfnMAPIFreeBuffer, so the pointers are cleared only after
  // it runs.
  ReleaseMessage();
  mapi::freeLibrary(library);
  library = nullptr;
// Every pointer is cleared so no later call can reach the unloaded library. The operations test
// these pointers before calling.
#define MAPI_LAYER_CLEAR(type, name) lpfn##name = nullptr;
  MAPI_LAYER_ENTRY_POINTS(MAPI_LAYER_CLEAR)
#undef MAPI_LAYER_CLEAR
  mailState.mailInitialized = 0;
}

// The current message goes, with the recipient list grown for it.
void CMapiLayer::ReleaseMessage() {
  // Only a message the provider handed out is freed. ownMessage is a member and is only reset.
  if (message && messageFromProvider && lpfnMAPIFreeBuffer) lpfnMAPIFreeBuffer(message);
  message = nullptr;
  messageFromProvider = false;
  // The reset comes before the vectors are cleared, so no pointer in ownMessage is left on their
  // freed texts.
  ownMessage = MapiMessage{};
  recipients.clear();
  recipientTexts.clear();
  noteText.clear();
}

bool CMapiLayer::HasSession(const char *report) {
  // A session of 0 means none. The report is given only when there is no session.
  if (session != 0) return true;
  err_msg(report);
  return false;
}

bool CMapiLayer::HasMessage(const char *report) {
  if (message) return true;
  err_msg(report);
  return false;
}

bool CMapiLayer::HasMessageId(const char *report) {
  // An empty identifier means the mailbox is at no message. FindNextMessage then searches with no
  // seed.
  if (messageId[0] != '\0') return true;
  err_msg(report);
  return false;
}

int CMapiLayer::LogonSession(const char *, const char *password, const char *profile) {
  if (!mailState.mailInitialized || !lpfnMAPILogon) return 0;
  // A new logon forgets the mailbox position, so the next search starts over.
  ClearMessageId();
  session = 0;
  LHANDLE opened = 0;
  // The profile and password are passed in that order. The unnamed first parameter is never read.
  lastResult = lpfnMAPILogon(0, const_cast<LPSTR>(profile), const_cast<LPSTR>(password), 0, 0, &opened);
  static const CodeText listed[] = {{1, "Unspecified errors occurred during logon"},
                                    {2, "Unspecified errors occurred during logon"},
                                    {3, "Unspecified errors occurred during logon"},
                                    {5, "Unspecified errors occurred during logon"},
                                    {8, "Unspecified errors occurred during logon"}};
  if (!reportListed(lastResult, listed)) return 0;
  // An unlisted failure code still gives 1 but leaves session at 0. Later operations then report
  // "Session not valid".
  if (lastResult == SUCCESS_SUCCESS) session = opened;
  return 1;
}

// A session that is logged off is forgotten.
int CMapiLayer::LogoffSession() {
  if (!mailState.mailInitialized || !lpfnMAPILogoff) return 0;
  if (!HasSession("Session not valid for logoff")) return 0;
  lastResult = lpfnMAPILogoff(session, 0, 0, 0);
  // The handle is forgotten whatever the logoff returned.
  session = 0;
  static const CodeText listed[] = {{2, "One or more unspecified errors occurred during logoff"},
                                    {5, "One or more unspecified errors occurred during logoff"},
                                    {19, "One or more unspecified errors occurred during logoff"}};
  return reportListed(lastResult, listed);
}

int CMapiLayer::ResolveRecipient(const char *name, int checkOnly) {
  if (!mailState.mailInitialized || !lpfnMAPIResolveName || !lpfnMAPIFreeBuffer) return 0;
  if (!HasSession("Session not valid")) return 0;
  // Only one resolved record is held at a time. The previous one is freed before the next resolve.
  if (resolved) lpfnMAPIFreeBuffer(resolved);
  resolved = nullptr;
  lastResult = lpfnMAPIResolveName(session, 0, const_cast<LPSTR>(name), 0, 0, &resolved);
  static const CodeText listed[] = {{1, "Error setting the recipient"},  {3, "Error setting the recipient"},
                                    {5, "Error setting the recipient"},  {14, "Error setting the recipient"},
                                    {21, "Error setting the recipient"}, {26, "Error setting the recipient"}};
  if (!reportListed(lastResult, listed)) return 0;
  // With checkOnly, the message is left as it is and resolved stays for the caller, as
  // SenderAddress uses it.
  if (checkOnly || !resolved) return 1;
  // Without a current message, one is made in ownMessage. ReleaseMessage will not free it through
  // the provider.
  if (!message) {
    ownMessage = MapiMessage{};
    message = &ownMessage;
    messageFromProvider = false;
  }
  // The list is copied with its texts: the records it came from go with the
  // message or with the next resolve.
  std::vector<std::string> texts;
  std::vector<MapiRecipDesc> grown;
  try {
    // The new list is built aside, and the message's list is replaced only after every copy has
    // succeeded. A failed allocation therefore leaves the message as it was.
    grown.reserve(message->nRecipCount + 1);
    texts.reserve(2 * (message->nRecipCount + 1));
    // A count with no list copies nothing, so the message ends with only the new recipient.
    for (ULONG i = 0; i < message->nRecipCount && message->lpRecips; ++i) {
      grown.push_back(message->lpRecips[i]);
      texts.push_back(textOf(message->lpRecips[i].lpszName));
      texts.push_back(textOf(message->lpRecips[i].lpszAddress));
    }
    // The record is copied whole, so its recipient class and other fields come from the provider's
    // record.
    grown.push_back(*resolved);
    texts.push_back(textOf(resolved->lpszName));
    texts.push_back(textOf(resolved->lpszAddress));
  } catch (const std::bad_alloc &) {
    err_msg("Error allocating recipient structure.");
    return 0;
  }
  // The old list is read through message->lpRecips, which may point into recipients, so recipients
  // is replaced only after the loop.
  recipientTexts = std::move(texts);
  recipients = std::move(grown);
  for (size_t i = 0; i < recipients.size(); ++i) {
    // Record i takes texts 2i and 2i+1. With two recipients already, the new one is index 2 and
    // takes texts 4 and 5.
    recipients[i].lpszName = &recipientTexts[2 * i][0];
    recipients[i].lpszAddress = &recipientTexts[2 * i + 1][0];
    // The copies carry no entry id, so none of them points into a provider buffer that a resolve
    // or release frees.
    recipients[i].ulEIDSize = 0;
    recipients[i].lpEntryID = nullptr;
  }
  message->nRecipCount = static_cast<ULONG>(recipients.size());
  // The message now points into the vector. The next resolve rebuilds the vector and repoints the
  // message.
  message->lpRecips = recipients.data();
  return 1;
}

int CMapiLayer::FindNextMessage(int unreadOnly) {
  if (!lpfnMAPIFindNext) return 0;
  if (!HasSession("Session not valid.")) return 0;
  FLAGS flags = MAPI_LONG_MSGID | (unreadOnly ? MAPI_UNREAD_ONLY : 0);
  char found[MAPI_MESSAGE_ID_ROOM] = {0};
  // The first search after a logon or delete passes no seed. Later searches pass the current
  // identifier as the seed.
  lastResult = lpfnMAPIFindNext(session, 0, nullptr, messageId[0] ? messageId : nullptr, flags, 0, found);
  if (lastResult == SUCCESS_SUCCESS) {
    // The terminator is forced in case the provider filled the whole buffer.
    found[sizeof found - 1] = '\0';
    // The identifier changes only on success. After a failure the mailbox stays at the old
    // message.
    std::memcpy(messageId, found, sizeof messageId);
  }
  static const CodeText listed[] = {
      {2, "One or more unspecified errors occurred while matching the message type."},
      {5, "There was insufficient memory to proceed."},
      {16, "A matching message could not be found."},
      {17, "An invalid message identifier was passed in the lpszSeedMessageID parameter."},
      {19, "An invalid session handle was passed in the lhSession parameter."}};
  return reportListed(lastResult, listed);
}

int CMapiLayer::ReadMessage(int suppressAttachments) {
  if (!mailState.mailInitialized || !lpfnMAPIReadMail || !lpfnMAPIFreeBuffer) return 0;
  if (!HasSession("Session not valid") || !HasMessageId("Message id not valid")) return 0;
  // The previous message goes before the read, since message is about to be replaced.
  ReleaseMessage();
  MapiMessage *read = nullptr;
  // When suppressAttachments is nonzero MAPI_SUPPRESS_ATTACH is passed; when it is zero
  // MAPI_BODY_AS_FILE is passed.
  lastResult = lpfnMAPIReadMail(session, 0, messageId, suppressAttachments ? MAPI_SUPPRESS_ATTACH : MAPI_BODY_AS_FILE,
                                0, &read);
  // A message handed out is kept even when the code is a failure, so that ReleaseMessage later
  // frees it.
  if (read) {
    message = read;
    messageFromProvider = true;
  }
  static const CodeText listed[] = {
      {2, "One or more unspecified errors occurred while reading the message."},
      {4, "An attachment could not be written to a temporary file because there was not enough space on the disk."},
      {5, "There was insufficient memory to read the message."},
      {9, "There were too many file attachments in the message."},
      {10, "There were too many recipients of the message."},
      {13, "An attachment could not be written to a temporary file."},
      {17, "An invalid message identifier was passed in the lpszMessageID parameter."},
      {19, "An invalid session handle was passed in the lhSession parameter."}};
  return reportListed(lastResult, listed);
}

int CMapiLayer::DeleteMessage() {
  if (!lpfnMAPIDeleteMail) return 0;
  if (!HasSession("Session not valid.") || !HasMessageId("MsgID not valid")) return 0;
  ReleaseMessage();
  lastResult = lpfnMAPIDeleteMail(session, 0, messageId, 0, 0);
  // After a successful delete, the next FindNextMessage starts with no seed. After a failure the
  // identifier stays.
  if (lastResult == SUCCESS_SUCCESS) ClearMessageId();
  static const CodeText listed[] = {
      {2, "One or more unspecified errors occurred."},
      {5, "There was insufficient memory to proceed."},
      {17, "An invalid message identifier was passed in the lpszMessageID parameter."},
      {19, "An invalid session handle was passed in the lhSession parameter."}};
  return reportListed(lastResult, listed);
}

int CMapiLayer::SaveMessage() {
  if (!lpfnMAPISaveMail) return 0;
  if (!HasSession("Saving mail, but session not valid.") || !HasMessageId("Message Id not valid")) return 0;
  if (!HasMessage("Message not valid")) return 0;
  // messageId goes in and out: the provider writes the saved message's identifier back into it.
  lastResult = lpfnMAPISaveMail(session, 0, message, MAPI_LONG_MSGID, 0, messageId);
  messageId[sizeof messageId - 1] = '\0';
  // The text for code 17 has no full stop, unlike the same text of the other
  // operations; it is kept as it is.
  static const CodeText listed[] = {
      {1, "The user canceled one of the dialog boxes."},
      {2, "One or more unspecified errors occurred while saving the message."},
      {3, "There was no default logon, and the user failed to log on successfully when the logon dialog box was "
          "displayed."},
      {5, "There was insufficient memory to save the message."},
      {11, "An attachment could not be located at the specified path."},
      {15, "The recipient type in the lpMessage was invalid."},
      {17, "An invalid message identifier was passed in the lpszMessageID parameter"},
      {19, "An invalid session handle was passed in the lhSession parameter."},
      {25, "One or more recipients of the message were invalid."},
      {26, "The operation was not supported by the underlying messaging system."}};
  return reportListed(lastResult, listed);
}

void CMapiLayer::ClearMessageId() { std::memset(messageId, 0, sizeof messageId); }

int CMapiLayer::SetNoteText(const char *text) {
  if (!HasMessage("Message pointer not valid.")) return 0;
  // The text is copied into noteText, so the caller's text need not outlive the call. The
  // message's pointer stays valid until the next SetNoteText or ReleaseMessage.
  noteText = textOf(text);
  message->lpszNoteText = &noteText[0];
  return 1;
}

std::string CMapiLayer::RecipientAddress(int index) {
  // The index starts at 0. With two recipients, 0 and 1 are valid and 2 gives the report.
  if (!message || index < 0 || static_cast<ULONG>(index) >= message->nRecipCount || !message->lpRecips) {
    err_msg("Null Msg. pointer or Invalid Recip. Number.");
    return std::string();
  }
  return textOf(message->lpRecips[index].lpszAddress);
}

// The sender's address; without one, the display name resolved, and failing
// that the display name itself.
std::string CMapiLayer::SenderAddress() {
  if (!message || !message->lpOriginator) {
    err_msg("Null Msg pointer.");
    return std::string();
  }
  const MapiRecipDesc &sender = *message->lpOriginator;
  // A non-empty address is returned at once, with no resolve.
  if (sender.lpszAddress && sender.lpszAddress[0]) return sender.lpszAddress;
  // checkOnly is 1, so the resolve leaves the message's recipients as they are. The temporary text
  // lives until the call returns.
  if (ResolveRecipient(textOf(sender.lpszName).c_str(), 1) && resolved) return textOf(resolved->lpszAddress);
  err_msg("Could not resolve sender address - used name instead.");
  return textOf(sender.lpszName);
}

std::string CMapiLayer::SenderName() const {
  // This accessor is silent: a missing message gives an empty text with no report.
  if (!message || !message->lpOriginator) return std::string();
  return textOf(message->lpOriginator->lpszName);
}

int CMapiLayer::AttachmentCount() {
  if (!HasMessage("Messge pointer not valid for setting attachments.")) return 0;
  // The count is used only when the file list is there. Without a list the count is 0.
  return message->lpFiles ? static_cast<int>(message->nFileCount) : 0;
}

std::string CMapiLayer::MessageSubject() {
  if (!HasMessage("Message pointer not valid.")) return std::string();
  // A missing or empty subject gives the placeholder text, not an empty text.
  if (!message->lpszSubject || !message->lpszSubject[0]) return "[No Subject in Msg]";
  return message->lpszSubject;
}

std::string CMapiLayer::AttachmentPath(int index) {
  // The index starts at 0. ReadMail asks for attachment k with index k - 1.
  if (!message || !message->lpFiles || index < 0 || static_cast<ULONG>(index) >= message->nFileCount) {
    err_msg("Message pointer not valid or no Attachments.");
    return std::string();
  }
  return textOf(message->lpFiles[index].lpszPathName);
}

std::string CMapiLayer::NoteText() {
  if (!HasMessage("Msg pointer not valid.")) return std::string();
  return textOf(message->lpszNoteText);
}

std::string CMapiLayer::DateReceived() {
  if (!HasMessage("Msg pointer not valid.")) return std::string();
  // A missing or empty date gives "N/A".
  if (!message->lpszDateReceived || !message->lpszDateReceived[0]) return "N/A";
  return message->lpszDateReceived;
}
