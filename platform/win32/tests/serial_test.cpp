#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "testing/clock.h"
#include "testing/home.h"

namespace {

// A pseudo-terminal pair: the suite's side opens the slave as a COM port, the test plays
// the device on the master side.
struct Pty {
  int master = -1, slave = -1;
  std::string path;
  Pty() {
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
    fcntl(master, F_SETFL, O_NONBLOCK);
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  void Send(const std::string& bytes) const { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // What arrived from the port, waiting until `n` bytes are there.
  std::string Receive(size_t n) const {
    std::string out;
    while (out.size() < n) {
      pollfd p = {master, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) break;
      char buffer[4096];
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) out.append(buffer, size_t(got));
    }
    return out;
  }
  // Waits until the slave side can read `n` bytes (pty transfers are asynchronous).
  void Settle(int n) const {
    for (int i = 0; i < 10000; ++i) {
      int queued = 0;
      ioctl(slave, FIONREAD, &queued);
      if (queued >= n) return;
      usleep(100);
    }
  }
};

struct CountingPeer : w32::SerialPortPeer {
  std::atomic<DWORD> written{0}, read{0};
  void Written(DWORD n) override { written += n; }
  void Read(DWORD n) override { read += n; }
};

void SetRegistryDevice(unsigned port, const std::string& device) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\KRT32\\Ports", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  std::string name = "COM" + std::to_string(port);
  RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(device.c_str()), DWORD(device.size() + 1));
  RegCloseKey(key);
}

HANDLE Open(const char* name) {
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class SerialPort : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    ASSERT_FALSE(pty_.path.empty());
    w32::RegisterSerialPort(7, pty_.path, peer_);
  }
  void TearDown() override { w32::RegisterSerialPort(7, "", nullptr); }
  Pty pty_;
  std::shared_ptr<CountingPeer> peer_ = std::make_shared<CountingPeer>();
};

TEST_F(SerialPort, LineSettingsRoundTripAndReachTheDevice) {
  HANDLE h = Open("COM7");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DCB dcb = {};
  dcb.DCBlength = sizeof dcb;
  ASSERT_TRUE(GetCommState(h, &dcb));
  EXPECT_EQ(dcb.fBinary, 1u);
  dcb.BaudRate = CBR_57600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fParity = 0;
  dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = 0;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fDsrSensitivity = 0;
  dcb.fOutX = dcb.fInX = dcb.fTXContinueOnXoff = 0;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  ASSERT_TRUE(SetCommState(h, &dcb));
  DCB back = {};
  ASSERT_TRUE(GetCommState(h, &back));
  EXPECT_EQ(back.BaudRate, 57600u);
  EXPECT_EQ(back.ByteSize, 8);
  EXPECT_EQ(back.Parity, NOPARITY);
  EXPECT_EQ(back.StopBits, ONESTOPBIT);
  EXPECT_EQ(back.fOutxCtsFlow | back.fOutX | back.fInX | back.fDtrControl | back.fRtsControl, 0u);
  termios tio;
  ASSERT_EQ(tcgetattr(pty_.slave, &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), B57600);
  EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), tcflag_t(CS8));
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);  // raw

  // Other settings reach termios too.
  dcb.BaudRate = CBR_9600;
  dcb.ByteSize = 7;
  dcb.Parity = EVENPARITY;
  dcb.StopBits = TWOSTOPBITS;
  dcb.fOutX = 1;
  ASSERT_TRUE(SetCommState(h, &dcb));
  ASSERT_TRUE(GetCommState(h, &back));
  EXPECT_EQ(back.BaudRate, 9600u);
  EXPECT_EQ(back.ByteSize, 7);
  EXPECT_EQ(back.Parity, EVENPARITY);
  EXPECT_EQ(back.StopBits, TWOSTOPBITS);
  EXPECT_EQ(back.fOutX, 1u);
  dcb.BaudRate = 12345;
  EXPECT_FALSE(SetCommState(h, &dcb));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  CloseHandle(h);
}

struct ReadCase {
  const char* name;
  COMMTIMEOUTS timeouts;
  const char* waiting;  // bytes the device sent before the read
  DWORD count;
  DWORD expectDone;
  int64_t expectMs;  // virtual time the read took
};

