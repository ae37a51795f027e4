// Handing a message to the site's mail server over SMTP.
#ifndef KESTRELON_PLATFORM_MAPI_SMTP_H
#define KESTRELON_PLATFORM_MAPI_SMTP_H

#include <string>
#include <vector>

#include "platform/settings/settings.h"

namespace smtp {

enum class Outcome { sent, recipientRefused, messageRefused, logonRefused, unreachable, timedOut, failed };

// Sends the text from the sender to the recipients (checked addresses) through
// the server of mail.smtp_url. With credentials (mail.user, mail.password) and a
// server that is not on this machine, the connection must be TLS (smtps, or
// STARTTLS required) with the server's certificate and name checked; without
// credentials TLS is used when the server offers it, and checked the same way.
// The password never leaves the connection: nothing here logs or reports it.
// Each wait for a reply, the server's greeting among them, lasts at most
// net.timeout seconds and the whole send at most net.total_timeout (timedOut).
// The server's name is looked up and the TCP connection made within
// net.connect_timeout together: a look-up still going then is given up as a
// name that does not resolve (unreachable), also when its name servers never
// answer; a connection still going then, timedOut.
Outcome send(const settings::Values &values, const std::string &from, const std::vector<std::string> &to,
             const std::string &text);

// Whether a URL's host is this machine (127.0.0.0/8, ::1, localhost).
bool onLoopback(const std::string &url);

}  // namespace smtp

#endif
