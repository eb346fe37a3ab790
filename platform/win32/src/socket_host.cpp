// Windows Sockets' semantics over BSD sockets. Descriptors are non-blocking at the host
// level; a socket in Winsock's blocking mode waits in WaitFd, on the one clock.
#include "socket_host.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "fd_wait.h"
#include "win32/address_map.h"
#include "win32/clock.h"

namespace w32 {
// Carries out Winsock calls on host BSD sockets and turns the host's errno values into WSAE codes.
// Adopt registers a new descriptor with a State record, and calls on a descriptor without one
// answer kNotSocket. Host transfers return at once; when they would block, the record's mode
// decides between returning kWouldBlock and waiting to try again. Windows behaviour that the host
// lacks, such as a bind that fails only at connect, is kept in the record and settled by later
// calls. With a virtual clock, the server behind a mapped address is also told of connections and
// sent bytes.
int WsaErrorFromErrno(int err);
}

namespace w32::sock {

namespace {

constexpr int kWouldBlock = 10035;
constexpr int kInvalid = 10022;
constexpr int kNotSocket = 10038;
constexpr int kProtocolNotSupported = 10043;
constexpr int kAddressInUse = 10048;
constexpr int kAddressNotAvailable = 10049;
constexpr int kConnectionReset = 10054;
constexpr int kIsConnected = 10056;
constexpr int kShutDown = 10058;
constexpr int kTimedOut = 10060;
constexpr int kConnectionRefused = 10061;
constexpr int kHostNotFound = 11001;
// A blocking connect gives up after this long, about as long as Windows' SYN retries.
constexpr int kConnectLimitMs = 21000;

// Winsock's view of one socket, beside what the host itself keeps. It is shared by pointer, so a
// call still at work keeps its record after Close has dropped the map's entry.
struct State {
  int type = SOCK_STREAM;
  bool blocking = true;
  DWORD receiveLimitMs = 0;
  DWORD sendLimitMs = 0;
  bool sendShut = false;
  bool deferredBind = false;  // a wildcard bind whose port was taken: fails at connect
  Endpoint deferred;
  bool boundPort = false;  // bound to a port of its own choosing
  int pendingError = 0;
  std::shared_ptr<AddressPeer> peer;  // the server behind a mapped address
};

std::mutex g_mutex;
std::map<int, std::shared_ptr<State>> g_sockets;

// The lock covers the lookup only, so no call holds g_mutex while it waits on its socket. Null
// means the descriptor was never adopted or is already closed.
std::shared_ptr<State> Find(int fd) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_sockets.find(fd);
  return it == g_sockets.end() ? nullptr : it->second;
}

int Errno() { return WsaErrorFromErrno(errno); }

sockaddr_in HostAddress(Endpoint e) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(e.port);
  a.sin_addr.s_addr = htonl(e.address);
  return a;
}

Endpoint FromHost(const sockaddr_in& a) { return Endpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)}; }

// O_NONBLOCK is set whatever `blocking` says: that value only chooses what a call does once the
// host reports it would block. The old flags are read first so that the others stay set.
int Adopt(int fd, int type, bool blocking) {
  int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  auto state = std::make_shared<State>();
  state->type = type;
  state->blocking = blocking;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sockets[fd] = std::move(state);
  return 0;
}

// Before a blocking call lets time pass: the server behind a mapped address finishes
// what it does now (virtual clock only).
void AwaitPeer(const State& s) {
  if (s.peer && clock::IsVirtual()) s.peer->AwaitIdle();
}

// The server behind a mapped address has something to take (virtual clock only).
void ReachPeer(const State& s, size_t bytes) {
  if (s.peer && clock::IsVirtual()) s.peer->Reached(bytes);
}

}  // namespace

int Open(int type, int protocol, int* fd) {
  *fd = -1;
  // Types other than stream and datagram stop here, before a host descriptor exists, so there is
  // nothing to release on this path.
  if (type != SOCK_STREAM && type != SOCK_DGRAM) return 10044;
  if (protocol != 0 && protocol != IPPROTO_TCP && protocol != IPPROTO_UDP) return kProtocolNotSupported;
  int s = ::socket(AF_INET, type | SOCK_CLOEXEC, protocol);
  if (s < 0) return Errno();
  Adopt(s, type, true);
  *fd = s;
  return 0;
}

int Close(int fd) {
  {
    // The entry goes before the descriptor is closed. The host may reuse the number at once, and
    // erasing afterwards could remove the record of a socket another thread has just opened.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_sockets.erase(fd)) return kNotSocket;
  }
  ::close(fd);
  return 0;
}

