// The bench's wires: serial lines, CAN buses and Ethernet segments between the ports of two
// small test models, through the bench file's wiring, cables, a test adapter's relays and
// test ports, on the virtual clock; the bench file's errors; a second process.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <windows.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/adapter.h"
#include "bench/bench.h"
#include "bench/wires.h"
#include "testing/clock.h"

namespace {

using namespace bench;

constexpr uint16_t kSerialModel = 900;  // two serial channels A and B
constexpr uint16_t kNetModel = 901;     // CAN0, CAN1, ETH, ETH1

// Channel A on side-0 rows of the adapter, B on side-0 columns, so that one relay joins a
// signal of A with one of B: relay row * 16 + column.
// An older-family QVX-6's links: A a CAN node, B, C, D and F serial channels, E Ethernet.
void DeclarePorts(const Board& board, const Module* m, std::vector<PortSpec>& out) {
  if (!m) {
    if (board.kind != "QVX-6") return;
    auto link = [&](char letter, const char* name, PortKind kind) {
      PortSpec p{name, kind, {}, 8};
      p.link = letter;
      out.push_back(p);
    };
    link('A', "CAN0", PortKind::Can);
    for (char l : {'B', 'C', 'D'}) link(l, "S", PortKind::Serial);
    link('E', "ETH", PortKind::Ethernet);
    link('F', "S", PortKind::Serial);
    return;
  }
  if (m->type == kSerialModel) {
    out.push_back({"A", PortKind::Serial,
                   {{"TxD", 1}, {"RxD", 2}, {"RTS", 3}, {"CTS", 4}, {"DTR", 5}, {"DSR", 6}, {"DCD", 7}, {"D+", 1}, {"D-", 2}},
                   4});
    out.push_back({"B", PortKind::Serial,
                   {{"TxD", 8}, {"RxD", 9}, {"RTS", 10}, {"CTS", 11}, {"DTR", 12}, {"DSR", 13}, {"DCD", 14}, {"D+", 8}, {"D-", 9}},
                   4});
  } else if (m->type == kNetModel) {
    out.push_back({"CAN0", PortKind::Can, {{"CAN-H", 1}, {"CAN-L", 2}}, 8});
    out.push_back({"CAN1", PortKind::Can, {{"CAN-H", 8}, {"CAN-L", 9}}, 8});
    out.push_back({"ETH", PortKind::Ethernet, {{"TX+", 3}, {"TX-", 4}, {"RX+", 5}, {"RX-", 6}}, 8});
    out.push_back({"ETH1", PortKind::Ethernet, {{"TX+", 10}, {"TX-", 11}, {"RX+", 12}, {"RX-", 13}}, 8});
  }
}

// Relays: row pins A1..A7 are rows 6..0, column pins A8..A14 columns 15, 14, 13, 12, 11, 6, 10.
constexpr uint16_t Relay(int rowPin, int column) { return uint16_t((7 - rowPin) * 16 + column); }
const std::vector<uint16_t> kAtoB = {Relay(1, 14), Relay(2, 15)};  // A TxD - B RxD, A RxD - B TxD
const std::vector<uint16_t> kCanJoined = {Relay(1, 15), Relay(2, 14)};  // CAN0 H-H, L-L with CAN1

const char* kBench = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
  {"slot": 1, "type": 900, "serial": {"A": "crossed"}},
  {"slot": 2, "type": 900, "serial": {"A": "loopback"}, "wireFaults": {"B": {"stuckModem": {"CTS": true}}}},
  {"slot": 3, "kind": "T-X01"},
  {"slot": 3, "layer": 1, "type": 900},
  {"slot": 4, "type": 900},
  {"slot": 5, "type": 900, "wireFaults": {"A": {"lostNext": 1, "garbledFirst": true}, "B": {"lostEvery": 2, "busyCalls": 1}}},
  {"slot": 6, "type": 901, "can": {"CAN0": "a", "CAN1": "a"}, "ethernet": {"ETH": "lab", "ETH1": "lab"}},
  {"slot": 7, "type": 901, "can": {"CAN0": "a"}, "ethernet": {"ETH": "lab"}},
  {"slot": 8, "kind": "T-X01"},
  {"slot": 8, "layer": 1, "type": 901},
  {"slot": 10, "type": 901},
  {"slot": 11, "type": 901}]}],
 "cables": [{"name": "null", "a": "0/4:0/A", "b": "0/5:0/A"},
            {"name": "link", "a": "0/10:0/ETH", "b": "0/11:0/ETH", "plugged": false},
            {"name": "drop", "a": "0/10:0/CAN0", "b": "0/11:0/CAN0"},
            {"name": "console", "a": "0/4:0/B", "b": "COM7"}]})";

class Wires : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    AddPortModel(DeclarePorts);
    UseBenchJson(kBench);
  }
  void TearDown() override {
    Bench::Install(nullptr);
    RemovePortModel(DeclarePorts);
    VirtualClockTest::TearDown();
  }
  static SerialSettings Line(uint32_t baud = 9600, uint8_t bits = 8, Parity parity = Parity::None, uint8_t stop = 2) {
    SerialSettings s;
    s.baud = baud;
    s.dataBits = bits;
    s.parity = parity;
    s.stopHalves = stop;
    return s;
  }
  static void Set(const std::string& port, const SerialSettings& s) {
    ASSERT_EQ(SetSerialSettings(port, s), WireResult::kOk) << port;
  }
  static void Send(const std::string& port, const std::string& text) {
    ASSERT_EQ(SerialSend(port, reinterpret_cast<const uint8_t*>(text.data()), text.size()), WireResult::kOk) << port;
  }
  static std::string Text(const std::vector<SerialChar>& chars) {
    std::string s;
    for (const auto& c : chars) s.push_back(static_cast<char>(c.value));
    return s;
  }
  static void Relays(uint16_t slot, const std::vector<uint16_t>& list) {
    ASSERT_EQ(Bench::Current()->ChangeVolatile(0, [&](Board& b) {
      AdapterAt(b, slot, 0)->SwitchRelays(list);
      return Code{0};
    }), 0);
  }
};

