// Loads a module by its file name from the running program's own folder (a
// name holding "/" is refused) through the dynamic loader, and reaches its
// entry points by name.
#include "platform/mapi/library.h"

#include <string>

#include <dlfcn.h>

#include "platform/settings/settings.h"

namespace mapi {

void *loadLibrary(const char *name) {
  std::string directory = settings::programDirectory();
  if (directory.empty() || !name || std::string(name).find('/') != std::string::npos) return nullptr;
  // Lazy binding: a request that sends no mail resolves none of the module's
  // calls into the C library.
  return dlopen((directory + name).c_str(), RTLD_LAZY | RTLD_LOCAL);
}

void *procAddress(void *library, const char *entryPoint) {
  return library ? dlsym(library, entryPoint) : nullptr;
}

void freeLibrary(void *library) {
  if (library) dlclose(library);
}

}  // namespace mapi
