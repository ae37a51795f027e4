// The request host, the top floor: its own rule-callable function and its
// registration rows, which the registry joins with every other folder's.
#ifndef KESTRELON_HOST_HOST_H
#define KESTRELON_HOST_HOST_H

#include "base/rows.h"

// The rules' own log file.
void StartLog();

// The request host's own registration rows, and the error tolerance's switch.
RegistrationRows hostRows();

#endif
