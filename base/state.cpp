// The ground floor's state.
#include "base/state.h"

#include <unistd.h>

BaseState baseState;

void BaseState::reset() {
  if (siteLogFile >= 0) close(siteLogFile);
  *this = BaseState();
}
