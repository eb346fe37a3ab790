// The serial-interface window through a_qvx_serial_interface: the bench's serial lines
// polled on the virtual clock, sending with a busy transmitter, line parameters and a board
// error closing the window.
#include <gtest/gtest.h>

#include "item_window_fixture.h"
#include "testing/clock.h"
#include "testing/home.h"

namespace {

using krt::testing::UiDriver;

const w32::LazyProc<ItemProc> Serial("A_QVX", "a_qvx_serial_interface");
const w32::LazyProc<DWORD(WORD, WORD, const char*)> InstallMdd("A_QVX", "a_qvx_install_mdd");

const char* kBench = R"({"boards": [{"board": 1, "kind": "QVX-6"}, {"board": 2, "kind": "QVX-2"}]})";

class SerialDialog : public ItemWindowTest {
 protected:
  void SetUp() override {
    ItemWindowTest::SetUp();
    UseBench(kBench);
    for (const char* lib : {"QV6D0000.LIB", "QV2D0000.LIB"})
      krt::testing::WriteHostFile(home() + "/drive_c/mdd/" + lib, std::string(300, 'x'));
  }
  HWND Open(WORD type, WORD board) {
    Start(type, board);
    EXPECT_EQ(InstallMdd(type, 20, "C:\\MDD\\"), 0u);
    HWND w = Keep(Serial(type));
    EXPECT_TRUE(IsWindow(w));
    return w;
  }
  static bench::QvxBoard::SerialLine Line(WORD board, int n) {
    bench::QvxBoard::SerialLine l;
    B().View(board, [&](const bench::Board* b) {
      l = b->qvx.serial[n];
      return bench::Code(0);
    });
    return l;
  }
  template <class F>
  static void ChangeLine(WORD board, int n, F f) {
    B().Change(board, [&](bench::Board& b) {
      f(b.qvx.serial[n]);
      return bench::Code(0);
    });
  }
  // One polling step: 10 ms of virtual time and the window's timer.
  void Tick() {
    clock_.Advance(10);
    UiDriver::RunUntilIdle();
  }

  krt::testing::VirtualClock clock_;
};

TEST_F(SerialDialog, OpeningResetsTheLinesAndPollsOneBytePerStep) {
  Start(6, 1);
  ChangeLine(1, 0, [](auto& l) { l.settings = 0x1F; });
  HWND w = Open(6, 1);
  EXPECT_EQ(Text(w), "QVX-6 - Serial Interfaces");
  // 9600 bits per second (224), 8 data bits (3), 1 stop bit, no parity on both channels.
  EXPECT_EQ(Line(1, 0).settings, 0xE3);
  EXPECT_EQ(Line(1, 1).settings, 0xE3);
  EXPECT_TRUE(UiDriver::Visible(GetDlgItem(w, 1051)));
  EXPECT_FALSE(UiDriver::Visible(GetDlgItem(w, 1058)));  // Transmit hex: supervisors only

  ChangeLine(1, 0, [](auto& l) { l.rx.assign({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}); });
  ChangeLine(1, 1, [](auto& l) { l.rx.assign({'b'}); });
  Tick();
  EXPECT_EQ(Text(w, 1050), "0");
  EXPECT_EQ(Text(w, 1049), "b");
  for (int i = 0; i < 9; ++i) Tick();
  EXPECT_EQ(Text(w, 1050), "0123456789");
  Command(w, 1054);
  EXPECT_EQ(Text(w, 1050), "");
}

TEST_F(SerialDialog, TransmitWaitsOnceForABusyTransmitter) {
  HWND w = Open(6, 1);
  SetDlgItemTextA(w, 1048, "Hello");
  Command(w, 1052);
  EXPECT_EQ(Text(w, 1050), "Hello");  // looped back, each echo shown at once

  // Busy past the 100 ms wait: nothing goes out.
  Command(w, 1054);
  ChangeLine(1, 0, [](auto& l) { l.busyUntilMs = bench::NowMs() + 150; });
  SetDlgItemTextA(w, 1048, "abc");
  Command(w, 1052);
  EXPECT_TRUE(Line(1, 0).rx.empty());
  EXPECT_EQ(Text(w, 1050), "");
  // Busy for less: the text goes out after the wait.
  ChangeLine(1, 0, [](auto& l) { l.busyUntilMs = bench::NowMs() + 50; });
  Command(w, 1052);
  EXPECT_EQ(Text(w, 1050), "abc");
  // The field takes 999 characters.
  EXPECT_EQ(SendMessageA(GetDlgItem(w, 1048), EM_GETLIMITTEXT, 0, 0), 999);
}

TEST_F(SerialDialog, ConfigurationAppliesNewLineParameters) {
  HWND w = Open(6, 1);
  std::vector<std::string> shown;
  ui_.WhenShown("Serial Interface - Configuration ", [&](HWND d) {
    for (int id : {1055, 1057, 1056, 1058}) shown.push_back(Text(d, id));
    SendDlgItemMessageA(d, 1055, CB_SETCURSEL, 8, 0);  // 19200
    SendDlgItemMessageA(d, 1056, CB_SETCURSEL, 2, 0);  // Even
    ui_.ClickButton(d, IDOK);
  });
  Command(w, 1057);
  EXPECT_EQ(shown, (std::vector<std::string>{"9600", "8", "No", "1"}));
  EXPECT_EQ(Line(1, 1).settings, 256 | 3 | 24);
  EXPECT_EQ(Line(1, 0).settings, 0xE3);
}

TEST_F(SerialDialog, LabBoardHasChannelAOnly) {
  SetLevel(1);
  HWND w = Open(2, 2);
  EXPECT_EQ(Text(w), "QVX-2 - Serial Interfaces");
  for (int id : {1057, 1185, 1051, 1049, 1053, 1055}) EXPECT_FALSE(UiDriver::Visible(GetDlgItem(w, id))) << id;
  EXPECT_TRUE(UiDriver::Enabled(GetDlgItem(w, 1058)));
  std::vector<std::string> shown;
  ui_.WhenShown("Serial Interface - Configuration ", [&](HWND d) {
    shown = UiDriver::Items(GetDlgItem(d, 1055));
    shown.push_back(Text(d, 1055));
    ui_.ClickButton(d, IDCANCEL);
  });
  Command(w, 1056);
  EXPECT_EQ(shown, (std::vector<std::string>{"38400", "19200", "9600", "153600", "9600"}));
  // Transmit hex sends one byte, a text that is not hexadecimal none.
  const struct {
    const char* text;
    const char* received;
  } cases[] = {{"41", "A"}, {"zz", "A"}, {"142", "AB"}};
  for (const auto& c : cases) {
    SetDlgItemTextA(w, 1048, c.text);
    Command(w, 1058);
    EXPECT_EQ(Text(w, 1050), c.received) << c.text;
  }
}

TEST_F(SerialDialog, ABoardErrorClosesTheWindowAndItsChannels) {
  HWND w = Open(6, 1);
  EXPECT_EQ(Serial(6), w);
  auto open = [] {
    int n = 0;
    B().View(1, [&](const bench::Board* b) {
      n = b->qvx.tasks.at(20).params[2];
      return bench::Code(0);
    });
    return n;
  };
  EXPECT_EQ(open(), 2);
  B().Inject(bench::Fault{"mdd8_get_channel_info", 0x0B43});
  Tick();
  EXPECT_EQ(boxes_.Count(), 1u);
  UiDriver::RunUntilIdle();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(open(), 0);
}

}  // namespace