TEST_F(Wires, ASerialCharacterArrivesWhenItsLastBitHasPassed) {
  Set("0/1:0/A", Line());
  Set("0/1:0/B", Line());
  const uint64_t start = WireNowNs();
  Send("0/1:0/A", "Q");
  clock_.Advance(1);  // 1.0417 ms: 10 bits at 9600 baud
  EXPECT_EQ(SerialPending("0/1:0/B"), 0u);
  clock_.Advance(1);
  auto got = SerialReceive("0/1:0/B");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].value, 'Q');
  EXPECT_EQ(got[0].flags, 0);
  EXPECT_EQ(got[0].atNs - start, 1041667u);
  // Characters follow each other back to back, from when the transmitter is free.
  Send("0/1:0/B", "ab");
  Send("0/1:0/B", "c");
  clock_.Advance(4);
  got = SerialReceive("0/1:0/A");
  ASSERT_EQ(Text(got), "abc");
  EXPECT_EQ(got[2].atNs - got[0].atNs, 2 * 1041667u);
}

// What arrives at B when A sends 0x5A with other settings.
TEST_F(Wires, SettingsAtBothEndsDecideWhatArrives) {
  struct Case {
    const char* what;
    SerialSettings tx, rx;
    size_t arrives;
    uint8_t flags;
    int value;  // -1: not checked
  } cases[] = {
      {"both 9600 8N1", Line(), Line(), 1, 0, 0x5A},
      {"rates within 2 %", Line(9600), Line(9750), 1, 0, 0x5A},
      {"7E2 both", Line(9600, 7, Parity::Even, 4), Line(9600, 7, Parity::Even, 4), 1, 0, 0x5A},
      {"rate 3 % off", Line(9600), Line(9900), 1, serial_flag::kFraming, -1},
      {"double the rate", Line(9600), Line(19200), 1, serial_flag::kFraming, 0x98},
      {"7 against 8 bits", Line(9600, 7), Line(9600, 8), 1, serial_flag::kFraming, -1},
      {"stop bits 1 against 2", Line(9600, 8, Parity::None, 2), Line(9600, 8, Parity::None, 4), 1,
       serial_flag::kFraming, -1},
      {"odd against even", Line(9600, 8, Parity::Odd), Line(9600, 8, Parity::Even), 1, serial_flag::kParity, 0x5A},
      {"none against mark", Line(), Line(9600, 8, Parity::Mark), 1, serial_flag::kParity, 0x5A},
  };
  for (const auto& c : cases) {
    Set("0/1:0/A", c.tx);
    Set("0/1:0/B", c.rx);
    ClearSerialFlags("0/1:0/B", 0xFF);
    Send("0/1:0/A", "\x5A");
    clock_.Advance(3);
    auto got = SerialReceive("0/1:0/B");
    ASSERT_EQ(got.size(), c.arrives) << c.what;
    EXPECT_EQ(got[0].flags, c.flags) << c.what;
    EXPECT_EQ(SerialFlags("0/1:0/B"), c.flags) << c.what;
    if (c.value >= 0) {
      EXPECT_EQ(got[0].value, c.value) << c.what;
    }
  }
  // Nothing moves between lines of different types, from a receiver that is off, or from an
  // RS-485 driver that is off.
  SerialSettings rs422 = Line();
  rs422.type = LineType::Rs422;
  SerialSettings off = Line();
  off.receiverOn = false;
  SerialSettings quiet = Line();
  quiet.type = LineType::Rs485;
  quiet.driverOn = false;
  SerialSettings rs485 = quiet;
  rs485.driverOn = true;
  const std::pair<SerialSettings, SerialSettings> nothing[] = {{Line(), rs422}, {Line(), off}, {quiet, rs485}};
  for (const auto& [tx, rx] : nothing) {
    Set("0/1:0/A", tx);
    Set("0/1:0/B", rx);
    Send("0/1:0/A", "x");
    clock_.Advance(3);
    EXPECT_EQ(SerialPending("0/1:0/B"), 0u);
  }
  Set("0/1:0/A", rs485);
  Send("0/1:0/A", "y");
  clock_.Advance(3);
  EXPECT_EQ(Text(SerialReceive("0/1:0/B")), "y");
}

TEST_F(Wires, AFullQueueDropsWithTheOverflowFlag) {
  Set("0/1:0/A", Line(115200));
  Set("0/1:0/B", Line(115200));
  Send("0/1:0/A", "123456");  // the model's queue holds 4
  clock_.Advance(1);
  EXPECT_EQ(SerialFlags("0/1:0/B") & serial_flag::kOverflow, serial_flag::kOverflow);
  EXPECT_EQ(Text(SerialReceive("0/1:0/B")), "1234");
  ClearSerialFlags("0/1:0/B", serial_flag::kOverflow);
  EXPECT_EQ(SerialFlags("0/1:0/B"), 0);
}

