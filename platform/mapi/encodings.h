// The encodings that mail texts use, shared by the composing and the parsing
// of messages.
#ifndef KESTRELON_PLATFORM_MAPI_ENCODINGS_H
#define KESTRELON_PLATFORM_MAPI_ENCODINGS_H

#include <string>

namespace mailtext {

// Whether every byte is below 0x80.
bool isAscii(const std::string &text);

// Whether the bytes are a sequence of whole UTF-8 characters.
bool isUtf8(const std::string &text);

// "us-ascii", "utf-8", or "iso-8859-1" for bytes that are neither.
const char *charsetOf(const std::string &text);

// Base64 without line ends, padded; and back, letters outside the alphabet
// skipped.
std::string base64(const std::string &data);
std::string unbase64(const std::string &text);

// Quoted-printable, or the Q form of an encoded word (underscores for blanks).
std::string unquotePrintable(const std::string &text, bool encodedWord);

// ASCII letters in lower case.
std::string lowered(std::string text);

// The text in UTF-8. A charset that cannot be converted leaves the bytes as they
// are when they already are UTF-8, and reads them as ISO-8859-1 otherwise.
std::string toUtf8(const std::string &text, std::string charset);

// Encoded words ("=?utf-8?B?...?="), each short enough to stand after a header
// name within 78 characters (39 bytes of text at most), cut only
// between characters, joined by folding whitespace.
std::string encodedWords(const std::string &text);

// Quoted-printable with lines of at most 76 characters; CRLF pairs stay line
// ends.
std::string quotedPrintable(const std::string &text);

// Encoded words decoded into UTF-8; blanks between two encoded words go.
std::string decodeWords(const std::string &text);

}  // namespace mailtext

#endif
