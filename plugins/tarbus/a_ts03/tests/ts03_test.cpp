// The T-S03 plug-in through KRT32's plug-in host, on benches built in the tests and on the
// installation's default bench, characters on the bench's serial lines timed on the virtual
// clock: the settings text and dialog down to the bench's line, texts sent and received over
// crossed channels and a loopback plug, the error flags, RTS/CTS flow control, the RS-485
// direction switches, and the self-test page once and permanently at its rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/wires.h"
#include "module_plugin_test.h"

namespace {

constexpr int kChA = 3, kChB = 4, kSelftest = 5;
// The Com page.
constexpr int kTransmitText = 4000, kTransmit = 4001, kReceiveText = 4002, kReceive = 4003, kClear = 4004,
              kSettingsText = 4005, kChange = 4006;
// The settings dialog.
constexpr int kType = 4006, kFlow = 4007, kBaud = 4008, kBits = 4009, kParity = 4010, kStop = 4011;
// The self-test page.
constexpr int kTestSettings = 3010, kTestChange = 3011, kRate = 3030, kProgress = 3031;
struct TestIds {
  int transmitText, transmit, receiveText, receive, clear, transmitPermanently, receivePermanently, loopback;
};
constexpr TestIds kTest[2] = {{3012, 3013, 3014, 3015, 3016, 3022, 3024, 3027},
                              {3017, 3018, 3019, 3020, 3021, 3025, 3026, 3028}};

// A carrier without a CPU module (the drivers run on the PC): at slot 2 a T-S03/U with its
// channels crossed, at slot 3 one with a loopback plug on A, at slot 5 one with a cable
// between its own channels, unplugged.
const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-240", "modules": [
    {"slot": 2, "kind": "T-S03/U", "variant": 1, "serial": {"A": "crossed"}},
    {"slot": 3, "kind": "T-S03/U", "variant": 1, "serial": {"A": "loopback"}},
    {"slot": 5, "kind": "T-S03/U", "variant": 1}]}],
  "cables": [{"name": "null-modem", "a": "0/5:0/A", "b": "0/5:0/B", "plugged": false}]})";

const char kStartSettings[] =
    "RS-232; \r\nNo flow control; \r\nBaud rate: 9600; \r\n8 Bits per character; \r\nNo parity; \r\nOne stopbit; ";
const char kRangeMessage[] = "Please enter an integer between 1 and 4294967295.";

// What the settings dialog is given: combo texts and the baud rate (null: left as it is).
struct Choice {
  const char* type = nullptr;
  const char* flow = nullptr;
  const char* baud = nullptr;
  const char* bits = nullptr;
  const char* parity = nullptr;
  const char* stop = nullptr;
};

class Ts03Test : public ModulePluginTest {
 protected:
  Ts03Test() : ModulePluginTest("a_ts03") {}
  void StartKrt32(const char* bench = kBench) { ModulePluginTest::StartKrt32(bench); }

  // Runs the settings dialog that `change` brings up on `page`: the choice, then OK (or
  // Cancel). False when it did not come.
  bool Settings(HWND page, int change, const Choice& c, bool ok = true) {
    bool shown = false;
    ui.WhenShown("Channel Settings", [&, this](HWND d) {
      shown = true;
      const std::pair<int, const char*> combos[] = {
          {kType, c.type}, {kFlow, c.flow}, {kBits, c.bits}, {kParity, c.parity}, {kStop, c.stop}};
      for (const auto& [id, text] : combos)
        if (text) {
          EXPECT_TRUE(ui.ChooseInCombo(Item(d, id), text)) << text;
        }
      if (c.baud) ::SetWindowTextA(Item(d, kBaud), c.baud);
      ui.Later([this, d, ok] { ui.ClickButton(d, ok ? IDOK : IDCANCEL); });
    });
    Click(page, change);
    Pump();
    return shown;
  }
  void SetText(HWND page, int id, const std::string& text) {
    ::SetWindowTextA(Item(page, id), text.c_str());
    Pump();
  }
  // The next `count` calls of `call` on the module at `slot` (after `skip` passing ones) fail.
  static void Fail(const char* call, int count, WORD slot, int skip = 0) {
    bench::Fault f;
    f.call = call;
    f.code = 0x0A11;
    f.count = count;
    f.skip = skip;
    f.slot = slot;
    bench::Bench::Current()->Inject(f);
  }
  static std::string Port(WORD slot, const char* p, WORD board = 0) {
    return std::to_string(board) + "/" + std::to_string(slot) + ":0/" + p;
  }
  // The 68-byte records open on the module, in channel order (then in the order opened).
  static std::vector<std::vector<uint8_t>> Lines(WORD slot, WORD board = 0) {
    std::vector<std::vector<uint8_t>> out;
    for (auto& d : bench::Bench::Current()->OpenChannels(board, slot, 0))
      if (d.size() == 68) out.push_back(d);
    std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return U16(x, 2) < U16(y, 2); });
    return out;
  }
};