TEST_F(Wires, ModemLinesOverACrossedCableAndALoopbackPlug) {
  // The cable: RTS to the other's CTS, DTR to DSR and DCD.
  ASSERT_EQ(SetModemOutputs("0/4:0/A", true, false), WireResult::kOk);
  ModemInputs in = GetModemInputs("0/5:0/A");
  EXPECT_TRUE(in.cts);
  EXPECT_FALSE(in.dsr);
  SetModemOutputs("0/4:0/A", false, true);
  in = GetModemInputs("0/5:0/A");
  EXPECT_FALSE(in.cts);
  EXPECT_TRUE(in.dsr && in.dcd);
  ASSERT_TRUE(SetCablePlugged("null", false, nullptr));
  EXPECT_FALSE(GetModemInputs("0/5:0/A").dsr);
  // The loopback plug returns its own lines, characters and a break.
  SetModemOutputs("0/2:0/A", true, true);
  in = GetModemInputs("0/2:0/A");
  EXPECT_TRUE(in.cts && in.dsr && in.dcd);
  Send("0/2:0/A", "L");
  ASSERT_EQ(SerialSendBreak("0/2:0/A"), WireResult::kOk);
  clock_.Advance(3);
  auto got = SerialReceive("0/2:0/A");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].value, 'L');
  EXPECT_EQ(got[1].flags, serial_flag::kBreak);
  // A stuck modem line of the bench file stays where it is.
  EXPECT_TRUE(GetModemInputs("0/2:0/B").cts);
  // An open port (its default) hears nothing.
  Send("0/2:0/B", "z");
  clock_.Advance(3);
  EXPECT_EQ(SerialPending("0/2:0/B"), 0u);
}

TEST_F(Wires, TheSameLineThroughTheAdaptersRelays) {
  const std::string a = "0/3:1/A", b = "0/3:1/B";
  Relays(3, kAtoB);
  Send(a, "via");
  Send(b, "back");
  clock_.Advance(10);
  EXPECT_EQ(Text(SerialReceive(b)), "via");
  EXPECT_EQ(Text(SerialReceive(a)), "back");
  // A relay of the list not closed: that direction is open.
  Relays(3, {kAtoB[0]});
  Send(a, "1");
  Send(b, "2");
  clock_.Advance(3);
  EXPECT_EQ(Text(SerialReceive(b)), "1");
  EXPECT_EQ(SerialPending(a), 0u);
  // RS-485: both wires of the pair joined; nothing while the sender's driver is off.
  SerialSettings rs485 = Line();
  rs485.type = LineType::Rs485;
  Set(a, rs485);
  Set(b, rs485);
  Relays(3, {Relay(1, 15), Relay(2, 14)});
  Send(a, "d");
  clock_.Advance(3);
  EXPECT_EQ(Text(SerialReceive(b)), "d");
  rs485.driverOn = false;
  Set(a, rs485);
  Send(a, "e");
  clock_.Advance(3);
  EXPECT_EQ(SerialPending(b), 0u);
  // The bench file's wiring does not count on an adapter: only its relays join the ports.
  Relays(3, {});
  Set(a, Line());
  Set(b, Line());
  Send(a, "f");
  clock_.Advance(3);
  EXPECT_EQ(SerialPending(b), 0u);
}

TEST_F(Wires, PortFaultsOfTheBenchFile) {
  // 0/5:0/A loses its next character and garbles the first of each send.
  Send("0/4:0/A", "x");  // the other way is whole
  Send("0/5:0/A", "ab");
  Send("0/5:0/A", "cd");
  clock_.Advance(10);
  EXPECT_EQ(Text(SerialReceive("0/5:0/A")), "x");
  EXPECT_EQ(Text(SerialReceive("0/4:0/A")), std::string("b") + char(~'c') + "d");
  // B answers busy once, then loses every second character.
  JoinTestPort("t", PortKind::Serial, "0/5:0/B");
  uint8_t data[4] = {'1', '2', '3', '4'};
  EXPECT_EQ(SerialSend("0/5:0/B", data, 4), WireResult::kBusy);
  EXPECT_EQ(SerialSend("0/5:0/B", data, 4), WireResult::kOk);
  clock_.Advance(10);
  EXPECT_EQ(Text(SerialReceive(TestPort("t"))), "13");
}

