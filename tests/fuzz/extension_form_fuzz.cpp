// Fuzz target: the form decoder over a web server extension's control block.
// Input: seven bytes that shape the request, then the form. Byte 0 picks the
// method; bytes 1-2 how much of the body comes with the block; bytes 3-4 the
// largest piece the server's reader hands over; byte 5 which read fails (255:
// none; bit 7 set: the reader also claims more than it was asked for); byte 6
// how many bytes the declared size differs from the form's.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/extension_form.h"

namespace {

struct Server {
  const unsigned char *body;
  size_t size;
  size_t sent;
  DWORD piece;
  int failAtCall;
  bool claimsMore;
  int calls;
};

int readClient(HCONN connection, void *buffer, DWORD *size) {
  Server &server = *static_cast<Server *>(connection);
  if (server.calls++ == server.failAtCall) return 0;
  size_t n = *size;
  if (n > server.piece) n = server.piece;
  if (n > server.size - server.sent) n = server.size - server.sent;
  std::memcpy(buffer, server.body + server.sent, n);
  server.sent += n;
  *size = static_cast<DWORD>(server.claimsMore && n ? n * 2 : n);
  return 1;
}

unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

bool sameName(const char *a, const char *b) {
  for (; fold(static_cast<unsigned char>(*a)) == fold(static_cast<unsigned char>(*b)); ++a, ++b)
    if (!*a) return true;
  return false;
}

// What every list promises: values one after the other in the shared buffer,
// each terminated; names of at most 255 characters; instances that count the
// earlier pairs of the same name; the control flag set exactly when a value
// holds a byte below 32 or above 127.
void checkList(FormPair *first, std::uint64_t room) {
  char *buffer = FormPairBuffer(first);
  std::int64_t expectedOffset = 0;
  for (FormPair *pair = first; pair; pair = pair->next) {
    if (pair->first != first || FormPairBuffer(pair) != buffer) __builtin_trap();
    if (pair->valueOffset != expectedOffset || pair->value != buffer + pair->valueOffset) __builtin_trap();
    if (pair->value[pair->valueLength] != '\0') __builtin_trap();
    expectedOffset += pair->valueLength + 1;
    if (static_cast<std::uint64_t>(expectedOffset) > room) __builtin_trap();
    if (std::strlen(pair->name) > 255) __builtin_trap();
    std::int32_t same = 0;
    for (FormPair *earlier = first; earlier != pair; earlier = earlier->next)
      if (sameName(earlier->name, pair->name)) ++same;
    if (pair->instance != same) __builtin_trap();
    if (FindFormPair(first, pair->name)->instance != 0) __builtin_trap();
    std::uint32_t control = 0;
    for (std::int32_t i = 0; i < pair->valueLength; ++i) {
      unsigned char c = static_cast<unsigned char>(pair->value[i]);
      if (c < 32 || c > 127) control = 1;
    }
    if (pair->control != control) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 7) return 0;
  static const char *const methods[] = {"POST", "GET", "post", "Get", "HEAD"};
  const char *method = methods[data[0] % 5];
  const unsigned char *form = data + 7;
  size_t formSize = size - 7;
  bool isGet = data[0] % 5 == 1 || data[0] % 5 == 3;

  // A GET reads its query; a POST its body. The declared body size stays near
  // the bytes there are, so that no run asks for a huge value buffer.
  std::string query = isGet ? std::string(reinterpret_cast<const char *>(form), formSize) : std::string();
  Server server{form, isGet ? 0 : formSize, 0, 0, data[5] == 255 ? -1 : data[5] & 0x7f,
                data[5] != 255 && (data[5] & 0x80) != 0, 0};
  std::int64_t declared = static_cast<std::int64_t>(server.size) + static_cast<std::int8_t>(data[6]);
  if (declared < 0) declared = 0;
  DWORD delivered = static_cast<DWORD>(((data[1] << 8) | data[2]) % (server.size + 1));
  server.sent = delivered;
  server.piece = static_cast<DWORD>(((data[3] << 8) | data[4]) + 1);

  EXTENSION_CONTROL_BLOCK block{};
  block.ConnID = &server;
  block.lpszMethod = method;
  block.lpszQueryString = query.c_str();
  block.cbTotalBytes = static_cast<DWORD>(declared);
  block.cbAvailable = delivered;
  block.lpbData = form;
  block.ReadClient = readClient;

  FormPair *pairs = DecodeExtensionForm(&block);
  if (pairs) checkList(pairs, std::strlen(query.c_str()) + block.cbTotalBytes + 1);
  FreeFormPairs(pairs);
  return 0;
}