TEST_F(Ts03Test, TheSheetOpensBothChannelsWithTheStartSettings) {
  StartKrt32();
  HWND sheet = Open(2);
  ASSERT_TRUE(::IsWindow(sheet));
  EXPECT_EQ(UiDriver::Text(sheet), "T-S03/U (Board: 0 Slot: 2 Layer: 0)");
  HWND tabs = HWND(::SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
  const std::vector<std::string> tabTexts = UiDriver::TabItems(tabs);
  ASSERT_EQ(tabTexts.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(tabTexts.begin() + 3, tabTexts.end()),
            (std::vector<std::string>{"Ch. A", "Ch. B", "Selftest"}));
  HWND a = Page(sheet, kChA);
  EXPECT_EQ(Text(a, kSettingsText), kStartSettings);
  ASSERT_EQ(Lines(2).size(), 1u);
  const std::vector<uint8_t> r = Lines(2)[0];
  const std::pair<size_t, int> fields[] = {{0, 1},  {2, 0},  {4, 0x0802}, {10, 0x41}, {12, 4}, {14, 4}, {16, 1},
                                           {22, 1}, {30, 1}, {34, 8},     {36, 1},    {38, 1}, {44, 9600 & 0xFFFF},
                                           {46, 0}, {48, 512}, {52, 512}};
  for (const auto& [at, v] : fields) EXPECT_EQ(U16(r, at), v) << at;
  Page(sheet, kChB);
  ASSERT_EQ(Lines(2).size(), 2u);
  EXPECT_EQ(U16(Lines(2)[1], 2), 1);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(Ts03Test, ChangeSetsTheLineAndCancelLeavesIt) {
  StartKrt32();
  HWND sheet = Open(2);
  HWND a = Page(sheet, kChA);
  struct Case {
    Choice choice;
    bench::SerialSettings line;
    const char* text;
  };
  using bench::LineType;
  using bench::Parity;
  const Case cases[] = {
      {{"RS-422", "RTS/CTS", "1200", "5 Bits", "Even", "1,5"},
       {LineType::Rs422, 1200, 5, Parity::Even, 3, true, true},
       "RS-422; \r\nRTS/CTS flow control; \r\nBaud rate: 1200; \r\n5 Bits per character; \r\nEven parity; \r\n1,5 stopbits; "},
      {{"RS-485", "XON/XOFF", "19200", "6 Bits", "Odd", "2"},
       {LineType::Rs485, 19200, 6, Parity::Odd, 4, true, false},
       "RS-485; \r\nXON/XOFF fow control; \r\nBaud rate: 19200; \r\n6 Bits per character; \r\nOdd parity; \r\nTwo stopbits; "},
      {{"RS-232", "No", "115200", "7 Bits", "No", "1"},
       {LineType::Rs232, 115200, 7, Parity::None, 2, true, true},
       "RS-232; \r\nNo flow control; \r\nBaud rate: 115200; \r\n7 Bits per character; \r\nNo parity; \r\nOne stopbit; "},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Settings(a, kChange, c.choice));
    EXPECT_EQ(bench::GetSerialSettings(Port(2, "A")), c.line) << c.text;
    EXPECT_EQ(Text(a, kSettingsText), c.text);
    EXPECT_EQ(Lines(2).size(), 1u);  // closed and opened again
  }
  // Cancel: the channel and its record as they were.
  const std::vector<uint8_t> before = Lines(2)[0];
  ASSERT_TRUE(Settings(a, kChange, {"RS-422", nullptr, "300"}, false));
  EXPECT_EQ(Lines(2), std::vector<std::vector<uint8_t>>{before});
  EXPECT_EQ(bench::GetSerialSettings(Port(2, "A"))->baud, 115200u);
  // A baud rate of 0 is refused with the range message; nothing is stored.
  bool shown = false;
  ui.WhenShown("Channel Settings", [&, this](HWND d) {
    shown = true;
    ::SetWindowTextA(Item(d, kBaud), "0");
    ui.Later([this, d] { ui.ClickButton(d, IDOK); });
    ui.Later([this, d] {
      EXPECT_TRUE(::IsWindow(d));  // still up after the message
      ui.ClickButton(d, IDCANCEL);
    });
  });
  NewBoxes();
  Click(a, kChange);
  Pump();
  EXPECT_TRUE(shown);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{kRangeMessage});
  EXPECT_EQ(Lines(2), std::vector<std::vector<uint8_t>>{before});
}

