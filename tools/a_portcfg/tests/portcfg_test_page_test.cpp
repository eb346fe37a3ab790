// The sheet's Test page on the interface 1/2/0 (a QVX-6's link C) whose line the bench
// carries while the board-side programs run: the terminal with its local echo and the
// loopback plug's, the modem lines, what the far end puts on the line, the board reset,
// the DOS mapping and the device that is gone; the close while bytes arrive and a typed
// character that flow control holds.
#include <string>

#include "bench/interface_lines.h"
#include "bench/wires.h"
#include "portcfg_fixture.h"
#include "testing/clock.h"

namespace {

constexpr int kTestPage = 4;
constexpr int kTerminal = 1012, kOpen = 1013, kRts = 1014, kDtr = 1015, kCts = 1016, kDsr = 1017, kDcd = 1018,
              kRing = 1019, kBreakOut = 1020, kBreakIn = 1021, kFlow = 1008;
constexpr const char* kLine = "1/C/S";

std::string WithLink(const char* wiring) {
  std::string bench = kBench;
  const std::string board = R"("board": 1, "kind": "QVX-6", "connection": "local", "version": 1, "serial": 600001,)";
  bench.replace(bench.find(board), board.size(),
                board + R"( "links": {"C": {"serial": {"S": ")" + std::string(wiring) + R"("}}},)");
  return bench;
}

class TestPage : public Tasklist {
 protected:
  const char* BenchText() const override {
    static const std::string loopback = WithLink("loopback");
    return loopback.c_str();
  }
  void SetUp() override {
    Tasklist::SetUp();
    afterStart_ = [] { RunPrograms(); };
  }
  // SERLOOP at the device's task 0x20 and the interface library whose block 0 names slot 2,
  // interface 0, with the other programs the check asks for.
  static void RunPrograms() {
    Run("SERLOOP.EXE", 0x600, 0x20);
    Run("QV6P0500.LIB", 0x500, 0x302);
    Run("QV6P0520.LIB", 0x520, 0x320);
    Run("TICKGEN.EXE", 0x602, 0x31);
    ASSERT_EQ(qv8_write_par_byte(0x320, 8, 2), 0);
    ASSERT_EQ(qv8_write_par_byte(0x320, 9, 0), 0);
  }
  HWND OpenTestPage() {
    HWND sheet = OpenSheet();
    EXPECT_NE(sheet, nullptr);
    if (!sheet) return nullptr;
    Select(sheet, kTestPage);
    return Page(sheet);
  }
  static void Click(HWND page, int id) {
    ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(::GetDlgItem(page, id)));
  }
  static void TypeChar(HWND page, char c) { ::SendMessageA(::GetDlgItem(page, kTerminal), WM_CHAR, WPARAM(BYTE(c)), 1); }
  // Advances time, serving the page's messages, until `pred` holds.
  bool Until(const std::function<bool()>& pred, int64_t limitMs = 2000) {
    return clock_.AdvanceUntil(
        [&] {
          UiDriver::RunUntilIdle();
          return pred();
        },
        limitMs, 5);
  }
  static bool Pressed(HWND page, int id) {
    return (::SendMessageA(::GetDlgItem(page, id), BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
  }
  static std::string Line(HWND page, int id) { return Item(page, id) + (Pressed(page, id) ? "*" : ""); }

  krt::testing::VirtualClock clock_;
};

TEST_F(TestPage, TypedTextEchoesLocallyAndThroughTheLoopback) {
  HWND page = OpenTestPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(UiDriver::Enabled(::GetDlgItem(page, kOpen)));
  EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(page, kTerminal)));
  Click(page, kOpen);
  ASSERT_EQ(Item(page, kOpen), "C&lose") << (Texts().empty() ? "" : Texts().back());
  EXPECT_TRUE(UiDriver::Enabled(::GetDlgItem(page, kTerminal)));
  EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(page, kFlow)));
  EXPECT_EQ(Item(page, kRts) + Item(page, kDtr) + Item(page, kBreakOut), "ONONOFF");
  // The loopback plug joins RTS to CTS, DTR to DSR and DCD.
  EXPECT_EQ(Line(page, kCts) + Line(page, kDsr) + Line(page, kDcd) + Line(page, kRing), "ON*ON*ON*OFF");
  for (char c : std::string("hi")) TypeChar(page, c);
  EXPECT_EQ(Item(page, kTerminal), "hi");  // at once
  EXPECT_TRUE(Until([&] { return Item(page, kTerminal) == "hihi"; })) << Item(page, kTerminal);

  // RTS and DTR reach the line; CTS, DSR and DCD follow.
  Click(page, kRts);
  EXPECT_EQ(Item(page, kRts), "OFF");
  EXPECT_TRUE(Until([&] { return Line(page, kCts) == "OFF"; }));
  Click(page, kDtr);
  EXPECT_TRUE(Until([&] { return Line(page, kDsr) + Line(page, kDcd) == "OFFOFF"; }));
  Click(page, kRts);
  Click(page, kDtr);
  EXPECT_TRUE(Until([&] { return Line(page, kCts) + Line(page, kDsr) + Line(page, kDcd) == "ON*ON*ON*"; }));
  // A break sent comes back through the plug and shows until the next event without one.
  Click(page, kBreakOut);
  EXPECT_EQ(Item(page, kBreakOut), "ON");
  EXPECT_TRUE(Until([&] { return Line(page, kBreakIn) == "ON*"; }));
  Click(page, kBreakOut);
  Click(page, kRts);
  EXPECT_TRUE(Until([&] { return Line(page, kBreakIn) == "OFF"; }));

  Click(page, kOpen);
  EXPECT_EQ(Item(page, kOpen), "&Open");
  EXPECT_TRUE(UiDriver::Enabled(::GetDlgItem(page, kFlow)));
}

