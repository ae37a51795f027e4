// The form decoder over a web server extension's control block: the pairs of a
// POST body or a GET query string as a list, with lookups on it. It keeps no
// global state, so any number of lists may live at once; nothing in the CGI
// request road depends on it.
#ifndef KESTRELON_HOST_EXTENSION_FORM_H
#define KESTRELON_HOST_EXTENSION_FORM_H

#include <cstddef>
#include <cstdint>

#include "platform/isapi/isapi.h"

// One decoded pair. The entry is allocated to fit its name (pairEntrySize); the
// first entry of a list also holds the shared value buffer's address right after
// its name.
struct FormPair {
  std::int32_t instance;     // earlier pairs of the list with the same name, case ignored
  std::int32_t valueOffset;  // where the value starts in the shared value buffer
  std::int32_t valueLength;  // bytes of the value, its terminator excluded
  std::uint32_t control;     // 1 when the value holds a byte below 32 or above 127
  FormPair *next;
  FormPair *first;
  char *value;  // zero-terminated, inside the shared value buffer
  // Zero-terminated, at most 255 characters. Declared with room for its first
  // byte, the form of a trailing text that standard C++ accepts; the rest of the
  // name lies in the entry's own allocation, past the declared room.
  char name[1];
};

// The bytes of an entry whose name has the length, with extra bytes after its
// terminator; never less than the entry itself.
std::size_t pairEntrySize(std::size_t nameLength, std::size_t extra);

// The reader state of one decoding run.
struct PosData {
  EXTENSION_CONTROL_BLOCK *block;
  std::int32_t consumed;       // body bytes handed out so far
  std::int32_t nBufferLength;  // valid bytes in the buffer (GET: the query's length)
  std::int32_t position;       // index of the next byte in the buffer
  std::int32_t bufferSize;     // 0 before the first byte; 65,536 for a body, -1 for a query
  unsigned char *buffer;       // the body buffer, released at the end of the body
  int (*readByte)(PosData &state);
};

// Decodes the body of a POST or the query string of a GET (the method compared
// without regard to case) into a list; null for an empty form, another method,
// a name without "=", a name of 256 or more characters, a form too large for
// the value buffer, or an allocation failure. The block's cbAvailable is
// lowered by the bytes taken from lpbData.
FormPair *DecodeExtensionForm(EXTENSION_CONTROL_BLOCK *block);

// Stores each output that is not null and returns the next pair; a null pair
// stores nothing and returns null.
FormPair *FormPairInfo(FormPair *pair, const char **name, std::int32_t *valueLength, std::uint32_t *control,
                       std::int32_t *instance);
char *FormPairValue(FormPair *pair);
std::int32_t FormPairOffset(FormPair *pair);
// The first pair from the given one onward whose name equals name, case ignored.
FormPair *FindFormPair(FormPair *pair, const char *name);
char *FormPairBuffer(FormPair *pair);
// Releases the whole list that the pair belongs to, from its first entry.
void FreeFormPairs(FormPair *pair);

// The steps of the decoder, for the tests.
int ReadBodyByte(PosData &state);
int ReadQueryByte(PosData &state);
// 0: no character (end of input or a bad escape); 1: decoded ("+" or "%XX");
// 2: a plain byte.
int NextFormByte(PosData &state, unsigned char &character);
bool IsPairDelimiter(unsigned char character);
FormPair *DecodeFormPairs(PosData &state);

#endif