TEST_F(Ts03Test, ComPagesExchangeTextsOverTheCrossedChannels) {
  StartKrt32();
  HWND sheet = Open(2);
  HWND a = Page(sheet, kChA);
  HWND b = Page(sheet, kChB);
  Page(sheet, kChA);
  SetText(a, kTransmitText, "Hello T-S03");
  Click(a, kTransmit);
  // 11 characters of 10 bits take 11.5 ms at 9600 bit/s: not there yet.
  Page(sheet, kChB);
  NewBoxes();
  Click(b, kReceive);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"No input data available\r\n"});
  EXPECT_EQ(Text(b, kReceiveText), "");
  Run(20);
  Click(b, kReceive);
  EXPECT_EQ(Text(b, kReceiveText), "Hello T-S03");
  // Back to A; a second reception starts a line of its own.
  SetText(b, kTransmitText, "ok");
  Click(b, kTransmit);
  Page(sheet, kChA);
  Run(10);
  Click(a, kReceive);
  Page(sheet, kChB);
  SetText(b, kTransmitText, "again");
  Click(b, kTransmit);
  Page(sheet, kChA);
  Run(10);
  Click(a, kReceive);
  EXPECT_EQ(Text(a, kReceiveText), "ok\r\nagain");
  Click(a, kClear);
  EXPECT_EQ(Text(a, kReceiveText), "");
  // An empty transmit writes 0 bytes: nothing arrives, nothing is reported.
  SetText(a, kTransmitText, "");
  Click(a, kTransmit);
  Run(10);
  EXPECT_EQ(bench::SerialPending(Port(2, "B")), 0u);
  EXPECT_TRUE(NewBoxes().empty());
  // The edit takes 16 characters.
  ui.TypeInto(Item(a, kTransmitText), "0123456789abcdefXYZ");
  Pump();
  EXPECT_EQ(Text(a, kTransmitText), "0123456789abcdef");
}

TEST_F(Ts03Test, LineErrorsShowTheirFlagsOnWriteAndOnRead) {
  struct Case {
    Choice receiver;
    const char* flags;
  };
  const Case cases[] = {
      {{nullptr, nullptr, "4800"}, "Error: FRAME ERROR\r\n"},
      {{nullptr, nullptr, nullptr, nullptr, "Even"}, "Error: PARITY ERROR\r\n"},
  };
  StartKrt32();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    HWND sheet = Open(2);
    HWND a = Page(sheet, kChA);
    HWND b = Page(sheet, kChB);
    ASSERT_TRUE(Settings(b, kChange, c.receiver));
    Page(sheet, kChA);
    SetText(a, kTransmitText, "abc");
    for (int i = 0; i < 2; ++i) {
      Click(a, kTransmit);
      Run(10);
      Page(sheet, kChB);
      NewBoxes();
      SetText(b, kTransmitText, "x");
      Click(b, i == 0 ? kTransmit : kReceive);
      EXPECT_EQ(NewBoxes(), std::vector<std::string>{c.flags}) << i;
      Page(sheet, kChA);
    }
    EXPECT_EQ(bench::SerialPending(Port(2, "A")), 0u);  // B's write sent nothing
    ::SendMessageA(sheet, WM_CLOSE, 0, 0);
    Pump();
  }
  // More than the receive queue's 512 characters: the overflow's flag.
  HWND sheet = Open(2);
  HWND a = Page(sheet, kChA);
  HWND b = Page(sheet, kChB);
  Page(sheet, kChA);
  bench::SerialReceive(Port(2, "B"));  // what the cases left
  SetText(a, kTransmitText, "0123456789abcdef");
  for (int i = 0; i < 33; ++i) Click(a, kTransmit);
  Run(600);
  Page(sheet, kChB);
  // A failed read of the flags: the driver's error, then an empty flags text; the flags stay.
  Fail("orb_channel_info", 1, 2);
  NewBoxes();
  Click(b, kReceive);
  const std::vector<std::string> failed = NewBoxes();
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_NE(failed[0], "");
  EXPECT_EQ(failed[1], "");
  Click(b, kReceive);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Error: BUFFER OVERFLOW ERROR\r\n"});
  // The flags were read and cleared: the queue's characters come now.
  Click(b, kReceive);
  EXPECT_EQ(Text(b, kReceiveText).size(), 200u);
}