TEST_F(Wires, CanTwoNodesAtOneRateAndOneAlone) {
  const std::string a = "0/6:0/CAN0", b = "0/7:0/CAN0";
  ASSERT_EQ(CanInit(a, 500000), WireResult::kOk);
  ASSERT_EQ(CanInit(b, 500000), WireResult::kOk);
  CanFrame f;
  f.id = 0x123;
  f.length = 2;
  f.data[0] = 0x11;
  f.data[1] = 0x22;
  uint64_t done = 0;
  const uint64_t start = WireNowNs();
  ASSERT_EQ(CanSend(a, f, &done), WireResult::kOk);
  EXPECT_EQ(done - start, uint64_t(CanFrameBits(f)) * 2000);
  EXPECT_GE(CanFrameBits(f), 47u + 16u);
  EXPECT_EQ(CanFrameBits(CanFrame{}), 47u + 6u);  // 34 dominant bits to the CRC's end: a stuff bit after each five
  EXPECT_FALSE(CanReceive(b));  // not before its last bit
  clock_.Advance(1);
  auto got = CanReceive(b);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->id, 0x123u);
  EXPECT_EQ(got->length, 2);
  EXPECT_EQ(got->data[1], 0x22);
  EXPECT_EQ(GetCanStatus(a).lastError, CanError::None);
  EXPECT_EQ(GetCanStatus(a).tec, 0);
  // CAN1 of slot 6 is on bus "a" but not started: it hears nothing. Alone on the bus (b
  // stopped), the sender is not acknowledged: passive after 16 frames, bus off after 32.
  ASSERT_EQ(CanInit(b, 500000, false), WireResult::kOk);
  for (int i = 1; i <= 32; ++i) {
    ASSERT_EQ(CanSend(a, f), WireResult::kOk) << i;
    CanStatus st = GetCanStatus(a);
    EXPECT_EQ(st.lastError, CanError::Ack);
    EXPECT_EQ(st.state, i < 16 ? CanState::Active : i < 32 ? CanState::Passive : CanState::BusOff) << i;
  }
  EXPECT_EQ(CanSend(a, f), WireResult::kBusOff);
  // Bus off: it hears nothing either, until its model initialises it again.
  CanInit(b, 500000);
  CanSend(b, f);
  clock_.Advance(10);
  EXPECT_FALSE(CanReceive(a));
  EXPECT_EQ(GetCanStatus(b).lastError, CanError::Ack);
  ASSERT_EQ(CanInit(a, 500000), WireResult::kOk);
  EXPECT_EQ(GetCanStatus(a).state, CanState::Active);
  ASSERT_EQ(CanSend(b, f), WireResult::kOk);
  clock_.Advance(10);
  EXPECT_TRUE(CanReceive(a));
  EXPECT_EQ(GetCanStatus(b).tec, 7);  // 8 for the error, -1 for the success
}

TEST_F(Wires, CanNodesAtTwoRatesAndARemoteFrame) {
  const std::string a = "0/6:0/CAN0", b = "0/7:0/CAN0";
  CanInit(a, 500000);
  CanInit(b, 250000);
  CanFrame f;
  f.id = 0x7FF;
  f.length = 1;
  CanSend(a, f);
  clock_.Advance(1);
  EXPECT_FALSE(CanReceive(b));
  EXPECT_EQ(GetCanStatus(b).lastError, CanError::Stuff);
  EXPECT_EQ(GetCanStatus(b).rec, 1);
  EXPECT_EQ(GetCanStatus(a).lastError, CanError::Ack);
  // At one rate: a remote frame is answered by the node that holds a transmit object for
  // its identifier, after the request.
  CanInit(a, 500000);
  CanInit(b, 500000);
  CanFrame object;
  object.id = 0x1ABCDE;
  object.extended = true;
  object.length = 3;
  object.data = {1, 2, 3};
  ASSERT_EQ(CanSetTransmitObject(b, object), WireResult::kOk);
  CanFrame request;
  request.id = 0x1ABCDE;
  request.extended = true;
  request.remote = true;
  request.length = 3;
  ASSERT_EQ(CanSend(a, request), WireResult::kOk);
  clock_.Advance(1);
  auto seen = CanReceive(b);
  ASSERT_TRUE(seen);
  EXPECT_TRUE(seen->remote);
  auto answer = CanReceive(a);
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->remote);
  EXPECT_TRUE(answer->extended);
  EXPECT_EQ(answer->data[2], 3);
  EXPECT_GT(answer->atNs, seen->atNs);
  // A frame of more than 8 bytes or an identifier beyond its width is refused.
  f.length = 9;
  EXPECT_EQ(CanSend(a, f), WireResult::kBadFrame);
  f.length = 0;
  f.id = 0x800;
  EXPECT_EQ(CanSend(a, f), WireResult::kBadFrame);
}

TEST_F(Wires, CanThroughTheAdapterAndItsTerminator) {
  const std::string a = "0/8:1/CAN0", b = "0/8:1/CAN1";
  CanInit(a, 1000000);
  CanInit(b, 1000000);
  CanFrame f;
  f.id = 5;
  EXPECT_EQ(CanSend(a, f), WireResult::kOk);
  EXPECT_EQ(GetCanStatus(a).lastError, CanError::Ack);  // the relays are open
  Relays(8, kCanJoined);
  ClearCanErrors(a);
  EXPECT_EQ(CanSend(a, f), WireResult::kOk);
  clock_.Advance(1);
  EXPECT_TRUE(CanReceive(b));
  EXPECT_EQ(GetCanStatus(a).lastError, CanError::None);
  // The terminator of CAN0 measured through the adapter as a procedure measures it: DAC1
  // at 5 V through RS1 and two relays (DAC1B, column K2_1, A1) onto CAN-H, CAN-L (A2) through
  // a relay to R2 and its ground resistor; the current reads across RS1.
  Relays(8, {12 * 16 + 1, Relay(1, 1), Relay(2, 2)});
  auto sense = [&] {
    return Bench::Current()->View(0, [](const Board* bd) { return SolveStation(*bd, 8, 0).senseVolts[0]; });
  };
  ASSERT_EQ(Bench::Current()->ChangeVolatile(0, [](Board& bd) {
    AdapterAt(bd, 8, 0)->dacMicrovolts[0] = 5000000;
    return Code{0};
  }), 0);
  EXPECT_NEAR(sense(), 0, 1e-9);  // no terminator: the net is open
  ASSERT_EQ(Bench::Current()->ChangeVolatile(0, [](Board& bd) {
    SwitchCanTerminator(*bd.ModuleAt(8, 1), "CAN0", true);
    return Code{0};
  }), 0);
  EXPECT_NEAR(sense(), 5.0 * 10 / (10 + 3 * 119 + kCanTerminatorOhms + 10), 1e-6);
  ASSERT_EQ(Bench::Current()->ChangeVolatile(0, [](Board& bd) {
    SwitchCanTerminator(*bd.ModuleAt(8, 1), "CAN0", false);
    return Code{0};
  }), 0);
  EXPECT_NEAR(sense(), 0, 1e-9);
}

