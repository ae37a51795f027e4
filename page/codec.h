// The text codec: every three bytes of a text as four characters of the
// program's own 64-character alphabet, and back. Nothing is compressed; the code
// text is a third longer than the text.
#ifndef KESTRELON_PAGE_CODEC_H
#define KESTRELON_PAGE_CODEC_H

#include <string>

// The code format's alphabet: the character at position i stands for the 6-bit
// value i. A code text decodes only with the table that wrote it.
extern const char codecAlphabet[65];

// Four characters per started group of three bytes; a short last group is
// completed with zero bytes. The first byte of a group is its least significant.
// Any length, any byte values.
std::string EncodeText(const std::string &text);

// Three bytes per group of four characters, a short last group read with its
// missing characters as position 0, a character outside the alphabet as
// position 0. So the code of a text decodes to the text and up to two zero bytes.
std::string DecodeText(const std::string &code);

#endif
