// The deployment's settings file: the platform layers' own configuration (mail
// server, network time-outs). It is "kestrelon.conf" beside the program, or the
// file that the environment variable KESTRELON_CONF names; no other environment
// variable is read, since every environment entry is visitor-visible as a fact.
//
// Format: one "key = value" a line; "#" starts a comment; blanks around keys and
// values are dropped; unknown keys are ignored; a missing file or key means the
// caller's default. The file is read once, the first time a value is asked for.
#ifndef KESTRELON_PLATFORM_SETTINGS_SETTINGS_H
#define KESTRELON_PLATFORM_SETTINGS_SETTINGS_H

#include <string>

namespace settings {

// The value of the key, or absent when the file or the key is missing.
std::string text(const char *key, const char *absent);

// The value as a whole number; absent also when the value is none, is negative
// or has anything after its digits.
long number(const char *key, long absent);

// Forgets what was read, so that the next question reads the file again.
void reset();

}  // namespace settings

#endif
