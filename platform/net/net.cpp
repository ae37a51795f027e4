// POSIX sockets behind the sockets calls.
#include "platform/net/net.h"

#include <cerrno>
#include <cstring>
#include <set>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/settings/settings.h"

namespace {

// The sockets opened and not closed, which the clean-up closes.
std::set<int> openSockets;

void setSendTimeout(int socket, const settings::Values &values) {
  timeval limit{};
  limit.tv_sec = settings::seconds(values, "net.timeout", 30);
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// Waits for a connect begun without blocking; true when it succeeded in time.
bool finishConnect(int socket, const settings::Values &values) {
  pollfd waiting{socket, POLLOUT, 0};
  int milliseconds = static_cast<int>(settings::seconds(values, "net.connect_timeout", 10) * 1000);
  int ready;
  do ready = poll(&waiting, 1, milliseconds);
  while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  int error = 0;
  socklen_t size = sizeof error;
  return getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

}  // namespace

int sockets::WSAStartup(unsigned short) { return 0; }

void sockets::WSACleanup() {
  for (int socket : openSockets) close(socket);
  openSockets.clear();
}

bool sockets::dottedAddress(const char *text, in_addr &address) {
  return inet_pton(AF_INET, text, &address) == 1;
}

bool sockets::lookUpHost(const char *name, in_addr &address) {
  addrinfo wanted{};
  wanted.ai_family = AF_INET;
  wanted.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  if (getaddrinfo(name, nullptr, &wanted, &found) != 0 || !found) return false;
  address = reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

int sockets::openStream() {
  int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket >= 0) openSockets.insert(socket);
  return socket < 0 ? invalidSocket : socket;
}

bool sockets::connectStream(int socket, const in_addr &address, unsigned short port) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr = address;
  settings::Values values = settings::load();
  int flags = fcntl(socket, F_GETFL);
  if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) return false;
  bool connected = connect(socket, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0 ||
                   (errno == EINPROGRESS && finishConnect(socket, values));
  if (fcntl(socket, F_SETFL, flags) < 0) return false;
  if (connected) setSendTimeout(socket, values);
  return connected;
}

bool sockets::sendAll(int socket, const char *data, size_t length) {
  size_t sent = 0;
  do {
    ssize_t now = send(socket, data + sent, length - sent, MSG_NOSIGNAL);
    if (now < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    sent += static_cast<size_t>(now);
  } while (sent < length);
  return true;
}

void sockets::closeStream(int socket) {
  if (openSockets.erase(socket)) close(socket);
}
