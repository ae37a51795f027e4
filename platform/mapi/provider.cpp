// The mail provider module: Simple MAPI entry points over SMTP (sending, through
// libcurl) and a Maildir folder (received mail), both named in the settings file.
//
// Sessions live in this process only. A logon without a profile opens a session
// on the settings file's mail account; a logon with a profile must name that
// account (mail.user) and give its password (mail.password), so that a profile
// and password in a rule are checked, never taken on trust. Records handed out
// (read messages, resolved names) are owned by the module until MAPIFreeBuffer
// gets their address; attachments are written to files of a folder the module
// makes for the process, under names it makes itself, and removed with it.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/mapi/maildir.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/message.h"
#include "platform/mapi/smtp.h"
#include "platform/settings/settings.h"

#define MAPI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Session {
  settings::Values values;
};

// What one handed-out record owns: the texts and arrays its pointers lead to.
struct Block {
  MapiMessage message{};
  MapiRecipDesc originator{};
  std::vector<MapiRecipDesc> recipients;
  std::vector<MapiFileDesc> files;
  std::vector<std::unique_ptr<char[]>> texts;

  char *keep(const std::string &text) {
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    texts.push_back(std::move(copy));
    return texts.back().get();
  }
};

struct Provider {
  std::map<LHANDLE, Session> sessions;
  LHANDLE lastHandle = 0;
  std::map<void *, std::unique_ptr<Block>> blocks;
  std::string attachmentFolder;
  std::vector<std::string> attachmentFiles;
  unsigned attachmentCount = 0;
};

// Never destroyed: the program may free records while the process ends, after
// this module's own static objects would be gone.
Provider &provider() {
  static Provider *state = new Provider;
  return *state;
}

Session *sessionOf(LHANDLE handle) {
  auto found = provider().sessions.find(handle);
  return found == provider().sessions.end() ? nullptr : &found->second;
}

// Same length and same bytes, without stopping at the first difference.
bool sameSecret(const std::string &given, const std::string &kept) {
  unsigned char difference = given.size() == kept.size() ? 0 : 1;
  for (size_t i = 0; i < given.size(); ++i)
    difference |= static_cast<unsigned char>(given[i] ^ (i < kept.size() ? kept[i] : 0));
  return difference == 0;
}

std::string text(const char *pointer) { return pointer ? std::string(pointer) : std::string(); }

// An address as recipients carry it: "SMTP:" before it is the address type.
std::string withoutType(const std::string &address) {
  if (address.size() >= 5 && strncasecmp(address.c_str(), "SMTP:", 5) == 0) return address.substr(5);
  return address;
}

// A relative folder or file of the settings is taken beside the settings file.
std::string settingPath(const Session &session, const char *key) {
  std::string path = settings::value(session.values, key);
  if (path.empty() || path[0] == '/') return path;
  std::string file = settings::settingsPath();
  size_t slash = file.rfind('/');
  return slash == std::string::npos ? path : file.substr(0, slash + 1) + path;
}

std::string hostName() {
  char host[256] = "localhost";
  gethostname(host, sizeof host - 1);
  host[sizeof host - 1] = '\0';
  return host;
}

std::string accountName() {
  const char *name = getlogin();
  std::string account = name ? name : "";
  return account.empty() ? std::string("kestrelon") : account;
}

// The sender of sent mail: mail.from, else the account at the host name.
std::string senderAddress(const Session &session) {
  std::string from = settings::value(session.values, "mail.from");
  if (!from.empty()) return from;
  std::string user = settings::value(session.values, "mail.user");
  if (user.find('@') != std::string::npos) return user;
  return (user.empty() ? accountName() : user) + "@" + hostName();
}

// A name that is itself an address, or holds one in angle brackets.
bool resolve(const std::string &name, std::string &address) {
  std::string candidate = withoutType(name);
  size_t open = candidate.rfind('<');
  size_t close = open == std::string::npos ? open : candidate.find('>', open);
  if (close != std::string::npos && close + 1 == candidate.size())
    candidate = candidate.substr(open + 1, close - open - 1);
  if (!mailtext::validAddress(candidate)) return false;
  address = candidate;
  return true;
}

