// The mail reader and the wrapper's mailbox operations, over a real Maildir
// through the provider module. This program sits beside the module, as the
// programs do; each test owns the process's one engine in a child process.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/base.h"
#include "host/registry.h"
#include "mail/layer.h"
#include "mail/mail.h"
#include "mail/state.h"
#include "tests/unit/scratch.h"

namespace {

// The absolute path of the scratch folder, set by makeMailbox; countFiles and the tests build
// their Maildir and log paths from it, so makeMailbox must run first in each child.
std::string folder;

// Binary mode keeps the messages' CRLF line ends exactly as written. The temporary stream is
// flushed and closed at the end of the statement, before the engine or the provider reads the
// file.
void writeFile(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Returns the file's bytes unchanged. A file that cannot be opened yields an empty string, so a
// later find() gives npos and the check on it fails.
std::string readFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Counts the entries of one Maildir subfolder whose names do not begin with a dot, which leaves
// out "." and "..". A subfolder that cannot be opened counts as 0.
int countFiles(const std::string &sub) {
  int count = 0;
  if (DIR *listing = opendir((folder + "/Maildir/" + sub).c_str())) {
    while (dirent *entry = readdir(listing))
      if (entry->d_name[0] != '.') ++count;
    closedir(listing);
  }
  return count;
}

// A complete message with CRLF line ends. Its body holds double quotes, a backslash and
// parentheses, so the checks see how the reader carries them into the fact and into the body file.
const char plainMessage[] =
    "Return-Path: <ann@example.org>\r\n"
    "From: Ann Smith <ann@example.org>\r\n"
    "To: site@example.org\r\n"
    "Subject: Hello\r\n"
    "Date: Tue, 15 Dec 2026 10:54:35 +0000\r\n"
    "\r\n"
    "Line one\r\n"
    "Line \"two\" \\ (end)\r\n";

// A sender with a name but no address, and no Subject or Date header. This drives the reader's
// fallbacks: the name in both sender fields, the no-subject text, "N/A" for the date, and a line
// in the log.
const char bareMessage[] =
    "From: Jane Doe\r\n"
    "\r\n"
    "no subject, no date\r\n";

// Encoded-word headers and a multipart body of three parts: a quoted-printable text part, a text
// attachment whose filename holds a parent-folder step, and a base64 attachment. The tests expect
// the decoded forms shown in their checks.
const char attachedMessage[] =
    "From: =?utf-8?B?SsO8cmdlbg==?= <j@example.org>\r\n"
    "Subject: =?iso-8859-1?Q?Gr=FC=DFe?=\r\n"
    "Date: 1 Feb 2027 08:05 +0100\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"XX\"\r\n"
    "\r\n"
    "--XX\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "K=C3=B6ln =3D fine\r\n"
    "--XX\r\n"
    "Content-Type: text/plain; name=\"a.txt\"\r\n"
    "Content-Disposition: attachment; filename=\"../a.txt\"\r\n"
    "\r\n"
    "first file\r\n"
    "--XX\r\n"
    "Content-Type: application/octet-stream\r\n"
    "Content-Disposition: attachment; filename=\"b.bin\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "AAEC\r\n"
    "--XX--\r\n";

// In the current directory, the test's scratch folder: the settings file, three
// received messages and the rule file that calls the reader the given times.
void makeMailbox(const std::string &calls) {
  // The current path is the scratch folder the child was placed in, so every path built below
  // stays inside it.
  folder = std::filesystem::current_path().string();
  // The results of mkdir are ignored; the provider reads a Maildir through its new, cur and tmp
  // subfolders.
  for (const char *sub : {"/Maildir", "/Maildir/new", "/Maildir/cur", "/Maildir/tmp"})
    mkdir((folder + sub).c_str(), 0700);
  // The settings give the Maildir as a relative name. KESTRELON_CONF points the provider at this
  // file and overwrites any value inherited from the parent, since the third argument is 1.
  writeFile(folder + "/kestrelon.conf", "mail.maildir = Maildir\nmail.from = site@example.org\n");
  setenv("KESTRELON_CONF", (folder + "/kestrelon.conf").c_str(), 1);
  // The facts number these messages 0, 1 and 2 in the order of their names. The first two sit in
  // new/; the third sits in cur/, where unread-only reading in readsBodyAndAttachmentsAsFiles
  // skips it.
  writeFile(folder + "/Maildir/new/1000.a.host", plainMessage);
  writeFile(folder + "/Maildir/new/1001.b.host", bareMessage);
  writeFile(folder + "/Maildir/cur/1002.c.host:2,", attachedMessage);
  // A rule with no conditions fires once after the reset and makes the given calls, in order, on
  // its right-hand side.
  writeFile(folder + "/r.clp", "(defrule r => " + calls + ")\n");
  // ReadMail must be defined before load, because the rule file names it. The 'i' declares an
  // integer result, and callInteger<ReadMail> adapts the function to the engine's entry-point
  // form.
  engine::create(UserFunctions);
  engine::defineFunction("ReadMail", 'i', reinterpret_cast<engine::EntryPoint>(&registry::callInteger<ReadMail>),
                         "ReadMail");
#if KESTRELON_EARLIER
  engine::defineFunction("Logon", 'i', reinterpret_cast<engine::EntryPoint>(&registry::callInteger<Logon>), "Logon");
#endif
  // Reset asserts the initial fact and activates the rule. openMail must return 1 before any
  // logon; ASSERT_EQ in a void function returns only from this function.
  engine::load("r.clp");
  engine::reset();
  ASSERT_EQ(openMail(), 1);
}

// The facts after the initial fact, as the engine prints them (strings without
// their escapes, fields one blank apart).
std::vector<std::string> mailFacts() {
  // nextFact(nullptr) gives the first fact, and nullptr ends the walk. factText starts with the
  // fact's index, so the text is cut at its first parenthesis before it is compared.
  std::vector<std::string> facts;
  for (void *fact = engine::nextFact(nullptr); fact; fact = engine::nextFact(fact)) {
    std::string text = engine::factText(fact);
    text = text.substr(text.find('('));
    if (text != "(initial-fact)") facts.push_back(text);
  }
  return facts;
}

// Returns the failing line's number from the enclosing test function. A nonzero result names the
// check that failed, and 0 means every check passed.
#define CHECK(condition) \
  if (!(condition)) return __LINE__

int readsWithoutAttachments() {
  // In these tests, a first ReadMail argument of 0 reads read and unread messages alike, and a
  // second argument of 1 puts the body text into the fact. The fourth call finds no fourth
  // message, adds no fact and logs that none matched.
  makeMailbox("(ReadMail 0 1) (ReadMail 0 1) (ReadMail 0 1) (ReadMail 0 1)");
  // A session must be open before run, since the mailbox operations tested below return 0 without
  // one.
  CHECK(theMapiLayer.LogonSession(nullptr, nullptr, nullptr) == 1);
  engine::run(-1);
  std::vector<std::string> facts = mailFacts();
  CHECK(facts.size() == 3);
  // The fields are the message index, sender address, sender name, subject, the date in YYYY/MM/DD
  // HH:MM form, and the body with each CRLF turned into a newline.
  CHECK(facts[0] ==
        "(Mail Message 0 ann@example.org \"Ann Smith\" \"Hello\" \"2026/12/15 10:54\" \"Line one\nLine \"two\" "
        "\\ (end)\n\")");
  CHECK(facts[1] == "(Mail Message 1 \"Jane Doe\" \"Jane Doe\" \"[No Subject in Msg]\" \"N/A\" \"no subject, no "
                    "date\n\")");
  // Header words come out as UTF-8 whatever charset they declare. The date keeps the message's own
  // clock time of 08:05 and ignores the +0100 offset. The body is the first text part with "=3D"
  // decoded to "=", and it has no line end because the CRLF before a boundary belongs to the
  // boundary.
  CHECK(facts[2] == "(Mail Message 2 j@example.org \"J\xC3\xBCrgen\" \"Gr\xC3\xBC\xC3\x9F" "e\" \"2027/02/01 "
                    "08:05\" \"K\xC3\xB6ln = fine\")");
  std::string log = readFile(folder + "/KESTRELON.LOG");
  CHECK(log.find("Could not resolve sender address - used name instead.") != std::string::npos);
  CHECK(log.find("A matching message could not be found.") != std::string::npos);
  // Read messages move to cur/ and count as read.
  CHECK(countFiles("new") == 0 && countFiles("cur") == 3);
  return 0;
}

int readsBodyAndAttachmentsAsFiles() {
  // A first argument of 1 limits reading to the two messages in new/. With no second argument,
  // each body is written to a file and named by an attachment fact.
  makeMailbox("(ReadMail 1) (ReadMail 1)");
  CHECK(theMapiLayer.LogonSession(nullptr, nullptr, nullptr) == 1);
  engine::run(-1);
  std::vector<std::string> facts = mailFacts();
  // Unread only: the third message of the folder was read already.
  CHECK(facts.size() == 1 + 1 + 1 + 1);
  CHECK(facts[0] == "(Mail Message 0 ann@example.org \"Ann Smith\" \"Hello\" \"2026/12/15 10:54\" \"\")");
  CHECK(facts[2] == "(Mail Message 1 \"Jane Doe\" \"Jane Doe\" \"[No Subject in Msg]\" \"N/A\" \"\")");
  // An attachment fact carries the message index, the attachment number counted from 1 with the
  // body first, and the quoted file path. The substr drops the prefix and the closing quote and
  // parenthesis, which are the last 2 characters.
  std::string prefix = "(Mail Attachment 0 1 \"";
  CHECK(facts[1].compare(0, prefix.size(), prefix) == 0);
  std::string path = facts[1].substr(prefix.size(), facts[1].size() - prefix.size() - 2);
  CHECK(readFile(path) == "Line one\nLine \"two\" \\ (end)\n");
  // The body file is written outside the scratch folder.
  CHECK(path.find(folder) == std::string::npos);
  return 0;
}

int attachmentsInTheirOrder() {
  // With no arguments, every message is read and each body and attachment becomes a file.
  makeMailbox("(ReadMail) (ReadMail) (ReadMail)");
  CHECK(theMapiLayer.LogonSession(nullptr, nullptr, nullptr) == 1);
  engine::run(-1);
  std::vector<std::string> facts = mailFacts();
  // Messages 0 and 1 give a message fact and a body fact each. Message 2 has its fact at facts[4]
  // and three attachment facts at facts[5] to facts[7].
  CHECK(facts.size() == 2 + 2 + 4);
  // These are the expected files in order: the decoded body text, the first attachment without the
  // CRLF before its boundary, and the base64 part as three bytes. The first of those bytes is
  // zero, so that string is built with an explicit length.
  const std::string contents[] = {"K\xC3\xB6ln = fine", "first file", std::string("\0\1\2", 3)};
  for (int k = 1; k <= 3; ++k) {
    std::string prefix = "(Mail Attachment 2 " + std::to_string(k) + " \"";
    const std::string &fact = facts[4 + k];
    CHECK(fact.compare(0, prefix.size(), prefix) == 0);
    std::string path = fact.substr(prefix.size(), fact.size() - prefix.size() - 2);
    // The provider names the files; the message's "../a.txt" names none.
    CHECK(path.find("a.txt") == std::string::npos);
    CHECK(readFile(path) == contents[k - 1]);
  }
  return 0;
}

int savesAndDeletes() {
  // One call reads message 0, which stays the current message for the layer calls below.
  makeMailbox("(ReadMail 0 1)");
  CHECK(theMapiLayer.LogonSession(nullptr, nullptr, nullptr) == 1);
  engine::run(-1);
  // MessageId is the file name without any Maildir info suffix.
  CHECK(std::string(theMapiLayer.MessageId()) == "1000.a.host");
  // Saving writes the changed note as a new file with a new id and removes the file that was read,
  // so the total file count stays 3.
  CHECK(theMapiLayer.SetNoteText("changed text") == 1);
  CHECK(theMapiLayer.SaveMessage() == 1);
  std::string saved = theMapiLayer.MessageId();
  CHECK(saved != "1000.a.host" && !saved.empty());
  CHECK(countFiles("cur") + countFiles("new") == 3);  // replaced: the old file is gone
  // The saved copy sits in cur/ with the info suffix ":2,S", the Maildir seen flag.
  CHECK(readFile(folder + "/Maildir/cur/" + saved + ":2,S").find("changed text") != std::string::npos);
  // Deleting clears the current id to an empty string. The second delete therefore has no message,
  // returns 0 and logs "MsgID not valid".
  CHECK(theMapiLayer.DeleteMessage() == 1);
  CHECK(theMapiLayer.MessageId()[0] == '\0');
  CHECK(theMapiLayer.DeleteMessage() == 0);  // "MsgID not valid"
  // Indexes past the end of the list, or negative ones, give empty strings.
  CHECK(theMapiLayer.RecipientAddress(5).empty());
  CHECK(theMapiLayer.AttachmentPath(-1).empty());
  // A second logoff and a FindNextMessage after logoff both return 0 and log the two session
  // messages checked below.
  CHECK(theMapiLayer.LogoffSession() == 1);
  CHECK(theMapiLayer.LogoffSession() == 0);  // a logged-off session is forgotten
  CHECK(theMapiLayer.FindNextMessage(0) == 0);
  std::string log = readFile(folder + "/KESTRELON.LOG");
  CHECK(log.find("MsgID not valid") != std::string::npos);
  CHECK(log.find("Session not valid for logoff") != std::string::npos);
  CHECK(log.find("Session not valid.") != std::string::npos);
  return 0;
}

int resolvesRecipients() {
  // With no ReadMail calls the rule does nothing, and the test drives ResolveRecipient directly.
  makeMailbox("");
  CHECK(theMapiLayer.ResolveRecipient("x@example.org", 0) == 0);  // no session yet
  CHECK(theMapiLayer.LogonSession(nullptr, nullptr, nullptr) == 1);
  // A text with no address fails, adds nothing to the list and logs the recipient error checked at
  // the end.
  CHECK(theMapiLayer.ResolveRecipient("not an address", 1) == 0);
  // An "SMTP:" prefix and the "Name <address>" form both resolve to the bare address. Each one is
  // appended to the list in order, at indexes 0 and 1, so index 2 is past the end.
  CHECK(theMapiLayer.ResolveRecipient("SMTP:one@example.org", 0) == 1);
  CHECK(theMapiLayer.ResolveRecipient("Two <two@example.org>", 0) == 1);
  CHECK(theMapiLayer.RecipientAddress(0) == "one@example.org");
  CHECK(theMapiLayer.RecipientAddress(1) == "two@example.org");
  CHECK(theMapiLayer.RecipientAddress(2).empty());
  CHECK(readFile(folder + "/KESTRELON.LOG").find("Error setting the recipient") != std::string::npos);
  return 0;
}

#if KESTRELON_EARLIER
// The earlier build's logon checks and reports, and opens no session.
int logonReports() {
  // Each Logon result becomes one field of the results fact: the calls with zero, one and three
  // arguments give 1 and the two-argument call gives 0. The log holds the usage message.
  makeMailbox("(assert (results (Logon) (Logon p) (Logon p w x) (Logon p w)))");
  engine::run(-1);
  CHECK(mailFacts() == std::vector<std::string>{"(results 1 1 1 0)"});
  CHECK(readFile(folder + "/KESTRELON.LOG").find("Logon should be called with a profile and password\n") !=
        std::string::npos);
  return 0;
}

int logonWithoutMail() {
  makeMailbox("(assert (results (Logon p w)))");
  // With the mail state reset and the provider marked as opened, no provider is available. Logon
  // with both arguments then returns 0 and logs the configuration error instead of the usage
  // message.
  mailState.reset();
  // As after an open that found no usable provider.
  mailState.providerOpened = true;
  engine::run(-1);
  CHECK(mailFacts() == std::vector<std::string>{"(results 0)"});
  std::string log = readFile(folder + "/KESTRELON.LOG");
  CHECK(log.find("Logon: no access to email is possible - server incorrectly configured\n") != std::string::npos);
  CHECK(log.find("Logon should be called") == std::string::npos);
  return 0;
}

using MailLogonDeathTest = ScratchTest;

// EXPECT_EXIT runs exitWith in a child process, and the case passes only when the child exits with
// code 0.
TEST_F(MailLogonDeathTest, ReportsAndReturns) {
  EXPECT_EXIT(exitWith(logonReports), ::testing::ExitedWithCode(0), "");
}

TEST_F(MailLogonDeathTest, WithoutMailTheErrorPage) {
  EXPECT_EXIT(exitWith(logonWithoutMail), ::testing::ExitedWithCode(0), "");
}
#endif

// Each case in a child process, in the test's scratch folder.
using MailReaderDeathTest = ScratchTest;

// Each case below gets a fresh process and scratch folder, so the engine and the mail state start
// empty.
TEST_F(MailReaderDeathTest, MessagesBecomeFactsWithTheirTexts) {
  EXPECT_EXIT(exitWith(readsWithoutAttachments), ::testing::ExitedWithCode(0), "");
}

TEST_F(MailReaderDeathTest, BodyAsFileAndUnreadOnly) {
  EXPECT_EXIT(exitWith(readsBodyAndAttachmentsAsFiles), ::testing::ExitedWithCode(0), "");
}

TEST_F(MailReaderDeathTest, AttachmentsNumberedInTheirOrder) {
  EXPECT_EXIT(exitWith(attachmentsInTheirOrder), ::testing::ExitedWithCode(0), "");
}

TEST_F(MailReaderDeathTest, SaveReplacesAndDeleteRemoves) {
  EXPECT_EXIT(exitWith(savesAndDeletes), ::testing::ExitedWithCode(0), "");
}

TEST_F(MailReaderDeathTest, ResolvedRecipientsGrowTheList) {
  EXPECT_EXIT(exitWith(resolvesRecipients), ::testing::ExitedWithCode(0), "");
}

}  // namespace
