// The T-S03's line channels over the bench's serial lines, on the virtual clock: the open
// record's codes on the port's line, characters between the crossed channels after their
// time on the line, the error flags (framing, parity, overflow, break) that stop writes and
// reads until information 74 reads them, the RS-485 driver between controls 171 and 172,
// RTS/CTS flow control holding bytes until CTS rises, and the lines closed with their handles;
// the ESCC's register channels setting the line and carrying bytes, and the receive interrupt.
#include <gtest/gtest.h>

#include <atomic>

#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/serial_module.h"
#include "bench/wires.h"
#include "orbw32.h"
#include "testing/clock.h"

namespace {

// Slot 4: channels crossed; slot 5: A on a loopback plug, B open; slot 6: a cable between
// its own channels, unplugged.
const char* kBench = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
  {"slot": 3, "kind": "ORB-P11"},
  {"slot": 4, "kind": "T-S03", "variant": 1, "serial": {"A": "crossed"}},
  {"slot": 5, "kind": "T-S03", "variant": 1, "serial": {"A": "loopback"}},
  {"slot": 6, "kind": "T-S03", "variant": 1}]}],
  "cables": [{"name": "null-modem", "a": "0/6:0/A", "b": "0/6:0/B", "plugged": false}]})";

constexpr DWORD kLineErrors = 0xA7E0;

struct Line {
  WORD type = 1, flow = 1, size = 8, stop = 1, parity = 1;
  DWORD baud = 9600;
};

std::vector<uint8_t> Record(WORD channel, const Line& l) {
  std::vector<uint8_t> r(68, 0);
  auto put16 = [&](int at, WORD v) {
    r[size_t(at)] = uint8_t(v);
    r[size_t(at) + 1] = uint8_t(v >> 8);
  };
  auto put32 = [&](int at, DWORD v) {
    for (int i = 0; i < 4; ++i) r[size_t(at + i)] = uint8_t(v >> (8 * i));
  };
  put16(0, 1);
  put16(2, channel);
  put16(4, 0x0802);
  put16(10, 0x41);
  put16(12, 4);
  put16(14, 4);
  put16(16, l.type);
  put16(22, 1);
  put16(30, l.flow);
  put16(34, l.size);
  put16(36, l.stop);
  put16(38, l.parity);
  put32(44, l.baud);
  put32(48, 512);
  put32(52, 512);
  return r;
}

class SerialChannels : public krt::testing::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    bench::UseBenchJson(kBench);
    ASSERT_EQ(orb_connect_cpu(0, 3, 0, nullptr, &cpu_), 0u);
    for (WORD slot : {4, 5, 6}) ASSERT_EQ(orb_load_mdd(cpu_, slot, 0, 0, 0x8054, nullptr, &mdd_[slot]), 0u);
  }
  void TearDown() override {
    for (DWORD& h : open_)
      if (h) orb_close_channel(&h);
    orb_exit_cpu(&cpu_);
    bench::Bench::Install(nullptr);
  }
  // Opens a channel of the module at `slot`; its handle, 0 when the driver refused.
  DWORD Open(WORD slot, WORD channel, const Line& line = {}, DWORD* code = nullptr) {
    std::vector<uint8_t> r = Record(channel, line);
    DWORD h = 0;
    DWORD c = orb_open_channel(mdd_[slot], 68, r.data(), nullptr, nullptr, &h);
    if (code) *code = c;
    if (!c) open_.push_back(h);
    return c ? 0 : h;
  }
  static DWORD Write(DWORD h, const std::string& text) {
    DWORD n = DWORD(text.size());
    return orb_write_channel_block(h, &n, text.data());
  }
  static DWORD Read(DWORD h, std::string* out, DWORD max = 200) {
    std::vector<char> buffer(max + 1, 0);
    DWORD n = max;
    DWORD c = orb_read_channel_block(h, &n, buffer.data());
    out->assign(buffer.data(), c ? 0 : n);
    return c;
  }
  static DWORD Flags(DWORD h) {
    DWORD n = 4, flags = 0xFFFFFFFF;
    EXPECT_EQ(orb_channel_info(h, 74, &n, &flags), 0u);
    EXPECT_EQ(n, 4u);
    return flags;
  }
  // What has arrived at h once `text`'s characters had their time on the line.
  std::string ReceiveAfter(DWORD h, size_t chars, uint32_t baud = 9600) {
    clock_.Advance(int64_t(chars * 10 * 1000 / baud) + 2);
    std::string got;
    EXPECT_EQ(Read(h, &got), 0u);
    return got;
  }
  static std::string Port(WORD slot, const char* p) { return "0/" + std::to_string(slot) + ":0/" + p; }

  DWORD cpu_ = 0;
  DWORD mdd_[8] = {};
  std::vector<DWORD> open_;
};

