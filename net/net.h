// Web documents and sockets: the web page fetch and the one outgoing TCP
// socket of the rules.
#ifndef KESTRELON_NET_NET_H
#define KESTRELON_NET_NET_H

#include "base/rows.h"

// The socket state of the request (current build). The handle is -1 while no
// socket is connected.
struct NetState {
  int clientSocket = -1;
  void reset();
};
extern NetState netState;

// Network start, from GenericCLIPS before the rule file loads (current build);
// a failed start is only logged. NetworkCleanup, at the end of the request,
// closes every socket the rules still hold.
void NetworkInitialize();
void NetworkCleanup();

#if !KESTRELON_EARLIER
// GetWebPage: fetches one http URL into a save file, following one redirect
// (net/fetch.cpp).
int GetHTTP();

// StartSocket, SendSocket and CloseSocket (net/sockets.cpp).
void MakeSocket();
void SendSocketHelp();
void CloseSocket();
#else
// The earlier build's fetcher: copies one http URL's body to the page. Nothing
// registers it, so rule programs cannot call it (net/fetch.cpp).
int GetHTTPToPage();
#endif

// The folder's registration rows.
RegistrationRows netRows();

#endif
