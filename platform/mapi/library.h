// Loading the mail provider module at run time. The module is found by its name
// in the folder of the running program only, never in the current directory or
// on a search path, so that no file a request can place or name is loaded.
#ifndef KESTRELON_PLATFORM_MAPI_LIBRARY_H
#define KESTRELON_PLATFORM_MAPI_LIBRARY_H

namespace mapi {

// The module's file name beside the program.
constexpr const char *providerName = "MAPI32.DLL";

// A handle of the module named (looked up beside the program), null when it
// cannot be loaded. Each load must be freed on its own.
void *loadLibrary(const char *name);

// Whether a file of that name that can be read is there beside the program,
// without loading it.
bool libraryPresent(const char *name);

// The address of an entry point of a loaded module, null when it has none.
void *procAddress(void *library, const char *entryPoint);

// Gives one load back.
void freeLibrary(void *library);

}  // namespace mapi

#endif
