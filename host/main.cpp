// The program's entry: what the framework's start does, then the end of the
// process.
#include <unistd.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/app/app.h"

// The framework's exit hook has closed every database by the time AfxWinMain
// returns, and the flush writes out every file still open (those the rules
// opened, the rules' own log); the page is written as it goes. Nothing of the
// program is then left to do, so the process ends without the libraries' exit
// handlers, which cost a request that fetched a page half a million
// instructions (OpenSSL's clean-up) and save nothing. The sanitizer build runs
// the leak check that it would otherwise run at exit.
int main() {
  int status = AfxWinMain();
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
  _exit(status);
}
