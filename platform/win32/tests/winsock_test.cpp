/*
 * Drives Winsock calls and the w32 address routing over loopback TCP, with both ends of each
 * connection in the test's own thread. That works because a connect completes against the listen
 * backlog before accept is called. Listener supplies a port, Sockets closes the handles it was
 * given, and Pair uses both to produce two connected ends. Failures are checked in two steps: the
 * call's SOCKET_ERROR first, then WSAGetLastError before another socket call can replace it.
 */
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "testing/clock.h"
#include "win32/address_map.h"

namespace {

constexpr uint32_t kModule = 0xC0A800DD;  // 192.168.0.221

// Takes address and port in host order and stores them in network order, so port 23 (0x0017) lies
// in memory as 00 17. Callers must not convert beforehand.
sockaddr_in Address(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(address);
  return a;
}

int Bind(SOCKET s, uint32_t address, uint16_t port) {
  sockaddr_in a = Address(address, port);
  return bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

int Connect(SOCKET s, uint32_t address, uint16_t port) {
  sockaddr_in a = Address(address, port);
  return connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

// Gives the port in host order. If getsockname fails, the expectation is recorded and the zeroed
// structure yields 0.
uint16_t LocalPort(SOCKET s) {
  sockaddr_in a{};
  int length = sizeof a;
  EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&a), &length), 0);
  return ntohs(a.sin_port);
}

// A listening socket on a loopback port of the system's choosing.
struct Listener {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  uint16_t port = 0;
  Listener() {
    // Port 0 lets the system pick, so the number can only be read back after the bind.
    EXPECT_EQ(Bind(s, INADDR_LOOPBACK, 0), 0);
    EXPECT_EQ(listen(s, 4), 0);
    port = LocalPort(s);
  }
  ~Listener() { closesocket(s); }
};

// Closes the sockets it holds when the test ends.
struct Sockets {
  std::vector<SOCKET> held;
  // The handle is returned by value, so it stays usable when the vector grows. Handles keep their
  // creation order in `held`.
  SOCKET New() { return held.emplace_back(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)); }
  SOCKET Hold(SOCKET s) { return held.emplace_back(s); }
  ~Sockets() {
    for (SOCKET s : held)
      if (s != INVALID_SOCKET) closesocket(s);
  }
};

TEST(Winsock, ErrnoValuesMapToWinsockCodes) {
  static const struct {
    int err, wsa;
  } cases[] = {
      {EWOULDBLOCK, 10035}, {EINPROGRESS, 10035}, {EADDRINUSE, 10048}, {EADDRNOTAVAIL, 10049},
      {ENETUNREACH, 10051}, {ECONNABORTED, 10053}, {ECONNRESET, 10054}, {EPIPE, 10054},
      {ENOTCONN, 10057},    {ETIMEDOUT, 10060},    {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065},
      {ENOTSOCK, 10038},    {EBADF, 10038},        {EINTR, 10004},        {EMFILE, 10024},
      {EACCES, 10013},      {ENOSPC, 10022},
  };
  // The mapping is many to one: EPIPE and ECONNRESET both give 10054, for example.
  for (auto c : cases) EXPECT_EQ(w32::WsaErrorFromErrno(c.err), c.wsa) << "errno " << c.err;
}

TEST(Winsock, DottedAddressesReadAsWinsockDoes) {
  // With fewer than four parts, the last number fills the remaining bytes: in "10.0.258" it covers
  // 16 bits, 258 is 0x0102, and the result is 0x0A000102.
  static const struct {
    const char* text;
    ULONG hostOrder;
  } cases[] = {
      {"192.168.0.221", 0xC0A800DD}, {"0.0.0.0", 0},           {"127.1", 0x7F000001},
      {"10.0.258", 0x0A000102},      {"1.2.3.256", INADDR_NONE}, {"1.2.3.4.5", INADDR_NONE},
      {"", INADDR_NONE},             {"host", INADDR_NONE},      {"1..2", INADDR_NONE},
  };
  for (auto c : cases) {
    ULONG a = inet_addr(c.text);
    EXPECT_EQ(a == INADDR_NONE ? a : ntohl(a), c.hostOrder) << c.text;
  }
  in_addr a;
  a.s_addr = htonl(0xC0A800DD);
  EXPECT_STREQ(inet_ntoa(a), "192.168.0.221");
}