// The message record as mail text parts; a code other than success when a
// recipient or an attachment is unfit.
ULONG partsOf(const MapiMessage &record, const mailtext::Party &from, mailtext::Message &message) {
  message.from = from;
  message.subject = text(record.lpszSubject);
  message.body = text(record.lpszNoteText);
  for (ULONG i = 0; i < record.nRecipCount; ++i) {
    if (!record.lpRecips) return MAPI_E_INVALID_RECIPS;
    const MapiRecipDesc &recipient = record.lpRecips[i];
    if (recipient.ulRecipClass < MAPI_TO || recipient.ulRecipClass > MAPI_BCC) return MAPI_E_BAD_RECIPTYPE;
    mailtext::Party party;
    party.name = text(recipient.lpszName);
    party.recipientClass = recipient.ulRecipClass;
    // Only a recipient given without any address is looked up by its name; one
    // whose address is given, if only as its type ("SMTP:"), goes to that address
    // or nowhere, so that a display name never chooses where mail goes.
    std::string given = text(recipient.lpszAddress);
    std::string address = withoutType(given);
    if (given.empty()) {
      if (!resolve(party.name, address)) return MAPI_E_UNKNOWN_RECIPIENT;
    } else if (!mailtext::validAddress(address)) {
      return MAPI_E_INVALID_RECIPS;
    }
    party.address = address;
    message.recipients.push_back(party);
  }
  for (ULONG i = 0; i < record.nFileCount; ++i) {
    if (!record.lpFiles || !record.lpFiles[i].lpszPathName) return MAPI_E_ATTACHMENT_NOT_FOUND;
    std::string content;
    if (!maildir::readWholeFile(record.lpFiles[i].lpszPathName, content)) return MAPI_E_ATTACHMENT_NOT_FOUND;
    std::string path = record.lpFiles[i].lpszPathName;
    std::string name = record.lpFiles[i].lpszFileName ? record.lpFiles[i].lpszFileName
                                                      : path.substr(path.rfind('/') + 1);
    message.attachments.push_back({name, content});
  }
  return SUCCESS_SUCCESS;
}

// A file for one attachment, under a name of the module's own making.
bool writeAttachment(const std::string &content, std::string &path) {
  Provider &state = provider();
  if (state.attachmentFolder.empty()) {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/kestrelon-mail-XXXXXX";
    std::vector<char> room(pattern.begin(), pattern.end());
    room.push_back('\0');
    if (!mkdtemp(room.data())) return false;
    state.attachmentFolder = room.data();
  }
  path = state.attachmentFolder + "/part-" + std::to_string(++state.attachmentCount);
  int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (descriptor < 0) return false;
  state.attachmentFiles.push_back(path);
  size_t written = 0;
  while (written < content.size()) {
    ssize_t now = write(descriptor, content.data() + written, content.size() - written);
    if (now <= 0) break;
    written += static_cast<size_t>(now);
  }
  return close(descriptor) == 0 && written == content.size();
}

// The attachment files go with the process: they are the module's temporary
// copies, and nothing else would ever remove them.
__attribute__((destructor)) void removeAttachments() {
  Provider &state = provider();
  for (const std::string &path : state.attachmentFiles) unlink(path.c_str());
  if (!state.attachmentFolder.empty()) rmdir(state.attachmentFolder.c_str());
}

MapiMessage *handOut(std::unique_ptr<Block> block) {
  MapiMessage *message = &block->message;
  provider().blocks[message] = std::move(block);
  return message;
}

}  // namespace

MAPI_EXPORT ULONG MAPILogon(ULONG_PTR, LPSTR lpszProfileName, LPSTR lpszPassword, FLAGS, ULONG,
                            LPLHANDLE lplhSession) {
  if (!lplhSession) return MAPI_E_FAILURE;
  *lplhSession = 0;
  Session session{settings::load()};
  std::string profile = text(lpszProfileName);
  if (!profile.empty()) {
    std::string user = settings::value(session.values, "mail.user");
    if (user.empty() || profile != user ||
        !sameSecret(text(lpszPassword), settings::value(session.values, "mail.password")))
      return MAPI_E_LOGIN_FAILURE;
  }
  Provider &state = provider();
  if (state.sessions.size() >= 64) return MAPI_E_TOO_MANY_SESSIONS;
  do {
    ++state.lastHandle;
  } while (state.lastHandle == 0 || state.sessions.count(state.lastHandle));
  state.sessions[state.lastHandle] = std::move(session);
  *lplhSession = state.lastHandle;
  return SUCCESS_SUCCESS;
}

MAPI_EXPORT ULONG MAPILogoff(LHANDLE lhSession, ULONG_PTR, FLAGS, ULONG) {
  return provider().sessions.erase(lhSession) ? SUCCESS_SUCCESS : MAPI_E_INVALID_SESSION;
}