TEST_F(Wires, EthernetUnicastBroadcastAndAnUnpluggedCable) {
  const std::string a = "0/6:0/ETH", b = "0/7:0/ETH", c = "0/6:0/ETH1";
  const MacAddress ma = {2, 0, 0, 0, 0, 1}, mb = {2, 0, 0, 0, 0, 2}, mc = {2, 0, 0, 0, 0, 3};
  EthConfigure(a, ma, 100, false);
  EthConfigure(b, mb, 100, false);
  EthConfigure(c, mc, 100, false);
  EXPECT_TRUE(EthLinkUp(a));
  EthFrame f;
  f.destination = mb;
  f.source = ma;
  f.type = 0x0800;
  f.payload.assign(46, 0xAB);
  uint64_t done = 0;
  const uint64_t start = WireNowNs();
  ASSERT_EQ(EthSend(a, f, &done), WireResult::kOk);
  EXPECT_EQ(done - start, EthFrameNs(46, 100));
  clock_.Advance(1);
  auto got = EthReceive(b);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->payload, f.payload);
  EXPECT_FALSE(EthReceive(c));  // not its address
  f.destination = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EthSend(a, f);
  clock_.Advance(1);
  EXPECT_TRUE(EthReceive(b));
  EXPECT_TRUE(EthReceive(c));
  // A promiscuous port receives every frame.
  EthConfigure(c, mc, 100, true);
  f.destination = mb;
  EthSend(a, f);
  clock_.Advance(1);
  EXPECT_TRUE(EthReceive(c));
  f.payload.resize(45);
  EXPECT_EQ(EthSend(a, f), WireResult::kBadFrame);
  // The cable "link" is not plugged: link down, nothing arrives; plugged, the frame goes.
  const std::string x = "0/10:0/ETH", y = "0/11:0/ETH";
  EthConfigure(x, ma, 10, false);
  EthConfigure(y, mb, 10, false);
  EXPECT_FALSE(EthLinkUp(x));
  f.payload.assign(100, 1);
  EthSend(x, f);
  clock_.Advance(1);
  EXPECT_FALSE(EthReceive(y));
  std::string error;
  ASSERT_TRUE(SetCablePlugged("link", true, &error)) << error;
  EXPECT_EQ(CablePlugged("link"), true);
  EXPECT_TRUE(EthLinkUp(x));
  EthSend(x, f);
  clock_.Advance(1);
  EXPECT_TRUE(EthReceive(y));
  EXPECT_FALSE(SetCablePlugged("nothing", true, &error));
  EXPECT_EQ(error, "the bench has no cable \"nothing\"");
}

TEST_F(Wires, TestPortsJoinBusesAndSegments) {
  EXPECT_EQ(JoinTestPort("bad", PortKind::Can, "0/1:0/A"), WireResult::kWrongKind);
  EXPECT_EQ(JoinTestPort("none", PortKind::Serial, "0/1:0/Z"), WireResult::kNoPort);
  ASSERT_EQ(JoinTestPort("bus", PortKind::Can, "a"), WireResult::kOk);  // by the bench file's name
  ASSERT_EQ(JoinTestPort("tap", PortKind::Can, "0/10:0/CAN0"), WireResult::kOk);  // the bus that port is on
  CanInit(TestPort("bus"), 125000);
  CanInit(TestPort("tap"), 125000);
  CanInit("0/7:0/CAN0", 125000);
  CanInit("0/11:0/CAN0", 125000);
  CanFrame f;
  f.id = 0x42;
  ASSERT_EQ(CanSend(TestPort("bus"), f), WireResult::kOk);
  ASSERT_EQ(CanSend(TestPort("tap"), f), WireResult::kOk);
  clock_.Advance(1);
  EXPECT_TRUE(CanReceive("0/7:0/CAN0"));
  EXPECT_TRUE(CanReceive("0/11:0/CAN0"));  // over the cable "drop"
  EXPECT_FALSE(CanReceive("0/7:0/CAN0"));  // bus "a" and the cable's bus are two
  LeaveTestPort("bus");
  EXPECT_EQ(CanSend(TestPort("bus"), f), WireResult::kNoPort);
}

// The PC's COM7 at the end of the cable "console": the suite's serial calls on its terminal.
TEST_F(Wires, APcSerialPortOnAPseudoTerminal) {
  ASSERT_FALSE(PcPortDevice(7).empty());
  HANDLE h = CreateFileA("COM7", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  ASSERT_TRUE(GetCommState(h, &dcb));
  dcb.BaudRate = 9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  ASSERT_TRUE(SetCommState(h, &dcb));
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hi", 2, &n, nullptr));
  clock_.Advance(3);
  EXPECT_EQ(Text(SerialReceive("0/4:0/B")), "hi");
  Send("0/4:0/B", "ok");
  COMMTIMEOUTS t = {0, 0, 500, 0, 0};
  ASSERT_TRUE(SetCommTimeouts(h, &t));
  char buffer[8] = {};
  ASSERT_TRUE(ReadFile(h, buffer, 2, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "ok");
  // Another rate on the PC's side garbles what arrives.
  dcb.BaudRate = 19200;
  ASSERT_TRUE(SetCommState(h, &dcb));
  ASSERT_TRUE(WriteFile(h, "x", 1, &n, nullptr));
  clock_.Advance(3);
  auto got = SerialReceive("0/4:0/B");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].flags, serial_flag::kFraming);
  CloseHandle(h);
}