TEST_F(Ts03Test, RtsCtsHoldsTheTextUntilTheLineIsCrossed) {
  StartKrt32();
  HWND sheet = Open(5);
  HWND a = Page(sheet, kChA);
  HWND b = Page(sheet, kChB);
  Page(sheet, kChA);
  ASSERT_TRUE(Settings(a, kChange, {nullptr, "RTS/CTS"}));
  SetText(a, kTransmitText, "held");
  Click(a, kTransmit);
  EXPECT_TRUE(NewBoxes().empty());
  Run(50);
  Page(sheet, kChB);
  Click(b, kReceive);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"No input data available\r\n"});
  ASSERT_TRUE(bench::SetCablePlugged("null-modem", true, nullptr));
  Run(20);
  Click(b, kReceive);
  EXPECT_EQ(Text(b, kReceiveText), "held");
}

// RS-485 on both channels: the switch back to receiving refused 99 times passes; refused
// 100 times it is reported; the switch to transmitting refused 100 times writes nothing.
TEST_F(Ts03Test, Rs485SwitchesDirectionAtMostAHundredTimes) {
  struct Case {
    const char* name;
    int refused, skip;
    std::vector<std::string> firstBoxes;
    bool arrives;
  };
  const Case cases[] = {
      {"back 99", 99, 1, {}, true},
      {"back 100", 100, 1, {"Error: Unable to set input direction"}, true},
      {"out 100", 100, 0, {"Error: Unable to set output direction"}, false},
  };
  StartKrt32();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND sheet = Open(2);
    HWND a = Page(sheet, kChA);
    HWND b = Page(sheet, kChB);
    ASSERT_TRUE(Settings(b, kChange, {"RS-485"}));
    Page(sheet, kChA);
    ASSERT_TRUE(Settings(a, kChange, {"RS-485"}));
    SetText(a, kTransmitText, "485");
    Fail("orb_channel_control", c.refused, 2, c.skip);
    NewBoxes();
    const int64_t before = clock.Now();
    Click(a, kTransmit);
    const std::vector<std::string> shown = NewBoxes();
    // 99 waits of 10 ms on the one clock.
    EXPECT_GE(clock.Now() - before, 990);
    EXPECT_LT(clock.Now() - before, 1100);
    if (c.firstBoxes.empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 2u);  // the message, then the driver's error
      EXPECT_EQ(shown[0], c.firstBoxes[0]);
    }
    Run(10);
    EXPECT_EQ(bench::SerialPending(Port(2, "B")), c.arrives ? 3u : 0u);
    bench::SerialReceive(Port(2, "B"));
    bench::Bench::Current()->ClearFaults();
    ::SendMessageA(sheet, WM_CLOSE, 0, 0);
    Pump();
  }
}

