// Compiled with -Wpedantic and warnings as errors (tests/CMakeLists.txt): the
// platform layers' headers and the headers that declare their records in the
// layers' own forms stay standard C++, whatever compiler extensions allow.
#include "host/extension_form.h"
#include "platform/app/app.h"
#include "platform/isapi/isapi.h"
#include "platform/inet/inet.h"
#include "platform/net/net.h"
#include "platform/mapi/library.h"
#include "platform/mapi/maildir.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/message.h"
#include "platform/mapi/smtp.h"
#include "platform/settings/settings.h"
