// The network start of each request and the rules' one outgoing TCP socket.
// The socket carries data one way, from the rules to the peer.
#include <string>

#include "base/base.h"
#include "net/net.h"
#include "platform/net/net.h"

NetState netState;

void NetState::reset() { clientSocket = sockets::invalidSocket; }

void NetworkInitialize() {
  if (sockets::WSAStartup(0x0101) != 0) wr_log("Local operation - DLL initialization problem");
}

void NetworkCleanup() { sockets::WSACleanup(); }

#if !KESTRELON_EARLIER

namespace {

// A socket that gives way to a new one, or whose connection failed, is closed
// at once rather than left open until the end of the request.
void replaceSocket(int socket) {
  if (netState.clientSocket != sockets::invalidSocket) sockets::closeStream(netState.clientSocket);
  netState.clientSocket = socket;
}

void reportConnectFailure(const std::string &host, long long port) {
  err_msg_with("Error connecting socket to %s at port %lld", host, port);
  replaceSocket(sockets::invalidSocket);
}

// A host name that does not resolve ends the request (status 4), also when
// suppress_errors silences the message; so does one whose name servers do not
// answer within net.timeout, whatever the resolver's own time-outs are.
void ConnectSocket(const std::string &host, long long port) {
  in_addr address{};
  if (!sockets::dottedAddress(host.c_str(), address) && !sockets::lookUpHost(host.c_str(), address)) {
    err_msg("Could not get IP address!");
    endRequest(ExitStatus::socketHost);
  }
  replaceSocket(sockets::openStream());
  if (netState.clientSocket == sockets::invalidSocket) {
    err_msg("Invalid socket!!");
    return;
  }
  // A port outside 1 to 65535 is refused like a connection that fails; it is
  // never cut to its low 16 bits, and the message shows it whole.
  bool inRange = port >= 1 && port <= 65535;
  if (!inRange || !sockets::connectStream(netState.clientSocket, address, static_cast<unsigned short>(port)))
    reportConnectFailure(host, port);
}

// The text's bytes alone: no line end and no terminator is added.
void WriteSocket(const std::string &text) {
  if (netState.clientSocket == sockets::invalidSocket) {
    err_msg("Socket not connected.");
    return;
  }
  if (!sockets::sendAll(netState.clientSocket, text.data(), text.size())) err_msg("Error occurred during send");
}

}  // namespace

void MakeSocket() {
  if (!countIs(engine::Count::exactly, 2)) {
    err_msg("StartSocket requires 2 arguments: a host name and port number");
    return;
  }
  std::string host;
  if (!argTextGiven(1, host)) return;
  ConnectSocket(host, argLong(2));
}

void SendSocketHelp() {
  if (!countIs(engine::Count::exactly, 1)) {
    err_msg("SendSocket requires 1 argument (the message to be sent).");
    return;
  }
  std::string text;
  if (!argTextGiven(1, text)) return;
  if (text.size() >= 1024) {
    err_msg("SendSocket can only send messages of up to 1023 bytes.");
    return;
  }
  WriteSocket(text);
}

// Marks the socket not connected and closes its connection, so that a rule
// program that opens and closes sockets in a loop never runs out of
// descriptors (nor leaves the log unable to open).
void CloseSocket() { replaceSocket(sockets::invalidSocket); }

#endif
