// The boot monitors' serial link against the bench's monitors on pseudo-terminals: the
// port-opening step, the handshake and the three macros with their edge cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/bench_test.h"
#include "bench/boot_monitor.h"
#include "testing/boxes.h"
#include "testing/clock.h"
#include "testing/home.h"
#include "wince_link.h"

namespace {

// A carrier with its own monitor on COM2 and an ORB-P14 with its monitor on COM1.
std::string Bench(const std::string& p14Monitor = R"({"com": 1})") {
  // The monitor argument is spliced in as raw JSON, so a test can add keys to the P14's monitor,
  // such as onAfterTokens or pieceBytes, without restating the bench.
  return R"({"boards": [{"board": 6, "kind": "ORB-240", "bootMonitor": {"com": 2},
      "modules": [{"slot": 1, "kind": "ORB-P14", "bootMonitor": )" +
         p14Monitor + "}]}]}";
}

// Maps COM<port> to a host device path through the registry. A failed ASSERT here returns from
// this helper, not from the calling test.
void SetRegistryDevice(unsigned port, const std::string& device) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\KRT32\\Ports", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  std::string name = "COM" + std::to_string(port);
  // A REG_SZ value's size counts its terminating null, hence the extra byte.
  RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(device.c_str()), DWORD(device.size() + 1));
  RegCloseKey(key);
}

class BootLink : public bench::BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    UseBench(Bench());
  }
  // The port is closed before the base fixture tears down, so no test has to close context_.port
  // itself. Handles a test opens beside it are its own to close.
  void TearDown() override {
    bootlink::ClosePort(&context_.port);
    BenchTest::TearDown();
  }
  // Fills the context's handle, timeouts and line settings, which the macros called on context_
  // then work with. It must run before any Exchange or macro in a test.
  void Open(const char* port = "COM1", DWORD baud = bootlink::kWinceBaud) {
    ASSERT_TRUE(bootlink::OpenPort(port, baud, &context_.port, &context_.timeouts, &context_.lineSettings));
  }
  // Returns each box since the start of the test, in the order shown. Nothing is cleared, so a
  // comparison covers all earlier steps of the test too.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& b : boxes_.Boxes()) out.push_back(b.text);
    return out;
  }
  // Members are destroyed in reverse order: the context goes first, while the box responder and
  // the clock still exist.
  krt::testing::VirtualClock clock_;
  krt::testing::BoxResponder boxes_;
  CWinceUpdateContext context_;
};

TEST_F(BootLink, OpeningAPortSetsTheLinkOrSaysWhyNot) {
  Open("COM1");
  EXPECT_EQ(context_.lineSettings.BaudRate, 57600u);
  // Reading the state back from the port shows that the settings reached the device and not just
  // the context's copy.
  DCB dcb = {};
  ASSERT_TRUE(GetCommState(context_.port, &dcb));
  EXPECT_EQ(dcb.BaudRate, 57600u);
  EXPECT_EQ(dcb.ByteSize, 8);
  COMMTIMEOUTS t = {};
  ASSERT_TRUE(GetCommTimeouts(context_.port, &t));
  // One sum covers all five timeout fields. Five fields of 1 ms give 5, but the sum alone does not
  // tell which field holds what.
  EXPECT_EQ(t.ReadIntervalTimeout + t.ReadTotalTimeoutMultiplier + t.ReadTotalTimeoutConstant +
                t.WriteTotalTimeoutMultiplier + t.WriteTotalTimeoutConstant,
            5u);
  EXPECT_TRUE(Texts().empty());

  // COM3 and COM4 fail at different stages: a missing path fails the open itself, while a plain
  // file opens and then fails GetCommState.
  SetRegistryDevice(3, home() + "/no-such-tty");
  // A file that is no terminal, of this test's own: a shared one such as /dev/null may be
  // locked by another test's port at the same moment.
  krt::testing::WriteHostFile(home() + "/not-a-tty", "");
  SetRegistryDevice(4, home() + "/not-a-tty");
  // A separate handle keeps context_.port open on COM1, which the refusal of a second COM1 open
  // below depends on.
  HANDLE port = nullptr;
  COMMTIMEOUTS timeouts;
  DCB line;
  EXPECT_FALSE(bootlink::OpenPort("COM3", 57600, &port, &timeouts, &line));
  EXPECT_FALSE(bootlink::OpenPort("COM4", 57600, &port, &timeouts, &line));
  EXPECT_EQ(port, nullptr);  // closed and forgotten: a second try opens it again
  EXPECT_FALSE(bootlink::OpenPort("COM1", 57600, &port, &timeouts, &line));  // taken by the context
  // One box for each refused open, in call order: COM3, COM4, COM1. The successful open at the top
  // added none.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Error: Unable to open COM port!",
                                               "Error.\r\nGetCommState failed with error 1.\n",
                                               "Error: Unable to open COM port!"}));
  for (const auto& b : boxes_.Boxes()) EXPECT_EQ(b.type & MB_ICONMASK, UINT(MB_ICONSTOP));
}

