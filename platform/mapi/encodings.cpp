// The encodings of mail texts: base64, quoted-printable, the encoded words of
// header texts, and charsets to UTF-8.
#include "platform/mapi/encodings.h"

#include <cerrno>
#include <cstring>

#include <iconv.h>

namespace mailtext {

namespace {

// A 6-bit value is the index of its letter here; unbase64 finds the value again from the letter's
// position.
const char base64Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The length of the UTF-8 sequence that starts at i, or 0 when none starts there.
size_t utf8SequenceAt(const std::string &text, size_t i) {
  // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is 4.
  // A continuation byte or 0xF8 and above gives 0. For example 0xC3 >> 5 is 6, so the length is 2.
  unsigned char c = static_cast<unsigned char>(text[i]);
  size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  // A sequence cut short by the end of the text, or one whose later bytes are not all 10xxxxxx,
  // counts as none.
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  return length;
}

// Gives -1 for anything but a hex digit; either case of letter is taken.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool isAscii(const std::string &text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// Walks whole sequences from the start, so an empty text counts as UTF-8.
bool isUtf8(const std::string &text) {
  for (size_t i = 0; i < text.size();) {
    size_t length = utf8SequenceAt(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// ASCII is tested first, so text that is both ASCII and UTF-8 is labelled "us-ascii". Any other
// bytes that are not UTF-8 are labelled Latin-1.
const char *charsetOf(const std::string &text) {
  if (isAscii(text)) return "us-ascii";
  return isUtf8(text) ? "utf-8" : "iso-8859-1";
}

// Each three bytes become four letters. A last single byte gives two letters and "==", and a last
// pair gives three letters and "=": "Ma" gives "TWE=".
std::string base64(const std::string &data) {
  std::string out;
  size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(data[i]) << 16 | static_cast<unsigned char>(data[i + 1]) << 8 |
                 static_cast<unsigned char>(data[i + 2]);
    out += base64Letters[v >> 18];
    out += base64Letters[(v >> 12) & 63];
    out += base64Letters[(v >> 6) & 63];
    out += base64Letters[v & 63];
  }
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

// Letters are gathered 6 bits at a time, and a byte is emitted each time 8 are held. Bits left
// over at the end are dropped, so "TQ==" gives only "M". Unsigned wraparound of value loses only
// bits already emitted.
std::string unbase64(const std::string &text) {
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    // strchr would find the array's own terminator for a NUL byte, so NUL is skipped first; "=" is
    // also skipped, since it is not among the letters.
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
      // "=" followed only by blanks and an optional CR before an LF, or before the end, is a soft
      // break. It is removed together with the LF, since i is left on the LF and the loop steps
      // past it. Any other "=" is kept as it stands.
      if (k < text.size() && text[k] == '\r') ++k;
      if (k >= text.size() || text[k] == '\n') {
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

// The charset label is compared in lower case. ASCII text and UTF-8 labels return the bytes as
// they are.
std::string toUtf8(const std::string &text, std::string charset) {
  charset = lowered(charset);
  if (isAscii(text) || charset == "utf-8" || charset == "utf8") return text;
  // A missing or "us-ascii" label on bytes that are not all ASCII is replaced by a guess: UTF-8
  // when the bytes are valid UTF-8, Latin-1 otherwise.
  if (charset.empty() || charset == "us-ascii") charset = isUtf8(text) ? "utf-8" : "iso-8859-1";
  if (charset == "utf-8") return text;
  iconv_t converter = iconv_open("UTF-8", charset.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    if (isUtf8(text)) return text;
    converter = iconv_open("UTF-8", "ISO-8859-1");
    if (converter == reinterpret_cast<iconv_t>(-1)) return text;
  }
  std::string out;
  // iconv wants a pointer to bytes it may move through, so it gets a copy of the text.
  std::string input = text;
  char *in = &input[0];
  size_t inLeft = input.size();
  char room[1024];
  while (inLeft > 0) {
    char *outPointer = room;
    size_t outLeft = sizeof room;
    // Output is gathered in pieces of 1024 bytes. E2BIG only means the piece is full, and the loop
    // goes on with a fresh one; any other failure skips one input byte and goes on.
    size_t done = iconv(converter, &in, &inLeft, &outPointer, &outLeft);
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

// Cuts the text into pieces of at most 39 bytes, each sent as one base64 word. For UTF-8, a
// character that would cross the limit starts the next piece, so no character is split. Other
// charsets are cut at any byte.
std::string encodedWords(const std::string &text) {
  std::string charset = charsetOf(text);
  bool utf8 = charset == "utf-8";
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size()) {
      size_t length = utf8 ? utf8SequenceAt(text, end) : 1;
      // A byte that starts no valid sequence is taken alone, so the scan always moves forward.
      if (length == 0) length = 1;
      if (end + length - i > 39) break;
      end += length;
    }
    if (!out.empty()) out += "\r\n ";
    out += "=?" + charset + "?B?" + base64(text.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

// Keeps each line within 76 characters: at most 75 characters of content plus the "=" of a soft
// break. An escape such as "=3D" is never split; it moves whole onto the next line. Example: a
// line of 80 letters becomes 75 letters, "=", CRLF, then the remaining 5.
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
    // A blank just before a CR or the end of the text is written as "=20" or "=09", so that
    // trailing blanks still show after transport. A lone CR or LF is escaped like any other
    // control byte.
    bool lineEnds = i + 1 == text.size() || text[i + 1] == '\r';
    std::string piece;
    if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEnds)) {
      piece = std::string(1, static_cast<char>(c));
    } else {
      piece = std::string("=") + hex[c >> 4] + hex[c & 15];
    }
    if (lineLength + piece.size() > 75) {
      out += "=\r\n";
      lineLength = 0;
    }
    out += piece;
    lineLength += piece.size();
  }
  return out;
}

// Decodes each "=?charset?X?data?=" where X is a single letter. "B" means base64, and any other
// letter is read as the Q form. Spaces and tabs seen between two encoded words are dropped. Blanks
// next to plain text are kept: "=?utf-8?Q?a?= =?utf-8?Q?b?=" gives "ab", while "x =?utf-8?Q?a?="
// keeps its blank.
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
      // An "=?" that does not open a whole word of this shape falls through and is copied as
      // ordinary text.
      if (close != std::string::npos && q2 == q1 + 2) {
        std::string charset = text.substr(i + 2, q1 - i - 2);
        size_t star = charset.find('*');  // a language tag
        if (star != std::string::npos) charset.erase(star);
        char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(text[q1 + 1])));
        std::string data = text.substr(q2 + 1, close - q2 - 1);
        std::string bytes = kind == 'B' ? unbase64(data) : unquotePrintable(data, true);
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
  // Blanks after the last word or character are kept.
  return out + pendingBlanks;
}

}  // namespace mailtext
