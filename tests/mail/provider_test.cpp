// The mail provider's pure parts: addresses, message texts written and read
// back, the loopback test of the TLS rule, and the settings file's lines.
#include <gtest/gtest.h>

#include <string>

#include "platform/mapi/maildir.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/message.h"
#include "platform/mapi/smtp.h"
#include "platform/settings/settings.h"

namespace {

// The refused cases cover an empty text, a missing or doubled "@", a line end followed by more
// text, a blank, angle brackets, a prefix before the address, an underscore in the domain, empty
// domain labels and a quoted local part.
TEST(MailAddress, OnlyPlainAddressesPass) {
  const struct {
    const char *address;
    bool valid;
  } cases[] = {
      {"ann@example.org", true},
      {"a.b+tag@mail.example-site.org", true},
      {"", false},
      {"ann", false},
      {"@example.org", false},
      {"ann@", false},
      {"ann@@example.org", false},
      {"ann@example.org\r\nRCPT TO:<x@y.z>", false},
      {"ann smith@example.org", false},
      {"<ann@example.org>", false},
      {"SMTP:ann@example.org", false},
      {"ann@exa_mple.org", false},
      {"ann@.example.org", false},
      {"ann@example..org", false},
      {"\"ann\"@example.org", false},
  };
  for (const auto &c : cases) EXPECT_EQ(mailtext::validAddress(c.address), c.valid) << c.address;
  // The two long addresses differ only in the domain: 64 + 1 + 180 + 4 = 249 characters pass, 64 +
  // 1 + 200 + 4 = 269 are refused.
  EXPECT_TRUE(mailtext::validAddress(std::string(64, 'a') + "@" + std::string(180, 'b') + ".org"));
  EXPECT_FALSE(mailtext::validAddress(std::string(64, 'a') + "@" + std::string(200, 'b') + ".org"));
}

// A message identifier comes back from the rules and becomes part of a path in
// the folder: it may name one file there and nothing else.
TEST(MaildirId, NamesOneFileOfTheFolder) {
  // The identifiers are std::string so that the case with a zero byte keeps all three of its
  // bytes; a character pointer would end the text at "a".
  const struct {
    std::string id;
    bool valid;
  } cases[] = {
      {"1700000000.M1P2.host", true},
      {"a b(c)\"d\"", true},
      {"", false},
      {".", false},
      {"..", false},
      {"../new/x", false},
      {"a/../../etc", false},
      {".hidden", false},
      {"a\nb", false},
      {"a\rb", false},
      {std::string("a\0b", 3), false},
      {"a\x7F", false},
      {std::string(MAPI_MESSAGE_ID_ROOM - 1, 'x'), true},
      {std::string(MAPI_MESSAGE_ID_ROOM, 'x'), false},
  };
  // The last two cases mark the bound: MAPI_MESSAGE_ID_ROOM - 1 characters pass,
  // MAPI_MESSAGE_ID_ROOM do not.
  for (const auto &c : cases) EXPECT_EQ(maildir::validId(c.id), c.valid) << c.id;
}

// The sample has recipient classes 1, 2 and 3, a subject longer than one 78-character line, a body
// line that is a lone "." and a bare line feed, and an attachment with zero bytes and a CRLF.
mailtext::Message sample() {
  mailtext::Message message;
  message.from = {"Site \"Desk\"", "site@example.org", 1};
  message.recipients = {{"J\xC3\xBCrgen", "j@example.org", 1}, {"", "c@example.org", 2}, {"B", "b@example.org", 3}};
  message.subject = "Gr\xC3\xBC\xC3\x9F" "e " + std::string(80, 'x');
  message.body = "line\r\n.\nlast = \xC3\xA9";
  message.attachments = {{"r\xC3\xA9sum\xC3\xA9.txt", std::string("\0\1 bin\r\n", 8)}};
  return message;
}

TEST(MailText, WrittenTextReadsBack) {
  std::string text = mailtext::compose(sample(), "example.org");
  mailtext::Message read = mailtext::parse(text);
  EXPECT_EQ(read.from.name, "Site \"Desk\"");
  EXPECT_EQ(read.from.address, "site@example.org");
  // Of the three recipients, only the first two come back.
  ASSERT_EQ(read.recipients.size(), 2u);  // Bcc is in no header
  EXPECT_EQ(read.recipients[0].name, "J\xC3\xBCrgen");
  EXPECT_EQ(read.recipients[1].address, "c@example.org");
  EXPECT_EQ(read.recipients[1].recipientClass, 2u);
  EXPECT_EQ(read.subject, sample().subject);
  // The line end before the next part belongs to the part delimiter.
  EXPECT_EQ(read.body, "line\n.\nlast = \xC3\xA9");
  ASSERT_EQ(read.attachments.size(), 1u);
  EXPECT_EQ(read.attachments[0].content, sample().attachments[0].content);
  // Each two-byte "é" of the file name comes back as two underscores.
  EXPECT_EQ(read.attachments[0].fileName, "r__sum__.txt");
  // Every line fits the limit of the mail format and ends in CRLF.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 78u) << text.substr(start, end - start);
    EXPECT_EQ(text.substr(start, end - start).find('\n'), std::string::npos);
    start = end + 2;
  }
}