TEST_F(SerialChannels, TheRecordsCodesSetTheLine) {
  struct Case {
    Line line;
    bench::SerialSettings expected;
  };
  using bench::LineType;
  using bench::Parity;
  const Case cases[] = {
      {{}, {LineType::Rs232, 9600, 8, Parity::None, 2, true, true}},
      {{2, 1, 1, 2, 2, 1200}, {LineType::Rs422, 1200, 5, Parity::Even, 3, true, true}},
      {{4, 1, 2, 4, 4, 19200}, {LineType::Rs485, 19200, 6, Parity::Odd, 4, true, false}},
      {{1, 1, 4, 1, 8, 300}, {LineType::Rs232, 300, 7, Parity::Space, 2, true, true}},
      {{1, 1, 8, 1, 16, 57600}, {LineType::Rs232, 57600, 8, Parity::Mark, 2, true, true}},
  };
  for (const Case& c : cases) {
    DWORD h = Open(4, 1, c.line);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(bench::GetSerialSettings(Port(4, "B")), c.expected) << c.line.baud;
    ASSERT_EQ(orb_close_channel(&h), 0u);
  }
  // Baud rate 0: the line type only; rate and format stay the ESCC's.
  DWORD h = Open(4, 1, {2, 1, 1, 2, 2, 1200});
  ASSERT_EQ(orb_close_channel(&h), 0u);
  ASSERT_NE(Open(4, 1, {1, 1, 0, 0, 0, 0}), 0u);
  EXPECT_EQ(bench::GetSerialSettings(Port(4, "B")),
            (bench::SerialSettings{LineType::Rs232, 1200, 5, Parity::Even, 3, true, true}));
  // A code the line does not take refuses the record.
  for (const Line& bad : {Line{3}, Line{1, 1, 3}, Line{1, 1, 8, 8}, Line{1, 1, 8, 1, 32}}) {
    DWORD code = 0;
    EXPECT_EQ(Open(5, 0, bad, &code), 0u);
    EXPECT_EQ(code, 0x1402u);
  }
}

TEST_F(SerialChannels, CharactersCrossToTheOtherChannelAfterTheirTimeOnTheLine) {
  DWORD a = Open(4, 0), b = Open(4, 1);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(Write(a, "Hello"), 0u);
  clock_.Advance(4);  // a character of 10 bits takes 1.04 ms at 9600 bit/s: three have passed
  std::string got;
  ASSERT_EQ(Read(b, &got), 0u);
  EXPECT_EQ(got, "Hel");
  clock_.Advance(2);
  ASSERT_EQ(Read(b, &got, 1), 0u);
  EXPECT_EQ(got, "l");  // at most the count asked; the rest waits
  ASSERT_EQ(Read(b, &got), 0u);
  EXPECT_EQ(got, "o");
  // Back the other way, and nothing echoed to the sender.
  ASSERT_EQ(Write(b, "ok"), 0u);
  EXPECT_EQ(ReceiveAfter(a, 2), "ok");
  EXPECT_EQ(ReceiveAfter(b, 0), "");
  // A loopback plug returns a channel's characters to itself.
  DWORD looped = Open(5, 0);
  ASSERT_EQ(Write(looped, "xy"), 0u);
  EXPECT_EQ(ReceiveAfter(looped, 2), "xy");
  // An empty write sends nothing and succeeds.
  DWORD none = 0;
  EXPECT_EQ(orb_write_channel_block(a, &none, nullptr), 0u);
  EXPECT_EQ(ReceiveAfter(b, 1), "");
  EXPECT_EQ(orb_read_channel_ulong(a, &none), 0x1405u);  // a line has no typed values
}