TEST_F(TestPage, RtsCtsFlowLeavesRtsAndDtrToTheDriver) {
  HWND page = OpenTestPage();
  ASSERT_NE(page, nullptr);
  ::SendMessageA(::GetDlgItem(page, kFlow), CB_SETCURSEL, 1, 0);
  Click(page, kOpen);
  ASSERT_EQ(Item(page, kOpen), "C&lose");
  EXPECT_EQ(Item(page, kRts) + Item(page, kDtr), "AutoAuto");
  EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(page, kRts)));
  EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(page, kDtr)));
  TypeChar(page, 'x');  // CTS is up through the plug: the byte goes
  EXPECT_TRUE(Until([&] { return Item(page, kTerminal) == "xx"; }));
}

// The far end of an open line: bytes, RING and breaks it puts there; what the page sent.
class TestPageFarEnd : public TestPage {
 protected:
  const char* BenchText() const override {
    static const std::string open = WithLink("open");
    return open.c_str();
  }
};

TEST_F(TestPageFarEnd, WhatTheFarEndSendsAndSees) {
  HWND page = OpenTestPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(bench::JoinTestPort("far", bench::PortKind::Serial, kLine), bench::WireResult::kOk);
  Click(page, kOpen);
  ASSERT_EQ(Item(page, kOpen), "C&lose");
  const std::string remote = bench::TestPort("far");
  bench::SerialSettings s;
  s.baud = 9600;
  bench::SetSerialSettings(remote, s);
  TypeChar(page, 'o');
  TypeChar(page, 'k');
  std::string got;
  EXPECT_TRUE(Until([&] {
    for (const auto& c : bench::SerialReceive(remote)) got += char(c.value);
    return got == "ok";
  })) << got;
  EXPECT_EQ(Item(page, kTerminal), "ok");  // the open line gives nothing back
  const uint8_t text[] = {'y', 'e', 's'};
  bench::SerialSend(remote, text, sizeof text);
  EXPECT_TRUE(Until([&] { return Item(page, kTerminal) == "okyes"; })) << Item(page, kTerminal);
  bench::SetLineRing(kLine, true);
  EXPECT_TRUE(Until([&] { return Line(page, kRing) == "ON*"; }));
  bench::SerialSendBreak(remote);
  EXPECT_TRUE(Until([&] { return Line(page, kBreakIn) == "ON*"; }));
  bench::SetLineRing(kLine, false);
  EXPECT_TRUE(Until([&] { return Line(page, kRing) + Line(page, kBreakIn) == "OFFOFF"; }));

  // A reset stops the board's programs: the line carries nothing either way.
  ASSERT_EQ(qv6_reset(1, 0, 0, 0, 0, nullptr, "ROM", 100), 0);
  TypeChar(page, 'z');
  bench::SerialSend(remote, text, sizeof text);
  clock_.Advance(100);
  UiDriver::RunUntilIdle();
  EXPECT_TRUE(bench::SerialReceive(remote).empty());
  EXPECT_EQ(Item(page, kTerminal), "okyesz");
  Click(page, kOpen);
  bench::LeaveTestPort("far");
}