MAPI_EXPORT ULONG MAPISendMail(LHANDLE lhSession, ULONG_PTR, MapiMessage *lpMessage, FLAGS, ULONG) {
  Session *session = sessionOf(lhSession);
  if (!session) return MAPI_E_INVALID_SESSION;
  if (!lpMessage) return MAPI_E_FAILURE;
  mailtext::Party from;
  from.address = senderAddress(*session);
  if (!mailtext::validAddress(from.address)) return MAPI_E_FAILURE;
  mailtext::Message message;
  ULONG code = partsOf(*lpMessage, from, message);
  if (code != SUCCESS_SUCCESS) return code;
  if (message.recipients.empty()) return MAPI_E_INVALID_RECIPS;
  std::vector<std::string> to;
  for (const mailtext::Party &party : message.recipients) to.push_back(party.address);
  std::string domain = from.address.substr(from.address.find('@') + 1);
  switch (smtp::send(session->values, from.address, to, mailtext::compose(message, domain))) {
    case smtp::Outcome::sent: return SUCCESS_SUCCESS;
    case smtp::Outcome::recipientRefused: return MAPI_E_UNKNOWN_RECIPIENT;
    case smtp::Outcome::messageRefused: return MAPI_E_MESSAGE_REFUSED;
    case smtp::Outcome::timedOut: return MAPI_E_TIMED_OUT;
    case smtp::Outcome::logonRefused: return MAPI_E_LOGIN_FAILURE;
    case smtp::Outcome::unreachable: return MAPI_E_NETWORK_FAILURE;
    case smtp::Outcome::failed: break;
  }
  return MAPI_E_FAILURE;
}

// Dialogs and document sending have no place in a program without a window.
MAPI_EXPORT ULONG MAPISendDocuments(ULONG_PTR, LPSTR, LPSTR, LPSTR, ULONG) { return MAPI_E_NOT_SUPPORTED; }

MAPI_EXPORT ULONG MAPIFindNext(LHANDLE lhSession, ULONG_PTR, LPSTR, LPSTR lpszSeedMessageID, FLAGS flFlags, ULONG,
                               LPSTR lpszMessageID) {
  Session *session = sessionOf(lhSession);
  if (!session) return MAPI_E_INVALID_SESSION;
  if (!lpszMessageID) return MAPI_E_FAILURE;
  std::string seed = text(lpszSeedMessageID);
  if (!seed.empty() && !maildir::validId(seed)) return MAPI_E_INVALID_MESSAGE;
  std::string folder = settingPath(*session, "mail.maildir");
  std::string found;
  if (folder.empty() || !maildir::findNext(folder, seed, (flFlags & MAPI_UNREAD_ONLY) != 0, found))
    return MAPI_E_NO_MESSAGES;
  std::memcpy(lpszMessageID, found.c_str(), found.size() + 1);
  return SUCCESS_SUCCESS;
}

MAPI_EXPORT ULONG MAPIReadMail(LHANDLE lhSession, ULONG_PTR, LPSTR lpszMessageID, FLAGS flFlags, ULONG,
                               MapiMessage **lppMessage) {
  Session *session = sessionOf(lhSession);
  if (!session) return MAPI_E_INVALID_SESSION;
  if (!lppMessage) return MAPI_E_FAILURE;
  *lppMessage = nullptr;
  std::string folder = settingPath(*session, "mail.maildir");
  std::string raw;
  bool unread = false;
  if (folder.empty() || !maildir::read(folder, text(lpszMessageID), (flFlags & MAPI_PEEK) == 0, raw, unread))
    return MAPI_E_INVALID_MESSAGE;
  mailtext::Message message = mailtext::parse(raw);

  std::unique_ptr<Block> block(new Block);
  MapiMessage &record = block->message;
  record.lpszSubject = block->keep(message.subject);
  if (!message.date.empty()) record.lpszDateReceived = block->keep(message.date);
  record.flFlags = unread ? MAPI_UNREAD : 0;
  block->originator.ulRecipClass = MAPI_ORIG;
  block->originator.lpszName = block->keep(message.from.name);
  if (!message.from.address.empty()) block->originator.lpszAddress = block->keep(message.from.address);
  record.lpOriginator = &block->originator;
  for (const mailtext::Party &party : message.recipients) {
    MapiRecipDesc recipient{};
    recipient.ulRecipClass = party.recipientClass;
    recipient.lpszName = block->keep(party.name);
    recipient.lpszAddress = block->keep(party.address);
    block->recipients.push_back(recipient);
  }
  record.nRecipCount = static_cast<ULONG>(block->recipients.size());
  record.lpRecips = block->recipients.empty() ? nullptr : block->recipients.data();

  bool envelopeOnly = (flFlags & MAPI_ENVELOPE_ONLY) != 0;
  bool bodyAsFile = (flFlags & MAPI_BODY_AS_FILE) != 0 && !envelopeOnly;
  if (!envelopeOnly && !bodyAsFile) record.lpszNoteText = block->keep(message.body);
  std::vector<mailtext::Attachment> files;
  if (bodyAsFile) files.push_back({"", message.body});
  if (!envelopeOnly && (flFlags & MAPI_SUPPRESS_ATTACH) == 0)
    files.insert(files.end(), message.attachments.begin(), message.attachments.end());
  for (const mailtext::Attachment &attachment : files) {
    std::string path;
    if (!writeAttachment(attachment.content, path)) return MAPI_E_ATTACHMENT_WRITE_FAILURE;
    MapiFileDesc file{};
    file.nPosition = static_cast<ULONG>(-1);
    file.lpszPathName = block->keep(path);
    file.lpszFileName = block->keep(attachment.fileName);
    block->files.push_back(file);
  }
  record.nFileCount = static_cast<ULONG>(block->files.size());
  record.lpFiles = block->files.empty() ? nullptr : block->files.data();
  *lppMessage = handOut(std::move(block));
  return SUCCESS_SUCCESS;
}