TEST_F(SerialChannels, ErrorFlagsStopWritesAndReadsUntilRead) {
  struct Case {
    const char* name;
    Line receiver;
    DWORD flag;
  };
  const Case cases[] = {
      {"baud rate", {1, 1, 8, 1, 1, 4800}, bench::serial_error::kFraming},
      {"parity", {1, 1, 8, 1, 2, 9600}, bench::serial_error::kParity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD a = Open(4, 0), b = Open(4, 1, c.receiver);
    ASSERT_EQ(Write(a, "ab"), 0u);
    clock_.Advance(10);
    std::string got;
    EXPECT_EQ(Write(b, "x"), kLineErrors);  // nothing sent
    EXPECT_EQ(Read(b, &got), kLineErrors);  // the bytes kept
    EXPECT_EQ(Flags(b), c.flag);
    EXPECT_EQ(Flags(b), 0u);  // read and cleared
    EXPECT_EQ(Read(b, &got), 0u);
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(ReceiveAfter(a, 2), "");
    ASSERT_EQ(orb_close_channel(&a), 0u);
    ASSERT_EQ(orb_close_channel(&b), 0u);
  }
  // The receive queue takes 512 characters; those beyond it are dropped.
  DWORD a = Open(4, 0), b = Open(4, 1);
  const std::string many(600, 'z');
  ASSERT_EQ(Write(a, many), 0u);
  clock_.Advance(700);
  EXPECT_EQ(Flags(b), bench::serial_error::kOverflow);
  std::string got;
  ASSERT_EQ(Read(b, &got, 1000), 0u);
  EXPECT_EQ(got.size(), 512u);
  // A break from the other end.
  ASSERT_EQ(bench::JoinTestPort("probe", bench::PortKind::Serial, Port(5, "B")), bench::WireResult::kOk);
  DWORD open = Open(5, 1);
  ASSERT_EQ(bench::SerialSendBreak(bench::TestPort("probe")), bench::WireResult::kOk);
  clock_.Advance(5);
  EXPECT_EQ(Flags(open), bench::serial_error::kBreak);
  bench::LeaveTestPort("probe");
}

TEST_F(SerialChannels, AnRs485LineDrivesOnlyBetweenControls171And172) {
  const Line rs485{4};
  DWORD a = Open(4, 0, rs485), b = Open(4, 1, rs485);
  ASSERT_EQ(Write(a, "no"), 0u);
  EXPECT_EQ(ReceiveAfter(b, 2), "");  // receiving: its driver is off the pair
  ASSERT_EQ(orb_channel_control(a, 171, 0, nullptr), 0u);
  ASSERT_EQ(Write(a, "yes"), 0u);
  EXPECT_EQ(ReceiveAfter(b, 3), "yes");
  ASSERT_EQ(orb_channel_control(a, 172, 0, nullptr), 0u);
  ASSERT_EQ(Write(a, "no"), 0u);
  EXPECT_EQ(ReceiveAfter(b, 2), "");
  EXPECT_EQ(orb_channel_control(a, 184, 0, nullptr), 0u);
  EXPECT_EQ(orb_channel_control(a, 99, 0, nullptr), 0x1401u);
  // Refused as any call through the bench's faults.
  bench::Fault f;
  f.call = "orb_channel_control";
  f.code = 0x0A11;
  f.count = 2;
  bench::Bench::Current()->Inject(f);
  EXPECT_EQ(orb_channel_control(a, 171, 0, nullptr), 0x0A11u);
  EXPECT_EQ(orb_channel_control(a, 171, 0, nullptr), 0x0A11u);
  EXPECT_EQ(orb_channel_control(a, 171, 0, nullptr), 0u);
  EXPECT_TRUE(bench::GetSerialSettings(Port(4, "A"))->driverOn);
  // Closing leaves the pair.
  ASSERT_EQ(orb_close_channel(&a), 0u);
  EXPECT_FALSE(bench::GetSerialSettings(Port(4, "A"))->driverOn);
}

TEST_F(SerialChannels, RtsCtsHoldsBytesUntilCtsRises) {
  const Line rtsCts{1, 4};
  // An open line: the sender's CTS stays low, its bytes wait.
  DWORD a = Open(6, 0, rtsCts), b = Open(6, 1);
  EXPECT_FALSE(bench::GetModemInputs(Port(6, "A")).cts);
  ASSERT_EQ(Write(a, "held"), 0u);
  ASSERT_EQ(Write(a, "!"), 0u);
  EXPECT_EQ(ReceiveAfter(b, 20), "");
  // Plugged: B's RTS reaches A's CTS, and what waited leaves in order.
  ASSERT_TRUE(bench::SetCablePlugged("null-modem", true, nullptr));
  std::string got, part;
  EXPECT_TRUE(clock_.AdvanceUntil([&] {
    Read(b, &part);
    got += part;
    return got.size() >= 5;
  }, 100, 1));
  EXPECT_EQ(got, "held!");
  // Crossed, a channel whose other end is closed sees CTS low; its opening releases them.
  DWORD sender = Open(4, 0, rtsCts);
  ASSERT_EQ(Write(sender, "wait"), 0u);
  clock_.Advance(20);
  EXPECT_EQ(bench::SerialPending(Port(4, "B")), 0u);
  DWORD receiver = Open(4, 1);
  EXPECT_TRUE(bench::GetModemInputs(Port(4, "A")).cts);
  EXPECT_TRUE(clock_.AdvanceUntil([&] { return bench::SerialPending(Port(4, "B")) == 4; }, 100, 1));
  // Closing drops RTS once the line's last handle goes.
  DWORD second = Open(4, 1);
  ASSERT_EQ(orb_close_channel(&receiver), 0u);
  EXPECT_TRUE(bench::GetModemInputs(Port(4, "A")).cts);
  ASSERT_EQ(orb_close_channel(&second), 0u);
  EXPECT_FALSE(bench::GetModemInputs(Port(4, "A")).cts);
  ASSERT_EQ(orb_close_channel(&sender), 0u);
  // Without RTS/CTS the bytes go whatever CTS says.
  bench::SerialReceive(Port(4, "B"));
  for (WORD flow : {1, 2}) {
    DWORD h = Open(4, 0, {1, flow});
    ASSERT_EQ(Write(h, "go"), 0u);
    clock_.Advance(5);
    EXPECT_EQ(bench::SerialReceive(Port(4, "B")).size(), 2u) << flow;
    ASSERT_EQ(orb_close_channel(&h), 0u);
  }
}

// An ESCC register (kind 0x0A02) or receive interrupt (0x0B01) record of a channel.
std::vector<uint8_t> EsccRecord(WORD kind, WORD channel, WORD reg = 0) {
  std::vector<uint8_t> r(68, 0);
  r[2] = uint8_t(channel);
  r[4] = uint8_t(kind);
  r[5] = uint8_t(kind >> 8);
  r[6] = uint8_t(reg);
  return r;
}

std::atomic<int> g_interrupts{0};
void CALLBACK CountInterrupt(DWORD, void*, DWORD, void*) { ++g_interrupts; }

class EsccRegisters : public SerialChannels {
 protected:
  DWORD Register(WORD channel, WORD reg, OrbChannelCallback callback = nullptr, WORD kind = 0x0A02) {
    std::vector<uint8_t> r = EsccRecord(kind, channel, reg);
    DWORD h = 0;
    EXPECT_EQ(orb_open_channel(mdd_[4], 68, r.data(), callback, nullptr, &h), 0u);
    open_.push_back(h);
    return h;
  }
  void Set(WORD channel, std::initializer_list<std::pair<WORD, BYTE>> values) {
    for (auto [reg, v] : values) ASSERT_EQ(orb_write_channel_uchar(Register(channel, reg), v), 0u) << reg;
  }
};

// WR4 and WR11 to WR14 give the line its rate and format (PCLK / (2 x mode x (TC + 2)));
// WR3 or WR5 its character size. A record with baud rate 0 keeps what the registers set.
TEST_F(EsccRegisters, TheWriteRegistersSetTheLine) {
  using bench::LineType;
  using bench::Parity;
  struct Case {
    BYTE wr4, wr12, wr13, wr5;
    bench::SerialSettings expected;
  } cases[] = {
      {0x04, 0xC0, 0x00, 0x68, {LineType::Rs232, 19002, 8, Parity::None, 2, true, true}},
      {0x4D, 0x0A, 0x00, 0x28, {LineType::Rs232, 19200, 7, Parity::Odd, 4, true, true}},
      {0x07, 0xFE, 0x0B, 0x48, {LineType::Rs232, 1200, 6, Parity::Even, 2, true, true}},
  };
  Open(4, 0, {1, 1, 0, 0, 0, 0});
  for (const Case& c : cases) {
    Set(0, {{4, c.wr4}, {12, c.wr12}, {13, c.wr13}, {14, 0x03}, {5, c.wr5}});
    EXPECT_EQ(bench::GetSerialSettings(Port(4, "A")), c.expected) << int(c.wr4);
  }
  // With the generator off (WR14 bit 0) the rate stays.
  Set(0, {{14, 0x02}, {12, 0x00}});
  EXPECT_EQ(bench::GetSerialSettings(Port(4, "A"))->baud, 1200u);
}

// A byte written to WR8 arrives at the crossed channel's RR8 after its time on the line;
// RR0 bit 0 tells that one waits. Each byte that arrives calls the receive interrupt back
// once, while WR1 and WR9 ask for it.
TEST_F(EsccRegisters, BytesCrossAndInterruptOncePerByte) {
  Open(4, 0, {1, 1, 0, 0, 0, 0});
  Open(4, 1, {1, 1, 0, 0, 0, 0});
  for (WORD c : {0, 1}) Set(c, {{4, 0x04}, {11, 0x56}, {12, 0xC0}, {13, 0}, {14, 0x03}, {3, 0xC1}, {5, 0x68}});
  const DWORD tx = Register(0, 8), rx = Register(1, 8), rr0 = Register(1, 0);
  g_interrupts = 0;
  Register(1, 0, &CountInterrupt, 0x0B01);
  auto exchange = [&](BYTE b) {
    EXPECT_EQ(orb_write_channel_uchar(tx, b), 0u);
    clock_.Advance(2);  // 10 bits take 0.53 ms at 19002 bit/s
    BYTE status = 0, got = 0;
    EXPECT_EQ(orb_read_channel_uchar(rr0, &status), 0u);
    EXPECT_EQ(status & 1, 1);
    EXPECT_EQ(orb_read_channel_uchar(rx, &got), 0u);
    EXPECT_EQ(got, b);
    EXPECT_EQ(orb_read_channel_uchar(rr0, &status), 0u);
    EXPECT_EQ(status & 1, 0);
  };
  exchange(0xAA);
  Set(1, {{1, 0x10}});
  exchange(0xAA);
  Set(1, {{1, 0x00}, {9, 0x08}});
  exchange(0xAA);
  EXPECT_EQ(g_interrupts, 0) << "no interrupt until WR1 and WR9 both ask";
  Set(1, {{1, 0x10}});
  for (BYTE b : {0x55, 0x01, 0x80}) exchange(b);
  EXPECT_EQ(g_interrupts, 3);
  // A typed access to a line or an interrupt is refused.
  DWORD line = Open(4, 0, {1, 1, 0, 0, 0, 0});
  EXPECT_EQ(orb_write_channel_uchar(line, 1), 0x1405u);
}

}  // namespace