// Each CR or LF in a header text becomes one blank, so "Ann\r\nBcc" reads "Ann  Bcc" with two
// blanks, and no line of the written text starts with "Bcc:".
TEST(MailText, LineEndsInHeaderTextsMakeNoHeaderLines) {
  mailtext::Message message;
  message.from = {"", "site@example.org", 1};
  message.recipients = {{"Ann\r\nBcc: evil@example.org", "ann@example.org", 1}};
  message.subject = "Hi\nBcc: evil@example.org\r";
  std::string text = mailtext::compose(message, "example.org");
  EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos);
  EXPECT_NE(text.find("\r\nSubject: Hi Bcc: evil@example.org \r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nTo: \"Ann  Bcc: evil@example.org\" <ann@example.org>\r\n"), std::string::npos);
}

// The byte 0xE9 alone is not UTF-8, so subject and body are declared iso-8859-1.
TEST(MailText, TextThatIsNotUtf8IsLatin1) {
  mailtext::Message message;
  message.from = {"", "site@example.org", 1};
  message.subject = "caf\xE9";
  message.body = "caf\xE9";
  std::string text = mailtext::compose(message, "example.org");
  EXPECT_NE(text.find("Subject: =?iso-8859-1?B?Y2Fm6Q==?="), std::string::npos);
  EXPECT_NE(text.find("charset=iso-8859-1"), std::string::npos);
  // Read back, the body is converted to UTF-8 ("é" as C3 A9) and ends with a line feed.
  EXPECT_EQ(mailtext::parse(text).body, "caf\xC3\xA9\n");
}

