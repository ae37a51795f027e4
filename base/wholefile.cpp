// Files written whole: to a temporary beside the file, renamed over it at the end.
#include "base/wholefile.h"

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

// Removes the temporaries of this file that no process holds: each writer holds
// the lock of its own from the moment it made it until it is renamed or removed.
void removeStaleTemporaries(const std::string &folder, const std::string &base) {
  DIR *listing = opendir(folder.empty() ? "." : folder.c_str());
  if (!listing) return;
  const std::string prefix = temporaryPrefix(base);
  while (dirent *entry = readdir(listing)) {
    if (!isTemporaryOf(entry->d_name, prefix)) continue;
    std::string path = folder + entry->d_name;
    int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) continue;
    struct stat held, named;
    // Removed only while it is still the file of that name: a writer that just
    // finished has renamed it into its file's place.
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && fstat(descriptor, &held) == 0 &&
        lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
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

}  // namespace

WholeFile::WholeFile(const std::string &name) : target_(name) {
  struct stat old;
  bool exists = stat(name.c_str(), &old) == 0;
  if (exists && S_ISREG(old.st_mode)) {
    if (char *resolved = realpath(name.c_str(), nullptr)) {
      target_ = resolved;
      std::free(resolved);
    }
  }
  if (exists ? S_ISREG(old.st_mode) : !isDanglingLink(name)) {
    size_t cut = target_.rfind('/') + 1;
    std::string folder = target_.substr(0, cut), base = target_.substr(cut);
    removeStaleTemporaries(folder, base);
    openTemporary(folder, base, exists ? old.st_mode & 07777 : createdMode());
  }
  if (!stream_) stream_ = std::fopen(name.c_str(), "wb");
}

WholeFile::~WholeFile() { discard(); }

// A remover may have taken a new temporary for a stale one in the moment
// before its lock was held: one that is gone by then is made again.
void WholeFile::openTemporary(const std::string &folder, const std::string &base, unsigned mode) {
  for (int attempt = 0; attempt < 2 && lock_ < 0; ++attempt) {
    std::string name = folder + temporaryPrefix(base) + std::string(uniquePart, 'X') + temporaryEnding;
    int descriptor = mkostemps(&name[0], sizeof temporaryEnding - 1, O_CLOEXEC);
    if (descriptor < 0) return;
    struct stat made;
    if (flock(descriptor, LOCK_EX) != 0 || fstat(descriptor, &made) != 0 || made.st_nlink == 0) {
      close(descriptor);
      continue;
    }
    fchmod(descriptor, mode);
    int writing = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    stream_ = writing < 0 ? nullptr : fdopen(writing, "wb");
    if (!stream_) {
      if (writing >= 0) close(writing);
      unlink(name.c_str());
      close(descriptor);
      return;
    }
    lock_ = descriptor;
    temporary_ = name;
  }
}

WholeFile::Finished WholeFile::finish() {
  if (!stream_) return Finished::notWritten;
  bool failed = std::ferror(stream_) != 0;
  if (std::fclose(stream_) != 0) failed = true;
  stream_ = nullptr;
  if (failed) {
    discard();
    return Finished::notWritten;
  }
  bool replaced = temporary_.empty() || rename(temporary_.c_str(), target_.c_str()) == 0;
  if (replaced) temporary_.clear();
  discard();
  return replaced ? Finished::written : Finished::notReplaced;
}

void WholeFile::discard() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  if (lock_ >= 0) close(lock_);
  lock_ = -1;
}
