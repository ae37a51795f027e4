// The mail reader: the next message of the mailbox as a fact, and one fact per
// attachment.
#include "base/base.h"
#include "mail/layer.h"
#include "mail/mail.h"
#include "mail/state.h"

// ([unread-only [suppress-attachments]]): 1 when a message was found and read.
// Every text of the facts is one quoted, escaped string field, except the
// sender's address, which stands bare when it is a plain word (as an address
// usually is) and is a string like the others when it is anything else, so that
// no text of a message can change what the fact says.
int ReadMail() {
  int unreadOnly = optionalInteger(1, 0);
  int suppressAttachments = optionalInteger(2, 0);
  if (!openMail()) {
    err_msg("ReadMail: no access to email is possible - server incorrectly configured");
    return 0;
  }
  if (!theMapiLayer.FindNextMessage(unreadOnly)) return 0;
  if (!theMapiLayer.ReadMessage(suppressAttachments)) return 0;
  int n = mailState.mailMessageCount++;
  // The two blanks before the note text are the fact's own.
  assertFact("(Mail Message " + std::to_string(n) + " " + factWord(theMapiLayer.SenderAddress()) + " " +
             quoteFactValue(theMapiLayer.SenderName()) + " " + quoteFactValue(theMapiLayer.MessageSubject()) + " " +
             quoteFactValue(theMapiLayer.DateReceived()) + "  " + quoteFactValue(theMapiLayer.NoteText()) + ")");
  int attachments = theMapiLayer.AttachmentCount();
  for (int k = 1; k <= attachments; ++k)
    assertFact("(Mail Attachment " + std::to_string(n) + " " + std::to_string(k) + " " +
               quoteFactValue(theMapiLayer.AttachmentPath(k - 1)) + ")");
  return 1;
}
