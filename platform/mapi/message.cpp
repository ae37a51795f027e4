/*
 * Turns a Message into mail text for sending, and received mail text back into a Message. compose
 * writes the header fields, folded and with non-ASCII text as encoded words, then either one text
 * part or a multipart/mixed body whose attachments are base64. parse splits the header fields from
 * the body with splitEntity and reads sender, subject, date and To/Cc recipients. readEntity then
 * walks nested multipart parts: the first plain text part without a file name becomes the body,
 * and every other leaf becomes an attachment. Text read in any charset comes out as UTF-8 through
 * iconv.
 */
#include "platform/mapi/message.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include <iconv.h>
#include <unistd.h>

namespace mailtext {

namespace {

// The index of a letter is its 6-bit value; unbase64 gets the value back from the letter's
// position in this array.
const char base64Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool isAscii(const std::string &text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// The length of the UTF-8 sequence that starts at i, or 0 when none starts there.
size_t utf8SequenceAt(const std::string &text, size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  // The lead byte gives the length: 110xxxxx means 2 bytes, 1110xxxx means 3 and 11110xxx means 4.
  // For example 0xC3 >> 5 is 6, so 2. A continuation byte or another high byte gives 0.
  size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  // A sequence cut short by the end of the text counts as no sequence.
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  return length;
}

bool isUtf8(const std::string &text) {
  for (size_t i = 0; i < text.size();) {
    size_t length = utf8SequenceAt(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

const char *charsetOf(const std::string &text) {
  if (isAscii(text)) return "us-ascii";
  // Text that is neither ASCII nor valid UTF-8 is labelled ISO-8859-1, where every byte stands for
  // a character.
  return isUtf8(text) ? "utf-8" : "iso-8859-1";
}

std::string base64(const std::string &data) {
  std::string out;
  size_t i = 0;
  // Whole groups of three bytes give four letters each; "Man" is 0x4D616E and gives "TWFu".
  for (; i + 2 < data.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(data[i]) << 16 | static_cast<unsigned char>(data[i + 1]) << 8 |
                 static_cast<unsigned char>(data[i + 2]);
    out += base64Letters[v >> 18];
    out += base64Letters[(v >> 12) & 63];
    out += base64Letters[(v >> 6) & 63];
    out += base64Letters[v & 63];
  }
  // A tail of one byte gives two letters and "==" ("M" gives "TQ=="). A tail of two bytes gives
  // three letters and "=".
  if (i < data.size()) {
    unsigned v = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += base64Letters[v >> 18];
    out += base64Letters[(v >> 12) & 63];
    out += i + 1 < data.size() ? base64Letters[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string unbase64(const std::string &text) {
  std::string out;
  unsigned value = 0;
  int bits = 0;
  // Any character outside the alphabet is skipped, including "=" padding and line ends. A byte is
  // put out each time 8 bits have gathered; "TQ==" gives 12 bits, one byte 'M' and 4 bits left
  // over, which are dropped. High bits shifted out of value are never needed.
  for (char c : text) {
    // The nul check comes first because strchr would find the array's terminator for '\0'.
    const char *at = c ? std::strchr(base64Letters, c) : nullptr;
    if (!at) continue;
    value = (value << 6) | static_cast<unsigned>(at - base64Letters);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Quoted-printable, or the Q form of an encoded word (underscores for blanks).
std::string unquotePrintable(const std::string &text, bool encodedWord) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (encodedWord && c == '_') {
      out += ' ';
    } else if (c == '=' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else if (c == '=' && !encodedWord) {
      // A soft line break: "=" at the end of a line.
      size_t k = i + 1;
      while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
      if (k < text.size() && text[k] == '\r') ++k;
      if (k >= text.size() || text[k] == '\n') {
        // The "=", any blanks after it and the line end all vanish: i is left on the LF, which the
        // loop's ++i steps past.
        i = k;
      } else {
        out += c;
      }
    } else {
      out += c;
    }
  }
  return out;
}

std::string lowered(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The text in UTF-8. A charset that cannot be converted leaves the bytes as they
// are when they already are UTF-8, and reads them as ISO-8859-1 otherwise.
std::string toUtf8(const std::string &text, std::string charset) {
  charset = lowered(charset);
  // ASCII text is returned unchanged whatever charset it claims.
  if (isAscii(text) || charset == "utf-8" || charset == "utf8") return text;
  // With no label, or an ASCII label on 8-bit bytes, the charset is guessed: UTF-8 when the bytes
  // are valid UTF-8, else ISO-8859-1.
  if (charset.empty() || charset == "us-ascii") charset = isUtf8(text) ? "utf-8" : "iso-8859-1";
  if (charset == "utf-8") return text;
  iconv_t converter = iconv_open("UTF-8", charset.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    if (isUtf8(text)) return text;
    converter = iconv_open("UTF-8", "ISO-8859-1");
    if (converter == reinterpret_cast<iconv_t>(-1)) return text;
  }
  std::string out;
  // iconv wants a non-const input pointer, so it works on a copy.
  std::string input = text;
  char *in = &input[0];
  size_t inLeft = input.size();
  char room[1024];
  while (inLeft > 0) {
    char *outPointer = room;
    size_t outLeft = sizeof room;
    // E2BIG only means room is full, so the loop runs again with an empty room. Any other failure,
    // such as an invalid or incomplete sequence, skips one byte and goes on.
    size_t done = iconv(converter, &in, &inLeft, &outPointer, &outLeft);
    // What was converted before a failure is kept, since it is appended before the error is looked
    // at.
    out.append(room, sizeof room - outLeft);
    if (done == static_cast<size_t>(-1) && errno != E2BIG) {
      // A byte the charset does not know is skipped.
      ++in;
      --inLeft;
    }
  }
  iconv_close(converter);
  return out;
}

// A text for a header line: CR and LF become blanks, so it stays one line.
std::string oneLine(const std::string &text) {
  std::string out = text;
  for (char &c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// Encoded words ("=?utf-8?B?...?="), each short enough to stand after a header
// name within 78 characters (39 bytes of text at most), cut only
// between characters, joined by folding whitespace.
std::string encodedWords(const std::string &text) {
  // One charset is chosen for the whole text; when it is not UTF-8, the text is cut at any byte.
  std::string charset = charsetOf(text);
  bool utf8 = charset == "utf-8";
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size()) {
      size_t length = utf8 ? utf8SequenceAt(text, end) : 1;
      if (length == 0) length = 1;
      // 39 bytes give 52 base64 letters, and with "=?utf-8?B?" and "?=" a word is 64 characters. A
      // character is at most 4 bytes, so each word takes at least one and the loop always moves
      // on.
      if (end + length - i > 39) break;
      end += length;
    }
    // Readers drop the whitespace between two encoded words, so the text comes back whole;
    // decodeWords does the same.
    if (!out.empty()) out += "\r\n ";
    out += "=?" + charset + "?B?" + base64(text.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

// A header text that may hold any characters.
std::string headerText(const std::string &text) {
  std::string line = oneLine(text);
  bool plain = isAscii(line);
  for (unsigned char c : line)
    if (c < 0x20 || c == 0x7F) plain = false;
  // Plain text goes out as it is only while it has no control characters (a tab counts as one), at
  // most 900 bytes, and no "=?" that a reader would take for an encoded word.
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
  // Cuts are only made before the last visible character, so trailing blanks never end up on a
  // line of their own.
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
    // Later lines start at their cut blank. That blank is skipped because nothing visible comes
    // before it, so the same cut is never taken twice.
    for (size_t i = start == 0 && nameEnd != std::string::npos ? nameEnd + 1 : start;
         i < line.size() && i < lastVisible; ++i) {
      if (line[i] != ' ' && line[i] != '\t') {
        visible = true;
        continue;
      }
      if (!visible) continue;
      // Keeps the last blank within 78 columns. The first blank beyond them is taken only when
      // none came before, and then the scan stops. Example: a 90-character line with blanks at 8,
      // 40 and 85 is cut at 40, leaving 50 characters.
      if (i - start <= wanted || cut == std::string::npos) cut = i;
      if (i - start > wanted) break;
    }
    // With no usable blank, the rest stays one long line.
    if (cut == std::string::npos) break;
    out.append(line, start, cut - start);
    out += "\r\n";
    // The cut blank begins the next line, so taking out the CRLF gives the original line back.
    start = cut;
  }
  return out + line.substr(start);
}

// A header field whose lines may already be folded, each line folded as above.
std::string foldedLines(const std::string &field) {
  // Breaks made by earlier steps, such as the ",\r\n " between addresses or the "\r\n " between
  // encoded words, are kept, and each piece is folded on its own.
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
  // With no name, only the bracketed address is written.
  if (name.empty()) return "<" + party.address + ">";
  std::string shown;
  // An ASCII name is quoted, with backslashes before '"' and '\'. It must hold no "=?" and have no
  // run longer than a line can hold; anything else becomes encoded words.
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
  // CRLF, a lone CR and a lone LF each become one CRLF; "a\rb\nc\r\n" gives "a\r\nb\r\nc\r\n".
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
    // Any control character but tab and CR, or a line longer than 998 characters, also calls for
    // quoted-printable.
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r') || ++lineLength > 998) return true;
  }
  return false;
}

std::string quotedPrintable(const std::string &text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  size_t lineLength = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\r\n";
      lineLength = 0;
      ++i;
      continue;
    }
    // A blank or tab that ends a line is encoded, for example as "=20", so that it is not lost as
    // trailing whitespace.
    bool lineEnds = i + 1 == text.size() || text[i + 1] == '\r';
    std::string piece;
    if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEnds)) {
      piece = std::string(1, static_cast<char>(c));
    } else {
      // Bytes outside printable ASCII, and "=" itself, become "=" plus two hex digits; the UTF-8
      // bytes C3 A9 give "=C3=A9".
      piece = std::string("=") + hex[c >> 4] + hex[c & 15];
    }
    // A soft break "=\r\n" comes before any piece that would pass 75 characters, so a line with
    // its "=" is at most 76. Encoded triplets are never split.
    if (lineLength + piece.size() > 75) {
      out += "=\r\n";
      lineLength = 0;
    }
    out += piece;
    lineLength += piece.size();
  }
  return out;
}

// The body part's header lines and its encoded text.
std::string textPart(const std::string &body) {
  std::string text = crlfLines(body);
  std::string out;
  if (needsQuotedPrintable(text)) {
    // The charset is taken from the original body; crlfLines changed only line ends, so it comes
    // out the same.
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
  // An empty name, or one with no characters at all, gets the name "attachment".
  return out.empty() ? std::string("attachment") : out;
}

std::string randomToken() {
  std::random_device device;
  char text[40];
  // Two 32-bit values from random_device give 16 hex digits.
  std::snprintf(text, sizeof text, "%08x%08x", device(), device());
  return text;
}

std::string dateNow() {
  char text[64];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Local time with its numeric offset: day name, day, month name, year, time and zone.
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S %z", &local);
  return text;
}

// ---- reading

struct Header {
  std::string name;  // lower case
  std::string value;
};

struct Entity {
  std::vector<Header> headers;
  std::string body;
};

// Header lines run up to the first empty line. A line starting with a blank or tab continues the
// field before it and is joined without its line end. A line with no colon is dropped. Everything
// after the empty line is the body; with no empty line, the body is empty.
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
    // An empty line, after its CR is removed, ends the header, and i already points past it.
    if (line.empty()) break;
    if ((line[0] == ' ' || line[0] == '\t') && !current.empty()) {
      current += line;
    } else {
      if (!current.empty()) flush();
      current = line;
    }
  }
  if (!current.empty()) flush();
  entity.body = i < text.size() ? text.substr(i) : std::string();
  return entity;
}

std::string headerValue(const Entity &entity, const char *name) {
  // Only the first field of that name counts.
  for (const Header &header : entity.headers)
    if (header.name == name) return header.value;
  return std::string();
}

// Encoded words decoded into UTF-8; blanks between two encoded words go.
std::string decodeWords(const std::string &text) {
  std::string out;
  size_t i = 0;
  bool lastWasWord = false;
  std::string pendingBlanks;
  while (i < text.size()) {
    if (text.compare(i, 2, "=?") == 0) {
      size_t q1 = text.find('?', i + 2);
      size_t q2 = q1 == std::string::npos ? q1 : text.find('?', q1 + 1);
      size_t close = q2 == std::string::npos ? q2 : text.find("?=", q2 + 1);
      // A word needs "=?charset?X?data?=" with exactly one letter X. Anything else is copied
      // character by character.
      if (close != std::string::npos && q2 == q1 + 2) {
        std::string charset = text.substr(i + 2, q1 - i - 2);
        size_t star = charset.find('*');  // a language tag
        // A language tag after '*' in the charset is cut off before the charset reaches iconv.
        if (star != std::string::npos) charset.erase(star);
        char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(text[q1 + 1])));
        std::string data = text.substr(q2 + 1, close - q2 - 1);
        // B means base64; any other letter is read as the Q form.
        std::string bytes = kind == 'B' ? unbase64(data) : unquotePrintable(data, true);
        // Blanks held before a word are dropped when the item before was also a word. So
        // "=?utf-8?B?QQ==?= =?utf-8?B?Qg==?=" gives "AB".
        if (!lastWasWord) out += pendingBlanks;
        pendingBlanks.clear();
        out += toUtf8(bytes, charset);
        lastWasWord = true;
        i = close + 2;
        continue;
      }
    }
    char c = text[i++];
    if (c == ' ' || c == '\t') {
      pendingBlanks += c;
      continue;
    }
    out += pendingBlanks;
    pendingBlanks.clear();
    out += c;
    lastWasWord = false;
  }
  // Blanks at the end are kept.
  return out + pendingBlanks;
}

// "type/subtype" in lower case, and the parameters asked for.
std::string mediaType(const std::string &value) {
  // "Text/Plain; charset=x" gives "text/plain".
  std::string type = lowered(value.substr(0, value.find(';')));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
  size_t first = type.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : type.substr(first);
}

// Parameters are separated by ';'. Names are matched in lower case and the first match is
// returned, or an empty string when there is none. Quoted values drop their backslash escapes:
// filename="a\"b.txt" gives a"b.txt. Values without quotes run to the next ';' with trailing
// blanks trimmed.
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

std::string transferDecoded(const Entity &entity) {
  std::string encoding = lowered(headerValue(entity, "content-transfer-encoding"));
  if (encoding.find("base64") != std::string::npos) return unbase64(entity.body);
  if (encoding.find("quoted-printable") != std::string::npos) return unquotePrintable(entity.body, false);
  // 7bit, 8bit, binary or a missing header leave the body as it is.
  return entity.body;
}

std::string lfLines(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR that comes before an LF is removed; a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// "--boundary" or "--boundary--", with nothing after it but blanks.
bool isDelimiter(const std::string &line, const std::string &delimiter) {
  if (line.compare(0, delimiter.size(), delimiter) != 0) return false;
  size_t rest = delimiter.size();
  // The prefix match means rest is at most the line's length, so compare cannot throw.
  if (line.compare(rest, 2, "--") == 0) rest += 2;
  return line.find_first_not_of(" \t", rest) == std::string::npos;
}

void readEntity(const Entity &entity, Message &message, bool &bodyFound, int depth) {
  std::string contentType = headerValue(entity, "content-type");
  std::string type = mediaType(contentType);
  // A part without Content-Type counts as plain text, so a message with no MIME headers still
  // gives its body.
  if (type.empty()) type = "text/plain";
  // Below 8 levels of nesting, a multipart is split. A multipart deeper than that is taken as one
  // leaf and ends up an attachment.
  if (type.compare(0, 10, "multipart/") == 0 && depth < 8) {
    std::string boundary = parameter(contentType, "boundary");
    // A multipart without a boundary adds nothing.
    if (boundary.empty()) return;
    std::string delimiter = "--" + boundary;
    const std::string &body = entity.body;
    size_t at = 0;
    std::vector<std::string> parts;
    size_t partStart = std::string::npos;
    // Using <= lets a last line without LF still be checked as a delimiter. Text before the first
    // delimiter is ignored, and a part is only kept once the next delimiter line is seen.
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
          // The CRLF before a delimiter is removed, so "hello\r\n--b" gives the part "hello".
          if (partEnd > partStart && body[partEnd - 1] == '\r') --partEnd;
          parts.push_back(body.substr(partStart, partEnd - partStart));
        }
        // The closing delimiter ends the scan, and whatever follows it is ignored.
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
  // Any file name, from Content-Disposition or from Content-Type's name, makes the part an
  // attachment.
  bool attachment = lowered(disposition).compare(0, 10, "attachment") == 0 || !fileName.empty();
  // Only the first plain text part that is not an attachment becomes the body, in UTF-8 with LF
  // line ends. Later ones fall through to the attachments.
  if (type == "text/plain" && !attachment && !bodyFound) {
    message.body = lfLines(toUtf8(transferDecoded(entity), parameter(contentType, "charset")));
    bodyFound = true;
    return;
  }
  // HTML parts, later text parts and nested multiparts past the depth limit are all stored here.
  // Their names may be empty.
  message.attachments.push_back({decodeWords(fileName), transferDecoded(entity)});
}

// "Name <address>", "address (Name)" or "address" into a party.
Party readMailbox(const std::string &text) {
  Party party;
  // The last '<' with a '>' after it marks the address, and the text before it is the name.
  // Without brackets, text with '@' is an address with an optional name in parentheses. Anything
  // else is only a name.
  size_t open = text.rfind('<');
  size_t close = open == std::string::npos ? open : text.find('>', open);
  std::string name;
  if (close != std::string::npos) {
    party.address = text.substr(open + 1, close - open - 1);
    name = text.substr(0, open);
  } else if (text.find('@') != std::string::npos) {
    size_t paren = text.find('(');
    party.address = text.substr(0, paren);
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
      // A backslash drops out and the character after it is kept. One just before the closing
      // quote stays as it is.
      if (name[i] == '\\' && i + 2 < name.size()) ++i;
      unquoted += name[i];
    }
    name = unquoted;
  }
  // Raw 8-bit names are guessed as UTF-8 or ISO-8859-1. Decoded words are already UTF-8 and pass
  // through unchanged.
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
    // Inside quotes, an escaped character is copied with its backslash, so an escaped '"' does not
    // end the quote.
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
  // Only the last piece is dropped when it is blank; pieces between two commas are kept.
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
  // A day name before the comma is optional.
  if (comma != std::string::npos) value = value.substr(comma + 1);
  int day = 0, year = 0, hour = 0, minute = 0;
  char month[4] = {0};
  // Seconds and the zone are not read, and the time is kept as written, with no zone applied. The
  // month is up to 3 letters in a 4-byte buffer that holds its terminator.
  if (std::sscanf(value.c_str(), " %d %3s %d %d:%d", &day, month, &year, &hour, &minute) != 5) return "";
  int monthNumber = 0;
  for (int m = 0; m < 12; ++m)
    if (lowered(month) == months[m]) monthNumber = m + 1;
  if (monthNumber == 0 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59) return "";
  // Two-digit years below 50 go to 2000s and others to 1900s: 7 gives 2007 and 99 gives 1999.
  if (year < 100) year += year < 50 ? 2000 : 1900;
  if (year > 9999) return "";
  char out[32];
  std::snprintf(out, sizeof out, "%04d/%02d/%02d %02d:%02d", year, monthNumber, day, hour, minute);
  return out;
}

}  // namespace

bool validAddress(const std::string &address) {
  // An address has 1 to 254 bytes and exactly one '@', which is neither first nor last.
  if (address.empty() || address.size() > 254) return false;
  size_t at = address.find('@');
  if (at == std::string::npos || at == 0 || at + 1 == address.size() || address.find('@', at + 1) != std::string::npos)
    return false;
  for (size_t i = 0; i < at; ++i) {
    unsigned char c = static_cast<unsigned char>(address[i]);
    // The part before '@' must be printable ASCII with no blanks and none of these special
    // characters.
    if (c <= 0x20 || c >= 0x7F || std::strchr("()<>[]:;,\\\"", c)) return false;
  }
  std::string domain = address.substr(at + 1);
  // The domain holds only letters, digits, '-' and '.', and has no leading, trailing or doubled
  // dot.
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
    // Class 2 goes to Cc and class 3 (Bcc) is left out. Every other class, 0 and 1 included, goes
    // to To.
    std::string &list = party.recipientClass == 2 ? cc : to;
    if (party.recipientClass == 3) continue;
    // Each address after the first starts a new folded line.
    if (!list.empty()) list += ",\r\n ";
    list += mailbox(party);
  }
  if (!to.empty()) out += foldedLines("To: " + to) + "\r\n";
  if (!cc.empty()) out += foldedLines("Cc: " + cc) + "\r\n";
  if (!message.subject.empty()) out += foldedLines("Subject: " + headerText(message.subject)) + "\r\n";
  // The Message-ID joins a random token, the process id and the given domain.
  out += "Message-ID: <" + randomToken() + "." + std::to_string(getpid()) + "@" + messageIdDomain + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  // Without attachments, the text part's Content-Type and encoding lines follow MIME-Version
  // directly.
  if (message.attachments.empty()) return out + textPart(message.body);
  // Quoted-printable and base64 output never hold '=' followed by '_', so those parts cannot
  // contain the delimiter. The random token keeps a clash with 7bit text unlikely.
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
    // Base64 goes out in lines of 76 letters, each ended by CRLF.
    for (size_t i = 0; i < encoded.size(); i += 76) out += encoded.substr(i, 76) + "\r\n";
  }
  // The closing delimiter, with "--" after the boundary, ends the multipart.
  return out + "--" + boundary + "--\r\n";
}

Message parse(const std::string &text) {
  Message message;
  Entity entity = splitEntity(text);
  message.from = readMailbox(headerValue(entity, "from"));
  message.subject = toUtf8(decodeWords(headerValue(entity, "subject")), "");
  message.date = receivedDate(headerValue(entity, "date"));
  // Every To field is read first, then every Cc field, in the order the fields appear.
  for (const char *field : {"to", "cc"}) {
    for (const Header &header : entity.headers) {
      if (header.name != field) continue;
      for (const std::string &one : splitAddresses(header.value)) {
        Party party = readMailbox(one);
        // The first letter tells "cc" (class 2) from "to" (class 1).
        party.recipientClass = field[0] == 'c' ? 2 : 1;
        message.recipients.push_back(party);
      }
    }
  }
  bool bodyFound = false;
  // The walk starts at depth 0. bodyFound makes sure only one text part becomes the body.
  readEntity(entity, message, bodyFound, 0);
  return message;
}

}  // namespace mailtext
