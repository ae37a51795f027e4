// The deployment's settings file: the platform layers' own configuration, kept
// out of the environment (whose every entry becomes a fact the rules can show).
//
// The file is "kestrelon.conf" beside the program, or the file that the
// environment variable KESTRELON_CONF names. One "key = value" a line; "#" at the
// start of a line or after a blank starts a comment; blanks around keys and values are dropped; unknown keys are kept but
// nobody asks for them; a missing or unreadable file means every key has its
// default. Values may hold secrets: callers never log or show them.
#ifndef KESTRELON_PLATFORM_SETTINGS_SETTINGS_H
#define KESTRELON_PLATFORM_SETTINGS_SETTINGS_H

#include <map>
#include <string>

namespace settings {

using Values = std::map<std::string, std::string>;

// The folder that holds the running program, from /proc/self/exe, with a
// trailing "/"; empty when it cannot be found.
std::string programDirectory();

// The path of the settings file as described above.
std::string settingsPath();

// Reads settings text; a later line for the same key wins.
Values parse(const std::string &text);

// Reads the settings file; empty when there is none.
Values load();

// The value of a key, or the default when the key is absent or empty.
std::string value(const Values &values, const std::string &key, const std::string &absent = "");

// A number of seconds (a time-out): the default unless the value is a whole
// number from 1 to 3599.
long seconds(const Values &values, const std::string &key, long absent);

}  // namespace settings

#endif