TEST(Winsock, MappedAddressReachesItsLoopbackPortAndRefusesOthers) {
  Listener server;
  int asked = 0;
  int id = w32::RegisterAddressResolver([&](uint32_t address, uint16_t port) {
    w32::AddressRoute r;
    if (address != kModule) return r;
    ++asked;
    r.kind = port == 23 ? w32::AddressRoute::kLoopback : w32::AddressRoute::kRefused;
    r.loopbackPort = server.port;
    return r;
  });
  Sockets sockets;
  SOCKET client = sockets.New();
  ASSERT_EQ(Connect(client, kModule, 23), 0) << WSAGetLastError();
  SOCKET served = sockets.Hold(accept(server.s, nullptr, nullptr));
  ASSERT_NE(served, INVALID_SOCKET);
  ASSERT_EQ(send(client, "dir\r\n", 5, 0), 5);
  // Zeroed and larger than the five bytes sent, so the received text is terminated for the string
  // comparison.
  char buffer[16] = {};
  EXPECT_EQ(recv(served, buffer, sizeof buffer, 0), 5);
  EXPECT_STREQ(buffer, "dir\r\n");

  SOCKET other = sockets.New();
  EXPECT_EQ(Connect(other, kModule, 21), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  // One lookup per connect to kModule: port 23, then port 21.
  EXPECT_EQ(asked, 2);

  w32::UnregisterAddressResolver(id);
  EXPECT_EQ(w32::RouteAddress(kModule, 23).kind, w32::AddressRoute::kDirect);
}

TEST(Winsock, WildcardBindToTakenPortSucceedsAndConnectFailsInUse) {
  // `server` is a destination that accepts, so the failing connect below can only be due to the
  // local port held by `taken`.
  Listener taken, server;
  Sockets sockets;
  SOCKET s = sockets.New();
  EXPECT_EQ(Bind(s, INADDR_ANY, taken.port), 0);
  EXPECT_EQ(LocalPort(s), taken.port);
  EXPECT_EQ(Connect(s, INADDR_LOOPBACK, server.port), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);

  // A named address fails at the bind, as on Windows.
  SOCKET named = sockets.New();
  EXPECT_EQ(Bind(named, INADDR_LOOPBACK, taken.port), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);

  // A free port connects from the port it was bound to.
  SOCKET next = sockets.New();
  ASSERT_EQ(Bind(next, INADDR_ANY, 0), 0);
  ASSERT_EQ(Connect(next, INADDR_LOOPBACK, server.port), 0) << WSAGetLastError();
  SOCKET served = sockets.Hold(accept(server.s, nullptr, nullptr));
  sockaddr_in peer{};
  int length = sizeof peer;
  ASSERT_EQ(getpeername(served, reinterpret_cast<sockaddr*>(&peer), &length), 0);
  // The port seen by the accepting side proves that the connection really left from the bound
  // port.
  EXPECT_EQ(ntohs(peer.sin_port), LocalPort(next));
}

TEST(Winsock, ConnectToNowhereFails) {
  Listener closed;
  uint16_t port = closed.port;
  closesocket(closed.s);
  // Keeps the Listener destructor from closing the old handle value, which a newer socket may have
  // been given.
  closed.s = INVALID_SOCKET;
  Sockets sockets;
  static const struct {
    uint32_t address;
    uint16_t port;
    int error;
  } cases[] = {{INADDR_LOOPBACK, port, WSAECONNREFUSED}, {INADDR_ANY, 23, WSAEADDRNOTAVAIL}};
  for (auto c : cases) {
    EXPECT_EQ(Connect(sockets.New(), c.address, c.port), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), c.error);
  }
}

struct Pair {
  Sockets sockets;
  SOCKET client = INVALID_SOCKET, served = INVALID_SOCKET;
  Pair() {
    // Only needed until accept returns; closing the listener leaves the accepted connection open.
    Listener server;
    client = sockets.New();
    EXPECT_EQ(Connect(client, INADDR_LOOPBACK, server.port), 0);
    served = sockets.Hold(accept(server.s, nullptr, nullptr));
  }
};

TEST(Winsock, ReceiveLimitIsATimedWaitOnTheClock) {
  krt::testing::VirtualClock clock;
  Pair pair;
  DWORD limit = 120000;
  ASSERT_EQ(setsockopt(pair.client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit), 0);
  char buffer[8];
  int64_t start = clock.Now();
  EXPECT_EQ(recv(pair.client, buffer, sizeof buffer, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  // The limit is in milliseconds, and the virtual clock must advance by exactly that amount.
  EXPECT_EQ(clock.Now() - start, 120000);

  // What is there comes at once; a closed peer gives 0.
  start = clock.Now();
  ASSERT_EQ(send(pair.served, "ok", 2, 0), 2);
  EXPECT_EQ(recv(pair.client, buffer, sizeof buffer, 0), 2);
  ASSERT_EQ(shutdown(pair.served, SD_BOTH), 0);
  EXPECT_EQ(recv(pair.client, buffer, sizeof buffer, 0), 0);
  EXPECT_EQ(clock.Now(), start);
}

TEST(Winsock, NonBlockingModeWouldBlock) {
  Pair pair;
  ULONG on = 1;
  ASSERT_EQ(ioctlsocket(pair.client, FIONBIO, &on), 0);
  char buffer[8];
  EXPECT_EQ(recv(pair.client, buffer, sizeof buffer, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  ASSERT_EQ(send(pair.served, "abc", 3, 0), 3);
  ULONG pending = 0;
  // Sent bytes may not be visible at once, and a non-blocking recv would then fail, so this polls
  // first. The bound of 1000 turns missing data into a failure instead of a hang.
  for (int i = 0; i < 1000 && pending == 0; ++i) ASSERT_EQ(ioctlsocket(pair.client, FIONREAD, &pending), 0);
  EXPECT_EQ(pending, 3u);
  EXPECT_EQ(recv(pair.client, buffer, sizeof buffer, 0), 3);
  EXPECT_EQ(closesocket(pair.client), 0);
  EXPECT_EQ(closesocket(pair.client), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  // Pair creates the client first, so it is entry 0; clearing it stops the destructor from closing
  // it again.
  pair.sockets.held[0] = INVALID_SOCKET;
}

}  // namespace