TEST_F(Ts03Test, SelftestSettingsAndTheirLowerRateRepetitions) {
  StartKrt32();
  HWND sheet = Open(2);
  HWND t = Page(sheet, kSelftest);
  const std::string start = std::string("Ch. A & Ch. B :\r\n\r\n") + kStartSettings;
  EXPECT_EQ(Text(t, kTestSettings), start + "\r\nLower-rate repetitions: 17;");
  EXPECT_EQ(Text(t, kRate), "100");
  EXPECT_EQ(Lines(2).size(), 2u);
  // Cancel only appends the line; both channels stay open as they were.
  const std::vector<std::vector<uint8_t>> before = Lines(2);
  ASSERT_TRUE(Settings(t, kTestChange, {"RS-422", nullptr, "300"}, false));
  EXPECT_EQ(Text(t, kTestSettings), start + "\r\nLower-rate repetitions: 17;\r\nLower-rate repetitions: 17; ");
  EXPECT_EQ(Lines(2), before);
  struct Case {
    Choice choice;
    const char* repetitions;
  };
  const Case cases[] = {
      {{nullptr, nullptr, "9600", "5 Bits", nullptr, "1"}, "4"},
      {{nullptr, nullptr, "1200", "8 Bits", nullptr, "2"}, "180"},
      {{nullptr, nullptr, "1", "8 Bits", nullptr, "1"}, "162000"},  // beyond 16 bits, shown as computed
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Settings(t, kTestChange, {"RS-422", nullptr, c.choice.baud, c.choice.bits, "Odd", c.choice.stop}));
    const std::string text = Text(t, kTestSettings);
    EXPECT_EQ(text.substr(text.rfind("\r\nLower")), std::string("\r\nLower-rate repetitions: ") + c.repetitions + "; ");
    EXPECT_EQ(text.rfind("Ch. A & Ch. B :\r\n\r\nRS-422; ", 0), 0u);
    // Channel B takes A's settings.
    EXPECT_EQ(bench::GetSerialSettings(Port(2, "B")), bench::GetSerialSettings(Port(2, "A")));
    const std::vector<std::vector<uint8_t>> lines = Lines(2);
    ASSERT_EQ(lines.size(), 2u);
    std::vector<uint8_t> asB = lines[0];
    asB[2] = 1;
    EXPECT_EQ(lines[1], asB);
  }
  // A baud rate of 0 never reaches the line.
  bool shown = false;
  ui.WhenShown("Channel Settings", [&, this](HWND d) {
    shown = true;
    ::SetWindowTextA(Item(d, kBaud), "0");
    ui.Later([this, d] { ui.ClickButton(d, IDOK); });
    ui.Later([this, d] { ui.ClickButton(d, IDCANCEL); });
  });
  NewBoxes();
  Click(t, kTestChange);
  Pump();
  EXPECT_TRUE(shown);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{kRangeMessage});
  EXPECT_EQ(bench::GetSerialSettings(Port(2, "A"))->baud, 1u);
}

TEST_F(Ts03Test, SelftestSendsOnceBetweenTheChannelsAndInLoopback) {
  StartKrt32();
  HWND sheet = Open(2);
  HWND t = Page(sheet, kSelftest);
  for (int from = 0; from < 2; ++from) {
    const int to = 1 - from;
    SetText(t, kTest[from].transmitText, from ? "pong" : "ping");
    Click(t, kTest[from].transmit);
    Run(10);
    Click(t, kTest[to].receive);
    EXPECT_EQ(Text(t, kTest[to].receiveText), from ? "pong\r\n" : "ping\r\n");
  }
  // An empty text sends nothing.
  SetText(t, kTest[0].transmitText, "");
  Click(t, kTest[0].transmit);
  Run(10);
  EXPECT_EQ(bench::SerialPending(Port(2, "B")), 0u);
  // Control 184 follows each reception and only a reception: the second one after this
  // refuses it, which is shown and clears the boxes.
  Fail("orb_channel_control", 1, 2, 1);
  ::SendMessageA(Item(t, kTest[1].receivePermanently), BM_SETCHECK, BST_CHECKED, 0);
  NewBoxes();
  for (const char* text : {"", "ack", "ack2"}) {
    SCOPED_TRACE(text);
    SetText(t, kTest[0].transmitText, text);
    Click(t, kTest[0].transmit);
    Run(10);
    Click(t, kTest[1].receive);
    const bool refused = std::string(text) == "ack2";
    EXPECT_EQ(NewBoxes().size(), refused ? 1u : 0u);
    EXPECT_EQ(Checked(t, kTest[1].receivePermanently), !refused);
  }
  Click(t, kTest[1].clear);
  EXPECT_EQ(Text(t, kTest[1].receiveText), "");
  ::SendMessageA(sheet, WM_CLOSE, 0, 0);
  Pump();
  // The loopback plug on slot 3's channel A.
  sheet = Open(3);
  t = Page(sheet, kSelftest);
  SetText(t, kTest[0].transmitText, "loop");
  Click(t, kTest[0].transmit);
  Run(10);
  Click(t, kTest[0].receive);
  EXPECT_EQ(Text(t, kTest[0].receiveText), "loop\r\n");
}