int Bind(int fd, Endpoint local) {
  auto s = Find(fd);
  if (!s) return kNotSocket;
  // The host knows nothing of a deferred bind and would accept a second one, so the refusal of an
  // already bound socket has to come from here.
  if (s->deferredBind) return kInvalid;
  // Windows lets a port whose last connection lingers (TIME_WAIT) be bound again.
  int one = 1;
  if (s->type == SOCK_STREAM) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = HostAddress(local);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    // Port 0 leaves the choice to the host, so only a port named by the caller counts. Connect
    // reads this to report a clash over that port as kAddressInUse.
    s->boundPort = local.port != 0;
    return 0;
  }
  // Only a stream socket on the wildcard address is deferred; a datagram socket or a specific
  // address gets its error at once.
  if (errno == EADDRINUSE && local.address == 0 && s->type == SOCK_STREAM) {
    // Windows binds the wildcard address to a taken port and fails the connect instead.
    s->deferredBind = true;
    s->deferred = local;
    s->boundPort = true;
    return 0;
  }
  return Errno();
}

int Connect(int fd, Endpoint remote) {
  auto s = Find(fd);
  if (!s) return kNotSocket;
  if (remote.address == 0 || remote.port == 0) return kAddressNotAvailable;
  // A mapped address is redirected to a loopback port and its peer remembered for Send and
  // Receive; an address that is neither refused nor mapped is connected to as given.
  AddressRoute route = RouteAddress(remote.address, remote.port);
  if (route.kind == AddressRoute::kRefused) return kConnectionRefused;
  if (route.kind == AddressRoute::kLoopback) {
    remote = Endpoint{INADDR_LOOPBACK, route.loopbackPort};
    s->peer = route.peer;
  }
  // The postponed bind is tried again now. If the port has come free meanwhile the connect goes on
  // as normal; if not, the caller gets the address-in-use error that Bind held back.
  if (s->deferredBind) {
    sockaddr_in a = HostAddress(s->deferred);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
      return errno == EADDRINUSE ? kAddressInUse : Errno();
    s->deferredBind = false;
  }
  sockaddr_in a = HostAddress(remote);
  // A non-blocking connect is always under way when it returns, as Winsock reports it, even
  // where the host finished it at once (loopback).
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    ReachPeer(*s, 0);
    return s->blocking ? 0 : kWouldBlock;
  }
  int err = errno;
  // A connection from a port of its own to the same peer as a connection still lingering.
  if (err == EADDRNOTAVAIL && s->boundPort) return kAddressInUse;
  if (err != EINPROGRESS) return err == EISCONN ? kIsConnected : WsaErrorFromErrno(err);
  if (!s->blocking) return kWouldBlock;
  // The host reports the socket writable when the connect has ended, whether it succeeded or
  // failed, so a positive poll result alone doesn't mean connected.
  pollfd p = {fd, POLLOUT, 0};
  int n;
  {
    BlockedScope blocked;
    do n = poll(&p, 1, kConnectLimitMs);
    while (n < 0 && errno == EINTR);
  }
  if (n == 0) return kTimedOut;
  // SO_ERROR tells which way the connect ended: 0 for success, otherwise the errno that connect
  // itself would have given.
  int soError = 0;
  socklen_t len = sizeof soError;
  getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
  if (soError == EADDRNOTAVAIL && s->boundPort) return kAddressInUse;
  if (soError) return WsaErrorFromErrno(soError);
  ReachPeer(*s, 0);
  return 0;
}

int Listen(int fd, int backlog) {
  auto s = Find(fd);
  if (!s) return kNotSocket;
  // Without this check the host would listen on a port of its own choice, since the deferred bind
  // never reached it.
  if (s->deferredBind) return kAddressInUse;
  // The backlog is brought into the range 1 to SOMAXCONN, so 0 or a negative value still leaves
  // room for one connection.
  if (backlog < 1) backlog = 1;
  if (backlog > SOMAXCONN) backlog = SOMAXCONN;
  return ::listen(fd, backlog) == 0 ? 0 : Errno();
}

