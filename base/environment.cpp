// The environment helpers: the process environment as the request host and the
// database functions read it, the percent form of quotes in cookie texts, and
// opening a file that a rule names.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/base.h"

bool environmentHas(const char *name) { return std::getenv(name) != nullptr; }

int getEnvValue(const char *name, char *value) {
  const char *found = std::getenv(name);
  if (!found) return 0;
  std::strncpy(value, found, 255);
  value[255] = '\0';
  return 1;
}

char *quotetopercent(char *text) {
  for (char *c = text; *c; ++c)
    if (*c == '"') *c = '%';
  return text;
}

void quotetopercent(std::string &text) {
  for (char &c : text)
    if (c == '"') c = '%';
}

std::FILE *openForReading(const std::string &name, const char *mode) {
  std::FILE *file = std::fopen(name.c_str(), mode);
  if (!file) return nullptr;
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}
