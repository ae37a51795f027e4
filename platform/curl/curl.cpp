// Opens libcurl the first time the fetch or the mail provider needs it and
// takes the entry points they call into one table; a library that cannot be
// opened, or lacks one of them, leaves every caller without libcurl alike.
#include "platform/curl/curl.h"

#include "platform/dynlib/dynlib.h"

namespace {

using dynlib::lookUp;

// The dynamic linker's message for the failed load, kept for every later
// caller: the load is never tried again.
std::string &loadFailure() {
  static std::string failure;
  return failure;
}

void keepLoadFailure() {
  const char *reason = dlerror();
  if (reason) loadFailure() = reason;
}

bool load(CurlLibrary &lib) {
  void *library = dlopen("libcurl.so.4", dynlib::privateBinding);
  if (!library) {
    keepLoadFailure();
    return false;
  }
  CURLcode (*global_init)(long) = nullptr;
  bool found = lookUp(library, "curl_global_init", &global_init) &&
               lookUp(library, "curl_easy_init", &lib.easy_init) &&
               lookUp(library, "curl_easy_setopt", &lib.easy_setopt) &&
               lookUp(library, "curl_easy_getinfo", &lib.easy_getinfo) &&
               lookUp(library, "curl_easy_perform", &lib.easy_perform) &&
               lookUp(library, "curl_easy_cleanup", &lib.easy_cleanup) &&
               lookUp(library, "curl_easy_pause", &lib.easy_pause) &&
               lookUp(library, "curl_easy_strerror", &lib.easy_strerror) &&
               lookUp(library, "curl_multi_init", &lib.multi_init) &&
               lookUp(library, "curl_multi_add_handle", &lib.multi_add_handle) &&
               lookUp(library, "curl_multi_remove_handle", &lib.multi_remove_handle) &&
               lookUp(library, "curl_multi_perform", &lib.multi_perform) &&
               lookUp(library, "curl_multi_poll", &lib.multi_poll) &&
               lookUp(library, "curl_multi_info_read", &lib.multi_info_read) &&
               lookUp(library, "curl_multi_cleanup", &lib.multi_cleanup) &&
               lookUp(library, "curl_slist_append", &lib.slist_append) &&
               lookUp(library, "curl_slist_free_all", &lib.slist_free_all);
  if (!found) keepLoadFailure();
  return found && global_init(CURL_GLOBAL_ALL) == CURLE_OK;
}

}  // namespace

const CurlLibrary *curlLibrary() {
  static CurlLibrary lib{};
  static const bool loaded = load(lib);
  return loaded ? &lib : nullptr;
}

const std::string &curlLoadFailure() {
  curlLibrary();
  return loadFailure();
}

void leaveLateLookups(const CurlLibrary &lib, CURL *easy) {
  // CURLOPT_QUICK_EXIT, by its number: headers older than the option lack its name.
  const auto quickExit = static_cast<CURLoption>(CURLOPTTYPE_LONG + 322);
  lib.easy_setopt(easy, quickExit, 1L);
}
