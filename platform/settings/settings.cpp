// Reads the settings file (kestrelon.conf beside the program, or the file that
// KESTRELON_CONF names) into keys and values, and finds the running program's
// own folder, where the modules and the settings file are looked for.
#include "platform/settings/settings.h"

#include <cstdio>
#include <cstdlib>

#include <limits.h>
#include <unistd.h>

namespace settings {

namespace {

std::string trimmed(const std::string &text) {
  const char *blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// A "#" at the start of a line or after a blank starts a comment; one inside a
// word (a password such as "pa#ss") is part of the value.
size_t commentStart(const std::string &line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return i;
  return line.size();
}

std::string readProgramDirectory() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  std::string program(path, static_cast<size_t>(length));
  size_t slash = program.rfind('/');
  if (slash == std::string::npos) return std::string();
  return program.substr(0, slash + 1);
}

}  // namespace

// The running program's file does not change while it runs: it is read once.
std::string programDirectory() {
  static const std::string directory = readProgramDirectory();
  return directory;
}

std::string settingsPath() {
  const char *named = std::getenv("KESTRELON_CONF");
  if (named && *named) return named;
  std::string directory = programDirectory();
  return directory.empty() ? std::string() : directory + "kestrelon.conf";
}

Values parse(const std::string &text) {
  Values values;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    line.erase(commentStart(line));
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = trimmed(line.substr(0, equals));
    if (key.empty()) continue;
    values[key] = trimmed(line.substr(equals + 1));
  }
  return values;
}

// Read with the C library's streams: the C++ file and string streams would bring
// their locale machinery into the program, whose relocations every request pays
// for at process start, also the many that never read this file.
Values load() {
  std::string path = settingsPath();
  if (path.empty()) return Values();
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) return Values();
  std::string text;
  char piece[4096];
  while (size_t length = std::fread(piece, 1, sizeof piece, file)) text.append(piece, length);
  std::fclose(file);
  return parse(text);
}

std::string value(const Values &values, const std::string &key, const std::string &absent) {
  auto found = values.find(key);
  return found == values.end() || found->second.empty() ? absent : found->second;
}

long seconds(const Values &values, const std::string &key, long absent) {
  std::string text = value(values, key);
  if (text.empty()) return absent;
  char *end = nullptr;
  long number = std::strtol(text.c_str(), &end, 10);
  return (end && *end == '\0' && number > 0 && number < 3600) ? number : absent;
}

}  // namespace settings
