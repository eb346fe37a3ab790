// The T-S03 synchronous-serial module (bench/serial_module.h): its two ESCC channels on the
// wires' serial lines, and its model among the adapter's modules (kModelTS03).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "bench/bench.h"
#include "bench/record.h"
#include "bench/registers.h"
#include "bench/serial_module.h"
#include "model.h"

namespace bench {

namespace {

// Where a channel keeps its state in the module's ports: 0x3000 + 0x400 x channel; the
// open record's bytes four to a word from 0, the state word, the count of held bytes and
// the held bytes four to a word.
constexpr uint32_t kChannelPorts = 0x3000, kChannelStride = 0x400;
// Held bytes start at 0x100 and the write registers further down sit at 0x340, so a channel has
// room for 0x240 = 576 held bytes before the two would overlap.
constexpr uint32_t kStateOffset = 0x50, kHeldCountOffset = 0x54, kHeldOffset = 0x100;
constexpr uint32_t kOpen = 1;
// Whole words only: a record size that is not a multiple of 4 would lose its last bytes when it is
// stored and read back.
constexpr uint32_t kRecordWords = kSerialRecordSize / 4;

// The record's fields the line takes.
constexpr uint32_t kChannelAt = 2, kKindAt = 4, kLineTypeAt = 16, kFlowAt = 30, kSizeAt = 34, kStopAt = 36,
                   kParityAt = 38, kBaudAt = 44;
// Kinds of a line's record: the plug-ins' and the production test's.
constexpr uint16_t kLineKinds[] = {0x0802, 0x0401};
constexpr uint16_t kRtsCts = 4;

bool ValidChannel(int channel) { return channel == 0 || channel == 1; }
uint32_t PortOf(int channel, uint32_t offset) { return kChannelPorts + kChannelStride * uint32_t(channel) + offset; }

// A port that was never set reads as 0, and the lookup does not create it. Erasing a channel's
// ports is therefore enough to make it closed with nothing held.
uint32_t Word(const Module& m, uint32_t port) {
  auto it = m.ports.find(port);
  return it == m.ports.end() ? 0 : it->second;
}

std::string Address(const Board& board, const Module& m, int channel) {
  return PortAddress(board, m, SerialModulePort(channel));
}

// The record's codes as the line's settings over `base` (its rate and format kept for a
// record with baud rate 0); false for a code the line does not take.
bool SettingsOf(const uint8_t* r, SerialSettings base, SerialSettings* out) {
  // The codes go into a copy, and `out` is written only after the last one is accepted, so a
  // refused record leaves the caller's settings as they were.
  SerialSettings s = base;
  switch (Get16(r, kLineTypeAt)) {
    case 1: s.type = LineType::Rs232; break;
    case 2: s.type = LineType::Rs422; break;
    case 4: s.type = LineType::Rs485; break;
    default: return false;
  }
  s.receiverOn = true;
  s.driverOn = s.type != LineType::Rs485;  // an RS-485 channel starts receiving
  // With baud rate 0 the size, stop and parity codes are not looked at, so a bad code among them
  // does not refuse the record.
  if (const uint32_t baud = Get32(r, kBaudAt)) {
    s.baud = baud;
    switch (Get16(r, kSizeAt)) {
      case 1: s.dataBits = 5; break;
      case 2: s.dataBits = 6; break;
      case 4: s.dataBits = 7; break;
      case 8: s.dataBits = 8; break;
      default: return false;
    }
    // Stop bits are counted in halves: 2 is one stop bit, 3 is one and a half, 4 is two.
    switch (Get16(r, kStopAt)) {
      case 1: s.stopHalves = 2; break;
      case 2: s.stopHalves = 3; break;
      case 4: s.stopHalves = 4; break;
      default: return false;
    }
    switch (Get16(r, kParityAt)) {
      case 1: s.parity = Parity::None; break;
      case 2: s.parity = Parity::Even; break;
      case 4: s.parity = Parity::Odd; break;
      case 8: s.parity = Parity::Space; break;
      case 16: s.parity = Parity::Mark; break;
      default: return false;
    }
  }
  *out = s;
  return true;
}

// Translates the wire's flags bit by bit into the driver's error bits. A flag without a
// counterpart here is dropped, so on its own it blocks neither a read nor a write.
uint32_t DriverFlags(uint8_t flags) {
  uint32_t out = 0;
  if (flags & serial_flag::kFraming) out |= serial_error::kFraming;
  if (flags & serial_flag::kBreak) out |= serial_error::kBreak;
  if (flags & serial_flag::kOverflow) out |= serial_error::kOverflow;
  if (flags & serial_flag::kParity) out |= serial_error::kParity;
  return out;
}

std::vector<uint8_t> Held(const Module& m, int channel) {
  // The stored count is capped at the buffer size, so a larger value in the port cannot make the
  // loop run past the buffer's words.
  const uint32_t n = std::min(Word(m, PortOf(channel, kHeldCountOffset)), kSerialBufferBytes);
  std::vector<uint8_t> out(n);
  // Byte i is in the word at i rounded down to 4, lowest byte first: byte 5 comes from offset
  // 0x104, shifted right by 8.
  for (uint32_t i = 0; i < n; ++i) out[i] = uint8_t(Word(m, PortOf(channel, kHeldOffset + (i & ~3u))) >> (8 * (i & 3)));
  return out;
}

// Replaces the whole held buffer. The old words must be erased first, because the new bytes are
// ORed in and would mix with what was left there.
void SetHeld(Module& m, int channel, const std::vector<uint8_t>& bytes) {
  const uint32_t old = Word(m, PortOf(channel, kHeldCountOffset));
  // The word count rounds up: 5 old bytes occupy 2 words, and both go.
  for (uint32_t i = 0; i < (old + 3) / 4; ++i) m.ports.erase(PortOf(channel, kHeldOffset + 4 * i));
  m.ports.erase(PortOf(channel, kHeldCountOffset));
  // An empty buffer leaves no ports behind, and the missing count then reads as 0.
  if (bytes.empty()) return;
  for (uint32_t i = 0; i < bytes.size(); ++i) {
    // The first access to a word creates it as 0, so bytes 0x11, 0x22 build up 0x2211.
    uint32_t& w = m.ports[PortOf(channel, kHeldOffset + (i & ~3u))];
    w |= uint32_t(bytes[i]) << (8 * (i & 3));
  }
  m.ports[PortOf(channel, kHeldCountOffset)] = uint32_t(bytes.size());
}

// True while output has to wait: the channel is open, its record asks for RTS/CTS flow control and
// the CTS input is off. A closed channel gives an empty record, so the size test must come before
// the field is read.
bool FlowHeld(const Board& board, const Module& m, int channel) {
  const std::vector<uint8_t> r = SerialLineRecord(m, channel);
  return r.size() == kSerialRecordSize && Get16(r.data(), kFlowAt) == kRtsCts &&
         !GetModemInputs(Address(board, m, channel)).cts;
}

// Any failure on the wire, whatever its cause, is reported as a missing port.
SerialLineResult WireLineResult(WireResult r) {
  return r == WireResult::kOk ? SerialLineResult::kOk : SerialLineResult::kNoPort;
}

// Its pins on the connector (channel B ten pins above channel A): the RS-232 signals and
// the RS-422 pairs.
constexpr int kDcd = 1, kDsr = 2, kRxd = 3, kRts = 4, kTxd = 5, kCts = 6, kDtr = 7, kGround = 9, kRi = 8, kClkio = 10;
// The RS-422 names are second names for RS-232 pins: TX+ is DTR's pin, TX- is TxD's, RX+ is RxD's
// and RX- is DCD's. For channel B, RxD and RX+ are both pin 13.
std::map<std::string, int> LinePins(int channel) {
  const int b = 10 * channel;
  return {{"DCD", kDcd + b}, {"DSR", kDsr + b}, {"RxD", kRxd + b}, {"RTS", kRts + b}, {"TxD", kTxd + b},
          {"CTS", kCts + b}, {"DTR", kDtr + b}, {"TX+", kDtr + b},  {"TX-", kTxd + b}, {"RX+", kRxd + b},
          {"RX-", kDcd + b}};
}

// ---- The T-S03 on the test adapter's nets ----

constexpr double kReceiverOhms = 5000, kDriverOhms = 300, kDriverVolts = 6, kGroundOhms = 1;
// Default of a current source: 12 V behind 10 ohms, limited to 4 mA. A value set through
// SetSerialSourceMilliamps replaces the limit.
constexpr double kSourceAmps = 0.004, kSourceVolts = 12, kSourceOhms = 10;
constexpr int kSourcePins[] = {25, 35, 29, 39};
constexpr int kInputPins[] = {kDcd, kDsr, kRxd, kCts, kRi, kClkio};
// Register offsets of channel A (channel B's 0x40 above).
constexpr uint16_t kControl = 0x02, kStatus = 0x04, kReadRegister = 0x20, kModemOut = 0x2A, kPointer = 0x3E;
constexpr uint16_t kChannelRegisters = 0x40;
constexpr uint16_t kRtsBit = 1u << 1, kDtrBit = 1u << 7, kCtsSelect = 0x60;
// Faults beside the channels' state: + pin, a stuck status level (0 or 1) and a source's
// value (microamperes).
constexpr uint32_t kStuckStatusPorts = 0x3800, kSourcePorts = 0x3840;

uint16_t Stored(const Module& m, int channel, uint16_t offset) {
  return StoredRegister(m, uint16_t(offset + kChannelRegisters * channel), 2);
}

// The latch has the layout Digital builds, with bit n for pin An, so bit 0 is unused.
bool Level(const Module& m, int pin) { return (m.inputLatch >> pin) & 1; }

// Ri and CLKio read inverted on the modules of this production state.
bool InvertedStatus(const Module& m) {
  // The text lies at bytes 10 to 20 of the area, hence the minimum of 21 bytes. It may fill all 11
  // bytes without a terminator, so its length is bounded by strnlen.
  auto it = m.eeprom.areas.find(27);
  if (it == m.eeprom.areas.end() || it->second.size() < 21) return false;
  const char* text = reinterpret_cast<const char*>(it->second.data() + 10);
  return std::string(text, strnlen(text, 11)) == "A3xooo";
}

uint16_t StatusWord(const Module& m, int channel) {
  const int b = 10 * channel;
  // Both select bits must be set for CTS to replace CLKio in bit 1 and Ri in bit 2; with only one
  // of them set the word still shows CLKio and Ri.
  const bool cts = (Stored(m, channel, kControl) & kCtsSelect) == kCtsSelect;
  bool bit1 = cts ? Level(m, kCts + b) : Level(m, kClkio + b);
  bool bit2 = cts ? Level(m, kCts + b) : Level(m, kRi + b);
  if (InvertedStatus(m)) {
    bit1 = !bit1;
    bit2 = !bit2;
  }
  // Bit 0 is the inverse of DSR. With DSR high, CTS selected and high and no inversion, the word
  // is 6.
  return uint16_t((Level(m, kDsr + b) ? 0 : 1) | (bit1 ? 2 : 0) | (bit2 ? 4 : 0));
}

// Computes the status word and the read register from the latched pins and returns the stored
// value for other offsets. A byte read takes half of the word: offset 0x45 is channel B's status
// word at 0x44, high byte.
uint16_t ReadRegisterOf(const Module& m, uint16_t offset, int width) {
  const uint16_t even = uint16_t(offset & ~1u);
  const int channel = even >= kChannelRegisters ? 1 : 0;
  const uint16_t local = uint16_t(even - kChannelRegisters * channel);
  uint16_t word = StoredRegister(m, even, 2);
  if (local == kStatus) word = StatusWord(m, channel);
  // Only register 0, chosen by the pointer's low four bits, has content here: 0x08 while DCD is
  // high. Any other pointer value reads 0.
  if (local == kReadRegister)
    word = (Stored(m, channel, kPointer) & 0x0F) == 0 && Level(m, kDcd + 10 * channel) ? 0x08 : 0;
  if (width == 2) return word;
  return uint16_t((offset & 1) ? word >> 8 : word & 0xFF);
}

void Loads(const Module& m, std::vector<PinLoad>& out) {
  for (int channel = 0; channel < 2; ++channel) {
    const int b = 10 * channel;
    GroundPin(m, kGround + b, kGroundOhms, out);
    for (int pin : kInputPins) PinToGround(out, pin + b, kReceiverOhms);
    // RTS and DTR follow the modem register's bits, +6 V when set and -6 V when clear, while TxD
    // stays at its idle -6 V.
    const uint16_t modem = Stored(m, channel, kModemOut);
    for (auto [pin, high] : {std::pair{kRts, (modem & kRtsBit) != 0}, std::pair{kTxd, false},
                             std::pair{kDtr, (modem & kDtrBit) != 0}}) {
      // Dead outputs are listed by connector pin, so channel B's RTS is 14, not 4. A dead one puts
      // no load on the net at all.
      if (m.pins.deadOutputs.count(uint16_t(pin + b))) continue;
      out.push_back({PinName(pin + b), "GND", kDriverOhms, high ? kDriverVolts : -kDriverVolts, {}});
    }
  }
  // Only variant 3 has the current sources.
  if (m.variant != 3) return;
  for (int pin : kSourcePins) {
    auto it = m.ports.find(kSourcePorts + uint32_t(pin));
    // The port holds microamperes: 4000 gives 0.004 A.
    const double amps = it == m.ports.end() ? kSourceAmps : it->second * 1e-6;
    out.push_back({PinName(pin), "GND", kSourceOhms, kSourceVolts, amps});
  }
}

// The receivers' levels, by pin (bit n for pin An).
std::optional<uint64_t> Digital(const Module& m, const AdapterSolution& s) {
  uint64_t levels = 0;
  for (int channel = 0; channel < 2; ++channel)
    for (int input : kInputPins) {
      const int pin = input + 10 * channel;
      bool high = s.Pin(pin) > kModemThreshold;
      // A stuck level overrides whatever the net's voltage says, and it applies only to the input
      // pins walked here.
      if (auto it = m.ports.find(kStuckStatusPorts + uint32_t(pin)); it != m.ports.end()) high = it->second != 0;
      if (high) levels |= 1ull << pin;
    }
  return levels;
}

bool Handles(const Module& m) { return IsSerialModule(m); }

}  // namespace

// A level of false is stored as 0, which is not the same as no entry: without one the pin follows
// its net, with a 0 it is stuck low.
void SetSerialStuckStatus(Module& m, int pin, bool level) { m.ports[kStuckStatusPorts + uint32_t(pin)] = level ? 1 : 0; }
void SetSerialSourceMilliamps(Module& m, int pin, double milliamps) {
  // Kept as whole microamperes, so 2.5 mA is stored as 2500; a negative current becomes 0.
  m.ports[kSourcePorts + uint32_t(pin)] = uint32_t(std::lround(std::max(0.0, milliamps) * 1000));
}

// The null entry is the analog reading, which this module lacks. Register writes are simply
// stored, and Loads and StatusWord pick up the control and modem bits from there.
const ModuleModel kModelTS03 = {Handles, Loads, nullptr, Digital, ReadRegisterOf, StoreRegister};

bool IsSerialModule(const Module& m) { return m.type == kSerialModuleType && !m.adapter; }

std::string SerialModulePort(int channel) { return channel == 0 ? "A" : channel == 1 ? "B" : ""; }

void DeclareSerialModulePorts(const Board&, const Module* module, std::vector<PortSpec>& out) {
  if (!module || !IsSerialModule(*module)) return;
  for (int c = 0; c < 2; ++c) out.push_back({SerialModulePort(c), PortKind::Serial, LinePins(c), kSerialBufferBytes});
}

std::optional<int> SerialLineChannel(const uint8_t* record, uint32_t size) {
  // The size is checked before any field is read, so a short record is never read past its end.
  if (!record || size != kSerialRecordSize) return std::nullopt;
  const uint16_t kind = Get16(record, kKindAt), channel = Get16(record, kChannelAt);
  if (std::find(std::begin(kLineKinds), std::end(kLineKinds), kind) == std::end(kLineKinds) || channel > 1)
    return std::nullopt;
  return channel;
}

// Opens the channel or opens it anew. The record and the open state are stored only after the port
// has taken the settings, so an early return leaves the stored state unchanged.
SerialLineResult OpenSerialLine(const Board& board, Module& m, int channel, const uint8_t* record) {
  if (!ValidChannel(channel) || !record) return SerialLineResult::kBadRecord;
  const std::string port = Address(board, m, channel);
  // The present settings serve two ends: they show that the port exists, and they supply the rate
  // and format for a record with baud rate 0.
  const std::optional<SerialSettings> now = GetSerialSettings(port);
  if (!now) return SerialLineResult::kNoPort;
  SerialSettings s;
  if (!SettingsOf(record, *now, &s)) return SerialLineResult::kBadRecord;
  if (SerialLineResult r = WireLineResult(SetSerialSettings(port, s)); r != SerialLineResult::kOk) return r;
  SetModemOutputs(port, true, false);
  for (uint32_t i = 0; i < kRecordWords; ++i) m.ports[PortOf(channel, 4 * i)] = Get32(record, 4 * i);
  m.ports[PortOf(channel, kStateOffset)] = kOpen;
  // Bytes held under an earlier record must not go out under the new one.
  SetHeld(m, channel, {});
  return SerialLineResult::kOk;
}

void CloseSerialLine(const Board& board, Module& m, int channel) {
  if (!ValidChannel(channel)) return;
  const std::string port = Address(board, m, channel);
  // An RS-485 channel left transmitting would keep driving the shared pair, so its driver is
  // switched off before the state is dropped.
  if (std::optional<SerialSettings> s = GetSerialSettings(port); s && s->type == LineType::Rs485 && s->driverOn) {
    s->driverOn = false;
    SetSerialSettings(port, *s);
  }
  SetModemOutputs(port, false, false);
  SetHeld(m, channel, {});
  for (uint32_t i = 0; i < kRecordWords; ++i) m.ports.erase(PortOf(channel, 4 * i));
  m.ports.erase(PortOf(channel, kStateOffset));
}

bool SerialLineOpen(const Module& m, int channel) {
  return ValidChannel(channel) && (Word(m, PortOf(channel, kStateOffset)) & kOpen) != 0;
}

// Rebuilds the record from its words. A closed channel gives an empty vector, so callers have to
// check the size before reading fields.
std::vector<uint8_t> SerialLineRecord(const Module& m, int channel) {
  if (!SerialLineOpen(m, channel)) return {};
  std::vector<uint8_t> r(kSerialRecordSize);
  for (uint32_t i = 0; i < kRecordWords; ++i) Put32(r.data(), 4 * i, Word(m, PortOf(channel, 4 * i)));
  return r;
}

// Sends the data, or holds it while CTS is off. Pending line errors refuse the write until
// SerialLineErrors clears them.
SerialLineResult WriteSerialLine(const Board& board, Module& m, int channel, const uint8_t* data, uint32_t size) {
  if (!SerialLineOpen(m, channel)) return SerialLineResult::kNotOpen;
  const std::string port = Address(board, m, channel);
  if (DriverFlags(SerialFlags(port))) return SerialLineResult::kLineErrors;
  std::vector<uint8_t> held = Held(m, channel);
  if (FlowHeld(board, m, channel)) {
    // All or nothing: if the data does not fit beside what is already held, none of it is taken.
    if (held.size() + size > kSerialBufferBytes) return SerialLineResult::kBufferFull;
    held.insert(held.end(), data, data + size);
    SetHeld(m, channel, held);
    return SerialLineResult::kOk;
  }
  // CTS is on again, so the older held bytes go first to keep the stream in order. A write of size
  // 0 can therefore still send them.
  if (!held.empty()) {
    SetHeld(m, channel, {});
    if (SerialLineResult r = WireLineResult(SerialSend(port, held.data(), held.size())); r != SerialLineResult::kOk)
      return r;
  }
  return size ? WireLineResult(SerialSend(port, data, size)) : SerialLineResult::kOk;
}

SerialLineResult ReadSerialLine(const Board& board, const Module& m, int channel, uint32_t max,
                                std::vector<uint8_t>* out) {
  // Cleared before the checks, so the caller finds no old bytes after a failure.
  out->clear();
  if (!SerialLineOpen(m, channel)) return SerialLineResult::kNotOpen;
  const std::string port = Address(board, m, channel);
  if (DriverFlags(SerialFlags(port))) return SerialLineResult::kLineErrors;
  for (const SerialChar& c : SerialReceive(port, max)) out->push_back(c.value);
  return SerialLineResult::kOk;
}

// Returns the errors as they stood before clearing. It does not need an open line, only a valid
// channel.
uint32_t SerialLineErrors(const Board& board, const Module& m, int channel, bool clear) {
  if (!ValidChannel(channel)) return 0;
  const std::string port = Address(board, m, channel);
  const uint32_t flags = DriverFlags(SerialFlags(port));
  if (clear && flags) ClearSerialFlags(port, 0xFF);
  return flags;
}

SerialLineResult DriveSerialLine(const Board& board, const Module& m, int channel, bool transmitting) {
  if (!SerialLineOpen(m, channel)) return SerialLineResult::kNotOpen;
  const std::string port = Address(board, m, channel);
  std::optional<SerialSettings> s = GetSerialSettings(port);
  if (!s) return SerialLineResult::kNoPort;
  if (s->type != LineType::Rs485) return SerialLineResult::kOk;  // its driver always drives
  s->driverOn = transmitting;
  return WireLineResult(SetSerialSettings(port, *s));
}

// Sends the held bytes once CTS allows it and returns how many are still waiting, which is 0 for a
// closed channel too.
uint32_t ReleaseSerialLine(const Board& board, Module& m, int channel) {
  if (!SerialLineOpen(m, channel)) return 0;
  std::vector<uint8_t> held = Held(m, channel);
  if (held.empty() || FlowHeld(board, m, channel)) return uint32_t(held.size());
  SetHeld(m, channel, {});
  SerialSend(Address(board, m, channel), held.data(), held.size());
  return 0;
}

uint32_t HeldSerialBytes(const Module& m, int channel) {
  return ValidChannel(channel) ? std::min(Word(m, PortOf(channel, kHeldCountOffset)), kSerialBufferBytes) : 0;
}

namespace {

// The ESCC's write registers, beside the channel's state (kept over the line's close).
constexpr uint32_t kWriteRegistersOffset = 0x340;
// Register 4 of channel B, for example, is at 0x3400 + 0x340 + 0x10 = 0x3750.
uint32_t WriteRegisterPort(int channel, int reg) { return PortOf(channel, kWriteRegistersOffset + 4 * uint32_t(reg)); }
// Tells a register never written from one written as 0; EsccSettings needs this to choose between
// WR3 and WR5.
std::optional<uint8_t> WrittenRegister(const Module& m, int channel, int reg) {
  auto it = m.ports.find(WriteRegisterPort(channel, reg));
  if (it == m.ports.end()) return std::nullopt;
  return uint8_t(it->second);
}
uint8_t WriteRegisterValue(const Module& m, int channel, int reg) { return WrittenRegister(m, channel, reg).value_or(0); }

// A character size of WR3 (bits 7-6) or WR5 (bits 6-5): 5, 7, 6, 8 bits.
uint8_t CharacterBits(uint8_t code) { return uint8_t(code == 0 ? 5 : code == 1 ? 7 : code == 2 ? 6 : 8); }

// The line's settings over `s` as the write registers give them.
SerialSettings EsccSettings(const Module& m, int channel, SerialSettings s) {
  const uint8_t wr4 = WriteRegisterValue(m, channel, 4);
  if (const uint8_t stop = (wr4 >> 2) & 3) s.stopHalves = uint8_t(stop + 1);  // 0: synchronous modes
  // WR4 bit 0 turns parity on and bit 1 then selects even; with bit 0 clear, bit 1 has no effect.
  s.parity = !(wr4 & 1) ? Parity::None : (wr4 & 2) ? Parity::Even : Parity::Odd;
  // The receiver's size in WR3 wins. WR5 counts only while WR3 was never written, and with neither
  // written the size stays as it was.
  if (std::optional<uint8_t> wr3 = WrittenRegister(m, channel, 3)) s.dataBits = CharacterBits(uint8_t(*wr3 >> 6));
  else if (std::optional<uint8_t> wr5 = WrittenRegister(m, channel, 5)) s.dataBits = CharacterBits(uint8_t((*wr5 >> 5) & 3));
  // Without the baud rate generator's enable bit in WR14 the time constant is ignored and the rate
  // is kept.
  if (WriteRegisterValue(m, channel, 14) & 1) {
    static constexpr uint32_t kModes[] = {1, 16, 32, 64};
    const uint32_t constant = WriteRegisterValue(m, channel, 12) | uint32_t(WriteRegisterValue(m, channel, 13)) << 8;
    // With the x16 mode and a time constant of 10 the clock is divided by 2 x 16 x 12 = 384. The
    // division drops the fraction, so a large divisor can give 0, which the caller checks for.
    s.baud = kEsccClockHz / (2 * kModes[wr4 >> 6] * (constant + 2));
  }
  return s;
}

}  // namespace

SerialLineResult WriteEsccRegister(const Board& board, Module& m, int channel, int reg, uint8_t value, uint64_t* sentNs) {
  if (!ValidChannel(channel) || reg < 0 || reg > 15) return SerialLineResult::kBadRecord;
  const std::string port = Address(board, m, channel);
  // WR8 is the transmit buffer: the byte goes straight to the wire and is not stored, whether or
  // not the line was opened.
  if (reg == 8) return WireLineResult(SerialSend(port, &value, 1, sentNs));
  // The value must be stored before the settings are worked out, since EsccSettings reads it back
  // from the port.
  m.ports[WriteRegisterPort(reg == 9 ? 0 : channel, reg)] = value;  // WR9 is both channels' one
  if (reg != 3 && reg != 4 && reg != 5 && (reg < 11 || reg > 14)) return SerialLineResult::kOk;
  // Settings are applied after each such write. With the generator on, the line runs at a rate
  // mixed from old and new bytes between the writes of WR12 and WR13.
  const std::optional<SerialSettings> now = GetSerialSettings(port);
  if (!now) return SerialLineResult::kNoPort;
  const SerialSettings s = EsccSettings(m, channel, *now);
  if (!s.baud) return SerialLineResult::kOk;  // a time constant too slow for the line
  return WireLineResult(SetSerialSettings(port, s));
}

uint8_t ReadEsccRegister(const Board& board, const Module& m, int channel, int reg) {
  if (!ValidChannel(channel)) return 0;
  const std::string port = Address(board, m, channel);
  if (reg == 8) {
    const std::vector<SerialChar> c = SerialReceive(port, 1);
    // An empty receiver also reads as 0, so only bit 0 of register 0 tells it from a received zero
    // byte.
    return c.empty() ? 0 : c.front().value;
  }
  // Bit 0 shows a waiting character. Bit 2, transmit buffer empty, is constantly set because a
  // write to WR8 sends at once.
  if (reg == 0) return uint8_t((SerialPending(port) ? 1 : 0) | 4);
  return 0;
}

// Needs a receive interrupt mode in the channel's WR1, the master enable in WR9 and a waiting
// character. WR9 is read from channel 0, where WriteEsccRegister keeps it for both.
bool EsccReceiveInterrupt(const Board& board, const Module& m, int channel) {
  return ValidChannel(channel) && (WriteRegisterValue(m, channel, 1) & 0x18) && (WriteRegisterValue(m, 0, 9) & 0x08) &&
         SerialPending(Address(board, m, channel)) > 0;
}

}  // namespace bench