MAPI_EXPORT ULONG MAPISaveMail(LHANDLE lhSession, ULONG_PTR, MapiMessage *lpMessage, FLAGS, ULONG,
                               LPSTR lpszMessageID) {
  Session *session = sessionOf(lhSession);
  if (!session) return MAPI_E_INVALID_SESSION;
  if (!lpMessage || !lpszMessageID) return MAPI_E_FAILURE;
  std::string folder = settingPath(*session, "mail.maildir");
  if (folder.empty()) return MAPI_E_NOT_SUPPORTED;
  std::string replaced = lpszMessageID;
  std::string ignored;
  bool unread = false;
  if (!replaced.empty() && !maildir::read(folder, replaced, false, ignored, unread)) return MAPI_E_INVALID_MESSAGE;
  mailtext::Party from;
  if (lpMessage->lpOriginator) {
    from.name = text(lpMessage->lpOriginator->lpszName);
    from.address = withoutType(text(lpMessage->lpOriginator->lpszAddress));
  }
  if (!mailtext::validAddress(from.address)) from.address = senderAddress(*session);
  if (!mailtext::validAddress(from.address)) return MAPI_E_FAILURE;
  mailtext::Message message;
  ULONG code = partsOf(*lpMessage, from, message);
  if (code != SUCCESS_SUCCESS) return code == MAPI_E_UNKNOWN_RECIPIENT ? MAPI_E_INVALID_RECIPS : code;
  std::string stored;
  std::string domain = from.address.substr(from.address.find('@') + 1);
  if (!maildir::store(folder, mailtext::compose(message, domain), stored)) return MAPI_E_FAILURE;
  if (!replaced.empty()) maildir::remove(folder, replaced);
  std::memcpy(lpszMessageID, stored.c_str(), stored.size() + 1);
  return SUCCESS_SUCCESS;
}

MAPI_EXPORT ULONG MAPIDeleteMail(LHANDLE lhSession, ULONG_PTR, LPSTR lpszMessageID, FLAGS, ULONG) {
  Session *session = sessionOf(lhSession);
  if (!session) return MAPI_E_INVALID_SESSION;
  std::string folder = settingPath(*session, "mail.maildir");
  if (folder.empty() || !maildir::remove(folder, text(lpszMessageID))) return MAPI_E_INVALID_MESSAGE;
  return SUCCESS_SUCCESS;
}

MAPI_EXPORT ULONG MAPIFreeBuffer(void *pv) {
  if (!pv) return SUCCESS_SUCCESS;
  return provider().blocks.erase(pv) ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
}

MAPI_EXPORT ULONG MAPIAddress(LHANDLE, ULONG_PTR, LPSTR, ULONG, LPSTR, ULONG, MapiRecipDesc *, FLAGS, ULONG,
                              ULONG *lpnNewRecips, MapiRecipDesc **lppNewRecips) {
  if (lpnNewRecips) *lpnNewRecips = 0;
  if (lppNewRecips) *lppNewRecips = nullptr;
  return MAPI_E_NOT_SUPPORTED;
}

MAPI_EXPORT ULONG MAPIDetails(LHANDLE, ULONG_PTR, MapiRecipDesc *, FLAGS, ULONG) { return MAPI_E_NOT_SUPPORTED; }

// There is no address book: a name resolves when it is an address itself.
MAPI_EXPORT ULONG MAPIResolveName(LHANDLE lhSession, ULONG_PTR, LPSTR lpszName, FLAGS, ULONG,
                                  MapiRecipDesc **lppRecip) {
  if (!lppRecip) return MAPI_E_FAILURE;
  *lppRecip = nullptr;
  if (!sessionOf(lhSession)) return MAPI_E_INVALID_SESSION;
  std::string address;
  if (!resolve(text(lpszName), address)) return MAPI_E_UNKNOWN_RECIPIENT;
  std::unique_ptr<Block> block(new Block);
  block->originator.ulRecipClass = MAPI_TO;
  block->originator.lpszName = block->keep(text(lpszName));
  block->originator.lpszAddress = block->keep(address);
  MapiRecipDesc *recipient = &block->originator;
  provider().blocks[recipient] = std::move(block);
  *lppRecip = recipient;
  return SUCCESS_SUCCESS;
}
