// libcurl on demand, for the web page fetch and for the mail provider module
// alike. libcurl brings some thirty shared libraries with it (TLS, compression,
// LDAP, SSH...); loading them at every process start would cost every request,
// also the many that fetch and send nothing. The library is opened the first
// time one of its users needs it, and its entry points are reached through this
// table.
#ifndef KESTRELON_PLATFORM_CURL_CURL_H
#define KESTRELON_PLATFORM_CURL_CURL_H

#include <string>

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

struct CurlLibrary {
  CURL *(*easy_init)();
  CURLcode (*easy_setopt)(CURL *, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL *, CURLINFO, ...);
  CURLcode (*easy_perform)(CURL *);
  void (*easy_cleanup)(CURL *);
  CURLcode (*easy_pause)(CURL *, int);
  const char *(*easy_strerror)(CURLcode);
  CURLM *(*multi_init)();
  CURLMcode (*multi_add_handle)(CURLM *, CURL *);
  CURLMcode (*multi_remove_handle)(CURLM *, CURL *);
  CURLMcode (*multi_perform)(CURLM *, int *);
  CURLMcode (*multi_poll)(CURLM *, curl_waitfd *, unsigned, int, int *);
  CURLMsg *(*multi_info_read)(CURLM *, int *);
  CURLMcode (*multi_cleanup)(CURLM *);
  curl_slist *(*slist_append)(curl_slist *, const char *);
  void (*slist_free_all)(curl_slist *);
};

// The library, opened and initialised on the first call; null when it cannot
// be loaded (then every later call gives null too).
const CurlLibrary *curlLibrary();

// Why the library could not be loaded, in the dynamic linker's words ("...:
// cannot open shared object file: Too many open files"), for a log line; empty
// when it was loaded, or when it was found whole and its start-up failed.
const std::string &curlLoadFailure();

// libcurl looks a name up on a thread of its own; when the look-up outlasts the
// transfer's time-out, the transfer ends but the clean-up of the handle would
// still wait for that thread, as long as the name servers keep it (the
// resolver's own time-outs, many times the settings). With this the clean-up
// leaves the look-up to its thread, which ends by itself and takes its few
// resources with it, so every wait stays within the settings. A library older
// than 7.87 refuses the option; its handles then wait at clean-up as before.
void leaveLateLookups(const CurlLibrary &lib, CURL *easy);

#endif
