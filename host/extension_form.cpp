// The form decoder over a web server extension's control block.
#include "host/extension_form.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A body is read in pieces of at most this size: first the bytes delivered with
// the block, then through the server's body reader.
constexpr std::int32_t bodyPieceSize = 65536;

// A name keeps at most 255 characters and its terminator.
constexpr std::size_t nameRoom = 256;

// Offsets and lengths of values are 32-bit signed, so the shared value buffer
// never grows past what they can address.
constexpr std::uint64_t valueRoomLimit = INT32_MAX;

unsigned char foldCase(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// Names and methods compare without regard to ASCII case, whatever the locale.
bool sameName(const char *a, const char *b) {
  for (;; ++a, ++b) {
    unsigned char x = foldCase(static_cast<unsigned char>(*a)), y = foldCase(static_cast<unsigned char>(*b));
    if (x != y) return false;
    if (x == 0) return true;
  }
}

int hexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::size_t queryLength(const EXTENSION_CONTROL_BLOCK *block) {
  return block->lpszQueryString ? std::strlen(block->lpszQueryString) : 0;
}

void releaseBody(PosData &state) {
  std::free(state.buffer);
  state.buffer = nullptr;
}

// The first entry keeps the shared value buffer's address right after its
// name's terminator, where it need not be aligned.
char *bufferSlot(FormPair *first) { return first->name + std::strlen(first->name) + 1; }

void storeBuffer(FormPair *first, char *values) { std::memcpy(bufferSlot(first), &values, sizeof values); }

}  // namespace

std::size_t pairEntrySize(std::size_t nameLength, std::size_t extra) {
  std::size_t size = offsetof(FormPair, name) + nameLength + 1 + extra;
  return size < sizeof(FormPair) ? sizeof(FormPair) : size;
}

namespace {

std::int32_t countSameNames(FormPair *first, const char *name) {
  std::int32_t count = 0;
  for (FormPair *pair = first; pair; pair = pair->next)
    if (sameName(pair->name, name)) ++count;
  return count;
}

}  // namespace

int ReadQueryByte(PosData &state) {
  if (state.bufferSize == 0) {
    std::size_t length = queryLength(state.block);
    state.bufferSize = -1;
    state.position = 0;
    state.nBufferLength = static_cast<std::int32_t>(length < valueRoomLimit ? length : valueRoomLimit);
  }
  if (state.position >= state.nBufferLength) return -1;
  return static_cast<unsigned char>(state.block->lpszQueryString[state.position++]);
}

// Once the body has ended or a read has failed the buffer is gone, and every
// later call gives -1.
int ReadBodyByte(PosData &state) {
  EXTENSION_CONTROL_BLOCK *block = state.block;
  if (state.bufferSize == 0) {
    state.consumed = state.position = state.nBufferLength = 0;
    state.bufferSize = bodyPieceSize;
    state.buffer = static_cast<unsigned char *>(std::calloc(bodyPieceSize, 1));
  }
  if (!state.buffer) return -1;
  if (static_cast<DWORD>(state.consumed) == block->cbTotalBytes) {
    releaseBody(state);
    return -1;
  }
  if (state.position == state.nBufferLength) {
    DWORD size = 0;
    if (block->cbAvailable != 0) {
      size = block->cbAvailable < static_cast<DWORD>(bodyPieceSize) ? block->cbAvailable : bodyPieceSize;
      std::memcpy(state.buffer, block->lpbData + state.consumed, size);
      block->cbAvailable -= size;
    } else {
      DWORD left = block->cbTotalBytes - static_cast<DWORD>(state.consumed);
      DWORD asked = left < static_cast<DWORD>(bodyPieceSize) ? left : bodyPieceSize;
      size = asked;
      if (!block->ReadClient || !block->ReadClient(block->ConnID, state.buffer, &size)) size = 0;
      if (size > asked) size = asked;  // a reader that claims more than it was asked for is not believed
    }
    if (size == 0) {
      releaseBody(state);
      return -1;
    }
    state.position = 0;
    state.nBufferLength = static_cast<std::int32_t>(size);
  }
  ++state.consumed;
  return state.buffer[state.position++];
}

// A bad first digit of an escape ends the reading at once, so the byte after it
// is read again as the next character.
int NextFormByte(PosData &state, unsigned char &character) {
  character = 0;
  int raw = state.readByte(state);
  if (raw < 0) return 0;
  if (raw == '+') {
    character = ' ';
    return 1;
  }
  if (raw != '%') {
    character = static_cast<unsigned char>(raw);
    return 2;
  }
  int high = hexDigit(state.readByte(state));
  if (high < 0) return 0;
  int low = hexDigit(state.readByte(state));
  if (low < 0) return 0;
  character = static_cast<unsigned char>(high * 16 + low);
  return 1;
}