TEST_F(SerialPort, ReadsFollowTheTimeoutRules) {
  const ReadCase cases[] = {
      {"total: multiplier x bytes + constant", {0, 2, 5, 0, 0}, "abcd", 10, 4, 25},
      {"complete before the total", {0, 2, 5, 0, 0}, "0123456789", 10, 10, 0},
      {"interval after the last byte", {3, 0, 0, 0, 0}, "abc", 10, 3, 3},
      {"interval and total: the earlier", {50, 1, 1, 0, 0}, "ab", 10, 2, 11},
      {"MAXDWORD interval: what is there, at once", {MAXDWORD, 0, 0, 0, 0}, "xy", 10, 2, 0},
      {"MAXDWORD forms wait for a first byte", {MAXDWORD, MAXDWORD, 20, 0, 0}, "", 10, 0, 20},
      {"MAXDWORD forms return what is there", {MAXDWORD, MAXDWORD, 20, 0, 0}, "q", 10, 1, 0},
  };
  krt::testing::VirtualClock clock;
  HANDLE h = Open("COM7");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DCB dcb = {};
  ASSERT_TRUE(GetCommState(h, &dcb));
  ASSERT_TRUE(SetCommState(h, &dcb));  // raw
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    COMMTIMEOUTS t = c.timeouts;
    ASSERT_TRUE(SetCommTimeouts(h, &t));
    pty_.Send(c.waiting);
    pty_.Settle(int(std::strlen(c.waiting)));
    const int64_t start = clock.Now();
    std::vector<char> buffer(c.count);
    DWORD done = 99;
    EXPECT_TRUE(ReadFile(h, buffer.data(), c.count, &done, nullptr));
    EXPECT_EQ(done, c.expectDone);
    EXPECT_EQ(std::string(buffer.data(), done), std::string(c.waiting).substr(0, done));
    EXPECT_EQ(clock.Now() - start, c.expectMs);
  }
  EXPECT_EQ(peer_->read.load(), 22u);
  CloseHandle(h);
}

TEST_F(SerialPort, AWriteTimeOutReturnsTheBytesMoved) {
  krt::testing::VirtualClock clock;
  HANDLE h = Open("COM7");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DCB dcb = {};
  ASSERT_TRUE(GetCommState(h, &dcb));
  ASSERT_TRUE(SetCommState(h, &dcb));
  COMMTIMEOUTS t = {0, 0, 0, 0, 5};
  ASSERT_TRUE(SetCommTimeouts(h, &t));
  std::vector<char> big(1 << 20, 'z');  // more than the device takes while nobody reads
  DWORD done = 0;
  const int64_t start = clock.Now();
  EXPECT_TRUE(WriteFile(h, big.data(), DWORD(big.size()), &done, nullptr));
  EXPECT_GT(done, 0u);
  EXPECT_LT(done, big.size());
  EXPECT_EQ(clock.Now() - start, 5);
  EXPECT_EQ(peer_->written.load(), done);
  EXPECT_EQ(pty_.Receive(done).size(), done);
  CloseHandle(h);
}

TEST_F(SerialPort, PurgeDropsWhatArrived) {
  HANDLE h = Open("COM7");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DCB dcb = {};
  ASSERT_TRUE(GetCommState(h, &dcb));
  ASSERT_TRUE(SetCommState(h, &dcb));
  COMMTIMEOUTS t = {MAXDWORD, 0, 0, 0, 0};
  ASSERT_TRUE(SetCommTimeouts(h, &t));
  pty_.Send("stale");
  pty_.Settle(5);
  ASSERT_TRUE(PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR));
  char buffer[8];
  DWORD done = 99;
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(done, 0u);
  pty_.Send("new");
  pty_.Settle(3);
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "new");
  EXPECT_FALSE(PurgeComm(h, 0x100));
  CloseHandle(h);
}

TEST_F(SerialPort, TheOpenIsExclusiveInAndAcrossProcesses) {
  HANDLE h = Open("\\\\.\\COM7");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open("COM7"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

  auto childOpens = [] {
    pid_t child = fork();
    if (child == 0) {
      HANDLE c = Open("COM7");
      _exit(c == INVALID_HANDLE_VALUE ? (GetLastError() == ERROR_ACCESS_DENIED ? 1 : 2) : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(childOpens(), 1);  // denied while this process holds it
  CloseHandle(h);
  EXPECT_EQ(childOpens(), 0);
  HANDLE again = Open("COM7");
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST_F(SerialPort, TheRegistryValueGoesBeforeTheRegisteredDevice) {
  Pty other;
  SetRegistryDevice(7, other.path);
  HANDLE h = Open("COM7");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  EXPECT_TRUE(WriteFile(h, "hi", 2, &done, nullptr));
  EXPECT_EQ(other.Receive(2), "hi");
  EXPECT_EQ(peer_->written.load(), 0u);  // the registered device's peer heard nothing
  CloseHandle(h);
}

TEST_F(SerialPort, MissingDevicesAndNonTerminals) {
  SetRegistryDevice(8, "/nonexistent/tty");
  EXPECT_EQ(Open("COM8"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

  SetRegistryDevice(9, "/dev/null");
  HANDLE h = Open("COM9");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DCB dcb = {};
  EXPECT_FALSE(GetCommState(h, &dcb));
  EXPECT_NE(GetLastError(), DWORD(ERROR_SUCCESS));
  CloseHandle(h);
  EXPECT_EQ(w32::SerialPortNumber("COM0"), 0u);
  EXPECT_EQ(w32::SerialPortNumber("com12"), 12u);
  EXPECT_EQ(w32::SerialPortNumber("COM256"), 0u);
  EXPECT_EQ(w32::SerialPortNumber("COMx"), 0u);
}

}  // namespace
