// Fuzz target: the CGI request decoder, on a query string and on a form body
// read as CONTENT_LENGTH says. Input: the query string, a line end, the
// CONTENT_LENGTH text, a line end, then the body.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/request.h"

namespace {

// Takes the text up to the next line end off the front of rest.
std::string takeLine(std::string &rest) {
  size_t end = rest.find('\n');
  std::string line = rest.substr(0, end);
  rest.erase(0, end == std::string::npos ? rest.size() : end + 1);
  return line;
}

// The list must hold exactly the fields that the decoders counted.
void checkList(int counted) {
  int listedCount = 0;
  for (FieldNode *node = request.fieldList.head; node; node = node->next) {
    ++listedCount;
    if (!node->next && node != request.fieldList.tail) __builtin_trap();
  }
  if (listedCount != counted) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string rest(reinterpret_cast<const char *>(data), size);
  std::string query = takeLine(rest);
  bool lengthGiven = rest.find('\n') != std::string::npos;
  std::string length = takeLine(rest);
  std::string body = rest;

  request.reset();
  int count = doGetMethod(query.c_str(), 0);
  checkList(count);

  body.push_back('\0');  // fmemopen wants a buffer even for an empty body
  std::FILE *stream = fmemopen(&body[0], body.size() - 1, "r");
  if (!stream) return 0;
  count = readFormBody(stream, lengthGiven ? length.c_str() : nullptr, count);
  std::fclose(stream);
  checkList(count);
  request.reset();
  return 0;
}
