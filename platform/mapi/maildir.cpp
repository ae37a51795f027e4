// The provider module's Maildir: the messages of new/ and cur/ in their
// identifiers' order, reading one (moved to cur/ and flagged seen when the
// caller marks it read), storing one through tmp/ under a unique name so that
// no reader ever sees it half written, and removing one.
#include "platform/mapi/maildir.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/mapi/mapi.h"

namespace maildir {

namespace {

// id is the file name up to its first ":". unread is true for every file in new/, and for a file
// in cur/ whose flags lack "S".
struct Entry {
  std::string id;
  std::string path;
  bool unread;
};

// Every message file of new/ and cur/; a file whose name begins with "." is none.
std::vector<Entry> entries(const std::string &folder) {
  std::vector<Entry> found;
  // new/ is read before cur/; a subfolder that cannot be opened adds nothing.
  for (const char *sub : {"new", "cur"}) {
    std::string directory = folder + "/" + sub;
    DIR *listing = opendir(directory.c_str());
    if (!listing) continue;
    while (dirent *item = readdir(listing)) {
      std::string name = item->d_name;
      if (name.empty() || name[0] == '.') continue;
      std::string path = directory + "/" + name;
      struct stat status;
      // stat follows links, and only entries that resolve to regular files count.
      if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
      size_t colon = name.find(':');
      std::string id = name.substr(0, colon);
      if (!validId(id)) continue;
      // In cur/, a name such as "A:2,RS" is read, because "S" follows ":2,". A name without ":2,"
      // is unread.
      bool unread = sub[0] == 'n';
      if (!unread) {
        size_t info = name.find(":2,");
        unread = info == std::string::npos || name.find('S', info + 3) == std::string::npos;
      }
      found.push_back({id, path, unread});
    }
    closedir(listing);
  }
  // Ids are compared as plain byte strings; findNext's "after seed" rests on this order.
  std::sort(found.begin(), found.end(), [](const Entry &a, const Entry &b) { return a.id < b.id; });
  return found;
}

// Scans the whole folder again on each call; the first entry with the id, in sorted order, is the
// one used.
bool entryOf(const std::string &folder, const std::string &id, Entry &entry) {
  if (!validId(id)) return false;
  for (const Entry &candidate : entries(folder)) {
    if (candidate.id == id) {
      entry = candidate;
      return true;
    }
  }
  return false;
}

// Builds "seconds.M<microseconds>P<pid>Q<counter>." followed by the host name. The counter is per
// process and rises on each call.
std::string uniqueName() {
  static unsigned counter = 0;
  char host[256] = "localhost";
  // gethostname may leave a cut name without a terminator, so the last byte is set by hand.
  gethostname(host, sizeof host - 1);
  host[sizeof host - 1] = '\0';
  std::string safeHost;
  // The host part is kept short, so that every name fits the identifier room.
  for (char *c = host; *c && safeHost.size() < 64; ++c) {
    // "/" would split the path and ":" would start the flag part of the name, so both are written
    // as octal escapes.
    if (*c == '/') safeHost += "\\057";
    else if (*c == ':') safeHost += "\\072";
    else safeHost += *c;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char text[128];
  std::snprintf(text, sizeof text, "%lld.M%ldP%dQ%u.", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000,
                static_cast<int>(getpid()), ++counter);
  return text + safeHost;
}

}  // namespace

// An id must be non-empty, shorter than MAPI_MESSAGE_ID_ROOM and not start with ".". Control bytes
// and "/" are refused, so folder + "/cur/" + id never names a file in another directory.
bool validId(const std::string &id) {
  if (id.empty() || id.size() >= MAPI_MESSAGE_ID_ROOM || id[0] == '.') return false;
  for (unsigned char c : id)
    if (c < 0x20 || c == 0x7F || c == '/') return false;
  return true;
}

// An empty seed starts from the first message; otherwise the first id above seed is taken, whether
// or not seed itself still exists.
bool findNext(const std::string &folder, const std::string &seed, bool unreadOnly, std::string &found) {
  for (const Entry &entry : entries(folder)) {
    if (!seed.empty() && entry.id <= seed) continue;
    if (unreadOnly && !entry.unread) continue;
    found = entry.id;
    return true;
  }
  return false;
}

bool read(const std::string &folder, const std::string &id, bool markRead, std::string &text, bool &unread) {
  Entry entry;
  if (!entryOf(folder, id, entry)) return false;
  if (!readWholeFile(entry.path, text)) return false;
  unread = entry.unread;
  // unread reports the state before marking. The flags keep those already set, gain "S" and are
  // sorted, so "R" becomes "RS".
  if (markRead && entry.unread) {
    std::string name = entry.path.substr(entry.path.rfind('/') + 1);
    size_t info = name.find(":2,");
    std::string flags = info == std::string::npos ? std::string() : name.substr(info + 3);
    flags += 'S';
    std::sort(flags.begin(), flags.end());
    std::rename(entry.path.c_str(), (folder + "/cur/" + entry.id + ":2," + flags).c_str());
  }
  return true;
}

// The file is written under tmp/ and renamed into cur/ already flagged seen, only after fsync and
// close have succeeded. O_EXCL refuses a name that is already there. On any failure, the file in
// tmp/ is removed and no id is given.
bool store(const std::string &folder, const std::string &text, std::string &id) {
  std::string name = uniqueName();
  if (!validId(name)) return false;
  std::string temporary = folder + "/tmp/" + name;
  int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (descriptor < 0) return false;
  size_t written = 0;
  // write may take only part of the text, so the loop goes on from where it stopped. A zero or
  // failed write ends it, and the size check below then fails.
  while (written < text.size()) {
    ssize_t now = write(descriptor, text.data() + written, text.size() - written);
    if (now <= 0) break;
    written += static_cast<size_t>(now);
  }
  bool whole = written == text.size() && fsync(descriptor) == 0;
  if (close(descriptor) != 0) whole = false;
  if (!whole || std::rename(temporary.c_str(), (folder + "/cur/" + name + ":2,S").c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  id = name;
  return true;
}

bool remove(const std::string &folder, const std::string &id) {
  Entry entry;
  if (!entryOf(folder, id, entry)) return false;
  return unlink(entry.path.c_str()) == 0;
}

// text is replaced only once the file opens; the bytes are read in pieces of 4096 until fread
// returns none.
bool readWholeFile(const std::string &path, std::string &text) {
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::string content;
  char piece[4096];
  while (size_t length = std::fread(piece, 1, sizeof piece, file)) content.append(piece, length);
  std::fclose(file);
  text = std::move(content);
  return true;
}

}  // namespace maildir