TEST_F(Ts03Test, SelftestRunsPermanentlyUntilNoDataComes) {
  StartKrt32();
  HWND sheet = Open(2);
  HWND t = Page(sheet, kSelftest);
  SetText(t, kTest[0].transmitText, "tick");
  ui.Click(Item(t, kTest[0].transmitPermanently));
  ui.Click(Item(t, kTest[1].receivePermanently));
  Pump();
  Run(350);
  EXPECT_FALSE(UiDriver::Enabled(Item(t, kTest[0].transmit)));
  EXPECT_FALSE(UiDriver::Enabled(Item(t, kTest[1].receive)));
  EXPECT_GT(UiDriver::Position(Item(t, kProgress)), 0);
  const std::string received = Text(t, kTest[1].receiveText);
  // The first tick's reception found nothing yet.
  EXPECT_EQ(received.rfind("No Data!\r\ntick\r\ntick\r\n", 0), 0u) << received;
  // A's transmission stops: three "No Data!" lines, then the message, and B's boxes cleared.
  ui.Click(Item(t, kTest[0].transmitPermanently));
  Pump();
  NewBoxes();
  Run(600);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Channel B: No input data available!\r\n"});
  const std::string after = Text(t, kTest[1].receiveText);
  EXPECT_EQ(after.substr(after.size() - 30), "No Data!\r\nNo Data!\r\nNo Data!\r\n");
  EXPECT_FALSE(Checked(t, kTest[1].receivePermanently));
  EXPECT_TRUE(UiDriver::Enabled(Item(t, kTest[1].receive)));
  // The timer stopped: the progress stays.
  const int position = UiDriver::Position(Item(t, kProgress));
  Run(300);
  EXPECT_EQ(UiDriver::Position(Item(t, kProgress)), position);
  // A write error clears the channel's transmit and loopback boxes.
  ui.Click(Item(t, kTest[0].transmitPermanently));
  Pump();
  Fail("orb_write_channel_block", 1, 2);
  NewBoxes();
  Run(150);
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_FALSE(Checked(t, kTest[0].transmitPermanently));
  // A read error clears the channel's receive box; with no error flags nothing is shown
  // and no "No Data!" line is added.
  ui.Click(Item(t, kTest[1].receivePermanently));
  Pump();
  Fail("orb_read_channel_block", 1, 2);
  const std::string beforeError = Text(t, kTest[1].receiveText);
  Run(150);
  EXPECT_TRUE(NewBoxes().empty());
  EXPECT_FALSE(Checked(t, kTest[1].receivePermanently));
  EXPECT_EQ(Text(t, kTest[1].receiveText), beforeError);
}

// RS-485 on the self-test page: both channels switch direction around each transmission; a
// switch to transmitting refused 100 times is a transmission error that clears the
// channel's boxes and sends nothing.
TEST_F(Ts03Test, SelftestOnRs485CountsARefusedSwitchAsATransmissionError) {
  StartKrt32();
  HWND sheet = Open(2);
  HWND t = Page(sheet, kSelftest);
  ASSERT_TRUE(Settings(t, kTestChange, {"RS-485"}));
  ASSERT_EQ(bench::GetSerialSettings(Port(2, "B"))->type, bench::LineType::Rs485);
  for (int from = 0; from < 2; ++from) {
    SetText(t, kTest[from].transmitText, "485");
    Click(t, kTest[from].transmit);
    Run(10);
    Click(t, kTest[1 - from].receive);
    EXPECT_EQ(Text(t, kTest[1 - from].receiveText), "485\r\n") << from;
  }
  EXPECT_TRUE(NewBoxes().empty());
  ::SendMessageA(Item(t, kTest[0].loopback), BM_SETCHECK, BST_CHECKED, 0);
  ui.Click(Item(t, kTest[0].transmitPermanently));
  Pump();
  Fail("orb_channel_control", 100, 2);
  Run(100);
  const std::vector<std::string> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 2u);  // the message, then the driver's error
  EXPECT_EQ(shown[0], "Error: Unable to set output direction");
  EXPECT_FALSE(Checked(t, kTest[0].transmitPermanently));
  EXPECT_FALSE(Checked(t, kTest[0].loopback));
  Run(10);
  EXPECT_EQ(bench::SerialPending(Port(2, "B")), 0u);
}

