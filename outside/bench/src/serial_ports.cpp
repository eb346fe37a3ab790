// The T-S04's, T-S10's and T-S01's channels as ports of the wires (bench/serial_ports.h).
#include "bench/serial_ports.h"

#include <cmath>

#include "bench/bench.h"
#include "bench/record.h"
#include "bench/registers.h"
#include "model.h"

namespace bench {

namespace {

// Where a channel keeps its state in the module's ports: 0x4000 + 0x10 x channel, bit 0
// open, bit 1 RTS sinking, bits 4..7 the line type + 1. The faults beside them.
constexpr uint32_t kStatePorts = 0x4000, kStateStride = 0x10;
constexpr uint32_t kOpen = 1, kRtsSinkingBit = 2, kTypeShift = 4;
// Faults have port ranges of their own, indexed by channel for the supply and RTS and by pin for
// the clamps, so closing a channel does not remove them.
constexpr uint32_t kVccPorts = 0x4200, kClampPorts = 0x4300, kWeakRtsPorts = 0x4400;
constexpr uint16_t kChannelKind = 0x0802;

uint32_t StatePort(int channel) { return kStatePorts + kStateStride * uint32_t(channel); }

// A missing port reads as 0, which is why a channel with no state entry counts as closed.
uint32_t Word(const Module& m, uint32_t port) {
  auto it = m.ports.find(port);
  return it == m.ports.end() ? 0 : it->second;
}

// Other modules have 0 channels, so this also turns them away whatever the channel number.
bool ValidChannel(const Module& m, int channel) { return channel >= 0 && channel < PortSerialChannels(m); }

std::string Address(const Board& board, const Module& m, int channel) {
  return PortAddress(board, m, PortSerialName(channel));
}

// Where a record's fields lie: the T-S01's record has one more word in front.
uint32_t Lead(const Module& m) { return m.type == kTs01Type ? 2 : 0; }

// The callers know one kind of wire failure only: whatever is not kOk becomes kNoPort.
SerialLineResult WireLineResult(WireResult r) {
  return r == WireResult::kOk ? SerialLineResult::kOk : SerialLineResult::kNoPort;
}

// The line types a channel's transceivers take.
bool TakesType(const Module& m, int channel, LineType t) {
  // RS-232 is refused only by a T-S10 whose variant is not 0. RS-422 and RS-485 are taken by the
  // T-S04's first two channels and by that same kind of T-S10, never by the T-S01.
  if (t == LineType::Rs232) return m.type != kTs10Type || m.variant == 0;
  if (m.type == kTs04Type) return channel < 2;
  return m.type == kTs10Type && m.variant != 0;
}

// Characters received so far are thrown away and their flags cleared with them, so neither can be
// taken for part of a later exchange.
void DropArrived(const std::string& port) {
  SerialReceive(port);
  ClearSerialFlags(port, 0xFF);
}

// The signals of each kind's channel k on the connector.
std::map<std::string, int> Ts04Pins(int k) {
  // One pin appears under several names because the line type decides what it carries: pin 12 is
  // RTS, TX+ or D+. The RS-485 pair lies on the transmit pins.
  switch (k) {
    case 0:
      return {{"RxD", 11}, {"RTS", 12}, {"TxD", 13}, {"CTS", 14}, {"RX+", 11}, {"TX+", 12},
              {"TX-", 13}, {"RX-", 14}, {"D+", 12},  {"D-", 13}};
    case 1:
      return {{"RxD", 16}, {"RTS", 17}, {"TxD", 18}, {"CTS", 19}, {"RX+", 16}, {"TX+", 17},
              {"TX-", 18}, {"RX-", 19}, {"D+", 17},  {"D-", 18}};
    case 2: return {{"DCD", 21}, {"DSR", 22}, {"RxD", 23}, {"RTS", 24}, {"TxD", 25}, {"CTS", 26}, {"DTR", 27}};
    default: return {{"DCD", 31}, {"DSR", 32}, {"RxD", 33}, {"RTS", 34}, {"TxD", 35}, {"CTS", 36}, {"DTR", 37}};
  }
}
std::map<std::string, int> Ts10Pins(const Module& m, int k) {
  // Each channel takes a block of five pins and uses the first four: channel 2 has b = 10, so its
  // signals lie on 11 to 14.
  const int b = 5 * k;
  if (m.variant == 0) return {{"RxD", b + 1}, {"RTS", b + 2}, {"TxD", b + 3}, {"CTS", b + 4}};
  return {{"RX+", b + 1}, {"TX+", b + 2}, {"TX-", b + 3}, {"RX-", b + 4}, {"D+", b + 2}, {"D-", b + 3}};
}
std::map<std::string, int> Ts01Pins(int k) {
  // The same blocks of five, but starting one pin later: channel 0 uses pins 2 to 4 and channel 7
  // uses 37 to 39.
  const int b = 5 * k;
  return {{"RxD", b + 2}, {"RTS", b + 3}, {"TxD", b + 4}};
}

}  // namespace

bool IsPortSerialModule(const Module& m) {
  return !m.adapter && (m.type == kTs04Type || m.type == kTs10Type || m.type == kTs01Type);
}

int PortSerialChannels(const Module& m) {
  if (!IsPortSerialModule(m)) return 0;
  return m.type == kTs04Type ? 4 : 8;
}

std::string PortSerialName(int channel) {
  // Channels 0 to 7 are "A" to "H"; any other number gives an empty name. The limit is 8 for every
  // module, so callers check the module's own count.
  return channel >= 0 && channel < 8 ? std::string(1, char('A' + channel)) : std::string();
}

// The names declared here must be the ones Address() builds, since every later call finds its port
// through that name; both take them from PortSerialName.
void DeclarePortSerialModulePorts(const Board&, const Module* module, std::vector<PortSpec>& out) {
  if (!module || !IsPortSerialModule(*module)) return;
  const Module& m = *module;
  for (int k = 0; k < PortSerialChannels(m); ++k) {
    if (m.type == kTs04Type) out.push_back({PortSerialName(k), PortKind::Serial, Ts04Pins(k), 1024});
    else if (m.type == kTs10Type) out.push_back({PortSerialName(k), PortKind::Serial, Ts10Pins(m, k), 100});
    else out.push_back({PortSerialName(k), PortKind::Serial, Ts01Pins(k), 64});
  }
}

std::optional<int> PortSerialChannel(const Module& m, const uint8_t* record, uint32_t size) {
  if (!record || !IsPortSerialModule(m)) return std::nullopt;
  // The size has to match the module's record exactly, and this comes before any field is read
  // from the bytes.
  if (size != (m.type == kTs01Type ? kTs01RecordSize : kTs04RecordSize)) return std::nullopt;
  const uint32_t lead = Lead(m);
  if (Get16(record, lead) != kChannelKind) return std::nullopt;
  // The number is returned as the record has it, without a range check; OpenPortSerial tests the
  // channel itself.
  return Get16(record, lead + 4);
}

SerialLineResult OpenPortSerial(const Board& board, Module& m, int channel, const uint8_t* record, uint32_t size) {
  // A record that does not parse gives an empty optional, which never equals a channel, so this
  // one comparison refuses both a malformed record and one meant for another channel.
  if (!ValidChannel(m, channel) || PortSerialChannel(m, record, size) != channel) return SerialLineResult::kBadRecord;
  const uint32_t lead = Lead(m);
  SerialSettings s;
  // The T-S01 is treated as RS-232 whatever its record says; the type word is read for the other
  // modules only.
  switch (m.type == kTs01Type ? 1 : Get16(record, lead + 2)) {
    case 1: s.type = LineType::Rs232; break;
    case 2: s.type = LineType::Rs422; break;
    case 4: s.type = LineType::Rs485; break;
    default: return SerialLineResult::kBadRecord;
  }
  if (!TakesType(m, channel, s.type)) return SerialLineResult::kBadRecord;
  // Fields are counted from the lead, so on the T-S01 the baud rate is at 20 and the data bits at
  // 24, against 18 and 22 elsewhere.
  s.baud = Get32(record, lead + 18);
  const uint16_t bits = Get16(record, lead + 22);
  if (!s.baud || bits < 5 || bits > 8) return SerialLineResult::kBadRecord;
  s.dataBits = uint8_t(bits);
  s.receiverOn = true;
  s.driverOn = s.type != LineType::Rs485;  // an RS-485 port starts receiving
  const std::string port = Address(board, m, channel);
  // The wires take the settings before the module's state changes, so a failure here leaves the
  // channel as it was.
  if (SerialLineResult r = WireLineResult(SetSerialSettings(port, s)); r != SerialLineResult::kOk) return r;
  DropArrived(port);
  // The whole word is replaced, which also clears an RTS bit left by an earlier opening.
  // PortSerialType takes the added 1 off again.
  m.ports[StatePort(channel)] = kOpen | (uint32_t(s.type) + 1) << kTypeShift;
  return SerialLineResult::kOk;
}

void ClosePortSerial(const Board& board, Module& m, int channel) {
  if (!ValidChannel(m, channel)) return;
  const std::string port = Address(board, m, channel);
  // An RS-485 pair is shared, so a driver still on is released first; otherwise the closed channel
  // would go on holding the line.
  if (std::optional<SerialSettings> s = GetSerialSettings(port); s && s->type == LineType::Rs485 && s->driverOn) {
    s->driverOn = false;
    SetSerialSettings(port, *s);
  }
  DropArrived(port);
  // Removing the entry clears the open bit, the RTS bit and the line type in one step.
  m.ports.erase(StatePort(channel));
}

bool PortSerialOpen(const Module& m, int channel) {
  return ValidChannel(m, channel) && (Word(m, StatePort(channel)) & kOpen) != 0;
}

std::optional<LineType> PortSerialType(const Module& m, int channel) {
  if (!PortSerialOpen(m, channel)) return std::nullopt;
  return LineType(((Word(m, StatePort(channel)) >> kTypeShift) & 0xF) - 1);
}

SerialLineResult WritePortSerial(const Board& board, const Module& m, int channel, const uint8_t* data, uint32_t size,
                                 uint64_t* doneNs) {
  // Set at once so that the early returns below also leave a time in it; the pointer may be null.
  if (doneNs) *doneNs = WireNowNs();
  // Tested before the size, so even an empty write to a closed channel reports kNotOpen.
  if (!PortSerialOpen(m, channel)) return SerialLineResult::kNotOpen;
  if (!size) return SerialLineResult::kOk;
  // The write succeeds for the caller although no byte reaches the wires.
  if (m.type == kTs01Type && !Ts01DriversOn(m)) return SerialLineResult::kOk;  // its TxD is not driven
  return WireLineResult(SerialSend(Address(board, m, channel), data, size, doneNs));
}

SerialLineResult ReadPortSerial(const Board& board, const Module& m, int channel, uint32_t max,
                                std::vector<uint8_t>* out) {
  // Emptied first, so a caller that gets kNotOpen does not see bytes from an earlier read.
  out->clear();
  if (!PortSerialOpen(m, channel)) return SerialLineResult::kNotOpen;
  const std::string port = Address(board, m, channel);
  for (const SerialChar& c : SerialReceive(port, max)) out->push_back(c.value);
  // Flags are dropped after each read and not passed on to the caller.
  if (SerialFlags(port)) ClearSerialFlags(port, 0xFF);
  return SerialLineResult::kOk;
}

bool PortSerialControl(const Board& board, Module& m, int channel, uint32_t code, uint32_t value) {
  if (!PortSerialOpen(m, channel)) return false;
  const std::string port = Address(board, m, channel);
  switch (code) {
    case kPortDriveOn:
    case kPortDriveOff:
      // On RS-232 and RS-422 the request is accepted and has no effect; only RS-485 switches its
      // driver.
      if (std::optional<SerialSettings> s = GetSerialSettings(port); s && s->type == LineType::Rs485) {
        s->driverOn = code == kPortDriveOn;
        SetSerialSettings(port, *s);
      }
      return true;
    case kPortPurgeReceive: DropArrived(port); return true;
    case kPortPurgeTransmit: return true;  // a block leaves at once: nothing is held
    case kPortRts:
      if (m.type != kTs01Type) return false;
      // A value that is neither of the two leaves the bit alone, and the call still returns true.
      if (value == kRtsSinking) m.ports[StatePort(channel)] |= kRtsSinkingBit;
      else if (value == kRtsOff) m.ports[StatePort(channel)] &= ~kRtsSinkingBit;
      return true;
    default: return false;
  }
}

bool Ts01DriversOn(const Module& m) {
  // One register of the module switches the drivers of all its channels together.
  return (StoredRegister(m, kTs01DriverRegister, 2) & kTs01DriversOn) != 0;
}

bool Ts01RtsSinking(const Module& m, int channel) {
  // A weak RTS wins over the request: the bit stays set in the state, but the line does not count
  // as sinking.
  return (Word(m, StatePort(channel)) & kRtsSinkingBit) != 0 && !Ts01RtsWeak(m, channel);
}

void SetTs01VccVolts(Module& m, int channel, double volts) {
  // Kept as microvolts in a signed 32-bit number, so that negative voltages survive the unsigned
  // port: -5 V is stored as -5000000, and Ts01VccVolts converts it back through int32_t.
  m.ports[kVccPorts + uint32_t(channel)] = uint32_t(int32_t(std::lround(volts * 1e6)));
}
void SetTs01MissingClamp(Module& m, int pin) { m.ports[kClampPorts + uint32_t(pin)] = 1; }
void SetTs01WeakRts(Module& m, int channel) { m.ports[kWeakRtsPorts + uint32_t(channel)] = 1; }

std::optional<double> Ts01VccVolts(const Module& m, int channel) {
  auto it = m.ports.find(kVccPorts + uint32_t(channel));
  // No entry means that no voltage was set, which callers can tell apart from a set 0 V.
  if (it == m.ports.end()) return std::nullopt;
  return int32_t(it->second) * 1e-6;
}
// The entry's presence is the fault; its value is not looked at.
bool Ts01ClampMissing(const Module& m, int pin) { return m.ports.count(kClampPorts + uint32_t(pin)) != 0; }
bool Ts01RtsWeak(const Module& m, int channel) { return m.ports.count(kWeakRtsPorts + uint32_t(channel)) != 0; }

}  // namespace bench
