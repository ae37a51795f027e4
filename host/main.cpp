// The program's entry: what the framework's start does, then the end of the
// process.
#include <unistd.h>

#include <csignal>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/app/app.h"

// A site's file size limit (ulimit -f) would otherwise kill the process at the
// first write past it, in the middle of a database transaction or a saved
// picture; ignored, such a write fails (EFBIG) and is handled as a full disk is.
//
// The framework's exit hook has closed every database by the time AfxWinMain
// returns, and the flush writes out every file still open (those the rules
// opened, the rules' own log); the page is written as it goes. Nothing of the
// program is then left to do, so the process ends without the libraries' exit
// handlers, which cost a request that fetched a page half a million
// instructions (OpenSSL's clean-up) and save nothing. The sanitizer build runs
// the leak check that it would otherwise run at exit.
int main() {
  std::signal(SIGXFSZ, SIG_IGN);
  int status = AfxWinMain();
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
  _exit(status);
}
