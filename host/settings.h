// Settings of the deployment that the program writes into its pages. Change them
// here for a site; nothing else needs to change.
#ifndef KESTRELON_HOST_SETTINGS_H
#define KESTRELON_HOST_SETTINGS_H

// The earlier build's error page names this contact when the request gives no
// HTTP_EMAIL.
constexpr const char *contactAddress = "webmaster@localhost";

#endif
