// The provider's wrapper object, which the mail reader reads through.
#ifndef KESTRELON_MAIL_LAYER_H
#define KESTRELON_MAIL_LAYER_H

#include <string>
#include <vector>

#include "platform/mapi/mapi.h"

// The provider's entry points that the wrapper looks up, in their order: the
// type of each and its name.
#define MAPI_LAYER_ENTRY_POINTS(X)            \
  X(LPMAPILOGON, MAPILogon)                   \
  X(LPMAPILOGOFF, MAPILogoff)                 \
  X(LPMAPISENDMAIL, MAPISendMail)             \
  X(LPMAPISENDDOCUMENTS, MAPISendDocuments)   \
  X(LPMAPIFINDNEXT, MAPIFindNext)             \
  X(LPMAPIREADMAIL, MAPIReadMail)             \
  X(LPMAPISAVEMAIL, MAPISaveMail)             \
  X(LPMAPIDELETEMAIL, MAPIDeleteMail)         \
  X(LPMAPIFREEBUFFER, MAPIFreeBuffer)         \
  X(LPMAPIADDRESS, MAPIAddress)               \
  X(LPMAPIDETAILS, MAPIDetails)               \
  X(LPMAPIRESOLVENAME, MAPIResolveName)

// The provider's wrapper: its own load of the provider, its own session, the
// current message and the identifier of the message the mailbox is at. Each
// operation gives 1 for success and 0 for failure unless it says otherwise, and
// reports its failures through err_msg; the result code of the provider's last
// call stays in lastResult.
class CMapiLayer {
 public:
  CMapiLayer() = default;
  ~CMapiLayer();
  CMapiLayer(const CMapiLayer &) = delete;
  CMapiLayer &operator=(const CMapiLayer &) = delete;

  // Loads the provider and looks its entry points up, once: a load that is
  // already there is kept. Mail is declared usable when every entry point is
  // found.
  void Load();

  int LogonSession(const char *ignored, const char *password, const char *profile);
  int LogoffSession();
  int ResolveRecipient(const char *name, int checkOnly);
  int FindNextMessage(int unreadOnly);
  int ReadMessage(int suppressAttachments);
  int DeleteMessage();
  int SaveMessage();
  void ClearMessageId();
  int SetNoteText(const char *text);

  // Texts of the current message. Each gives an empty text when it cannot,
  // after its report; a text the message lacks is an empty text too.
  std::string RecipientAddress(int index);
  std::string SenderAddress();
  std::string SenderName() const;
  std::string MessageSubject();
  std::string NoteText();
  std::string DateReceived();
  int AttachmentCount();
  std::string AttachmentPath(int index);

  ULONG LastResult() const { return lastResult; }
  const char *MessageId() const { return messageId; }

 private:
  void LoadEntryPoints();
  void Unload();
  void ReleaseMessage();
  bool HasSession(const char *report);
  bool HasMessageId(const char *report);
  bool HasMessage(const char *report);

  // The current message: as the provider handed it out (released with
  // MAPIFreeBuffer), or made here by ResolveRecipient (ownMessage).
  MapiMessage *message = nullptr;
  bool messageFromProvider = false;
  MapiMessage ownMessage{};
  // The recipient list that ResolveRecipient grows, with copies of its texts,
  // since a resolved record goes with the next resolve.
  std::vector<MapiRecipDesc> recipients;
  std::vector<std::string> recipientTexts;
  std::string noteText;
  char messageId[MAPI_MESSAGE_ID_ROOM] = {0};
  ULONG lastResult = SUCCESS_SUCCESS;
  MapiRecipDesc *resolved = nullptr;
  void *library = nullptr;
  LHANDLE session = 0;

#define MAPI_LAYER_POINTER(type, name) type lpfn##name = nullptr;
  MAPI_LAYER_ENTRY_POINTS(MAPI_LAYER_POINTER)
#undef MAPI_LAYER_POINTER
};

extern CMapiLayer theMapiLayer;

#endif