// The older family's module slots (b/s/P) and a board's links (b/L/P) take the same wiring
// keys as the newer family's modules; either spelling of a slot's address names its port.
const char* kOlderBench = R"({"boards": [
  {"board": 1, "kind": "QVX-8", "modules": [
    {"slot": 4, "type": 901, "can": {"CAN0": "a"}, "ethernet": {"ETH": "lab"}},
    {"slot": 5, "type": 900, "serial": {"A": "crossed"}},
    {"slot": 6, "type": 900, "serial": {"B": "loopback"}},
    {"slot": 7, "type": 900}]},
  {"board": 3, "kind": "QVX-6", "links": {
    "A": {"can": {"CAN0": "a"}},
    "B": {"serial": {"S": "crossed"}},
    "D": {"serial": {"S": "loopback"}, "wireFaults": {"S": {"garbledFirst": true}}},
    "E": {"ethernet": {"ETH": "lab"}}}}],
 "cables": [{"name": "short", "a": "1/7:0/A", "b": "3/F/S"}]})";

class OlderFamilyWires : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    AddPortModel(DeclarePorts);
    UseBenchJson(kOlderBench);
  }
  void TearDown() override {
    Bench::Install(nullptr);
    RemovePortModel(DeclarePorts);
    VirtualClockTest::TearDown();
  }
};

