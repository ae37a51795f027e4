// Files written whole: to a temporary beside the file, renamed over it at the end.
#include "base/wholefile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char temporaryEnding[] = ".tmp";
const size_t uniquePart = 6;  // the XXXXXX that mkostemps fills

// A temporary's name is its file's name with 12 bytes more; a longer name is
// cut, so that a file name near the system's longest still has a temporary.
const size_t longestBase = 255 - 12;

// The mode that creating a file gives under the process's mask.
mode_t createdMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string temporaryPrefix(const std::string &base) { return "." + base.substr(0, longestBase) + "."; }

bool isTemporaryOf(const char *entry, const std::string &prefix) {
  size_t length = std::strlen(entry);
  size_t ending = sizeof temporaryEnding - 1;
  return length == prefix.size() + uniquePart + ending && std::strncmp(entry, prefix.c_str(), prefix.size()) == 0 &&
         std::strcmp(entry + length - ending, temporaryEnding) == 0;
}

bool sameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the temporaries of this file that no process holds: each writer holds
// the lock of its own from the moment it made it until it is renamed or removed.
// Only regular files are opened, and never so that the open waits: an entry of
// a temporary's name that is a FIFO, a device or a link is left as it is.
void removeStaleTemporaries(const std::string &folder, const std::string &base) {
  DIR *listing = opendir(folder.empty() ? "." : folder.c_str());
  if (!listing) return;
  const std::string prefix = temporaryPrefix(base);
  while (dirent *entry = readdir(listing)) {
    if (!isTemporaryOf(entry->d_name, prefix)) continue;
    std::string path = folder + entry->d_name;
    struct stat named;
    if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) continue;
    int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) continue;
    struct stat held;
    // Removed only while it is still the file of that name: a writer that just
    // finished has renamed it into its file's place.
    if (fstat(descriptor, &held) == 0 && S_ISREG(held.st_mode) && flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
        lstat(path.c_str(), &named) == 0 && sameFile(held, named))
      unlink(path.c_str());
    close(descriptor);
  }
  closedir(listing);
}

// A dangling symbolic link: opening it for writing creates the file it names,
// which a rename over it would not.
bool isDanglingLink(const std::string &name) {
  struct stat link;
  return lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
}

// A temporary that could not be made because the folder may not be written: the
// one case in which the file is written in place instead.
bool folderRefusesFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Opens the name itself as a plain open for writing ("wb") would, but without
// waiting: a FIFO, whose open would hold the request until a reader came, is
// refused as a file that cannot be opened, whether a reader holds it or not. A
// device is written as such an open writes it, its descriptor blocking again.
std::FILE *openInPlace(const std::string &name) {
  int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (descriptor < 0) return nullptr;
  struct stat opened;
  int flags = fcntl(descriptor, F_GETFL);
  std::FILE *stream = nullptr;
  if (fstat(descriptor, &opened) == 0 && !S_ISFIFO(opened.st_mode) && flags >= 0 &&
      fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0)
    stream = fdopen(descriptor, "wb");
  if (!stream) close(descriptor);
  return stream;
}

}  // namespace

WholeFile::WholeFile(const std::string &name) : target_(name) {
  struct stat old;
  bool exists = stat(name.c_str(), &old) == 0;
  bool throughTemporary = exists ? S_ISREG(old.st_mode) : !isDanglingLink(name);
  if (exists && S_ISREG(old.st_mode)) {
    // A file the process may not write is refused, as a plain open for writing
    // refuses it. A file of more than one name, or of another owner, is written
    // in place, so that its other names and its owner stay as such an open
    // leaves them.
    if (faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) return;
    if (old.st_nlink > 1 || old.st_uid != geteuid()) throughTemporary = false;
    if (char *resolved = realpath(name.c_str(), nullptr)) {
      target_ = resolved;
      std::free(resolved);
    }
  }
  if (throughTemporary) {
    size_t cut = target_.rfind('/') + 1;
    std::string folder = target_.substr(0, cut), base = target_.substr(cut);
    removeStaleTemporaries(folder, base);
    openTemporary(folder, base, exists ? old.st_mode & 07777 : createdMode());
    if (stream_ || !folderRefusesFiles(errno)) return;
  }
  stream_ = openInPlace(name);
}

WholeFile::~WholeFile() { discard(); }

// One descriptor serves for writing and for the lock, so a save needs no more
// than a plain open for writing does. A remover may have taken a new temporary
// for a stale one in the moment before its lock was held: one that is gone by
// then is made again. errno tells why none was made.
void WholeFile::openTemporary(const std::string &folder, const std::string &base, unsigned mode) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string name = folder + temporaryPrefix(base) + std::string(uniquePart, 'X') + temporaryEnding;
    int descriptor = mkostemps(&name[0], sizeof temporaryEnding - 1, O_CLOEXEC);
    if (descriptor < 0) return;
    struct stat made;
    bool held = flock(descriptor, LOCK_EX) == 0 && fstat(descriptor, &made) == 0;
    if (held && made.st_nlink == 0) {
      close(descriptor);
      errno = ENOENT;
      continue;
    }
    if (held) {
      fchmod(descriptor, mode);
      stream_ = fdopen(descriptor, "wb");
      if (stream_) {
        temporary_ = name;
        return;
      }
    }
    int error = errno;
    unlink(name.c_str());
    close(descriptor);
    errno = error;
    return;
  }
}

// The temporary is renamed while its stream, and so its lock, is still open:
// every byte has reached it by then, and no remover can take it for a stale one.
// (A failure that a file system reports only when the file is closed then comes
// after the rename, and is reported as notWritten all the same.)
WholeFile::Finished WholeFile::finish() {
  if (!stream_) return Finished::notWritten;
  bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  bool replaced = !written || temporary_.empty() || rename(temporary_.c_str(), target_.c_str()) == 0;
  if (written && replaced) temporary_.clear();
  if (!discard()) written = false;
  if (!written) return Finished::notWritten;
  return replaced ? Finished::written : Finished::notReplaced;
}

// A temporary is removed while it is still held, then closed.
bool WholeFile::discard() {
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  bool closed = !stream_ || std::fclose(stream_) == 0;
  stream_ = nullptr;
  return closed;
}
