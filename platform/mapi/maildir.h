// Received mail kept in a Maildir folder (its new/, cur/ and tmp/ folders). A
// message's identifier is the unique part of its file name, the same while the
// message moves from new/ to cur/ or changes its flags.
#ifndef KESTRELON_PLATFORM_MAPI_MAILDIR_H
#define KESTRELON_PLATFORM_MAPI_MAILDIR_H

#include <string>

namespace maildir {

// An identifier that names a file of the folder and nothing else: no "/", no
// leading ".", no control characters, shorter than the identifier room.
bool validId(const std::string &id);

// The identifier that follows the seed in the folder's order (the first one for
// an empty seed); with unreadOnly, messages already read are passed over.
// False when there is none.
bool findNext(const std::string &folder, const std::string &seed, bool unreadOnly, std::string &found);

// The message's text; false when the folder holds no such message. unread tells
// whether it had not been read; markRead moves it to cur/ and flags it seen.
bool read(const std::string &folder, const std::string &id, bool markRead, std::string &text, bool &unread);

// Stores a message text as a read message; its new identifier comes back.
bool store(const std::string &folder, const std::string &text, std::string &id);

// Removes a message; false when the folder holds no such message.
bool remove(const std::string &folder, const std::string &id);

// The whole content of a file, read as bytes; false when it cannot be opened.
// The C library's streams do the reading: the C++ file and string streams would
// bring their locale tables into the module, whose relocations every request
// pays for when the module is loaded, also the many that touch no mail.
bool readWholeFile(const std::string &path, std::string &text);

}  // namespace maildir

#endif
