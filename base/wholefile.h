// A file that a rule writes from its start to its end, replacing what the name
// held before: a saved picture, a fetched page.
#ifndef KESTRELON_BASE_WHOLEFILE_H
#define KESTRELON_BASE_WHOLEFILE_H

#include <cstdio>
#include <string>

// The bytes go to a temporary file beside the file, which takes the file's
// place only when finish() succeeds, so that a reader of the name finds the old
// content or the new, never a part, and a failed write leaves the old content.
// The temporary takes the old file's mode, or the mode a plain create gives.
//
// What a plain open for writing ("wb") would do decides the rest. A file the
// process may not write is not opened at all. A name that is a symbolic link is
// followed: the file it resolves to is the one replaced, and the link stays. A
// device, a file of more than one name or of another owner than the process (so
// that every name, and the owner, stay the file's), and a file in a folder where
// no file may be made, are written in place. A FIFO is not opened at all (its
// open would wait for a reader), nor is any name that has become one by the
// time it is opened. A temporary that cannot be made for any other reason (no
// descriptor, no room, no inode) opens nothing, and the old file stays as it was.
//
// Temporaries are named ".NAME.XXXXXX.tmp" ("tmp" is an ending the web server
// configurations refuse to serve). One left by a process that was killed while
// it wrote is removed the next time the same file is written; one still being
// written is held under a lock and never touched.
class WholeFile {
 public:
  enum class Finished { written, notWritten, notReplaced };

  explicit WholeFile(const std::string &name);
  ~WholeFile();
  WholeFile(const WholeFile &) = delete;
  WholeFile &operator=(const WholeFile &) = delete;

  // The stream to write to; null when the file cannot be created (nothing has
  // been written then).
  std::FILE *stream() const { return stream_; }

  // Closes the stream and puts the temporary in the file's place. notWritten
  // when any byte failed to reach the file (the old file is then kept, unless
  // it was written in place), notReplaced when the temporary could not take its
  // place.
  Finished finish();

 private:
  void openTemporary(const std::string &folder, const std::string &base, unsigned mode);
  bool discard();

  std::string target_;     // the file that is replaced: the name, its link followed
  std::string temporary_;  // empty while writing in place
  std::FILE *stream_ = nullptr;  // of the temporary, holding its lock, or of the file itself
};

#endif
