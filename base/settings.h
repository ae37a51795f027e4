// Settings of the deployment that the program writes into its pages. Change them
// here for a site; nothing else needs to change.
#ifndef KESTRELON_BASE_SETTINGS_H
#define KESTRELON_BASE_SETTINGS_H

// The earlier build's error page names this contact when the request gives no
// HTTP_EMAIL.
constexpr const char *contactAddress = "webmaster@localhost";

// Link targets that the script snippets write into pages as they stand.
// appletHomeLink: the product's home page, in the fallback text of an applet;
// appletBrowserLink: a page where a browser able to run applets can be had (both
// stand unquoted after "href=", so they must hold no blank and no ">");
// bubbleHelpLink: where the anchor of a bubble help leads.
constexpr const char *appletHomeLink = "/index.html";
constexpr const char *appletBrowserLink = "/browsers.html";
constexpr const char *bubbleHelpLink = "/help.html";

#endif
