// The ground floor's state.
#include "base/state.h"

BaseState baseState;

void BaseState::reset() { *this = BaseState(); }
