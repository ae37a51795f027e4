// The environment helpers: the process environment as the request host and the
// database functions read it, and the percent form of quotes in cookie texts.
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
