// Request decoding: the CGI environment and a POST body become the request
// field list, in the order in which the fields arrive.
#include "host/request.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/base.h"

RequestState request;

FieldNode::FieldNode(std::string_view nameText, std::string_view valueText)
    : name(new char[nameText.size() + valueText.size() + 2]), value(name + nameText.size() + 1) {
  std::memcpy(name, nameText.data(), nameText.size());
  name[nameText.size()] = '\0';
  std::memcpy(value, valueText.data(), valueText.size());
  value[valueText.size()] = '\0';
}

FieldNode::~FieldNode() { delete[] name; }

namespace {
// Releases every field and empties the list; traced writes the trace line of
// each field released.
void releaseFields(bool traced) {
  for (FieldNode *node = request.fieldList.head; node;) {
    FieldNode *next = node->next;
    if (traced) wr_log("\nLISTNAME IS");
    delete node;
    node = next;
  }
  request.fieldList = FieldList();
}
}  // namespace

void RequestState::reset() {
  releaseFields(false);
  closeStartLog();
  *this = RequestState();
}

long readNumber(const char *text, long low, long high) {
  if (!text) return 0;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  // Accumulated on the sign's side of zero and held at the end of long's range,
  // so that no number of digits overflows.
  long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    int digit = *text - '0';
    if (negative)
      value = value < (LONG_MIN + digit) / 10 ? LONG_MIN : value * 10 - digit;
    else
      value = value > (LONG_MAX - digit) / 10 ? LONG_MAX : value * 10 + digit;
  }
  return value < low ? low : value > high ? high : value;
}

unsigned char hexPairValue(char first, char second) {
  // Deliberately unchecked: any two characters make the byte this arithmetic
  // gives ("%zz" decodes to "S"), so that a malformed escape is decoded like
  // any other rather than refused or kept as sent.
  auto digit = [](unsigned char c) { return c < 'A' ? c - '0' : (c & ~0x20) - 55; };
  return static_cast<unsigned char>(16 * digit(first) + digit(second));
}

void decodePercents(std::string &text) {
  size_t write = 0;
  size_t length = text.size();
  for (size_t read = 0; read < length; ++read) {
    char c = text[read];
    if (c == '%' && length - read > 2) {
      c = static_cast<char>(hexPairValue(text[read + 1], text[read + 2]));
      read += 2;
    }
    if (c == '\0') break;
    text[write++] = c;
  }
  text.resize(write);
}

void plusToBlank(std::string &text) {
  for (char &c : text)
    if (c == '+') c = ' ';
}

void appendField(FieldNode *node) {
  node->next = nullptr;
  if (!request.fieldList.head)
    request.fieldList.head = node;
  else
    request.fieldList.tail->next = node;
  request.fieldList.tail = node;
}

void freeFieldList() { releaseFields(baseState.traceOn != 0); }

std::string readWord(std::FILE *stream, char stop, long &remaining) {
  // The word grows as the standard string grows, so that a field costs its own
  // text and no more, however many short fields a body holds.
  std::string word;
  for (;;) {
    int c = std::getc(stream);
    --remaining;
    if (c == EOF || c == static_cast<unsigned char>(stop)) break;
    word += static_cast<char>(c);
    if (remaining == 0) break;
  }
  return word;
}

bool splitWord(std::string &text, char stop, std::string &before) {
  if (text.empty()) return false;
  size_t at = text.find(stop);
  if (at == std::string::npos) {
    before = text;
    text.clear();
  } else {
    before = text.substr(0, at);
    text.erase(0, at + 1);
  }
  return true;
}

namespace {

void addField(const std::string &name, const std::string &value) {
  appendField(new FieldNode(name, value));
  traceStep(0, "created entry");
}

}  // namespace

// A form body: words separated by "&", each decoded whole before it is split
// at its first "=", so an encoded "=" in a name splits it too.
int readFormBody(std::FILE *stream, const char *contentLength, int count) {
  long remaining = readNumber(contentLength, LONG_MIN, LONG_MAX);
  while (remaining != 0 && !std::feof(stream)) {
    std::string word = readWord(stream, '&', remaining);
    plusToBlank(word);
    decodePercents(word);
    std::string name;
    if (!splitWord(word, '=', name)) continue;
    addField(name, word);
    ++count;
  }
  return count;
}

int doGetMethod(const char *query, int count) {
  size_t n = std::strlen(query);
  size_t position = 0;
  while (position < n && query[position] != '\0') {
    size_t start = position;
    while (position < n && query[position] != '=' && query[position] != '&') ++position;
    std::string name(query + start, position - start);
    while (position < n && (query[position] == '&' || query[position] == '=')) ++position;
    start = position;
    while (position < n && query[position] != '&') ++position;
    std::string value(query + start, position - start);
    plusToBlank(name);
    plusToBlank(value);
    decodePercents(value);
    addField(name, value);
    ++position;
    ++count;
  }
  return count;
}

int readFormInput() {
  const char *method = std::getenv("REQUEST_METHOD");
  const char *contentType = std::getenv("CONTENT_TYPE");
  if (method && std::strcmp(method, "POST") == 0) {
    if (!contentType || std::strcmp(contentType, "application/x-www-form-urlencoded") != 0) {
      wr_log("Script can only be used to decode form results");
      if (!earlierBuild) endRequest(ExitStatus::notFormPost);
    }
    request.fieldList.count = readFormBody(stdin, std::getenv("CONTENT_LENGTH"), request.fieldList.count);
  } else if (method && std::strcmp(method, "GET") == 0) {
    const char *query = std::getenv("QUERY_STRING");
    request.fieldList.count = doGetMethod(query ? query : "", request.fieldList.count);
  } else {
    static const char notCGI[] = "Kestrelon must be called from a web server the CGI, not from the command line.";
    writeDirect(notCGI, sizeof notCGI - 1);
    endRequest(ExitStatus::notCGI);
  }
  return request.fieldList.count;
}

// The list routines below keep the tail right, so that a later append never
// links to a released node.
namespace {
FieldNode *predecessorOf(FieldNode *node) {
  for (FieldNode *walk = request.fieldList.head; walk; walk = walk->next)
    if (walk->next == node) return walk;
  return nullptr;
}
}  // namespace

void removeField(FieldNode *node) {
  FieldNode *before = predecessorOf(node);
  if (!before) return;
  before->next = node->next;
  if (request.fieldList.tail == node) request.fieldList.tail = before;
  delete node;
}

void replaceField(FieldNode *replacement, FieldNode *old) {
  if (old == request.fieldList.head) {
    request.fieldList.head = replacement;
  } else {
    FieldNode *before = predecessorOf(old);
    if (!before) return;
    before->next = replacement;
  }
  replacement->next = old->next;
  if (request.fieldList.tail == old) request.fieldList.tail = replacement;
  delete old;
}

void cutAtLineEnd(std::string &text) {
  size_t at = text.find('\n');
  if (at != std::string::npos) text.resize(at);
}

void trimBlanks(std::string &text) {
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  text.erase(0, start);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
}

void remoteIdentity(char *text, size_t room) {
  if (room == 0) return;
  std::string identity;
  if (const char *user = std::getenv("REMOTE_USER")) identity = std::string(user) + "@";
  const char *host = std::getenv("REMOTE_HOST");
  if (!host) host = std::getenv("REMOTE_ADDR");
  if (host) identity += host;
  if (identity.empty()) identity = "Unknown";
  size_t length = identity.size() < room ? identity.size() : room - 1;
  std::memcpy(text, identity.data(), length);
  text[length] = '\0';
}
