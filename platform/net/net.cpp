// POSIX sockets behind the sockets calls.
#include "platform/net/net.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/settings/settings.h"

namespace {

// A socket opened and not yet closed. Its sends wait at most sendWait for the
// peer to take more data; once a wait has run out, the socket is stalled and
// every later send on it fails at once, rather than wait as long again (a rule
// sending in a loop would otherwise wait a time-out per send).
struct OpenSocket {
  std::chrono::milliseconds sendWait{30000};
  bool stalled = false;
};

// Every socket opened and not closed, which the clean-up closes.
std::map<int, OpenSocket> openSockets;

// How often a wait for room looks at what the peer has taken meanwhile.
constexpr std::chrono::milliseconds progressStep{100};

// The bytes sent on the socket that the peer has not yet taken; -1 when the
// system cannot tell.
long queuedBytes(int socket) {
  int queued = 0;
  return ioctl(socket, SIOCOUTQ, &queued) == 0 ? queued : -1;
}

// Waits until the socket can take more data; false when the peer took none for
// the whole wait. The kernel marks a socket writable only once a good part of
// its send buffer has drained, which a slow reader with a buffer grown to
// megabytes may take far longer than the wait to do, so progress is counted by
// the bytes still queued: every byte the peer takes starts the wait afresh. A
// failed connection counts as ready: the send then fails.
bool waitForRoom(int socket, std::chrono::milliseconds wait) {
  using namespace std::chrono;
  auto deadline = steady_clock::now() + wait;
  long queued = queuedBytes(socket);
  pollfd waiting{socket, POLLOUT, 0};
  for (;;) {
    auto left = ceil<milliseconds>(deadline - steady_clock::now());
    int step = static_cast<int>(std::clamp<long long>(left.count(), 0, progressStep.count()));
    int ready = poll(&waiting, 1, step);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
    long stillQueued = queuedBytes(socket);
    if (stillQueued >= 0 && stillQueued < queued) deadline = steady_clock::now() + wait;
    queued = stillQueued;
    if (steady_clock::now() >= deadline) return false;
  }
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
  for (const auto &open : openSockets) close(open.first);
  openSockets.clear();
}

bool sockets::dottedAddress(const char *text, in_addr &address) {
  return inet_pton(AF_INET, text, &address) == 1;
}

bool sockets::lookUpHost(const char *name, in_addr &address) {
  auto pending = std::make_unique<PendingLookup>();
  pending->name = name;
  pending->wanted.ai_family = AF_INET;
  pending->wanted.ai_socktype = SOCK_STREAM;
  pending->request.ar_name = pending->name.c_str();
  pending->request.ar_request = &pending->wanted;
  gaicb *list[] = {&pending->request};
  if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) return false;
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += settings::seconds(settings::load(), "net.timeout", 30);
  while (gai_error(&pending->request) == EAI_INPROGRESS) {
    timespec left = timeLeft(deadline);
    if (left.tv_sec < 0 || (left.tv_sec == 0 && left.tv_nsec == 0)) {
      if (gai_cancel(&pending->request) != EAI_NOTCANCELED) continue;
      givenUpLookups().push_back(pending.release());
      return false;
    }
    gai_suspend(list, 1, &left);
  }
  addrinfo *found = pending->request.ar_result;
  if (gai_error(&pending->request) != 0 || !found) return false;
  address = reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

int sockets::openStream() {
  int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket >= 0) openSockets[socket] = OpenSocket();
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
  auto open = openSockets.find(socket);
  if (connected && open != openSockets.end())
    open->second.sendWait = std::chrono::seconds(settings::seconds(values, "net.timeout", 30));
  return connected;
}

// Each send takes what the socket's buffer has room for, without blocking; when
// the rest does not fit, the wait for room is bounded by the socket's sendWait,
// counted afresh after every piece the peer took.
bool sockets::sendAll(int socket, const char *data, size_t length) {
  auto open = openSockets.find(socket);
  if (open == openSockets.end() || open->second.stalled) return false;
  size_t sent = 0;
  do {
    ssize_t now = send(socket, data + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (now >= 0) {
      sent += static_cast<size_t>(now);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!waitForRoom(socket, open->second.sendWait)) {
        open->second.stalled = true;
        return false;
      }
    } else if (errno != EINTR) {
      return false;
    }
  } while (sent < length);
  return true;
}

void sockets::closeStream(int socket) {
  if (openSockets.erase(socket)) close(socket);
}
