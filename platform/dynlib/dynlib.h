// Opening a library on demand: the binding a privately opened library gets, and
// the look-up of its entry points. Header-only, so that the programs and the
// mail provider module use the same few lines.
#ifndef KESTRELON_PLATFORM_DYNLIB_DYNLIB_H
#define KESTRELON_PLATFORM_DYNLIB_DYNLIB_H

#include <dlfcn.h>

namespace dynlib {

// A library opened for the program's own use finds its symbols among its own
// first (deep binding): the program defines none of them, and the dynamic linker
// resolves them in fewer steps. The address sanitizer refuses deep binding, so
// its builds do without.
#if defined(__SANITIZE_ADDRESS__)
constexpr int privateBinding = RTLD_LAZY | RTLD_LOCAL;
#else
constexpr int privateBinding = RTLD_LAZY | RTLD_LOCAL | RTLD_DEEPBIND;
#endif

// Stores the entry point called name in the function pointer at entry; false
// (and a null pointer) when the library has none of that name.
template <typename Pointer>
bool lookUp(void *library, const char *name, Pointer *entry) {
  void *found = dlsym(library, name);
  *entry = reinterpret_cast<Pointer>(found);
  return found != nullptr;
}

}  // namespace dynlib

#endif