TEST_F(OlderFamilyWires, SlotsAndLinksTakeTheWiringKeys) {
  struct Case {
    PortKind kind;
    const char* from;
    const char* to;
    std::string arrives;  // what the other end takes ("" nothing)
  } cases[] = {
      {PortKind::Serial, "1/5/A", "1/5/B", "x"},        // a slot's "crossed"
      {PortKind::Serial, "1/5:0/B", "1/5:0/A", "x"},    // the other spelling, the other way
      {PortKind::Serial, "1/6/B", "1/6/B", "x"},        // a slot's "loopback"
      {PortKind::Serial, "1/6/A", "1/6/B", ""},         // "open" by default
      {PortKind::Serial, "3/B/S", "3/C/S", "x"},        // a link's "crossed" to the board's next channel
      {PortKind::Serial, "3/C/S", "3/B/S", "x"},
      {PortKind::Serial, "3/D/S", "3/D/S", std::string(1, char(~'x'))},  // a link's loopback and its fault
      {PortKind::Serial, "1/7/A", "3/F/S", "x"},        // a cable named with the slot's other spelling
      {PortKind::Serial, "3/F/S", "1/7/A", "x"},
      {PortKind::Can, "3/A/CAN0", "1/4/CAN0", "x"},     // a link and a slot on bus "a"
      {PortKind::Can, "1/4:0/CAN0", "3/A/CAN0", "x"},
      {PortKind::Can, "1/4/CAN1", "1/4/CAN0", ""},      // a bus of its own
      {PortKind::Ethernet, "3/E/ETH", "1/4/ETH", "x"},  // a link and a slot on segment "lab"
      {PortKind::Ethernet, "1/4/ETH1", "3/E/ETH", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    std::string got;
    if (c.kind == PortKind::Serial) {
      SerialSettings s;
      ASSERT_EQ(SetSerialSettings(c.from, s), WireResult::kOk);
      ASSERT_EQ(SetSerialSettings(c.to, s), WireResult::kOk);
      const uint8_t x = 'x';
      ASSERT_EQ(SerialSend(c.from, &x, 1), WireResult::kOk);
      clock_.Advance(5);
      for (const SerialChar& ch : SerialReceive(c.to)) got.push_back(char(ch.value));
    } else if (c.kind == PortKind::Can) {
      ASSERT_EQ(CanInit(c.from, 500000), WireResult::kOk);
      ASSERT_EQ(CanInit(c.to, 500000), WireResult::kOk);
      CanFrame f;
      f.id = 0x10;
      f.length = 1;
      f.data[0] = 'x';
      ASSERT_EQ(CanSend(c.from, f), WireResult::kOk);
      clock_.Advance(5);
      if (auto r = CanReceive(c.to)) got.push_back(char(r->data[0]));
    } else {
      ASSERT_EQ(EthConfigure(c.from, {2, 0, 0, 0, 0, 1}, 100, false), WireResult::kOk);
      ASSERT_EQ(EthConfigure(c.to, {2, 0, 0, 0, 0, 2}, 100, false), WireResult::kOk);
      EthFrame f;
      f.destination = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
      f.payload.assign(46, 'x');
      ASSERT_EQ(EthSend(c.from, f), WireResult::kOk);
      clock_.Advance(5);
      if (auto r = EthReceive(c.to)) got.push_back(char(r->payload[0]));
    }
    EXPECT_EQ(got, c.arrives);
  }
}

// A second process sees what the first sent and the cables it plugged.
// (serial characters, a CAN frame, an Ethernet frame, a cable's state: every kind of item
// that the shared state holds)
TEST_F(Wires, ASecondProcessSeesWhatTheFirstSent) {
  // No PC port: its serving thread would run while the test forks, and the child could
  // inherit a lock (the allocator's) that the thread held.
  std::string text = kBench;
  text.replace(text.find("\"COM7\""), 6, "\"0/2:0/B\"");
  UseBenchJson(text);
  Set("0/1:0/A", Line(115200));
  Set("0/1:0/B", Line(115200));
  const std::string canA = "0/6:0/CAN0", canB = "0/7:0/CAN0", ethA = "0/6:0/ETH", ethB = "0/7:0/ETH";
  ASSERT_EQ(CanInit(canB, 500000), WireResult::kOk);
  ASSERT_EQ(EthConfigure(ethB, {2, 0, 0, 0, 0, 2}, 100, false), WireResult::kOk);
  CanFrame can;
  can.id = 0x321;
  can.length = 3;
  can.data = {7, 8, 9};
  EthFrame eth;
  eth.destination = {2, 0, 0, 0, 0, 2};
  eth.source = {2, 0, 0, 0, 0, 1};
  eth.type = 0x0800;
  eth.payload.assign(60, 0x5A);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Bench::Install(nullptr);
    UseBenchJson(text);
    const uint8_t hello[] = {'h', 'i'};
    bool ok = SerialSend("0/1:0/A", hello, 2) == WireResult::kOk && SetCablePlugged("link", true, nullptr) &&
              CanInit(canA, 500000) == WireResult::kOk && CanSend(canA, can) == WireResult::kOk &&
              EthConfigure(ethA, {2, 0, 0, 0, 0, 1}, 100, false) == WireResult::kOk &&
              EthSend(ethA, eth) == WireResult::kOk;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // (Each process has its own virtual clock: the child's may have moved on while it started.)
  std::optional<CanFrame> gotCan;
  std::optional<EthFrame> gotEth;
  EXPECT_TRUE(clock_.AdvanceUntil([&] {
    if (!gotCan) gotCan = CanReceive(canB);
    if (!gotEth) gotEth = EthReceive(ethB);
    return SerialPending("0/1:0/B") == 2 && gotCan && gotEth;
  }, 1000, 1));
  EXPECT_EQ(Text(SerialReceive("0/1:0/B")), "hi");
  EXPECT_EQ(CablePlugged("link"), true);
  ASSERT_TRUE(gotCan && gotEth);
  EXPECT_EQ(gotCan->id, 0x321u);
  EXPECT_EQ(gotCan->length, 3);
  EXPECT_EQ(gotCan->data, can.data);
  EXPECT_EQ(gotEth->source, eth.source);
  EXPECT_EQ(gotEth->type, 0x0800);
  EXPECT_EQ(gotEth->payload, eth.payload);
}

// Two processes, each inside a change of its own board, send over a cable between modules
// on adapters of the two boards: neither waits for the board the other holds.
TEST_F(Wires, ProcessesChangingTheirOwnBoardsDoNotWaitForEachOther) {
  const char* twoBoards = R"({"boards": [
    {"board": 0, "kind": "ORB-238", "modules": [{"slot": 3, "kind": "T-X01"}, {"slot": 3, "layer": 1, "type": 900}]},
    {"board": 1, "kind": "ORB-238", "modules": [{"slot": 3, "kind": "T-X01"}, {"slot": 3, "layer": 1, "type": 900}]}],
   "cables": [{"name": "x", "a": "0/3:1/A", "b": "1/3:1/A"}]})";
  UseBenchJson(twoBoards);
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  auto tell = [](int fd) { return write(fd, "x", 1) == 1; };
  auto hear = [](int fd) {  // within 10 s
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    return poll(&p, 1, 10000) == 1 && read(fd, &c, 1) == 1;
  };
  // Inside a change of `board`: says so, waits until the other process is inside its own,
  // then sends on its end of the cable.
  auto sendInsideAChange = [&](uint16_t board, int out, int in, const char* port) {
    return Bench::Current()->ChangeVolatile(board, [&](Board&) {
      if (!tell(out) || !hear(in)) return Code{1};
      const uint8_t hi[] = {'h', 'i'};
      return SerialSend(port, hi, 2) == WireResult::kOk ? Code{0} : Code{2};
    });
  };
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // a child that waits forever ends
    Bench::Install(nullptr);
    UseBenchJson(twoBoards);
    _exit(tell(toParent[1]) && sendInsideAChange(1, toParent[1], toChild[0], "1/3:1/A") == 0 ? 0 : 1);
  }
  ASSERT_TRUE(hear(toParent[0]));  // the child's bench is up
  EXPECT_EQ(sendInsideAChange(0, toChild[1], toParent[0], "0/3:1/A"), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
  // (Each process has its own virtual clock: the child's may have moved on while it started.)
  EXPECT_TRUE(clock_.AdvanceUntil(
      [] { return SerialPending("0/3:1/A") == 2 && SerialPending("1/3:1/A") == 2; }, 1000, 1));
  EXPECT_EQ(Text(SerialReceive("0/3:1/A")), "hi");
  EXPECT_EQ(Text(SerialReceive("1/3:1/A")), "hi");
}