// The received text uses bare LF line ends, a folded subject line, a quoted name with a comma,
// nested multipart parts with a quoted boundary holding a blank, quoted-printable and base64.
TEST(MailText, ReceivedMessagesOfManyShapes) {
  mailtext::Message read = mailtext::parse(
      "From: \"Doe, Jane\" <jane@example.org>\n"
      "To: a@example.org, \"B, b\" <b@example.org>\n"
      "Subject: =?utf-8?Q?Caf=C3=A9?=   =?utf-8?B?IG5vaXI=?= and\n"
      " more\n"
      "Date: Mon, 4 Jan 2027 23:59:01 -0800\n"
      "Content-Type: multipart/mixed; boundary=outer\n\n"
      "preamble\n--outer\n"
      "Content-Type: multipart/alternative; boundary=\"in ner\"\n\n"
      "--in ner\nContent-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
      "soft=\nbreak caf=E9\n--in ner\nContent-Type: text/html\n\n<p>html</p>\n--in ner--\n"
      "--outer\nContent-Type: application/pdf; name=\"=?utf-8?B?w6kucGRm?=\"\n"
      "Content-Transfer-Encoding: base64\n\nJVBE\nRi0=\n--outer--\n");
  EXPECT_EQ(read.from.name, "Doe, Jane");
  EXPECT_EQ(read.from.address, "jane@example.org");
  ASSERT_EQ(read.recipients.size(), 2u);
  EXPECT_EQ(read.recipients[1].name, "B, b");
  EXPECT_EQ(read.subject, "Caf\xC3\xA9 noir and more");
  // The date keeps the header's own clock time and drops the seconds: "23:59:01 -0800" stays
  // "2027/01/04 23:59", not moved by the offset.
  EXPECT_EQ(read.date, "2027/01/04 23:59");
  // The soft line break "=" followed by a line end joins "soft" and "break".
  EXPECT_EQ(read.body, "softbreak caf\xC3\xA9");
  ASSERT_EQ(read.attachments.size(), 2u);  // the HTML alternative and the file
  EXPECT_EQ(read.attachments[1].fileName, "\xC3\xA9.pdf");
  EXPECT_EQ(read.attachments[1].content, "%PDF-");
  // "--XXY" is not a delimiter, as the boundary is followed by more text; "--XX " with a trailing
  // blank is one, so the first part's body is the "--XXY" line.
  EXPECT_EQ(mailtext::parse("Content-Type: multipart/mixed; boundary=XX\n\n--XX\n\n--XXY is text\n--XX \n\nb\n--XX--\n")
                .body,
            "--XXY is text");
  // A date that cannot be read gives the empty text, a From without an address gives no address,
  // and a parenthesised comment becomes the name.
  EXPECT_EQ(mailtext::parse("Date: yesterday\n\nx").date, "");
  EXPECT_EQ(mailtext::parse("From: Jane Doe\n\nx").from.address, "");
  EXPECT_EQ(mailtext::parse("From: jane@example.org (Jane)\n\nx").from.name, "Jane");
  EXPECT_EQ(mailtext::parse("no header at all").body, "");
}

// Any 127.x.x.x address, "localhost" and [::1] count; a host name that only begins with one of
// them does not.
TEST(MailServer, LoopbackHosts) {
  EXPECT_TRUE(smtp::onLoopback("smtp://127.0.0.1:2525"));
  EXPECT_TRUE(smtp::onLoopback("smtp://127.1.2.3"));
  EXPECT_TRUE(smtp::onLoopback("smtps://localhost"));
  EXPECT_TRUE(smtp::onLoopback("smtp://[::1]:25"));
  EXPECT_FALSE(smtp::onLoopback("smtp://mail.example.org"));
  EXPECT_FALSE(smtp::onLoopback("smtp://127.0.0.1.example.org"));
  EXPECT_FALSE(smtp::onLoopback("smtp://localhost.example.org"));
  EXPECT_FALSE(smtp::onLoopback("not a url"));
}

// The text mixes a whole-line comment, a trailing comment after blanks, a "#" inside a word, a
// CRLF line end, a line without "=", an empty key, a repeated key and an empty value.
TEST(SettingsFile, Lines) {
  settings::Values values = settings::parse(
      "# a comment\n"
      "mail.user = site@example.org   # the account\n"
      "  mail.password=pa#ss word  \r\n"
      "no equals sign\n"
      " = no key\n"
      "mail.from = first\n"
      "mail.from = second\n"
      "mail.maildir =\n");
  EXPECT_EQ(settings::value(values, "mail.user"), "site@example.org");
  EXPECT_EQ(settings::value(values, "mail.password"), "pa#ss word");
  EXPECT_EQ(settings::value(values, "mail.from"), "second");
  EXPECT_EQ(settings::value(values, "mail.maildir", "none"), "none");
  EXPECT_EQ(settings::value(values, "mail.smtp_url", "smtp://127.0.0.1:25"), "smtp://127.0.0.1:25");
  // Four keys are kept: mail.user, mail.password, mail.from and mail.maildir, whose empty value is
  // stored although value() returns the default for it.
  EXPECT_EQ(values.size(), 4u);
}

}  // namespace