TEST_F(TestPage, OpenIsOfferedOnlyWhileTheProgramsRun) {
  afterStart_ = nullptr;  // nothing runs on the board
  HWND page = OpenTestPage();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(page, kOpen)));
}

// Opening defines the COM name's DOS mapping when there is none; a device the driver no
// longer serves cannot be opened.
TEST_F(TestPage, TheMappingIsDefinedOnOpenAndAGoneDeviceIsAnError) {
  HWND page = OpenTestPage();
  ASSERT_NE(page, nullptr);
  char target[260];
  ASSERT_NE(::QueryDosDeviceA("COM5", target, sizeof target), 0u);
  ASSERT_TRUE(::DefineDosDeviceA(DDD_RAW_TARGET_PATH | DDD_REMOVE_DEFINITION, "COM5", nullptr));
  ASSERT_EQ(::QueryDosDeviceA("COM5", target, sizeof target), 0u);
  Click(page, kOpen);
  ASSERT_EQ(Item(page, kOpen), "C&lose");
  ASSERT_NE(::QueryDosDeviceA("COM5", target, sizeof target), 0u);
  EXPECT_STREQ(target, "\\Device\\QvxCom0");
  Click(page, kOpen);

  // The driver stopped: its devices are gone.
  SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE service = ::OpenServiceA(manager, "QVXCOM", SERVICE_ALL_ACCESS);
  SERVICE_STATUS status{};
  ASSERT_TRUE(::ControlService(service, SERVICE_CONTROL_STOP, &status));
  ::CloseServiceHandle(service);
  ::CloseServiceHandle(manager);
  Click(page, kOpen);
  EXPECT_EQ(Item(page, kOpen), "&Open");
  ASSERT_FALSE(Texts().empty());
  EXPECT_EQ(Texts().back(), "ERROR: Could not open\nserial interface!");
  EXPECT_EQ(boxes_.Boxes().back().caption, "Quorva communication");
}

// Bytes arriving and lines changing while the page closes: the close ends both threads and
// returns, and the device opens again.
TEST_F(TestPage, ClosingWhileBytesArrive) {
  HWND page = OpenTestPage();
  ASSERT_NE(page, nullptr);
  for (int round = 0; round < 3; ++round) {
    Click(page, kOpen);
    ASSERT_EQ(Item(page, kOpen), "C&lose");
    for (char c : std::string("close")) TypeChar(page, c);
    Click(page, kRts);  // a line change on its way too
    clock_.Advance(2);  // the first echo has arrived; the rest arrive during the close
    Click(page, kOpen);
    EXPECT_EQ(Item(page, kOpen), "&Open");
  }
  UiDriver::RunUntilIdle();
  // The sheet closing with the port open ends it as well.
  Click(page, kOpen);
  TypeChar(page, 'q');
  ::DestroyWindow(sheet_);
  sheet_ = nullptr;
  HANDLE again = ::CreateFileA("\\\\.\\COM5", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED, nullptr);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  ::CloseHandle(again);
}

// XON/XOFF flow: a Ctrl-S typed comes back through the plug as XOFF; the next character
// cannot leave, and the page answers after 500 ms with the character dropped.
TEST_F(TestPage, ACharacterHeldByXoffIsDroppedAfterHalfASecond) {
  HWND page = OpenTestPage();
  ASSERT_NE(page, nullptr);
  ::SendMessageA(::GetDlgItem(page, kFlow), CB_SETCURSEL, 2, 0);
  Click(page, kOpen);
  ASSERT_EQ(Item(page, kOpen), "C&lose");
  TypeChar(page, 'a');
  ASSERT_TRUE(Until([&] { return Item(page, kTerminal) == "aa"; }));
  TypeChar(page, 0x13);
  clock_.Advance(20);  // the XOFF is back
  UiDriver::RunUntilIdle();
  const int64_t before = clock_.Now();
  TypeChar(page, 'b');
  const int64_t took = clock_.Now() - before;
  EXPECT_GE(took, 500);
  EXPECT_LT(took, 600);
  clock_.Advance(50);
  UiDriver::RunUntilIdle();
  const std::string shown = Item(page, kTerminal);
  EXPECT_EQ(shown.back(), 'b');  // shown locally, never sent: no echo follows
  EXPECT_EQ(shown.find("bb"), std::string::npos);
  Click(page, kOpen);
  EXPECT_EQ(Item(page, kOpen), "&Open");
}

}  // namespace