TEST_F(Ts03Test, SelftestLoopbackChecksBothBoxesOfItsChannel) {
  StartKrt32();
  HWND sheet = Open(3);
  HWND t = Page(sheet, kSelftest);
  SetText(t, kTest[0].transmitText, "lb");
  ui.Click(Item(t, kTest[0].loopback));
  Pump();
  Run(450);
  EXPECT_TRUE(Checked(t, kTest[0].transmitPermanently));
  EXPECT_TRUE(Checked(t, kTest[0].receivePermanently));
  EXPECT_FALSE(UiDriver::Enabled(Item(t, kTest[0].transmitPermanently)));
  const std::string received = Text(t, kTest[0].receiveText);
  EXPECT_NE(received.find("lb\r\nlb\r\n"), std::string::npos) << received;
  EXPECT_TRUE(NewBoxes().empty());
  // Loopback off: the boxes it checked are cleared, the timer stops.
  ui.Click(Item(t, kTest[0].loopback));
  Pump();
  Run(250);
  EXPECT_FALSE(Checked(t, kTest[0].transmitPermanently));
  EXPECT_FALSE(Checked(t, kTest[0].receivePermanently));
  EXPECT_TRUE(UiDriver::Enabled(Item(t, kTest[0].transmitPermanently)));
}

TEST_F(Ts03Test, TheRepetitionRateTakesEnterAndAtLeastTenMs) {
  StartKrt32();
  HWND sheet = Open(2);
  HWND t = Page(sheet, kSelftest);
  ui.TypeInto(Item(t, kRate), "5");
  ui.Press(VK_RETURN);
  Pump();
  EXPECT_EQ(Text(t, kRate), "10");
  // At 10 ms a tick each 10 ms: about ten transmissions in 100 ms.
  SetText(t, kTest[0].transmitText, "r");
  ui.Click(Item(t, kTest[0].transmitPermanently));
  Pump();
  Run(100);
  EXPECT_GE(bench::SerialPending(Port(2, "B")), 8u * 3u);
}

TEST_F(Ts03Test, TheSheetsEndStopsTheTimerAndClosesBothChannels) {
  StartKrt32();
  HWND sheet = Open(2);
  Page(sheet, kChA);
  HWND t = Page(sheet, kSelftest);
  EXPECT_EQ(Lines(2).size(), 3u);
  SetText(t, kTest[0].transmitText, "end");
  ui.Click(Item(t, kTest[0].transmitPermanently));
  Pump();
  Run(150);
  ::SendMessageA(sheet, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(::IsWindow(sheet));
  EXPECT_TRUE(Lines(2).empty());
  bench::SerialReceive(Port(2, "B"));
  Run(300);
  EXPECT_EQ(bench::SerialPending(Port(2, "B")), 0u);
  EXPECT_FALSE(bench::GetModemInputs(Port(2, "A")).cts);  // B's RTS went with it
}

// On the default bench, board 7's T-S03/U passes the self-test's point-to-point exchange in
// both directions over its crossed channels.
TEST_F(Ts03Test, TheDefaultBenchsSerialModulePassesItsSelftest) {
  StartKrt32(nullptr);
  HWND sheet = Open(4, 0, 7);
  ASSERT_TRUE(::IsWindow(sheet));
  EXPECT_EQ(UiDriver::Text(sheet), "T-S03/U (Board: 7 Slot: 4 Layer: 0)");
  HWND t = Page(sheet, kSelftest);
  for (int from = 0; from < 2; ++from) {
    SetText(t, kTest[from].transmitText, "T-S03 selftest");
    Click(t, kTest[from].transmit);
    Run(30);
    Click(t, kTest[1 - from].receive);
    EXPECT_EQ(Text(t, kTest[1 - from].receiveText), "T-S03 selftest\r\n") << from;
  }
  EXPECT_TRUE(NewBoxes().empty());
}

}  // namespace