TEST_F(BootLink, HandshakeAnswersOnceTheMonitorIsOn) {
  Open("COM1");
  uint8_t answer[100];
  uint8_t first = 0;
  EXPECT_EQ(bootlink::Exchange(context_.port, answer, &first), bootlink::Handshake::NoAnswer);  // still off
  ASSERT_TRUE(bench::SwitchBootMonitor(1, true));
  EXPECT_EQ(bootlink::Exchange(context_.port, answer, &first), bootlink::Handshake::Answer);
  EXPECT_EQ(first, 'M');
  EXPECT_EQ(bootlink::Exchange(context_.port, answer, &first), bootlink::Handshake::Answer);  // stays in its monitor

  HANDLE carrier = nullptr;
  COMMTIMEOUTS t;
  DCB d;
  // The carrier's monitor sits on a second port with its own baud rate, so both ports are open at
  // the same time here.
  ASSERT_TRUE(bootlink::OpenPort("COM2", bootlink::kCleanBootBaud, &carrier, &t, &d));
  ASSERT_TRUE(bench::SwitchBootMonitor(2, true));
  EXPECT_EQ(bootlink::Exchange(carrier, answer, &first), bootlink::Handshake::Answer);
  EXPECT_EQ(first, 'S');
  EXPECT_EQ(bootlink::Exchange(carrier, answer, &first), bootlink::Handshake::NoAnswer);  // booted: off again
  // TearDown closes just the context's port, so this local handle has to be closed here.
  bootlink::ClosePort(&carrier);
  EXPECT_EQ(B().View(6, [](const bench::Board* b) { return b->cleanBoots; }), 1u);
  EXPECT_TRUE(Texts().empty());
}

TEST_F(BootLink, TheMonitorSwitchesItselfOnAfterItsTokens) {
  // Replaces the bench from SetUp. No SwitchBootMonitor call follows, so the token count alone
  // brings the monitor up.
  UseBench(Bench(R"({"com": 1, "onAfterTokens": 3})"));
  Open("COM1");
  uint8_t answer[100];
  uint8_t first = 0;
  // With onAfterTokens at 3, three exchanges go unanswered and the fourth gets the 'M'.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bootlink::Exchange(context_.port, answer, &first), bootlink::Handshake::NoAnswer);
  EXPECT_EQ(bootlink::Exchange(context_.port, answer, &first), bootlink::Handshake::Answer);
  EXPECT_EQ(first, 'M');
}

TEST_F(BootLink, AHungUpLineFailsTheReadThenTheWrite) {
  Open("COM1");
  bench::SwitchBootMonitor(1, true);
  // A single injected fault accounts for both failures below: the first exchange still gets its
  // write out and fails reading, the second already fails writing.
  B().Inject({.call = "bootMonitorToken", .code = 1, .detail = 3});
  uint8_t answer[100];
  uint8_t first = 0;
  EXPECT_EQ(bootlink::Exchange(context_.port, answer, &first), bootlink::Handshake::Failed);
  EXPECT_EQ(bootlink::Exchange(context_.port, answer, &first), bootlink::Handshake::Failed);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Error reading from serial port. Please try again.",
                                               "Error writing to serial port. Please try again."}));
}

TEST_F(BootLink, MacrosReadWriteAndEraseTheFlash) {
  Open("COM1");
  bench::SwitchBootMonitor(1, true);
  uint8_t header[96];
  ASSERT_EQ(context_.ReadMemory(0x20000, 96, header), 0u);
  EXPECT_EQ(header[0], 2);                          // version 2
  // The address is little-endian: bytes 00 00 04 at 72 to 74 give 0x04 << 16 = 0x40000, the
  // address the data is written to below.
  EXPECT_EQ(header[72] | header[73] << 8 | header[74] << 16, 0x40000);  // image start
  const std::string data = "boot monitor data";
  ASSERT_EQ(context_.WriteMemory(0x40000, DWORD(data.size()), reinterpret_cast<const uint8_t*>(data.data())), 0u);
  std::string back(data.size(), '\0');
  ASSERT_EQ(context_.ReadMemory(0x40000, DWORD(back.size()), reinterpret_cast<uint8_t*>(back.data())), 0u);
  EXPECT_EQ(back, data);
  ASSERT_EQ(context_.MonitorCommand(0x40000, 0x40001), 0u);  // the block holding 0x40000
  // Overwrites just the first 4 bytes of back, so the check looks at those alone; the rest still
  // holds the text read earlier. Erased flash reads as 0xFF.
  ASSERT_EQ(context_.ReadMemory(0x40000, 4, reinterpret_cast<uint8_t*>(back.data())), 0u);
  EXPECT_EQ(back.substr(0, 4), "\xFF\xFF\xFF\xFF");
  EXPECT_TRUE(Texts().empty());
}

