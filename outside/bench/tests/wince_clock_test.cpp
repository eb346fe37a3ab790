// The Windows CE modules' servers on the virtual clock: a client that reached the server
// through the platform's sockets lets time move on only once the server has answered.
#include <winsock2.h>

#include <string>

#include "bench/bench_test.h"
#include "bench/wince.h"
#include "testing/clock.h"

namespace bench {
namespace {

class WinceClock : public BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    WSADATA data;
    ASSERT_EQ(WSAStartup(0x0202, &data), 0);
    UseBench(R"({ "boards": [ { "board": 6, "kind": "ORB-240", "modules": [
        { "slot": 1, "kind": "ORB-P14", "cpu": { "os": "ce" } } ] } ] })");
  }
  // Everything readable now, without waiting.
  static std::string ReadyBytes(SOCKET s) {
    std::string out;
    ULONG ready = 0;
    while (ioctlsocket(s, FIONREAD, &ready) == 0 && ready > 0) {
      char buffer[1024];
      const int n = recv(s, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      out.append(buffer, size_t(n));
    }
    return out;
  }
};

TEST_F(WinceClock, TheTelnetServerAnswersBeforeTimeMovesOn) {
  krt::testing::VirtualClock clock;
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(s, INVALID_SOCKET);
  sockaddr_in module = {};
  module.sin_family = AF_INET;
  module.sin_port = htons(kTelnetPort);
  module.sin_addr.s_addr = htonl(kWinceDefaultIp);
  // The connect starts the server; one step of time later the greeting stands there whole.
  ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&module), sizeof module), 0);
  clock.Advance(1);
  const std::string greeting = ReadyBytes(s);
  EXPECT_EQ(greeting.rfind('>'), kWincePromptIndex);
  // Each line sent: its whole answer before the next step has been taken.
  std::string lines;
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const std::string line = "ver" + std::to_string(i) + "\r\n";
    lines += line;
    ASSERT_EQ(send(s, line.data(), int(line.size()), 0), int(line.size()));
    clock.Advance(1);
    EXPECT_EQ(ReadyBytes(s), "\r\n'ver" + std::to_string(i) + "' is not a known command.\r\n\\> ");
  }
  // An answer in two writes: the server waits for the first to be read; a receive then
  // gets the second without time running to the receive's limit meanwhile.
  B().Inject({.call = "telnetCommand", .code = 1, .detail = 3});
  ASSERT_EQ(send(s, "dir\r\n", 5, 0), 5);
  clock.Advance(1);
  const std::string whole = "\r\n'dir' is not a known command.\r\n\\> ";
  EXPECT_EQ(ReadyBytes(s), whole.substr(0, whole.size() / 2));
  DWORD limit = 5000;
  ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit), 0);
  const int64_t before = clock.Now();
  char buffer[256];
  const int n = recv(s, buffer, sizeof buffer, 0);
  ASSERT_GT(n, 0) << WSAGetLastError();
  EXPECT_EQ(std::string(buffer, size_t(n)), whole.substr(whole.size() / 2));
  EXPECT_LT(clock.Now() - before, int64_t(limit));
  closesocket(s);
  EXPECT_EQ(WinceTelnetReceived(6, 1, 0), std::vector<std::string>{lines + "dir\r\n"});  // as it came
}

}  // namespace
}  // namespace bench
