/*
 * Tests the Win32 serial calls on pseudo-terminals: the code under test opens the slave as a COM
 * port while the test plays the device on the master. SerialPort covers blocking handles, with
 * line settings, time-outs, purging, exclusive opening and the choice of device. OverlappedPort
 * covers requests that stay pending until data, a line change or an abort ends them. Both fixtures
 * register port 7 with a peer object, through which the tests count the bytes moved or set and
 * observe the modem lines.
 */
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
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "testing/clock.h"
#include "win32/device_io.h"
#include "win32/serial_io.h"
#include "testing/home.h"

namespace {

// A pseudo-terminal pair: the suite's side opens the slave as a COM port, the test plays
// the device on the master side.
struct Pty {
  // The test keeps the slave open as well. It can then inspect the terminal's settings and queue,
  // and the line outlives the port's handle: on Linux, reading a master fails once no slave is
  // open.
  int master = -1, slave = -1;
  std::string path;
  // If openpty fails, the path stays empty, which the fixtures assert against. The master does not
  // block, so a read or write on it cannot hang the test.
  Pty() {
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
    fcntl(master, F_SETFL, O_NONBLOCK);
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  // The ASSERT returns from Send alone; the calling test records the failure and goes on.
  void Send(const std::string& bytes) const { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // What arrived from the port, waiting until `n` bytes are there.
  std::string Receive(size_t n) const {
    std::string out;
    while (out.size() < n) {
      // Waits up to 10 seconds for each piece. On a time-out the short result is returned and
      // fails the caller's comparison. More than n bytes may come back if they arrived together.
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
    // Polls 10000 times with 100 microseconds between, about a second at least, then gives up
    // silently. With n = 0 it returns on the first look.
    for (int i = 0; i < 10000; ++i) {
      int queued = 0;
      ioctl(slave, FIONREAD, &queued);
      if (queued >= n) return;
      usleep(100);
    }
  }
};

// Atomic counters, so that the calls may come from a thread other than the test's.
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
  // The size includes the terminator that c_str() supplies.
  RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(device.c_str()), DWORD(device.size() + 1));
  RegCloseKey(key);
}

// No sharing and no overlapped flag: the handle is exclusive, and its reads and writes block.
HANDLE Open(const char* name) {
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class SerialPort : public krt::testing::HomeTest {
 protected:
  // The base class goes first, giving the test its own home and thus its own registry for
  // SetRegistryDevice.
  void SetUp() override {
    HomeTest::SetUp();
    ASSERT_FALSE(pty_.path.empty());
    w32::RegisterSerialPort(7, pty_.path, peer_);
  }
  // Runs before the members are destroyed, so port 7 does not go on referring to this test's
  // terminal or peer.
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
  // Flow control is switched off throughout, so the fields read back can be ORed together and
  // compared with zero.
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
  // Settings belong to the terminal and not to a descriptor, so the test's own slave descriptor
  // shows what was set through COM7.
  termios tio;
  ASSERT_EQ(tcgetattr(pty_.slave, &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), B57600);
  // The mask picks character size, parity, stop bits and hardware flow. CS8 alone means 8 data
  // bits, no parity and one stop bit.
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
  // Not a rate the port can set, so the whole call is refused.
  dcb.BaudRate = 12345;
  EXPECT_FALSE(SetCommState(h, &dcb));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  CloseHandle(h);
}

struct ReadCase {
  const char* name;
  // In order: read interval, read multiplier, read constant, write multiplier, write constant, all
  // in milliseconds.
  COMMTIMEOUTS timeouts;
  const char* waiting;  // bytes the device sent before the read
  DWORD count;
  DWORD expectDone;
  int64_t expectMs;  // virtual time the read took
};

TEST_F(SerialPort, ReadsFollowTheTimeoutRules) {
  // The first case allows 2 x 10 + 5 = 25 ms and returns the 4 bytes it has. In the fourth the
  // total is 1 x 10 + 1 = 11 ms, which ends the read before the 50 ms interval can. The multiplier
  // applies to the bytes asked for, not those received.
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
  // Setting the state just read changes no chosen value but makes the line raw. A terminal in its
  // usual line mode would hold the bytes back until a newline.
  DCB dcb = {};
  ASSERT_TRUE(GetCommState(h, &dcb));
  ASSERT_TRUE(SetCommState(h, &dcb));  // raw
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    COMMTIMEOUTS t = c.timeouts;
    ASSERT_TRUE(SetCommTimeouts(h, &t));
    pty_.Send(c.waiting);
    // The bytes must be queued before the clock is read; otherwise the read might wait for them
    // and take longer than expected.
    pty_.Settle(int(std::strlen(c.waiting)));
    const int64_t start = clock.Now();
    std::vector<char> buffer(c.count);
    DWORD done = 99;
    // A time-out is still success. The count alone tells that fewer bytes came.
    EXPECT_TRUE(ReadFile(h, buffer.data(), c.count, &done, nullptr));
    EXPECT_EQ(done, c.expectDone);
    EXPECT_EQ(std::string(buffer.data(), done), std::string(c.waiting).substr(0, done));
    EXPECT_EQ(clock.Now() - start, c.expectMs);
  }
  // The sum over the cases: 4 + 10 + 3 + 2 + 2 + 0 + 1.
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
  // Only the write constant is set, so the limit is 5 ms whatever the size of the write.
  COMMTIMEOUTS t = {0, 0, 0, 0, 5};
  ASSERT_TRUE(SetCommTimeouts(h, &t));
  std::vector<char> big(1 << 20, 'z');  // more than the device takes while nobody reads
  DWORD done = 0;
  const int64_t start = clock.Now();
  EXPECT_TRUE(WriteFile(h, big.data(), DWORD(big.size()), &done, nullptr));
  EXPECT_GT(done, 0u);
  EXPECT_LT(done, big.size());
  EXPECT_EQ(clock.Now() - start, 5);
  // The peer hears of the bytes that went out, not of those asked for, and the same number can be
  // read on the device's side.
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
  // With these values a read returns at once with what is queued, so an emptied queue shows as 0
  // bytes without a wait.
  COMMTIMEOUTS t = {MAXDWORD, 0, 0, 0, 0};
  ASSERT_TRUE(SetCommTimeouts(h, &t));
  pty_.Send("stale");
  // Bytes still on their way during the purge would survive it, so they have to be in the queue
  // first.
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
  // 0x100 is not one of the PURGE_ flags.
  EXPECT_FALSE(PurgeComm(h, 0x100));
  CloseHandle(h);
}

TEST_F(SerialPort, TheOpenIsExclusiveInAndAcrossProcesses) {
  // The device form and the plain name mean the same port, so the second open is refused.
  HANDLE h = Open("\\\\.\\COM7");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open("COM7"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

  // Tries the open in another process. The exit code is 0 if it opened, 1 if access was denied and
  // 2 for another error, so a refusal for the wrong reason does not pass.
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
  // The child exits without closing its handle, and the open below shows that the port is free
  // again even so.
  EXPECT_EQ(childOpens(), 0);
  HANDLE again = Open("COM7");
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST_F(SerialPort, TheRegistryValueGoesBeforeTheRegisteredDevice) {
  // Port 7 is registered to pty_ by the fixture, so the bytes arriving here show that the registry
  // value won.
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

  // This device exists and opens but is not a terminal, so the failure comes with the first call
  // that needs line settings.
  SetRegistryDevice(9, "/dev/null");
  HANDLE h = Open("COM9");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DCB dcb = {};
  EXPECT_FALSE(GetCommState(h, &dcb));
  EXPECT_NE(GetLastError(), DWORD(ERROR_SUCCESS));
  CloseHandle(h);
  // The answer 0 stands for a name that is no usable port. COM0 and COM256 fall outside the
  // accepted numbers.
  EXPECT_EQ(w32::SerialPortNumber("COM0"), 0u);
  EXPECT_EQ(w32::SerialPortNumber("com12"), 12u);
  EXPECT_EQ(w32::SerialPortNumber("COM256"), 0u);
  EXPECT_EQ(w32::SerialPortNumber("COMx"), 0u);
}

}  // namespace

namespace {

// A device without modem lines whose peer carries them, as the bench's lines do.
struct LinesPeer : w32::SerialLinesPeer {
  // inputs holds MS_..._ON bits and breaks a running count. Tests set both, and the port fetches
  // them through Inputs.
  std::atomic<DWORD> inputs{0}, breaks{0};
  std::atomic<bool> rts{false}, dtr{false}, breakOn{false};
  void Written(DWORD) override {}
  void Read(DWORD) override {}
  void SetOutputs(bool r, bool d, bool b) override {
    rts = r;
    dtr = d;
    breakOn = b;
  }
  void Inputs(DWORD* status, DWORD* count) override {
    *status = inputs;
    *count = breaks;
  }
};

class OverlappedPort : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    ASSERT_FALSE(pty_.path.empty());
    w32::RegisterSerialPort(7, pty_.path, peer_);
    port_ = CreateFileA("\\\\.\\COM7", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                        nullptr);
    ASSERT_NE(port_, INVALID_HANDLE_VALUE);
    // A manual-reset event, not yet signalled. It stays signalled once a request completes, so
    // waiting on it does not use up the completion.
    event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ov_.hEvent = event_;
  }
  void TearDown() override {
    // The port closes first, because that ends a pending request, which still uses ov_ and event_.
    // A test that has closed the port itself sets the handle to invalid so that it is not closed
    // twice.
    if (port_ != INVALID_HANDLE_VALUE) CloseHandle(port_);
    CloseHandle(event_);
    w32::RegisterSerialPort(7, "", nullptr);
  }
  // The line as the Test page sets it up, with the flow given.
  void Setup(bool ctsFlow, bool xonXoff) {
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(port_, &dcb));
    dcb.BaudRate = CBR_9600;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = ctsFlow ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fOutxCtsFlow = ctsFlow;
    dcb.fOutX = dcb.fInX = xonXoff;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    ASSERT_TRUE(SetCommMask(port_, EV_CTS | EV_DSR | EV_RLSD | EV_BREAK | EV_ERR | EV_RING));
    ASSERT_TRUE(SetCommState(port_, &dcb));
    // The interval counts from one byte to the next and no total is set, so a read with nothing
    // arriving does not time out. The pending reads in these tests depend on this.
    COMMTIMEOUTS t = {50, 0, 0, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port_, &t));
  }
  // Whether the request in ov_ completes within a few seconds.
  bool Completes() { return WaitForSingleObject(event_, 5000) == WAIT_OBJECT_0; }
  // Gives a request 100 ms in which it must not complete, then asks for its result without
  // waiting. The error code is tested last, straight after the call that sets it.
  bool StillPending() {
    DWORD n = 0;
    return WaitForSingleObject(event_, 100) == WAIT_TIMEOUT && !GetOverlappedResult(port_, &ov_, &n, FALSE) &&
           GetLastError() == ERROR_IO_INCOMPLETE;
  }

