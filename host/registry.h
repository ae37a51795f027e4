// The registry: every folder's registration rows, joined.
#ifndef KESTRELON_HOST_REGISTRY_H
#define KESTRELON_HOST_REGISTRY_H

#include <cstddef>

#include "base/rows.h"

// The registration hook that the engine calls while it starts: enters every
// rule-language name of every folder.
void UserFunctions();

// The registered rows of every folder, in folder order.
const Registration *registrationTable(size_t &count);

#endif