TEST_F(BootLink, MacroEdgeCases) {
  Open("COM1");
  bench::SwitchBootMonitor(1, true);
  // Large enough for the biggest count in the table, 19991, so no case can run past it even if a
  // length check failed to refuse.
  uint8_t buffer[20000] = {};
  struct Case {
    const char* name;
    std::function<uint32_t()> call;
    uint32_t result;
    const char* message;  // nullptr: none
    int64_t ms;           // virtual time it takes, -1: not checked
  };
  // The cases share one link, one flash and one buffer, and run in this order. The accepted write
  // covers 0x40000 to 0x44E15 and so stays clear of the header at 0x20000.
  const Case cases[] = {
      {"a read of 0 bytes waits 10 ms and times out", [&] { return context_.ReadMemory(0x40000, 0, buffer); }, 1,
       "Timeout accessing serial port", 10},
      {"a read of 1 byte polls once", [&] { return context_.ReadMemory(0x20000, 1, buffer); }, 0, nullptr, -1},
      {"a read of 10001 bytes is refused at once", [&] { return context_.ReadMemory(0x40000, 10001, buffer); }, 1,
       nullptr, 0},
      {"a write of 19991 bytes is refused at once", [&] { return context_.WriteMemory(0x40000, 19991, buffer); }, 1,
       nullptr, 0},
      {"a write of 19990 bytes is accepted", [&] { return context_.WriteMemory(0x40000, 19990, buffer); }, 0, nullptr,
       -1},
      {"a command's error answer shows byte 3 then byte 2", [&] { return context_.MonitorCommand(0x50000, 0x40000); }, 1,
       "Error macro answer 0102", -1},
      {"a read's error answer after its polls", [&] { return context_.ReadMemory(0x3000000, 2, buffer); }, 1,
       "Error macro answer 0102", -1},
      {"a write outside the flash", [&] { return context_.WriteMemory(0x3000000, 2, buffer); }, 1,
       "Error macro answer 0102", -1},
  };
  // The read of 0 bytes leaves its answer's head behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Bytes left over from one case would otherwise be taken for the start of the next answer.
    PurgeComm(context_.port, PURGE_RXCLEAR);
    const size_t before = boxes_.Count();
    const int64_t start = clock_.Now();
    EXPECT_EQ(c.call(), c.result);
    // The refused lengths must take 0 ms, which shows that they are turned down without waiting on
    // the port.
    if (c.ms >= 0) {
      EXPECT_EQ(clock_.Now() - start, c.ms);
    }
    auto texts = Texts();
    if (c.message) {
      // An ASSERT, because back() below needs at least one box.
      ASSERT_EQ(texts.size(), before + 1);
      EXPECT_EQ(texts.back(), c.message);
      EXPECT_EQ(boxes_.Boxes().back().type & MB_ICONMASK, 0u);
    } else {
      EXPECT_EQ(texts.size(), before);
    }
  }
  // Still 2 after the later cases, so neither the refused read nor the failed one wrote to the
  // start of the buffer.
  EXPECT_EQ(buffer[0], 2);  // the 1-byte read: the header's version
}

TEST_F(BootLink, AnAnswerInPiecesIsCollectedAcrossReads) {
  UseBench(Bench(R"({"com": 1, "pieceBytes": 2, "pieceMs": 2})"));
  Open("COM1");
  bench::SwitchBootMonitor(1, true);
  uint8_t data[4] = {1, 2, 3, 4};
  EXPECT_EQ(context_.WriteMemory(0x40000, 4, data), 0u);  // 2 bytes: accepted
  // An error answer of 4 bytes arriving 2 + 2 is an error answer.
  B().Inject({.call = "bootMonitorWrite", .code = 0x0201});
  // The injected code appears as four hex digits, so 0x0201 becomes "0201" in the box.
  EXPECT_EQ(context_.WriteMemory(0x40000, 4, data), 1u);
  PurgeComm(context_.port, PURGE_RXCLEAR);
  B().Inject({.call = "bootMonitorCommand", .code = 0x0605});
  EXPECT_EQ(context_.MonitorCommand(0x40000, 0x50000), 1u);
  uint8_t back[4];
  // After two error answers the link still works, and 4 bytes in pieces of 2 make a complete read.
  EXPECT_EQ(context_.ReadMemory(0x40000, 4, back), 0u);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Error macro answer 0201", "Error macro answer 0605"}));
}

TEST_F(BootLink, UndecidedAnswersTimeOut) {
  Open("COM1");
  bench::SwitchBootMonitor(1, true);
  uint8_t data[4] = {};
  // Each fault is tied to its call by name, so all three can be armed up front and each waits for
  // its own macro.
  B().Inject({.call = "bootMonitorWrite", .code = 1, .detail = 1});
  B().Inject({.call = "bootMonitorCommand", .code = 1, .detail = 1});
  B().Inject({.call = "bootMonitorRead", .code = 1, .detail = 1});
  EXPECT_EQ(context_.WriteMemory(0x40000, 4, data), 1u);
  EXPECT_EQ(context_.MonitorCommand(0x40000, 0x50000), 1u);
  EXPECT_EQ(context_.ReadMemory(0x40000, 4, data), 1u);
  // The write and the command share one timeout text; the read reports its own.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Error macro answer timeout", "Error macro answer timeout",
                                               "Timeout accessing serial port"}));
}

}  // namespace
