// POSIX sockets behind the sockets calls.
#include "platform/net/net.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <vector>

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

// One look-up handed to the resolver's own thread. A look-up that outlasts its
// time is still that thread's, which may write into it at any moment, so it
// is never freed: it joins the given-up look-ups, which the process keeps to
// its end (also through the end, when static objects are destroyed).
struct PendingLookup {
  std::string name;
  addrinfo wanted{};
  gaicb request{};
};

std::vector<PendingLookup *> &givenUpLookups() {
  static auto *lookups = new std::vector<PendingLookup *>;
  return *lookups;
}

// What is left of the time until the deadline; zero or less once it passed.
timespec timeLeft(const timespec &deadline) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
  if (left.tv_nsec < 0) {
    left.tv_nsec += 1000000000L;
    --left.tv_sec;
  }
  return left;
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

sockets::Lookup sockets::lookUpHost(const char *name, in_addr &address) {
  auto pending = std::make_unique<PendingLookup>();
  pending->name = name;
  pending->wanted.ai_family = AF_INET;
  pending->wanted.ai_socktype = SOCK_STREAM;
  pending->request.ar_name = pending->name.c_str();
  pending->request.ar_request = &pending->wanted;
  gaicb *list[] = {&pending->request};
  if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) return Lookup::unknown;
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += settings::seconds(settings::load(), "net.timeout", 30);
  while (gai_error(&pending->request) == EAI_INPROGRESS) {
    timespec left = timeLeft(deadline);
    if (left.tv_sec < 0 || (left.tv_sec == 0 && left.tv_nsec == 0)) {
      if (gai_cancel(&pending->request) != EAI_NOTCANCELED) continue;
      givenUpLookups().push_back(pending.release());
      return Lookup::timedOut;
    }
    gai_suspend(list, 1, &left);
  }
  int error = gai_error(&pending->request);
  if (error == EAI_CANCELED) return Lookup::timedOut;
  addrinfo *found = pending->request.ar_result;
  if (error != 0 || !found) return Lookup::unknown;
  address = reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return Lookup::found;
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
