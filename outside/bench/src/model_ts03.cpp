// The T-S03 synchronous-serial module (bench/serial_module.h): its two ESCC channels on the
// wires' serial lines, and its model among the adapter's modules (kModelTS03).
#include <algorithm>

#include "bench/bench.h"
#include "bench/record.h"
#include "bench/serial_module.h"
#include "model.h"

namespace bench {

namespace {

// Where a channel keeps its state in the module's ports: 0x3000 + 0x400 x channel; the
// open record's bytes four to a word from 0, the state word, the count of held bytes and
// the held bytes four to a word.
constexpr uint32_t kChannelPorts = 0x3000, kChannelStride = 0x400;
constexpr uint32_t kStateOffset = 0x50, kHeldCountOffset = 0x54, kHeldOffset = 0x100;
constexpr uint32_t kOpen = 1;
constexpr uint32_t kRecordWords = kSerialRecordSize / 4;

// The record's fields the line takes.
constexpr uint32_t kChannelAt = 2, kKindAt = 4, kLineTypeAt = 16, kFlowAt = 30, kSizeAt = 34, kStopAt = 36,
                   kParityAt = 38, kBaudAt = 44;
// Kinds of a line's record: the plug-ins' and the production test's.
constexpr uint16_t kLineKinds[] = {0x0802, 0x0401};
constexpr uint16_t kRtsCts = 4;

bool ValidChannel(int channel) { return channel == 0 || channel == 1; }
uint32_t PortOf(int channel, uint32_t offset) { return kChannelPorts + kChannelStride * uint32_t(channel) + offset; }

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
  SerialSettings s = base;
  switch (Get16(r, kLineTypeAt)) {
    case 1: s.type = LineType::Rs232; break;
    case 2: s.type = LineType::Rs422; break;
    case 4: s.type = LineType::Rs485; break;
    default: return false;
  }
  s.receiverOn = true;
  s.driverOn = s.type != LineType::Rs485;  // an RS-485 channel starts receiving
  if (const uint32_t baud = Get32(r, kBaudAt)) {
    s.baud = baud;
    switch (Get16(r, kSizeAt)) {
      case 1: s.dataBits = 5; break;
      case 2: s.dataBits = 6; break;
      case 4: s.dataBits = 7; break;
      case 8: s.dataBits = 8; break;
      default: return false;
    }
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

uint32_t DriverFlags(uint8_t flags) {
  uint32_t out = 0;
  if (flags & serial_flag::kFraming) out |= serial_error::kFraming;
  if (flags & serial_flag::kBreak) out |= serial_error::kBreak;
  if (flags & serial_flag::kOverflow) out |= serial_error::kOverflow;
  if (flags & serial_flag::kParity) out |= serial_error::kParity;
  return out;
}

std::vector<uint8_t> Held(const Module& m, int channel) {
  const uint32_t n = std::min(Word(m, PortOf(channel, kHeldCountOffset)), kSerialBufferBytes);
  std::vector<uint8_t> out(n);
  for (uint32_t i = 0; i < n; ++i) out[i] = uint8_t(Word(m, PortOf(channel, kHeldOffset + (i & ~3u))) >> (8 * (i & 3)));
  return out;
}

void SetHeld(Module& m, int channel, const std::vector<uint8_t>& bytes) {
  const uint32_t old = Word(m, PortOf(channel, kHeldCountOffset));
  for (uint32_t i = 0; i < (old + 3) / 4; ++i) m.ports.erase(PortOf(channel, kHeldOffset + 4 * i));
  m.ports.erase(PortOf(channel, kHeldCountOffset));
  if (bytes.empty()) return;
  for (uint32_t i = 0; i < bytes.size(); ++i) {
    uint32_t& w = m.ports[PortOf(channel, kHeldOffset + (i & ~3u))];
    w |= uint32_t(bytes[i]) << (8 * (i & 3));
  }
  m.ports[PortOf(channel, kHeldCountOffset)] = uint32_t(bytes.size());
}

bool FlowHeld(const Board& board, const Module& m, int channel) {
  const std::vector<uint8_t> r = SerialLineRecord(m, channel);
  return r.size() == kSerialRecordSize && Get16(r.data(), kFlowAt) == kRtsCts &&
         !GetModemInputs(Address(board, m, channel)).cts;
}

SerialLineResult WireLineResult(WireResult r) {
  return r == WireResult::kOk ? SerialLineResult::kOk : SerialLineResult::kNoPort;
}

// Its pins on the connector (channel B ten pins above channel A): the RS-232 signals.
std::map<std::string, int> Rs232Pins(int channel) {
  const int b = 10 * channel;
  return {{"DCD", 1 + b}, {"DSR", 2 + b}, {"RxD", 3 + b}, {"RTS", 4 + b}, {"TxD", 5 + b}, {"CTS", 6 + b}, {"DTR", 7 + b}};
}

bool Handles(const Module& m) { return IsSerialModule(m); }
// What it hangs on the adapter's pins: nothing yet beyond its lines' signals.
void Loads(const Module&, std::vector<PinLoad>&) {}

}  // namespace

const ModuleModel kModelTS03 = {Handles, Loads, nullptr, nullptr};

bool IsSerialModule(const Module& m) { return m.type == kSerialModuleType && !m.adapter; }

std::string SerialModulePort(int channel) { return channel == 0 ? "A" : channel == 1 ? "B" : ""; }

void DeclareSerialModulePorts(const Board&, const Module* module, std::vector<PortSpec>& out) {
  if (!module || !IsSerialModule(*module)) return;
  for (int c = 0; c < 2; ++c) out.push_back({SerialModulePort(c), PortKind::Serial, Rs232Pins(c), kSerialBufferBytes});
}

std::optional<int> SerialLineChannel(const uint8_t* record, uint32_t size) {
  if (!record || size != kSerialRecordSize) return std::nullopt;
  const uint16_t kind = Get16(record, kKindAt), channel = Get16(record, kChannelAt);
  if (std::find(std::begin(kLineKinds), std::end(kLineKinds), kind) == std::end(kLineKinds) || channel > 1)
    return std::nullopt;
  return channel;
}

SerialLineResult OpenSerialLine(const Board& board, Module& m, int channel, const uint8_t* record) {
  if (!ValidChannel(channel) || !record) return SerialLineResult::kBadRecord;
  const std::string port = Address(board, m, channel);
  const std::optional<SerialSettings> now = GetSerialSettings(port);
  if (!now) return SerialLineResult::kNoPort;
  SerialSettings s;
  if (!SettingsOf(record, *now, &s)) return SerialLineResult::kBadRecord;
  if (SerialLineResult r = WireLineResult(SetSerialSettings(port, s)); r != SerialLineResult::kOk) return r;
  SetModemOutputs(port, true, false);
  for (uint32_t i = 0; i < kRecordWords; ++i) m.ports[PortOf(channel, 4 * i)] = Get32(record, 4 * i);
  m.ports[PortOf(channel, kStateOffset)] = kOpen;
  SetHeld(m, channel, {});
  return SerialLineResult::kOk;
}

void CloseSerialLine(const Board& board, Module& m, int channel) {
  if (!ValidChannel(channel)) return;
  const std::string port = Address(board, m, channel);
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

std::vector<uint8_t> SerialLineRecord(const Module& m, int channel) {
  if (!SerialLineOpen(m, channel)) return {};
  std::vector<uint8_t> r(kSerialRecordSize);
  for (uint32_t i = 0; i < kRecordWords; ++i) Put32(r.data(), 4 * i, Word(m, PortOf(channel, 4 * i)));
  return r;
}

SerialLineResult WriteSerialLine(const Board& board, Module& m, int channel, const uint8_t* data, uint32_t size) {
  if (!SerialLineOpen(m, channel)) return SerialLineResult::kNotOpen;
  const std::string port = Address(board, m, channel);
  if (DriverFlags(SerialFlags(port))) return SerialLineResult::kLineErrors;
  std::vector<uint8_t> held = Held(m, channel);
  if (FlowHeld(board, m, channel)) {
    if (held.size() + size > kSerialBufferBytes) return SerialLineResult::kBufferFull;
    held.insert(held.end(), data, data + size);
    SetHeld(m, channel, held);
    return SerialLineResult::kOk;
  }
  if (!held.empty()) {
    SetHeld(m, channel, {});
    if (SerialLineResult r = WireLineResult(SerialSend(port, held.data(), held.size())); r != SerialLineResult::kOk)
      return r;
  }
  return size ? WireLineResult(SerialSend(port, data, size)) : SerialLineResult::kOk;
}

SerialLineResult ReadSerialLine(const Board& board, const Module& m, int channel, uint32_t max,
                                std::vector<uint8_t>* out) {
  out->clear();
  if (!SerialLineOpen(m, channel)) return SerialLineResult::kNotOpen;
  const std::string port = Address(board, m, channel);
  if (DriverFlags(SerialFlags(port))) return SerialLineResult::kLineErrors;
  for (const SerialChar& c : SerialReceive(port, max)) out->push_back(c.value);
  return SerialLineResult::kOk;
}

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

}  // namespace bench