  Pty pty_;
  std::shared_ptr<LinesPeer> peer_ = std::make_shared<LinesPeer>();
  HANDLE port_ = INVALID_HANDLE_VALUE, event_ = nullptr;
  // Holds one request at a time.
  OVERLAPPED ov_ = {};
};

// Each request starts pending; `act` completes or aborts it; then its outcome.
struct RequestCase {
  const char* name;
  bool ctsFlow, xonXoff;
  enum Kind { kRead, kWrite, kWait } kind;
  std::function<void(OverlappedPort&, HANDLE port, Pty& pty, LinesPeer& peer)> act;
  DWORD error;             // GetOverlappedResult's error, 0: success
  std::string bytes;       // read: what it got; write: what reached the device
  DWORD events;            // wait: the events
};

TEST_F(OverlappedPort, RequestsCompleteAsTheLineSaysAndAreAborted) {
  // A new peer has its inputs at 0, so CTS is low and a write under CTS flow is held from the
  // start. Under XON/XOFF flow, the loop below sends an XOFF first to get the same effect.
  const RequestCase cases[] = {
      {"read completes with what came", false, false, RequestCase::kRead,
       [](OverlappedPort&, HANDLE, Pty& pty, LinesPeer&) { pty.Send("abc"); }, 0, "abc", 0},
      {"read aborted by the purge", false, false, RequestCase::kRead,
       [](OverlappedPort&, HANDLE port, Pty&, LinesPeer&) { PurgeComm(port, PURGE_RXABORT); },
       ERROR_OPERATION_ABORTED, "", 0},
      {"write held while CTS is low goes once it rises", true, false, RequestCase::kWrite,
       [](OverlappedPort&, HANDLE port, Pty&, LinesPeer& peer) {
         // Storing the bits is not enough: the port has to be notified before it looks at them
         // again.
         peer.inputs = MS_CTS_ON;
         w32::NotifySerialPort(&peer);
         (void)port;
       },
       0, "x", 0},
      {"write held after XOFF goes after XON", false, true, RequestCase::kWrite,
       [](OverlappedPort&, HANDLE, Pty& pty, LinesPeer&) { pty.Send("\x11"); }, 0, "x", 0},
      {"write held after XOFF aborted by the purge", false, true, RequestCase::kWrite,
       [](OverlappedPort&, HANDLE port, Pty&, LinesPeer&) { PurgeComm(port, PURGE_TXABORT); },
       ERROR_OPERATION_ABORTED, "", 0},
      {"event wait sees CTS and DCD change", false, false, RequestCase::kWait,
       [](OverlappedPort&, HANDLE, Pty&, LinesPeer& peer) {
         peer.inputs = MS_CTS_ON | MS_RLSD_ON;
         w32::NotifySerialPort(&peer);
       },
       0, "", EV_CTS | EV_RLSD},
      {"event wait sees RING and a break", false, false, RequestCase::kWait,
       [](OverlappedPort&, HANDLE, Pty&, LinesPeer& peer) {
         peer.inputs = MS_RING_ON;
         // A break is seen as a rise in the count, here from 0 to 1, and not as a line level.
         peer.breaks = 1;
         w32::NotifySerialPort(&peer);
       },
       0, "", EV_RING | EV_BREAK},
      {"event wait released by mask 0", false, false, RequestCase::kWait,
       [](OverlappedPort&, HANDLE port, Pty&, LinesPeer&) { SetCommMask(port, 0); }, 0, "", 0},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    // gtest has already set the fixture up, so that port is closed first. The new peer has to be
    // in place before SetUp registers it; without it, line states would carry over from the case
    // before.
    TearDown();
    peer_ = std::make_shared<LinesPeer>();
    SetUp();
    Setup(c.ctsFlow, c.xonXoff);
    // The XOFF must be taken in before the write is started, or the write would go straight out.
    // The read that takes it in is then aborted, since it would otherwise swallow later input and
    // its buffer ends with this block.
    if (c.xonXoff) {
      pty_.Send("\x13");  // XOFF
      pty_.Settle(1);
      char none[4];
      DWORD got = 0;
      OVERLAPPED drain = {};
      drain.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      ReadFile(port_, none, sizeof none, &got, &drain);  // takes the XOFF in; nothing to read
      PurgeComm(port_, PURGE_RXABORT);
      CloseHandle(drain.hEvent);
    }
    char buffer[16] = {};
    // events starts as 0xFFFF, so the 0 expected when the mask is cleared must have been written
    // by the request.
    DWORD n = 0, events = 0xFFFF;
    BOOL started = FALSE;
    switch (c.kind) {
      case RequestCase::kRead: started = ReadFile(port_, buffer, sizeof buffer, &n, &ov_); break;
      case RequestCase::kWrite: started = WriteFile(port_, "x", 1, &n, &ov_); break;
      case RequestCase::kWait: started = WaitCommEvent(port_, &events, &ov_); break;
    }
    // A request that finishes at once would not exercise the later completion, so it has to report
    // ERROR_IO_PENDING first.
    ASSERT_FALSE(started);
    ASSERT_EQ(GetLastError(), DWORD(ERROR_IO_PENDING));
    ASSERT_TRUE(StillPending());
    c.act(*this, port_, pty_, *peer_);
    ASSERT_TRUE(Completes());
    const BOOL ok = GetOverlappedResult(port_, &ov_, &n, FALSE);
    // GetLastError is consulted only on failure, as a success need not reset it.
    EXPECT_EQ(ok ? 0u : GetLastError(), c.error);
    if (c.kind == RequestCase::kRead) {
      EXPECT_EQ(std::string(buffer, n), c.bytes);
    } else if (c.kind == RequestCase::kWrite) {
      EXPECT_EQ(n, DWORD(c.bytes.size()));
      if (!c.bytes.empty()) {
        EXPECT_EQ(pty_.Receive(c.bytes.size()), c.bytes);
      }
    } else {
      EXPECT_EQ(events, c.events);
    }
  }
}

