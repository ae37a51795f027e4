// Stream sockets over POSIX, in the shape the network start and the socket
// functions call: a start-up and a clean-up around the request, a name look-up,
// and one outgoing TCP connection at a time per caller.
//
// Nothing here raises SIGPIPE: a peer that has closed its end makes a send fail
// instead of ending the process.
#ifndef KESTRELON_PLATFORM_NET_NET_H
#define KESTRELON_PLATFORM_NET_NET_H

#include <cstddef>
#include <string>

#include <netinet/in.h>

namespace sockets {

// The value of a socket handle that holds no socket.
constexpr int invalidSocket = -1;

// Starts the layer for the request; 0 on success, as the start-up call of the
// sockets library the program was written for answers.
int WSAStartup(unsigned short version);

// Ends the layer: every socket opened since the start-up and not yet closed is
// closed now, so connections the rules left open end with the request.
void WSACleanup();

// A dotted IPv4 address of four decimal numbers; false for any other text.
bool dottedAddress(const char *text, in_addr &address);

// The first IPv4 address of a host name; false when it has none. The wait for
// the name servers lasts at most the settings file's net.timeout seconds; a
// look-up still going then is given up (false), and what it finds later is
// never used.
bool lookUpHost(const char *name, in_addr &address);

// A new TCP stream socket, or invalidSocket.
int openStream();

// Connects within the settings file's net.connect_timeout seconds. Sends on the
// socket then wait at most net.timeout seconds at a time for the peer to take
// more data.
bool connectStream(int socket, const in_addr &address, unsigned short port);

// Sends every byte, continuing a send that took only part of them; false when
// the connection fails before all are sent, or the peer takes nothing for
// net.timeout seconds. Zero bytes is a send that succeeds. Once a send has
// timed out, every later send on the socket fails at once.
bool sendAll(int socket, const char *data, size_t length);

// Closes a socket that this layer opened.
void closeStream(int socket);

}  // namespace sockets

#endif