int Accept(int fd, int* connected, Endpoint* peer) {
  *connected = -1;
  auto s = Find(fd);
  if (!s) return kNotSocket;
  for (;;) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    int c = ::accept4(fd, reinterpret_cast<sockaddr*>(&a), &len, SOCK_CLOEXEC);
    if (c >= 0) {
      // An accepted socket has its listener's properties (its mode among them).
      Adopt(c, s->type, s->blocking);
      *connected = c;
      if (peer) *peer = FromHost(a);
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Errno();
    if (!s->blocking) return kWouldBlock;
    // Being readable is only a hint, as another thread may take the connection first; the loop
    // therefore goes back to accept4 and waits again if it finds none.
    WaitFd(fd, POLLIN, INFINITE);
  }
}

// A blocking send returns success only when all bytes are handed over. A non-blocking one may stop
// early: if the host takes 60 of 100 bytes and then would block, the result is 0 with *sent at 60,
// and kWouldBlock is returned only when nothing was taken.
int Send(int fd, const char* data, int length, int flags, int* sent) {
  *sent = 0;
  auto s = Find(fd);
  if (!s) return kNotSocket;
  // Answered from the record, because the host would report EPIPE, which is turned into
  // kConnectionReset below.
  if (s->sendShut) return kShutDown;
  if (length < 0) return 10014;
  // MSG_NOSIGNAL makes a broken connection come back as EPIPE instead of raising SIGPIPE, which by
  // default ends the process.
  int hostFlags = MSG_NOSIGNAL | MSG_DONTWAIT | ((flags & 1) ? MSG_OOB : 0);
  // The second condition lets a zero-length send reach the host once, as an empty datagram is a
  // real message; the break below then ends the loop.
  while (*sent < length || length == 0) {
    ssize_t n = ::send(fd, data + *sent, size_t(length - *sent), hostFlags);
    if (n >= 0) {
      *sent += int(n);
      if (n > 0) ReachPeer(*s, size_t(n));
      if (length == 0) break;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EPIPE) return kConnectionReset;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Errno();
    if (!s->blocking) return *sent > 0 ? 0 : kWouldBlock;
    AwaitPeer(*s);
    // The limit applies to each wait, not to the whole call, so it starts afresh whenever some
    // bytes have gone out. A limit of 0 means to wait without end.
    if (!WaitFd(fd, POLLOUT, s->sendLimitMs ? s->sendLimitMs : INFINITE)) return kTimedOut;
  }
  return 0;
}