bool IsPairDelimiter(unsigned char character) {
  return character == 0 || character == '\r' || character == '\n' || character == '&' || character == '=';
}

// The value buffer has room for the query's length plus the body's size plus
// one: every byte it stores, terminators included, stands for at least one byte
// of input, so the values always fit.
FormPair *DecodeFormPairs(PosData &state) {
  std::size_t query = queryLength(state.block);
  if (query > valueRoomLimit) return nullptr;
  std::uint64_t room = static_cast<std::uint64_t>(query) + state.block->cbTotalBytes + 1;
  if (room > valueRoomLimit) return nullptr;
  char *name = static_cast<char *>(std::calloc(nameRoom, 1));
  char *values = static_cast<char *>(std::calloc(static_cast<std::size_t>(room), 1));
  FormPair *first = nullptr;
  FormPair *last = nullptr;

  auto fail = [&]() -> FormPair * {
    if (first)
      FreeFormPairs(first);
    else
      std::free(values);
    std::free(name);
    return nullptr;
  };
  if (!name || !values) return fail();

  std::int32_t used = 0;
  unsigned char c;
  int result = NextFormByte(state, c);
  for (;;) {
    if (result == 0) {
      std::free(name);
      if (!first) std::free(values);
      return first;
    }
    if (c == '\r' || c == '\n') {
      result = NextFormByte(state, c);
      continue;
    }

    // The name ends at any delimiter, also a decoded one: "%3D" ends it like "=".
    std::size_t length = 0;
    while (result != 0 && !IsPairDelimiter(c)) {
      if (length == nameRoom - 1) return fail();
      name[length++] = static_cast<char>(c);
      result = NextFormByte(state, c);
    }
    name[length] = '\0';
    if (result == 0 || c != '=') return fail();

    // The value ends only at a plain delimiter; decoded ones are part of it.
    std::int32_t offset = used;
    std::uint32_t control = 0;
    result = NextFormByte(state, c);
    while (result != 0 && !(result == 2 && IsPairDelimiter(c))) {
      if (c < 32 || c > 127) control = 1;
      values[used++] = static_cast<char>(c);
      result = NextFormByte(state, c);
    }
    values[used++] = '\0';

    FormPair *pair = static_cast<FormPair *>(std::calloc(pairEntrySize(length, first ? 0 : sizeof(char *)), 1));
    if (!pair) return fail();
    pair->instance = countSameNames(first, name);
    pair->valueOffset = offset;
    pair->valueLength = used - 1 - offset;
    pair->control = control;
    pair->value = values + offset;
    std::memcpy(pair->name, name, length + 1);
    if (first) {
      last->next = pair;
      pair->first = first;
    } else {
      first = pair;
      pair->first = pair;
      storeBuffer(pair, values);
    }
    last = pair;

    // The delimiter that ended the value is dropped.
    result = NextFormByte(state, c);
  }
}

FormPair *DecodeExtensionForm(EXTENSION_CONTROL_BLOCK *block) {
  if (!block || !block->lpszMethod) return nullptr;
  PosData state{block, 0, 0, 0, 0, nullptr, nullptr};
  if (sameName(block->lpszMethod, "POST"))
    state.readByte = ReadBodyByte;
  else if (sameName(block->lpszMethod, "GET"))
    state.readByte = ReadQueryByte;
  else
    return nullptr;
  FormPair *pairs = DecodeFormPairs(state);
  // A decoding that stopped before the end of the body still holds its piece.
  releaseBody(state);
  return pairs;
}

FormPair *FormPairInfo(FormPair *pair, const char **name, std::int32_t *valueLength, std::uint32_t *control,
                       std::int32_t *instance) {
  if (!pair) return nullptr;
  if (name) *name = pair->name;
  if (valueLength) *valueLength = pair->valueLength;
  if (control) *control = pair->control;
  if (instance) *instance = pair->instance;
  return pair->next;
}

char *FormPairValue(FormPair *pair) { return pair ? pair->value : nullptr; }

std::int32_t FormPairOffset(FormPair *pair) { return pair ? pair->valueOffset : 0; }

FormPair *FindFormPair(FormPair *pair, const char *name) {
  if (!name) return nullptr;
  for (; pair; pair = pair->next)
    if (sameName(pair->name, name)) return pair;
  return nullptr;
}

char *FormPairBuffer(FormPair *pair) {
  if (!pair) return nullptr;
  char *values;
  std::memcpy(&values, bufferSlot(pair->first), sizeof values);
  return values;
}

void FreeFormPairs(FormPair *pair) {
  if (!pair) return;
  FormPair *walk = pair->first;
  std::free(FormPairBuffer(walk));
  while (walk) {
    FormPair *next = walk->next;
    std::free(walk);
    walk = next;
  }
}
