// The program's entry: what the framework's start does.
#include <csignal>

#include "platform/app/app.h"

// A site's file size limit (ulimit -f) would otherwise kill the process at the
// first write past it, in the middle of a database transaction or a saved
// picture; ignored, such a write fails (EFBIG) and is handled as a full disk is.
int main() {
  std::signal(SIGXFSZ, SIG_IGN);
  return AfxWinMain();
}
