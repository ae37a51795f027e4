// The text of a message to send or to store.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include <unistd.h>

#include "platform/mapi/encodings.h"
#include "platform/mapi/message.h"

namespace mailtext {

namespace {

// A text for a header line: CR and LF become blanks, so it stays one line.
std::string oneLine(const std::string &text) {
  std::string out = text;
  for (char &c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// A header text that may hold any characters.
std::string headerText(const std::string &text) {
  std::string line = oneLine(text);
  bool plain = isAscii(line);
  for (unsigned char c : line)
    if (c < 0x20 || c == 0x7F) plain = false;
  if (plain && line.find("=?") == std::string::npos && line.size() <= 900) return line;
  return encodedWords(line);
}

// The longest run of characters without a blank: what folding cannot shorten.
size_t longestWord(const std::string &text) {
  size_t longest = 0, run = 0;
  for (char c : text) {
    run = (c == ' ' || c == '\t') ? 0 : run + 1;
    if (run > longest) longest = run;
  }
  return longest;
}

// One line of a header folded before blanks so that its lines stay within 78
// octets where a blank allows, and within 998 whenever no run without blanks is
// longer. Only CRLF is put in, before a blank that stays, so unfolding gives the
// line back as it was; no line of blanks alone is made.
std::string folded(const std::string &line) {
  const size_t wanted = 78;
  size_t lastVisible = line.find_last_not_of(" \t");
  // The blank after the field's name stays on the first line.
  size_t nameEnd = line.find(' ');
  std::string out;
  size_t start = 0;  // where the current line starts in `line`
  while (line.size() - start > wanted) {
    // The last blank that leaves the line within bounds, else the first one
    // after; a line must hold more than blanks on both sides of its cut.
    size_t cut = std::string::npos;
    bool visible = false;
    for (size_t i = start == 0 && nameEnd != std::string::npos ? nameEnd + 1 : start;
         i < line.size() && i < lastVisible; ++i) {
      if (line[i] != ' ' && line[i] != '\t') {
        visible = true;
        continue;
      }
      if (!visible) continue;
      if (i - start <= wanted || cut == std::string::npos) cut = i;
      if (i - start > wanted) break;
    }
    if (cut == std::string::npos) break;
    out.append(line, start, cut - start);
    out += "\r\n";
    start = cut;
  }
  return out + line.substr(start);
}

// A header field whose lines may already be folded, each line folded as above.
std::string foldedLines(const std::string &field) {
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t end = field.find("\r\n", start);
    out += folded(field.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return out;
    out += "\r\n";
    start = end + 2;
  }
}

// Room for what may stand before and after a name on its line: "From: " or a
// folding blank, the quotes and a comma.
constexpr size_t nameLineRoom = 998 - 10;

std::string mailbox(const Party &party) {
  std::string name = oneLine(party.name);
  if (name.empty()) return "<" + party.address + ">";
  std::string shown;
  if (isAscii(name) && name.find("=?") == std::string::npos && longestWord(name) <= nameLineRoom) {
    shown = "\"";
    for (char c : name) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
      if (c == '"' || c == '\\') shown += '\\';
      shown += c;
    }
    shown += "\"";
  } else {
    shown = encodedWords(name);
  }
  return shown + " <" + party.address + ">";
}

// Lines ended by CRLF, whatever ended them before.
std::string crlfLines(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

bool needsQuotedPrintable(const std::string &body) {
  if (!isAscii(body)) return true;
  size_t lineLength = 0;
  for (char c : body) {
    if (c == '\n') {
      lineLength = 0;
      continue;
    }
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r') || ++lineLength > 998) return true;
  }
  return false;
}

// The body part's header lines and its encoded text.
std::string textPart(const std::string &body) {
  std::string text = crlfLines(body);
  std::string out;
  if (needsQuotedPrintable(text)) {
    out = std::string("Content-Type: text/plain; charset=") + charsetOf(body) +
          "\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" + quotedPrintable(text);
  } else {
    out = "Content-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit\r\n\r\n" + text;
  }
  // The text ends with a line end, whether or not it had one.
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
  return out;
}

// A file name for a parameter: characters that could end the parameter or the
// line become underscores.
std::string parameterName(const std::string &name) {
  std::string out;
  for (unsigned char c : name) out += (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') ? '_' : static_cast<char>(c);
  return out.empty() ? std::string("attachment") : out;
}

std::string randomToken() {
  std::random_device device;
  char text[40];
  std::snprintf(text, sizeof text, "%08x%08x", device(), device());
  return text;
}

std::string dateNow() {
  char text[64];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S %z", &local);
  return text;
}

}  // namespace

bool validAddress(const std::string &address) {
  if (address.empty() || address.size() > 254) return false;
  size_t at = address.find('@');
  if (at == std::string::npos || at == 0 || at + 1 == address.size() || address.find('@', at + 1) != std::string::npos)
    return false;
  for (size_t i = 0; i < at; ++i) {
    unsigned char c = static_cast<unsigned char>(address[i]);
    if (c <= 0x20 || c >= 0x7F || std::strchr("()<>[]:;,\\\"", c)) return false;
  }
  std::string domain = address.substr(at + 1);
  if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string::npos) return false;
  for (unsigned char c : domain)
    if (!std::isalnum(c) && c != '-' && c != '.') return false;
  return true;
}

std::string compose(const Message &message, const std::string &messageIdDomain) {
  std::string out;
  out += "Date: " + dateNow() + "\r\n";
  out += foldedLines("From: " + mailbox(message.from)) + "\r\n";
  std::string to, cc;
  for (const Party &party : message.recipients) {
    std::string &list = party.recipientClass == 2 ? cc : to;
    if (party.recipientClass == 3) continue;
    if (!list.empty()) list += ",\r\n ";
    list += mailbox(party);
  }
  if (!to.empty()) out += foldedLines("To: " + to) + "\r\n";
  if (!cc.empty()) out += foldedLines("Cc: " + cc) + "\r\n";
  if (!message.subject.empty()) out += foldedLines("Subject: " + headerText(message.subject)) + "\r\n";
  out += "Message-ID: <" + randomToken() + "." + std::to_string(getpid()) + "@" + messageIdDomain + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  if (message.attachments.empty()) return out + textPart(message.body);
  std::string boundary = "=_kestrelon_" + randomToken();
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  out += "--" + boundary + "\r\n" + textPart(message.body);
  for (const Attachment &attachment : message.attachments) {
    std::string name = parameterName(attachment.fileName);
    out += "--" + boundary + "\r\n";
    out += "Content-Type: application/octet-stream; name=\"" + name + "\"\r\n";
    out += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    std::string encoded = base64(attachment.content);
    for (size_t i = 0; i < encoded.size(); i += 76) out += encoded.substr(i, 76) + "\r\n";
  }
  return out + "--" + boundary + "--\r\n";
}

}  // namespace mailtext
