// The one way a request ends early.
#include "base/exits.h"

#include <cstdlib>

void endRequest(ExitStatus status) { std::exit(static_cast<int>(status)); }