int Receive(int fd, char* data, int length, int flags, int* received) {
  *received = 0;
  auto s = Find(fd);
  if (!s) return kNotSocket;
  if (length < 0) return 10014;
  int hostFlags = MSG_DONTWAIT | ((flags & 1) ? MSG_OOB : 0) | ((flags & 2) ? MSG_PEEK : 0);
  for (;;) {
    ssize_t n = ::recv(fd, data, size_t(length), hostFlags);
    // Whatever has arrived is returned at once, even if it is less than asked for. On a stream, 0
    // bytes for a non-zero length means the peer has finished sending, and it is a success, not an
    // error.
    if (n >= 0) {
      *received = int(n);
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Errno();
    if (!s->blocking) return kWouldBlock;
    AwaitPeer(*s);
    if (!WaitFd(fd, POLLIN, s->receiveLimitMs ? s->receiveLimitMs : INFINITE)) return kTimedOut;
  }
}

int ShutDown(int fd, int how) {
  auto s = Find(fd);
  if (!s) return kNotSocket;
  static const int kHow[] = {SHUT_RD, SHUT_WR, SHUT_RDWR};
  // The range check has to precede the use of `how` as an index into kHow.
  if (how < 0 || how > 2) return kInvalid;
  if (::shutdown(fd, kHow[how]) != 0) return Errno();
  // Recorded only after the host agreed, for kSend and kBoth; from then on Send answers kShutDown.
  if (how != kReceive) s->sendShut = true;
  return 0;
}

int SetBlocking(int fd, bool blocking) {
  auto s = Find(fd);
  if (!s) return kNotSocket;
  s->blocking = blocking;
  return 0;
}

int Readable(int fd, uint32_t* bytes) {
  *bytes = 0;
  if (!Find(fd)) return kNotSocket;
  int n = 0;
  if (ioctl(fd, FIONREAD, &n) != 0) return Errno();
  *bytes = uint32_t(n);
  return 0;
}

int SetOption(int fd, Option option, int value) {
  auto s = Find(fd);
  if (!s) return kNotSocket;
  // Returns 0 or the translated error, so a case can return its result directly. The on/off
  // options pass `value != 0`, which makes any non-zero value a plain 1.
  auto host = [&](int level, int name, int v) { return setsockopt(fd, level, name, &v, sizeof v) == 0 ? 0 : Errno(); };
  switch (option) {
    case Option::kReuseAddress: return 0;  // always as Windows binds (see Bind)
    case Option::kKeepAlive: return host(SOL_SOCKET, SO_KEEPALIVE, value != 0);
    case Option::kBroadcast: return host(SOL_SOCKET, SO_BROADCAST, value != 0);
    // The on flag is in the upper half and the seconds in the lower: 65541 is 1 << 16 plus 5, so
    // lingering is on for 5 seconds.
    case Option::kLinger: {
      ::linger l{(value >> 16) != 0, value & 0xFFFF};
      return setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0 ? 0 : Errno();
    }
    case Option::kSendBuffer: return host(SOL_SOCKET, SO_SNDBUF, value);
    case Option::kReceiveBuffer: return host(SOL_SOCKET, SO_RCVBUF, value);
    case Option::kSendTimeout: s->sendLimitMs = DWORD(value); return 0;
    case Option::kReceiveTimeout: s->receiveLimitMs = DWORD(value); return 0;
    case Option::kNoDelay: return host(IPPROTO_TCP, TCP_NODELAY, value != 0);
    default: return 10042;
  }
}

int GetOption(int fd, Option option, int* value) {
  *value = 0;
  auto s = Find(fd);
  if (!s) return kNotSocket;
  auto host = [&](int level, int name) {
    socklen_t len = sizeof *value;
    return getsockopt(fd, level, name, value, &len) == 0 ? 0 : Errno();
  };
  switch (option) {
    case Option::kReuseAddress: *value = 0; return 0;
    case Option::kKeepAlive: return host(SOL_SOCKET, SO_KEEPALIVE);
    case Option::kBroadcast: return host(SOL_SOCKET, SO_BROADCAST);
    // Packs the pair the way SetOption unpacks it: on with 5 seconds gives 65541.
    case Option::kLinger: {
      ::linger l{};
      socklen_t len = sizeof l;
      if (getsockopt(fd, SOL_SOCKET, SO_LINGER, &l, &len) != 0) return Errno();
      *value = (l.l_onoff ? 1 << 16 : 0) | (l.l_linger & 0xFFFF);
      return 0;
    }
    case Option::kSendBuffer: return host(SOL_SOCKET, SO_SNDBUF);
    case Option::kReceiveBuffer: return host(SOL_SOCKET, SO_RCVBUF);
    case Option::kSendTimeout: *value = int(s->sendLimitMs); return 0;
    case Option::kReceiveTimeout: *value = int(s->receiveLimitMs); return 0;
    case Option::kError: {
      int rc = host(SOL_SOCKET, SO_ERROR);
      // The host's pending error is an errno and must be translated; 0 means no error and is left
      // alone.
      if (rc == 0 && *value) *value = WsaErrorFromErrno(*value);
      return rc;
    }
    case Option::kType: *value = s->type; return 0;
    case Option::kNoDelay: return host(IPPROTO_TCP, TCP_NODELAY);
    case Option::kAcceptConnections: return host(SOL_SOCKET, SO_ACCEPTCONN);
  }
  return 10042;
}

int LocalEndpoint(int fd, Endpoint* local) {
  auto s = Find(fd);
  if (!s) return kNotSocket;
  // The host would show this socket as unbound, so the address the caller asked for is reported
  // from the record.
  if (s->deferredBind) {
    *local = s->deferred;
    return 0;
  }
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return Errno();
  if (a.sin_port == 0) return kInvalid;  // not bound: Windows fails
  *local = FromHost(a);
  return 0;
}

int PeerEndpoint(int fd, Endpoint* peer) {
  if (!Find(fd)) return kNotSocket;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return Errno();
  *peer = FromHost(a);
  return 0;
}

// The result is in host order, like an Endpoint's address. Naming one socket type keeps
// getaddrinfo from listing an address once per type, and only the first entry is used.
int Resolve(const char* name, uint32_t* address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return kHostNotFound;
  *address = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(found);
  return 0;
}

int HostName(char* name, int length) {
  if (!name || length <= 0) return 10014;
  // One byte is held back from gethostname, so the name stays terminated even if the host cuts it
  // short.
  char buffer[256] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0) return Errno();
  // The terminator needs room as well: a name of 5 characters is refused for a length of 5 and
  // fits in 6.
  if (int(std::strlen(buffer)) >= length) return 10014;
  std::strcpy(name, buffer);
  return 0;
}

}  // namespace w32::sock
