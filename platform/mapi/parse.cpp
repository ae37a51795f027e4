// What a stored message holds: its header fields, its parts and their texts.
#include <cctype>
#include <cstdio>

#include "platform/mapi/encodings.h"
#include "platform/mapi/message.h"

namespace mailtext {

namespace {

struct Header {
  std::string name;  // lower case
  std::string value;
};

struct Entity {
  std::vector<Header> headers;
  std::string body;
};

// Reads header lines up to the first empty line, dropping a CR before each LF. A line starting
// with a blank is joined, blank kept, to the field before it, and a line without a colon is
// dropped. The rest is the body, unchanged. Example: "Subject: a\r\n b\r\n\r\nhi" gives the field
// subject = "a b" and the body "hi".
Entity splitEntity(const std::string &text) {
  Entity entity;
  size_t i = 0;
  std::string current;
  auto flush = [&] {
    size_t colon = current.find(':');
    if (colon != std::string::npos) {
      std::string name = current.substr(0, colon);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
      std::string value = current.substr(colon + 1);
      size_t first = value.find_first_not_of(" \t");
      value = first == std::string::npos ? std::string() : value.substr(first);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
      entity.headers.push_back({lowered(name), value});
    }
    current.clear();
  };
  while (i < text.size()) {
    size_t end = text.find('\n', i);
    size_t next = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(i, (end == std::string::npos ? text.size() : end) - i);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    i = next;
    if (line.empty()) break;
    // A blank-led line with no field before it goes to the else branch and starts a field of its
    // own.
    if ((line[0] == ' ' || line[0] == '\t') && !current.empty()) {
      current += line;
    } else {
      if (!current.empty()) flush();
      current = line;
    }
  }
  if (!current.empty()) flush();
  // A text with no empty line, or nothing after it, has an empty body.
  entity.body = i < text.size() ? text.substr(i) : std::string();
  return entity;
}

// The first field of that name wins; a missing field and an empty one both give an empty string.
std::string headerValue(const Entity &entity, const char *name) {
  for (const Header &header : entity.headers)
    if (header.name == name) return header.value;
  return std::string();
}

// "type/subtype" in lower case, and the parameters asked for.
std::string mediaType(const std::string &value) {
  // Only the text before the first ';', trimmed and lowered: " Text/HTML ; charset=x" gives
  // "text/html".
  std::string type = lowered(value.substr(0, value.find(';')));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
  size_t first = type.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : type.substr(first);
}

// Walks the ';'-separated parameters and returns the first whose lowered name equals wanted, so
// wanted must be lower case. Quoted values take backslash escapes; unquoted ones lose trailing
// blanks. Example: `x; Name="a\"b"` with "name" gives `a"b`. Gives empty when absent.
std::string parameter(const std::string &value, const std::string &wanted) {
  size_t i = value.find(';');
  while (i != std::string::npos && i < value.size()) {
    ++i;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    size_t equals = value.find('=', i);
    if (equals == std::string::npos) break;
    std::string name = lowered(value.substr(i, equals - i));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    i = equals + 1;
    std::string result;
    if (i < value.size() && value[i] == '"') {
      for (++i; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        result += value[i];
      }
      i = value.find(';', i);
    } else {
      size_t end = value.find(';', i);
      result = value.substr(i, end == std::string::npos ? std::string::npos : end - i);
      while (!result.empty() && (result.back() == ' ' || result.back() == '\t')) result.pop_back();
      i = end;
    }
    if (name == wanted) return result;
  }
  return std::string();
}

// Substring matches on the lowered field, so "BASE64" also counts; any other encoding leaves the
// body as stored.
std::string transferDecoded(const Entity &entity) {
  std::string encoding = lowered(headerValue(entity, "content-transfer-encoding"));
  if (encoding.find("base64") != std::string::npos) return unbase64(entity.body);
  if (encoding.find("quoted-printable") != std::string::npos) return unquotePrintable(entity.body, false);
  return entity.body;
}

// A CR is dropped only before an LF; a lone CR stays.
std::string lfLines(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// "--boundary" or "--boundary--", with nothing after it but blanks.
bool isDelimiter(const std::string &line, const std::string &delimiter) {
  // A line that starts with the delimiter is at least as long as it, so the compare below starts
  // within the line. With boundary "b", "--b--  " matches and "--bx" does not.
  if (line.compare(0, delimiter.size(), delimiter) != 0) return false;
  size_t rest = delimiter.size();
  if (line.compare(rest, 2, "--") == 0) rest += 2;
  return line.find_first_not_of(" \t", rest) == std::string::npos;
}

// bodyFound is shared by the whole recursion, so only the first fitting text/plain leaf becomes
// the body. Multiparts more than 8 levels deep are not split and end up as one attachment.
void readEntity(const Entity &entity, Message &message, bool &bodyFound, int depth) {
  std::string contentType = headerValue(entity, "content-type");
  std::string type = mediaType(contentType);
  // A part without a media type counts as text/plain.
  if (type.empty()) type = "text/plain";
  if (type.compare(0, 10, "multipart/") == 0 && depth < 8) {
    std::string boundary = parameter(contentType, "boundary");
    if (boundary.empty()) return;
    std::string delimiter = "--" + boundary;
    const std::string &body = entity.body;
    size_t at = 0;
    std::vector<std::string> parts;
    size_t partStart = std::string::npos;
    // Text before the first delimiter is never kept, since partStart is still unset there, and the
    // scan stops at the closing delimiter, dropping what follows it.
    while (at <= body.size()) {
      size_t end = body.find('\n', at);
      size_t lineEnd = end == std::string::npos ? body.size() : end;
      std::string line = body.substr(at, lineEnd - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (isDelimiter(line, delimiter)) {
        if (partStart != std::string::npos) {
          size_t partEnd = at;
          // The line end before a delimiter belongs to the delimiter.
          if (partEnd > partStart && body[partEnd - 1] == '\n') --partEnd;
          if (partEnd > partStart && body[partEnd - 1] == '\r') --partEnd;
          parts.push_back(body.substr(partStart, partEnd - partStart));
        }
        // Safe to compare past the delimiter: isDelimiter has shown the line starts with it.
        if (line.compare(delimiter.size(), 2, "--") == 0) break;
        partStart = end == std::string::npos ? body.size() : end + 1;
      }
      if (end == std::string::npos) break;
      at = end + 1;
    }
    for (const std::string &part : parts) readEntity(splitEntity(part), message, bodyFound, depth + 1);
    return;
  }
  std::string disposition = headerValue(entity, "content-disposition");
  std::string fileName = parameter(disposition, "filename");
  if (fileName.empty()) fileName = parameter(contentType, "name");
  // A part is an attachment when its disposition says so or it has any file name, from filename or
  // else the type's name parameter.
  bool attachment = lowered(disposition).compare(0, 10, "attachment") == 0 || !fileName.empty();
  // Example: a multipart/alternative of text/plain and text/html gives the plain text as the body
  // and the HTML as an attachment with an empty name.
  if (type == "text/plain" && !attachment && !bodyFound) {
    message.body = lfLines(toUtf8(transferDecoded(entity), parameter(contentType, "charset")));
    bodyFound = true;
    return;
  }
  // Attachments are transfer-decoded only; their charset is not converted.
  message.attachments.push_back({decodeWords(fileName), transferDecoded(entity)});
}

// "Name <address>", "address (Name)" or "address" into a party.
Party readMailbox(const std::string &text) {
  Party party;
  // The last '<' is used, so a name holding '<' still yields the bracketed address. Without
  // brackets, text holding '@' is an address with an optional "(Name)" after it; anything else is
  // only a name and leaves the address empty.
  size_t open = text.rfind('<');
  size_t close = open == std::string::npos ? open : text.find('>', open);
  std::string name;
  if (close != std::string::npos) {
    party.address = text.substr(open + 1, close - open - 1);
    name = text.substr(0, open);
  } else if (text.find('@') != std::string::npos) {
    size_t paren = text.find('(');
    party.address = text.substr(0, paren);
    // Without ')' the length overflows and substr takes the rest of the text as the name.
    if (paren != std::string::npos) name = text.substr(paren + 1, text.find(')', paren) - paren - 1);
  } else {
    name = text;
  }
  auto trim = [](std::string value) {
    size_t first = value.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    size_t last = value.find_last_not_of(" \t");
    return value.substr(first, last - first + 1);
  };
  party.address = trim(party.address);
  name = trim(name);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    std::string unquoted;
    for (size_t i = 1; i + 1 < name.size(); ++i) {
      // A backslash just before the closing quote is kept as it is.
      if (name[i] == '\\' && i + 2 < name.size()) ++i;
      unquoted += name[i];
    }
    name = unquoted;
  }
  party.name = toUtf8(decodeWords(name), "");
  return party;
}

// Addresses separated by commas outside quotes and angle brackets.
std::vector<std::string> splitAddresses(const std::string &text) {
  std::vector<std::string> out;
  std::string current;
  bool quoted = false;
  int angle = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // An escaped character inside quotes is copied with its backslash, so an escaped quote does
    // not end the quoting.
    if (c == '\\' && quoted && i + 1 < text.size()) {
      current += c;
      current += text[++i];
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '<') ++angle;
    if (!quoted && c == '>' && angle > 0) --angle;
    if (c == ',' && !quoted && angle == 0) {
      out.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  // Only a trailing piece is skipped when blank; an empty piece between two commas is still passed
  // on.
  if (current.find_first_not_of(" \t") != std::string::npos) out.push_back(current);
  return out;
}

// "Tue, 15 Dec 2026 10:54:35 +0000" as "2026/12/15 10:54"; empty when it is not
// a date.
std::string receivedDate(const std::string &text) {
  static const char *const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
  std::string value = text;
  size_t comma = value.find(',');
  if (comma != std::string::npos) value = value.substr(comma + 1);
  int day = 0, year = 0, hour = 0, minute = 0;
  char month[4] = {0};
  // The weekday before the comma is dropped; seconds and zone are ignored, so the time stays as
  // written. %3s reads at most three characters, which month[4] holds.
  if (std::sscanf(value.c_str(), " %d %3s %d %d:%d", &day, month, &year, &hour, &minute) != 5) return "";
  int monthNumber = 0;
  for (int m = 0; m < 12; ++m)
    if (lowered(month) == months[m]) monthNumber = m + 1;
  // Day 31 is accepted for any month.
  if (monthNumber == 0 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59) return "";
  // Two-digit years: 26 gives 2026, 87 gives 1987.
  if (year < 100) year += year < 50 ? 2000 : 1900;
  if (year > 9999) return "";
  char out[32];
  std::snprintf(out, sizeof out, "%04d/%02d/%02d %02d:%02d", year, monthNumber, day, hour, minute);
  return out;
}

}  // namespace

// Fields come from the top-level headers only, while readEntity goes through the nested parts for
// the body and attachments.
Message parse(const std::string &text) {
  Message message;
  Entity entity = splitEntity(text);
  message.from = readMailbox(headerValue(entity, "from"));
  message.subject = toUtf8(decodeWords(headerValue(entity, "subject")), "");
  message.date = receivedDate(headerValue(entity, "date"));
  // To recipients come before Cc ones, and each field may be repeated; Bcc is not read.
  for (const char *field : {"to", "cc"}) {
    for (const Header &header : entity.headers) {
      if (header.name != field) continue;
      for (const std::string &one : splitAddresses(header.value)) {
        Party party = readMailbox(one);
        // field[0] tells "cc" (class 2) from "to" (class 1).
        party.recipientClass = field[0] == 'c' ? 2 : 1;
        message.recipients.push_back(party);
      }
    }
  }
  bool bodyFound = false;
  readEntity(entity, message, bodyFound, 0);
  return message;
}

}  // namespace mailtext
