// Compiled with -Wpedantic and warnings as errors (tests/CMakeLists.txt): the
// platform layers' headers and the headers that declare their records in the
// layers' own forms stay standard C++, whatever compiler extensions allow.
#include "host/extension_form.h"
#include "platform/app/app.h"
#include "platform/isapi/isapi.h"