TEST_F(OverlappedPort, OutputLinesReachThePeerAndInputLinesComeFromIt) {
  Setup(false, false);
  EXPECT_TRUE(peer_->rts && peer_->dtr);  // enabled by the state
  DWORD returned = 0;
  // Control codes and EscapeCommFunction drive the same output lines, and the peer sees the change
  // by the time the call returns.
  ASSERT_TRUE(DeviceIoControl(port_, IOCTL_SERIAL_CLR_RTS, nullptr, 0, nullptr, 0, &returned, nullptr));
  EXPECT_FALSE(peer_->rts);
  ASSERT_TRUE(DeviceIoControl(port_, IOCTL_SERIAL_SET_RTS, nullptr, 0, nullptr, 0, &returned, nullptr));
  EXPECT_TRUE(peer_->rts);
  EXPECT_FALSE(DeviceIoControl(port_, 0x1B0000, nullptr, 0, nullptr, 0, &returned, nullptr));
  ASSERT_TRUE(EscapeCommFunction(port_, CLRDTR));
  EXPECT_FALSE(peer_->dtr);
  ASSERT_TRUE(SetCommBreak(port_));
  EXPECT_TRUE(peer_->breakOn);
  ASSERT_TRUE(ClearCommBreak(port_));
  EXPECT_FALSE(peer_->breakOn);
  // No notification is needed here: the status call asks the peer for the current bits.
  peer_->inputs = MS_DSR_ON | MS_RING_ON;
  DWORD status = 0;
  ASSERT_TRUE(GetCommModemStatus(port_, &status));
  EXPECT_EQ(status, DWORD(MS_DSR_ON | MS_RING_ON));

  // The queue sizes asked for are the ones reported back.
  ASSERT_TRUE(SetupComm(port_, 128, 256));
  COMMPROP properties = {};
  ASSERT_TRUE(GetCommProperties(port_, &properties));
  EXPECT_EQ(properties.dwCurrentRxQueue, 128u);
  EXPECT_EQ(properties.dwCurrentTxQueue, 256u);
  EXPECT_EQ(properties.dwProvSubType, DWORD(PST_RS232));
  EXPECT_TRUE(properties.dwProvCapabilities & PCF_RTSCTS);
}

// Closing the handle ends what is pending.
TEST_F(OverlappedPort, ClosingAbortsPendingRequests) {
  Setup(false, false);
  char buffer[8];
  DWORD n = 0;
  ASSERT_FALSE(ReadFile(port_, buffer, sizeof buffer, &n, &ov_));
  ASSERT_EQ(GetLastError(), DWORD(ERROR_IO_PENDING));
  // The handle is marked invalid so that TearDown does not close it again.
  CloseHandle(port_);
  port_ = INVALID_HANDLE_VALUE;
  ASSERT_TRUE(Completes());
  // The port's handle is gone, so none is passed; the outcome is taken from ov_.
  EXPECT_FALSE(GetOverlappedResult(nullptr, &ov_, &n, FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_OPERATION_ABORTED));
}

}  // namespace
