// The form decoder over a web server extension's control block, fed by a server
// whose body reader hands the body over in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/extension_form.h"

namespace {

// A server side of one request: the bytes delivered with the block, then the
// rest through ReadClient in pieces of at most `piece` bytes.
struct Server {
  std::string body;
  DWORD delivered = 0;
  DWORD piece = 65536;
  int failAtCall = -1;  // ReadClient fails on this call (0 is the first)
  size_t sent = 0;
  std::vector<DWORD> asked;

  static int readClient(HCONN connection, void *buffer, DWORD *size) {
    Server &server = *static_cast<Server *>(connection);
    server.asked.push_back(*size);
    if (static_cast<int>(server.asked.size()) - 1 == server.failAtCall) return 0;
    size_t n = std::min<size_t>({*size, server.piece, server.body.size() - server.sent});
    std::memcpy(buffer, server.body.data() + server.sent, n);
    server.sent += n;
    *size = static_cast<DWORD>(n);
    return 1;
  }

  EXTENSION_CONTROL_BLOCK block(const char *method, const char *query = "") {
    sent = delivered;
    EXTENSION_CONTROL_BLOCK b{};
    b.ConnID = this;
    b.lpszMethod = method;
    b.lpszQueryString = query;
    b.cbTotalBytes = static_cast<DWORD>(body.size());
    b.cbAvailable = delivered;
    b.lpbData = reinterpret_cast<const unsigned char *>(body.data());
    b.ReadClient = readClient;
    return b;
  }
};

struct Pair {
  std::string name;
  std::string value;
  int instance;
  int offset;
  unsigned control;
  bool operator==(const Pair &o) const {
    return name == o.name && value == o.value && instance == o.instance && offset == o.offset &&
           control == o.control;
  }
};

std::ostream &operator<<(std::ostream &out, const Pair &p) {
  return out << "{" << p.name << "=" << p.value << " #" << p.instance << " @" << p.offset << " c" << p.control
             << "}";
}

using Pairs = std::optional<std::vector<Pair>>;

// The list as pairs, checked against the list's own promises on the way, then
// released; nullopt for a null list.
Pairs listed(FormPair *first) {
  if (!first) return std::nullopt;
  std::vector<Pair> out;
  char *buffer = FormPairBuffer(first);
  for (FormPair *pair = first; pair;) {
    const char *name = nullptr;
    std::int32_t length = -1, instance = -1;
    std::uint32_t control = 9;
    FormPair *next = FormPairInfo(pair, &name, &length, &control, &instance);
    EXPECT_EQ(FormPairValue(pair), buffer + FormPairOffset(pair));
    EXPECT_EQ(FormPairBuffer(pair), buffer);
    EXPECT_EQ(FormPairValue(pair)[length], '\0');
    out.push_back({name, std::string(FormPairValue(pair), static_cast<size_t>(length)), instance,
                   FormPairOffset(pair), control});
    pair = next;
  }
  FreeFormPairs(first);
  return out;
}

Pairs decodeQuery(const char *query, const char *method = "GET") {
  Server server;
  EXTENSION_CONTROL_BLOCK block = server.block(method, query);
  return listed(DecodeExtensionForm(&block));
}

Pairs decodeBody(const std::string &body, const char *method = "POST") {
  Server server;
  server.body = body;
  server.delivered = static_cast<DWORD>(body.size());
  EXTENSION_CONTROL_BLOCK block = server.block(method);
  return listed(DecodeExtensionForm(&block));
}

const Pairs refused = std::nullopt;

TEST(ExtensionForm, TableOfForms) {
  struct Row {
    const char *form;
    Pairs expected;
  };
  const std::string name255(255, 'n'), name256(256, 'n');
  const Row rows[] = {
      {"", refused},  // an empty form: no pairs
      {"a=1&b=2&a=3", std::vector<Pair>{{"a", "1", 0, 0, 0}, {"b", "2", 0, 2, 0}, {"a", "3", 1, 4, 0}}},
      {"A=1&a=2", std::vector<Pair>{{"A", "1", 0, 0, 0}, {"a", "2", 1, 2, 0}}},
      {"a=x%26y", std::vector<Pair>{{"a", "x&y", 0, 0, 0}}},
      {"a=%3D%0d%0A%00", std::vector<Pair>{{"a", std::string("=\r\n\0", 4), 0, 0, 1}}},
      {"a%3Db=1", refused},  // the decoded "=" ends the name; the name 1 has no "="
      {"a=b=c", refused},    // a plain "=" ends the value; the name c has no "="
      {"a=1&b", refused},
      {"a=1&b&c=2", refused},  // a name ended by "&"
      {"a=1%zz&b=2", refused},  // the bad escape ends the value; the name z ends at "&"
      {"a=1&%zz=2", std::vector<Pair>{{"a", "1", 0, 0, 0}}},  // a bad escape between pairs ends the input
      {"a=1%", std::vector<Pair>{{"a", "1", 0, 0, 0}}},
      {"a=1\r\nb=2", std::vector<Pair>{{"a", "1", 0, 0, 0}, {"b", "2", 0, 2, 0}}},
      {"\n\r\na=1", std::vector<Pair>{{"a", "1", 0, 0, 0}}},
      {"a=x+y", std::vector<Pair>{{"a", "x y", 0, 0, 0}}},
      {"a=%0A", std::vector<Pair>{{"a", "\n", 0, 0, 1}}},
      {"a=\x80&b=\x7f", std::vector<Pair>{{"a", "\x80", 0, 0, 1}, {"b", "\x7f", 0, 2, 0}}},
      {"%41+b=%7e", std::vector<Pair>{{"A b", "~", 0, 0, 0}}},
      {"=1&a=&b", refused},
      {"=1&a=", std::vector<Pair>{{"", "1", 0, 0, 0}, {"a", "", 0, 2, 0}}},
      {"a=1&", std::vector<Pair>{{"a", "1", 0, 0, 0}}},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(decodeQuery(row.form), row.expected) << "GET " << row.form;
    EXPECT_EQ(decodeBody(row.form), row.expected) << "POST " << row.form;
  }
  EXPECT_EQ(decodeQuery((name255 + "=v").c_str()), (Pairs{{{name255, "v", 0, 0, 0}}}));
  EXPECT_EQ(decodeQuery((name256 + "=v").c_str()), refused);
  EXPECT_EQ(decodeBody(name256 + "=v"), refused);
}

TEST(ExtensionForm, MethodsAndLookups) {
  EXPECT_EQ(decodeQuery("a=1", "get"), (Pairs{{{"a", "1", 0, 0, 0}}}));
  EXPECT_EQ(decodeBody("a=1", "pOsT"), (Pairs{{{"a", "1", 0, 0, 0}}}));
  EXPECT_EQ(decodeQuery("a=1", "PUT"), refused);
  EXPECT_EQ(decodeQuery("a=1", "GETS"), refused);
  EXPECT_EQ(DecodeExtensionForm(nullptr), nullptr);

  // A POST reads the body, not the query; a GET the query, not the body.
  Server server;
  server.body = "b=2";
  server.delivered = 3;
  EXTENSION_CONTROL_BLOCK post = server.block("POST", "a=1");
  EXPECT_EQ(listed(DecodeExtensionForm(&post)), (Pairs{{{"b", "2", 0, 0, 0}}}));
  EXTENSION_CONTROL_BLOCK get = server.block("GET", "a=1");
  EXPECT_EQ(listed(DecodeExtensionForm(&get)), (Pairs{{{"a", "1", 0, 0, 0}}}));

  Server lookups;
  EXTENSION_CONTROL_BLOCK block = lookups.block("GET", "A=1&b=2&a=3");
  FormPair *first = DecodeExtensionForm(&block);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(FindFormPair(first, "a"), first);
  EXPECT_EQ(FindFormPair(first, "A"), first);
  FormPair *second = FormPairInfo(first, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(FormPairValue(FindFormPair(second, "a")), "3");  // onward from the given pair
  EXPECT_EQ(FindFormPair(first, "c"), nullptr);
  EXPECT_EQ(FindFormPair(nullptr, "a"), nullptr);
  EXPECT_EQ(FormPairBuffer(second), FormPairBuffer(first));
  FreeFormPairs(second);  // releases the whole list, from its first entry

  EXPECT_EQ(FormPairInfo(nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(FormPairValue(nullptr), nullptr);
  EXPECT_EQ(FormPairOffset(nullptr), 0);
  EXPECT_EQ(FormPairBuffer(nullptr), nullptr);
  FreeFormPairs(nullptr);
}

// Two values, 70,000 and 100,000 bytes: the body is larger than one piece.
std::string largeBody() { return "a=" + std::string(70000, 'x') + "&b=" + std::string(100000, 'y'); }

void expectLargePairs(const Pairs &pairs) {
  ASSERT_TRUE(pairs.has_value());
  ASSERT_EQ(pairs->size(), 2u);
  EXPECT_EQ((*pairs)[0].value, std::string(70000, 'x'));
  EXPECT_EQ((*pairs)[1].value, std::string(100000, 'y'));
  EXPECT_EQ((*pairs)[1].offset, 70001);
}

TEST(ExtensionForm, LargeBodyReadInPieces) {
  Server server;
  server.body = largeBody();
  const DWORD total = static_cast<DWORD>(server.body.size());
  server.delivered = 1000;
  EXTENSION_CONTROL_BLOCK block = server.block("POST");
  expectLargePairs(listed(DecodeExtensionForm(&block)));
  EXPECT_EQ(block.cbAvailable, 0u);
  // After the delivered bytes, each read asks for what is left, at most 65,536.
  EXPECT_EQ(server.asked, (std::vector<DWORD>{65536, 65536, total - 1000 - 2 * 65536}));
}

TEST(ExtensionForm, ServerDeliversLessThanAsked) {
  Server server;
  server.body = largeBody();
  server.delivered = 0;
  server.piece = 4099;
  EXTENSION_CONTROL_BLOCK block = server.block("POST");
  expectLargePairs(listed(DecodeExtensionForm(&block)));
  EXPECT_EQ(server.sent, server.body.size());
  for (DWORD asked : server.asked) EXPECT_LE(asked, 65536u);
}

TEST(ExtensionForm, DeliveredBytesLargerThanOnePiece) {
  Server server;
  server.body = largeBody();
  server.delivered = 70000;  // taken from lpbData in two pieces, 65,536 and 4,464
  EXTENSION_CONTROL_BLOCK block = server.block("POST");
  expectLargePairs(listed(DecodeExtensionForm(&block)));
  EXPECT_EQ(block.cbAvailable, 0u);
  EXPECT_EQ(server.asked.front(), 65536u);  // the first read starts right after them
}

TEST(ExtensionForm, FailedReadsEndTheInput) {
  struct Row {
    const char *body;
    DWORD delivered;
    int failAtCall;
    Pairs expected;
  };
  const Row rows[] = {
      {"a=123&b=456", 6, 0, std::vector<Pair>{{"a", "123", 0, 0, 0}}},  // between pairs: the list ends
      {"a=123&b=456", 4, 0, std::vector<Pair>{{"a", "12", 0, 0, 0}}},   // inside a value: the value ends
      {"a=123&b=456", 7, 0, refused},                                     // inside a name: decoding fails
      {"a=123&b=456", 8, 1, std::vector<Pair>{{"a", "123", 0, 0, 0}, {"b", "4", 0, 4, 0}}},
  };
  for (const Row &row : rows) {
    Server server;
    server.body = row.body;
    server.delivered = row.delivered;
    server.piece = 1;
    server.failAtCall = row.failAtCall;
    EXTENSION_CONTROL_BLOCK block = server.block("POST");
    EXPECT_EQ(listed(DecodeExtensionForm(&block)), row.expected) << row.delivered << " " << row.failAtCall;
  }
}

TEST(ExtensionForm, DeclaredSizeRulesTheBody) {
  // A server with nothing more to give ends the body early, without an error.
  Server shortServer;
  shortServer.body = "a=1&b=2";
  shortServer.delivered = 7;
  EXTENSION_CONTROL_BLOCK block = shortServer.block("POST");
  block.cbTotalBytes = 100;
  EXPECT_EQ(listed(DecodeExtensionForm(&block)), (Pairs{{{"a", "1", 0, 0, 0}, {"b", "2", 0, 2, 0}}}));

  // Bytes past the declared size are never read.
  Server longServer;
  longServer.body = "a=1&b=2";
  longServer.delivered = 7;
  block = longServer.block("POST");
  block.cbTotalBytes = 5;
  EXPECT_EQ(listed(DecodeExtensionForm(&block)), refused);  // "a=1&b" ends inside a name
}

TEST(ExtensionForm, SizeTooLargeForTheValueBufferIsRefused) {
  // Query length plus body size plus one would wrap in 32 bits; nothing is read.
  Server server;
  EXTENSION_CONTROL_BLOCK block = server.block("POST", "ab");
  block.cbTotalBytes = UINT32_MAX - 1;
  EXPECT_EQ(DecodeExtensionForm(&block), nullptr);
  block.cbTotalBytes = 0x80000000u;
  EXPECT_EQ(DecodeExtensionForm(&block), nullptr);
  EXPECT_TRUE(server.asked.empty());
}

TEST(ExtensionForm, CharacterReader) {
  Server server;
  EXTENSION_CONTROL_BLOCK block = server.block("GET", "+%41%4g%z7x");
  PosData state{&block, 0, 0, 0, 0, nullptr, ReadQueryByte};
  unsigned char c = 9;
  EXPECT_EQ(NextFormByte(state, c), 1);
  EXPECT_EQ(c, ' ');
  EXPECT_EQ(NextFormByte(state, c), 1);
  EXPECT_EQ(c, 'A');
  EXPECT_EQ(NextFormByte(state, c), 0);  // "%4g": both bytes read
  EXPECT_EQ(c, 0);
  EXPECT_EQ(NextFormByte(state, c), 0);  // "%z": the bad first digit alone is read
  EXPECT_EQ(NextFormByte(state, c), 2);
  EXPECT_EQ(c, '7');
  EXPECT_EQ(NextFormByte(state, c), 2);
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(NextFormByte(state, c), 0);
  EXPECT_EQ(ReadQueryByte(state), -1);
  EXPECT_EQ(state.bufferSize, -1);

  for (unsigned char d : {'\0', '\r', '\n', '&', '='}) EXPECT_TRUE(IsPairDelimiter(d));
  for (unsigned char d : {' ', '+', '%', ';', 'a'}) EXPECT_FALSE(IsPairDelimiter(d));
}

}  // namespace
