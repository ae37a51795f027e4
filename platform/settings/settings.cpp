// Reads the settings file once and answers from memory.
#include "platform/settings/settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <string>

#include <unistd.h>

namespace {

struct SettingsState {
  bool read = false;
  std::map<std::string, std::string> values;

  void reset() {
    read = false;
    values.clear();
  }
};

SettingsState state;

std::string trimmed(const std::string &text) {
  const char *blanks = " \t\r";
  size_t start = text.find_first_not_of(blanks);
  if (start == std::string::npos) return std::string();
  return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

// The program's own directory, from the running executable's path.
std::string besideProgram(const char *name) {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return name;
  std::string program(path, static_cast<size_t>(length));
  size_t slash = program.rfind('/');
  return program.substr(0, slash + 1) + name;
}

// One line of the file without its line end; false at the end of the file.
bool readLine(std::FILE *file, std::string &line) {
  line.clear();
  int c;
  while ((c = std::fgetc(file)) != EOF && c != '\n') line += static_cast<char>(c);
  return c != EOF || !line.empty();
}

// C streams rather than the C++ file streams: these bring the C++ locale
// machinery into the program, whose relocations every request would pay for.
void readFile() {
  state.read = true;
  const char *named = std::getenv("KESTRELON_CONF");
  std::string path = named && *named ? std::string(named) : besideProgram("kestrelon.conf");
  std::FILE *file = std::fopen(path.c_str(), "r");
  if (!file) return;
  std::string line;
  while (readLine(file, line)) {
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = trimmed(line.substr(0, equals));
    if (!key.empty()) state.values[key] = trimmed(line.substr(equals + 1));
  }
  std::fclose(file);
}

}  // namespace

std::string settings::text(const char *key, const char *absent) {
  if (!state.read) readFile();
  auto found = state.values.find(key);
  return found == state.values.end() ? std::string(absent) : found->second;
}

long settings::number(const char *key, long absent) {
  std::string value = text(key, "");
  if (value.empty() || value[0] < '0' || value[0] > '9') return absent;
  errno = 0;
  char *end = nullptr;
  long parsed = std::strtol(value.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return absent;
  return parsed;
}

void settings::reset() { state.reset(); }
