// Internet mail messages as the provider writes and reads them: the text of a
// message to send or to store, and what a stored message holds.
#ifndef KESTRELON_PLATFORM_MAPI_MESSAGE_H
#define KESTRELON_PLATFORM_MAPI_MESSAGE_H

#include <string>
#include <vector>

namespace mailtext {

struct Party {
  std::string name;
  std::string address;  // a checked address (see validAddress); empty for none
  unsigned recipientClass = 1;  // 1 To, 2 Cc, 3 Bcc (not written into the text)
};

struct Attachment {
  std::string fileName;  // the name it has in the message
  std::string content;
};

struct Message {
  Party from;
  std::vector<Party> recipients;
  std::string subject;
  std::string body;
  std::vector<Attachment> attachments;
  std::string date;  // as read: "YYYY/MM/DD HH:MM", empty when the message has none
};

// An address fit for an envelope and a header: local@domain, printable ASCII
// without blanks, angle brackets, quotes or other specials, at most 254
// characters, and a domain of letters, digits, hyphens and dots.
bool validAddress(const std::string &address);

// The text of a message, lines ended by CRLF. Names and the subject never add
// header lines (their CR and LF become blanks); texts that are not plain ASCII
// are encoded (UTF-8 when they are valid UTF-8, else ISO-8859-1). The addresses
// must have been checked. The date is written as the current time.
std::string compose(const Message &message, const std::string &messageIdDomain);

// What a stored message holds, texts in UTF-8 with LF line ends; parts that are
// not the first plain text become attachments.
Message parse(const std::string &text);

}  // namespace mailtext

#endif
