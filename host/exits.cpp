// The one way a request ends early.
#include "host/exits.h"

#include <cstdlib>

void endRequest(ExitStatus status) { std::exit(static_cast<int>(status)); }
