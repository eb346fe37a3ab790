/*
 * Runs CAsyncSocket against a listening socket on the loopback address that stands in for a device
 * at a fixed network address. A registered resolver sends connections for that address and port 23
 * to the listener and refuses its other ports, so no real network is needed. The tests cover
 * creation and binding, a blocking conversation with a timeout, and a local port that is already
 * in use.
 */
#include <afxsock.h>

#include <gtest/gtest.h>

#include "testing/clock.h"
#include "win32/address_map.h"

namespace {

constexpr uint32_t kModule = 0xC0A800DD;  // 192.168.0.221

// A listening socket standing for the module's Telnet server, reached through the map.
struct Module {
  CAsyncSocket server;
  UINT port = 0;
  int resolver = 0;
  // Binding to port 0 lets the system choose a free port, which GetSockName then reads back for
  // the resolver. Clearing FIONBIO makes Accept wait for a client.
  Module() {
    EXPECT_TRUE(server.Socket(SOCK_STREAM, 0));
    DWORD blocking = 0;
    server.IOCtl(FIONBIO, &blocking);
    EXPECT_TRUE(server.Bind(0, "127.0.0.1"));
    EXPECT_TRUE(server.Listen());
    CString address;
    server.GetSockName(address, port);
    UINT p = port;
    // The listener's port is captured by value as p, because the lambda's own parameter port is
    // the one the client asked for. Other addresses get a default route.
    resolver = w32::RegisterAddressResolver([p](uint32_t a, uint16_t port) {
      w32::AddressRoute r;
      if (a == kModule) {
        r.kind = port == 23 ? w32::AddressRoute::kLoopback : w32::AddressRoute::kRefused;
        r.loopbackPort = uint16_t(p);
      }
      return r;
    });
  }
  ~Module() { w32::UnregisterAddressResolver(resolver); }
};

TEST(AsyncSocket, CreateBindsAndSelectsNonBlocking) {
  static const struct {
    const char* address;
    BOOL created;
    int error;
  } cases[] = {{"", TRUE, 0}, {"0.0.0.0", TRUE, 0}, {"127.0.0.1", TRUE, 0}, {"no address", FALSE, WSAEINVAL}};
  for (auto c : cases) {
    CAsyncSocket s;
    EXPECT_EQ(s.Create(0, SOCK_STREAM, CAsyncSocket::kAllEvents, c.address), c.created) << c.address;
    if (!c.created) {
      EXPECT_EQ(CAsyncSocket::GetLastError(), c.error);
      EXPECT_EQ(s.m_hSocket, INVALID_SOCKET);
      continue;
    }
    // Selected for events: nothing blocks, notifications off or not.
    char b;
    EXPECT_EQ(s.Receive(&b, 1), SOCKET_ERROR);
    EXPECT_EQ(CAsyncSocket::GetLastError(), WSAENOTCONN) << c.address;
    EXPECT_TRUE(s.AsyncSelect(0));
    Module module;
    EXPECT_FALSE(s.Connect("192.168.0.221", 23));
    // Turning notifications off leaves the socket non-blocking, so the connect reports that it is
    // still under way.
    EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEWOULDBLOCK);
  }
}

// The Telnet client's way: notifications off, blocking mode, connect, talk, shut down.
TEST(AsyncSocket, BlockingClientTalksToTheMappedModule) {
  krt::testing::VirtualClock clock;
  Module module;
  CAsyncSocket client;
  ASSERT_TRUE(client.Create(0, SOCK_STREAM, CAsyncSocket::kAllEvents, "0.0.0.0"));
  // Notifications go off first: Winsock refuses to make a socket blocking while an event selection
  // is active.
  ASSERT_TRUE(client.AsyncSelect(0));
  DWORD blocking = 0;
  ASSERT_TRUE(client.IOCtl(FIONBIO, &blocking));
  ASSERT_TRUE(client.Connect("192.168.0.221", 23)) << CAsyncSocket::GetLastError();
  CAsyncSocket served;
  ASSERT_TRUE(module.server.Accept(served));
  ASSERT_EQ(served.Send("\xff\xfd\x01", 3), 3);
  char buffer[16] = {};
  EXPECT_EQ(client.Receive(buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "\xff\xfd\x01");

  DWORD limit = 120000;
  ASSERT_TRUE(client.SetSockOpt(SO_RCVTIMEO, &limit, sizeof limit));
  int64_t start = clock.Now();
  EXPECT_EQ(client.Receive(buffer, sizeof buffer), SOCKET_ERROR);
  EXPECT_EQ(CAsyncSocket::GetLastError(), WSAETIMEDOUT);
  // The exact match is possible because the 120000 milliseconds pass on the virtual clock.
  EXPECT_EQ(clock.Now() - start, 120000);

  EXPECT_TRUE(client.ShutDown(CAsyncSocket::both));
  // Zero bytes mean that the peer has shut down its side, not that an error occurred.
  EXPECT_EQ(served.Receive(buffer, sizeof buffer), 0);
  client.Close();
  EXPECT_EQ(client.m_hSocket, INVALID_SOCKET);
  CAsyncSocket other;
  ASSERT_TRUE(other.Create());
  EXPECT_FALSE(other.Connect("192.168.0.221", 21));
}

// A taken local port: the wildcard bind succeeds, the connect fails with 10048, and the next
// port serves.
TEST(AsyncSocket, TakenLocalPortFailsTheConnect) {
  Module module;
  CAsyncSocket holder;
  ASSERT_TRUE(holder.Create(0, SOCK_STREAM, 0, "127.0.0.1"));
  ASSERT_TRUE(holder.Listen());
  CString address;
  UINT taken = 0;
  ASSERT_TRUE(holder.GetSockName(address, taken));

  CAsyncSocket first;
  ASSERT_TRUE(first.Create(taken, SOCK_STREAM, CAsyncSocket::kAllEvents, "0.0.0.0"));
  DWORD blocking = 0;
  first.AsyncSelect(0);
  first.IOCtl(FIONBIO, &blocking);
  EXPECT_FALSE(first.Connect("192.168.0.221", 23));
  EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEADDRINUSE);

  CAsyncSocket next;
  ASSERT_TRUE(next.Create(0, SOCK_STREAM, CAsyncSocket::kAllEvents, "0.0.0.0"));
  next.AsyncSelect(0);
  next.IOCtl(FIONBIO, &blocking);
  EXPECT_TRUE(next.Connect("192.168.0.221", 23)) << CAsyncSocket::GetLastError();
}

}  // namespace
