// Loads a module by its file name from the running program's own folder (a
// name holding "/" is refused) through the dynamic loader, and reaches its
// entry points by name.
#include "platform/mapi/library.h"

#include <string>

#include <dlfcn.h>
#include <unistd.h>

#include "platform/settings/settings.h"

namespace mapi {

namespace {

// The module's path beside the program; empty for a name that is no plain file
// name, or when the program's folder is not known.
std::string pathBeside(const char *name) {
  std::string directory = settings::programDirectory();
  if (directory.empty() || !name || std::string(name).find('/') != std::string::npos) return std::string();
  return directory + name;
}

}  // namespace

void *loadLibrary(const char *name) {
  std::string path = pathBeside(name);
  // Lazy binding: a request that sends no mail resolves none of the module's
  // calls into the C library.
  return path.empty() ? nullptr : dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
}

bool libraryPresent(const char *name) {
  std::string path = pathBeside(name);
  return !path.empty() && access(path.c_str(), R_OK) == 0;
}

void *procAddress(void *library, const char *entryPoint) {
  return library ? dlsym(library, entryPoint) : nullptr;
}

void freeLibrary(void *library) {
  if (library) dlclose(library);
}

}  // namespace mapi