TEST(WiresBenchFile, BadWiringStopsTheStart) {
  AddPortModel(DeclarePorts);
  const std::string head = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [{"slot": 1, "type": 900)";
  const std::string net = R"(}, {"slot": 2, "type": 901)";
  const std::string qvx6 = R"({"boards": [{"board": 3, "kind": "QVX-6", "links": {)";
  struct Case {
    std::string json;
    const char* message;
  } cases[] = {
      {head + R"(, "serial": {"C": "crossed"}}]}]})",
       "/boards/0/modules/0/serial/C: this module has no port \"C\""},
      {head + R"(, "can": {"A": "x"}}]}]})", "/boards/0/modules/0/can/A: port \"A\" is a serial port, not a CAN port"},
      {head + R"(, "serial": {"A": "twisted"}}]}]})",
       "/boards/0/modules/0/serial/A: \"crossed\", \"loopback\" or \"open\" is expected"},
      {head + R"(, "wireFaults": {"A": {"lostEvery": -1}}}]}]})",
       "/boards/0/modules/0/wireFaults/A/lostEvery: a number of 0 or more is expected"},
      {head + R"(, "wireFaults": {"A": {"stuckModem": {"RI": true}}}}]}]})",
       "/boards/0/modules/0/wireFaults/A/stuckModem/RI: RTS, DTR, CTS, DSR or DCD is expected"},
      {head + R"(}]}], "cables": [{"name": "c", "a": "1/1:0/A", "b": "0/1:0/B"}]})", "/cables/0/a: there is no board 1"},
      {head + R"(}]}], "cables": [{"name": "c", "a": "0/1:1/A", "b": "0/1:0/B"}]})",
       "/cables/0/a: board 0 has no module at slot 1 layer 1"},
      {head + R"(}]}], "cables": [{"name": "c", "a": "0/1:0/A", "b": "0/1:0/X"}]})",
       "/cables/0/b: the module at board 0 slot 1 layer 0 has no port \"X\""},
      {head + net + R"(}]}], "cables": [{"name": "c", "a": "0/1:0/A", "b": "0/2:0/CAN0"}]})",
       "/cables/0/b: \"0/2:0/CAN0\" is a CAN port, \"0/1:0/A\" a serial port"},
      {head + net + R"(}]}], "cables": [{"name": "c", "a": "COM3", "b": "0/2:0/ETH"}]})",
       "/cables/0/b: \"0/2:0/ETH\" is an Ethernet port, \"COM3\" a serial port"},
      {head + R"(}]}], "cables": [{"name": "c", "a": "0/1/A/x", "b": "0/1:0/B"}]})",
       "/cables/0/a: the module at board 0 slot 1 layer 0 has no port \"A/x\""},
      {head + R"(}]}], "cables": [{"name": "c", "a": "zero", "b": "0/1:0/B"}]})",
       "/cables/0/a: \"zero\" is not a port's address (board/slot:layer/port, board/slot/port, board/link/port or COMn)"},
      {head + R"(}]}], "cables": [{"name": "c", "a": "0/1:0/A", "b": "0/1:0/B"}, {"name": "c", "a": "0/1:0/A", "b": "0/1:0/B"}]})",
       "/cables/1/name: cable \"c\" appears twice"},
      {head + R"(}]}], "cables": [{"name": "c", "a": "0/1:0/A", "b": "0/1:0/B", "plugged": 1}]})",
       "/cables/0/plugged: true or false is expected"},
      // An older-family board's links and module slots.
      {qvx6 + R"("Z": {"can": {"CAN0": "a"}}}}]})", "/boards/0/links/Z: this board has no link \"Z\""},
      {qvx6 + R"("AB": {}}}]})", "/boards/0/links/AB: this board has no link \"AB\""},
      {qvx6 + R"("A": {"can": {"CAN9": "a"}}}}]})", "/boards/0/links/A/can/CAN9: this link has no port \"CAN9\""},
      {qvx6 + R"("B": {"can": {"S": "a"}}}}]})", "/boards/0/links/B/can/S: port \"S\" is a serial port, not a CAN port"},
      {qvx6 + R"("B": {"serial": 5}}}]})", "/boards/0/links/B/serial: an object of ports is expected"},
      {qvx6 + R"("B": {"serial": {"S": "twisted"}}}}]})",
       "/boards/0/links/B/serial/S: \"crossed\", \"loopback\" or \"open\" is expected"},
      {qvx6 + R"("E": {"ethernet": {"ETH": ""}}}}]})", "/boards/0/links/E/ethernet/ETH: a bus or segment name is expected"},
      {qvx6 + R"("E": {"wireFaults": {"ETH": {"lostEvery": -1}}}}}]})",
       "/boards/0/links/E/wireFaults/ETH/lostEvery: a number of 0 or more is expected"},
      {qvx6 + R"("A": 1}}]})", "/boards/0/links/A: an object is expected"},
      {R"({"boards": [{"board": 3, "kind": "QVX-6", "links": []}]})", "/boards/0/links: an object of links is expected"},
      {R"({"boards": [{"board": 1, "kind": "QVX-8", "modules": [{"slot": 4, "type": 901, "can": {"ETH": "a"}}]}]})",
       "/boards/0/modules/0/can/ETH: port \"ETH\" is an Ethernet port, not a CAN port"},
      {R"({"boards": [{"board": 1, "kind": "QVX-8", "modules": [{"slot": 4, "type": 901, "ethernet": {"ETH2": "a"}}]}]})",
       "/boards/0/modules/0/ethernet/ETH2: this module has no port \"ETH2\""},
      {qvx6 + R"(}}], "cables": [{"name": "c", "a": "3/B/S", "b": "3/A/CAN9"}]})",
       "/cables/0/b: board 3 has no port \"CAN9\" on a link A"},
      {qvx6 + R"(}}], "cables": [{"name": "c", "a": "3/B/S", "b": "3/A/CAN0"}]})",
       "/cables/0/b: \"3/A/CAN0\" is a CAN port, \"3/B/S\" a serial port"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Bench::FromText(c.json, "(t)", &error)) << c.json;
    EXPECT_EQ(error, std::string("bench file (t): ") + c.message);
  }
  std::string error;
  EXPECT_TRUE(Bench::FromText(head + R"(}]}], "cables": [{"name": "c", "a": "0/1/A", "b": "COM4"}]})", "(t)", &error))
      << error;
  RemovePortModel(DeclarePorts);
}

}  // namespace
