// The T-F04 CAN module's two controllers (bench/can_controller.h) on the wires' buses.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "bench/bench.h"
#include "bench/can_controller.h"
#include "model.h"

namespace bench {

namespace {

// Where a controller keeps what it was given: module ports 0x1000 + 0x100 x channel, the
// configuration's words at their offsets, the state word after them.
constexpr uint32_t kControllerPorts = 0x1000;
constexpr uint32_t kStateOffset = 0x20;
// Two independent bits of the state word: configuring sets the first and leaves the second as it
// was, so a stopped controller stays stopped through a new configuration until it is started.
constexpr uint32_t kConfigured = 1, kStopped = 2;
constexpr uint16_t kWarningLevel = 96, kPassiveLevel = 128;
// The transceiver line and the faults beside the controller's words.
constexpr uint32_t kTransceiverOffset = 0x22, kStuckTransceiverOffset = 0x24, kFixedTerminationOffset = 0x26;
// Keyed by pin number, not by channel. The ranges lie 0x40 apart, so pins 0 to 63 cannot run into
// each other. Negative volts survive as two's complement: -1.5 V is stored as 0xFFE91CA0.
constexpr uint32_t kFiveVoltsPorts = 0x1200, kIdleVoltsPorts = 0x1240;  // + pin: microvolts (i32)

// The state word of channel 1, for example, is port 0x1000 + 0x100 + 0x20 = 0x1120. Callers check
// the channel first, as another number would land in someone else's ports.
uint32_t PortOf(int channel, uint32_t offset) { return kControllerPorts + 0x100u * uint32_t(channel) + offset; }

// A module that was never configured has no state word and reads 0: neither configured nor
// stopped.
uint32_t StateOf(const Module& m, int channel) {
  auto it = m.ports.find(PortOf(channel, kStateOffset));
  return it == m.ports.end() ? 0 : it->second;
}

bool ValidChannel(int channel) { return channel == 0 || channel == 1; }

std::string Address(const Board& board, const Module& m, int channel) {
  return PortAddress(board, m, CanControllerPort(channel));
}

std::mutex g_listenersMutex;
// Written together with the list under the mutex, but readable without it, so that the question
// whether anyone listens costs no lock.
std::atomic<bool> g_listened{false};
// Built at first use, so a listener may register before this file's own statics are set up.
// Callers hold g_listenersMutex while they touch the list.
std::vector<CanTransmitListener>& Listeners() {
  static std::vector<CanTransmitListener> listeners;
  return listeners;
}

}  // namespace

bool IsCanModule(const Module& m) { return m.type == kCanModuleType && !m.adapter; }

std::string CanControllerPort(int channel) { return ValidChannel(channel) ? "CAN" + std::to_string(channel) : ""; }

// Only the first pin group of each channel is declared (bases 0 and 10); Loads joins the second
// group's data lines to it.
void DeclareCanModulePorts(const Board&, const Module* module, std::vector<PortSpec>& out) {
  if (!module || !IsCanModule(*module)) return;
  out.push_back({"CAN0", PortKind::Can, {{"CAN-H", 3}, {"CAN-L", 2}}, 16});
  out.push_back({"CAN1", PortKind::Can, {{"CAN-H", 13}, {"CAN-L", 12}}, 16});
}

// The level is kept even while a stuck transceiver is set; CanTransceiverLevel lets the fault win
// when it reads.
void DriveCanTransceiver(Module& m, int channel, bool level) {
  if (ValidChannel(channel)) m.ports[PortOf(channel, kTransceiverOffset)] = level ? 1 : 0;
}

bool CanTransceiverLevel(const Module& m, int channel) {
  if (!ValidChannel(channel)) return false;
  if (auto s = m.ports.find(PortOf(channel, kStuckTransceiverOffset)); s != m.ports.end()) return s->second != 0;
  auto it = m.ports.find(PortOf(channel, kTransceiverOffset));
  return it != m.ports.end() && it->second != 0;
}

// Whole microvolts in 32 signed bits, which leaves room for about 2147 V either way.
void SetCanFiveVolts(Module& m, int pin, double volts) {
  m.ports[kFiveVoltsPorts + uint32_t(pin)] = uint32_t(int32_t(std::lround(volts * 1e6)));
}
// The T-F05's loads use this lookup for their supply pins too, so the port range serves both
// module types.
std::optional<double> FiveVoltsFault(const Module& m, int pin) {
  auto it = m.ports.find(kFiveVoltsPorts + uint32_t(pin));
  if (it == m.ports.end()) return std::nullopt;
  return int32_t(it->second) * 1e-6;
}
void SetCanIdleVolts(Module& m, int pin, double volts) {
  m.ports[kIdleVoltsPorts + uint32_t(pin)] = uint32_t(int32_t(std::lround(volts * 1e6)));
}
// The port's presence is the fault, so a line stuck low is stored as 0 and still differs from
// having no fault.
void SetCanStuckTransceiver(Module& m, int channel, bool level) {
  if (ValidChannel(channel)) m.ports[PortOf(channel, kStuckTransceiverOffset)] = level ? 1 : 0;
}
void SetCanFixedTermination(Module& m, int channel) {
  if (ValidChannel(channel)) m.ports[PortOf(channel, kFixedTerminationOffset)] = 1;
}

namespace {

// ---- The T-F04 on the test adapter's nets ----

constexpr int kGroups[2][2] = {{0, 20}, {10, 30}};  // the bases of each channel's pin groups
constexpr double kGroundOhms = 0.05, kFiveVoltOhms = 10, kJoinOhms = 0.01;
constexpr double kHighSpeedBiasOhms = 20000, kHighSpeedIdleVolts = 2.5;
constexpr double kHighSpeedTerminatorOhms = 47 + kCanTerminatorOhms + 47;
constexpr double kFaultTolerantBiasOhms = 1000;
// Between the lines of a fault-tolerant channel, so that the bias resistors' divider moves
// the lines 1.2 V (0.5 V) closer: 2 x bias x (5 V - shift) / shift.
constexpr double kFaultTolerantTerminatorOhms = 2 * kFaultTolerantBiasOhms * 3.8 / 1.2;
// Worked through: 2 x 1000 x 4.5 / 0.5 = 18000 ohms. With the two bias resistors that makes 20000
// ohms across 5 V, 0.25 mA, so each line moves 0.25 V and the pair comes 0.5 V closer.
constexpr double kOlderFaultTolerantTerminatorOhms = 2 * kFaultTolerantBiasOhms * 4.5 / 0.5;

// Variant 2 is fault tolerant on both channels, variant 3 on the second one only; every other
// variant is high speed throughout.
bool FaultTolerant(const Module& m, int channel) { return m.variant == 2 || (m.variant == 3 && channel == 1); }

// Up to version B4 (letter 'B' or earlier, number 4 or less).
bool OlderTermination(const Module& m) { return (m.version & 0xFF) <= 'B' && (m.version >> 8) <= 4; }

std::optional<double> PortVolts(const Module& m, uint32_t port) {
  auto it = m.ports.find(port);
  if (it == m.ports.end()) return std::nullopt;
  return int32_t(it->second) * 1e-6;
}

// A data line's idle level: the fault of either of its pins, else the transceiver's.
double IdleVolts(const Module& m, int channel, int offset, double normal) {
  // The two pins of a line are joined in Loads, so a fault on either sets the level of both. When
  // both have one, the first group's pin wins: for CAN-H of channel 1, A13 before A33.
  for (int base : kGroups[channel])
    if (std::optional<double> v = PortVolts(m, kIdleVoltsPorts + uint32_t(base + offset))) return *v;
  return normal;
}

// The fixed termination fault keeps the terminator out of the loads even while the module's
// terminator set names the port.
bool TerminatorOn(const Module& m, int channel) {
  return m.terminators.count(CanControllerPort(channel)) && !m.ports.count(PortOf(channel, kFixedTerminationOffset));
}

// Builds each channel around a ground net of its own, GND1 or GND2, so nothing here ties the two
// channels together. Supplies and idle levels are sources against that net.
void Loads(const Module& m, std::vector<PinLoad>& out) {
  const double groundOhms = m.pins.groundOhms.value_or(kGroundOhms);
  for (int ch = 0; ch < 2; ++ch) {
    const std::string ground = "GND" + std::to_string(ch + 1);
    for (int base : kGroups[ch]) {
      // An open ground fault takes away only that pin's joint; the channel's other ground pins
      // still reach the net.
      for (int pin : {base + 1, base + 4})
        if (!m.pins.openGround.count(pin)) out.push_back({PinName(pin), ground, groundOhms, {}, {}});
      const int five = base + 7;
      out.push_back({PinName(five), ground, kFiveVoltOhms,
                     PortVolts(m, kFiveVoltsPorts + uint32_t(five)).value_or(5.0), {}});
    }
    const int first = kGroups[ch][0], second = kGroups[ch][1];
    const std::string& low = PinName(first + 2);
    const std::string& high = PinName(first + 3);
    out.push_back({low, PinName(second + 2), kJoinOhms, {}, {}});
    out.push_back({high, PinName(second + 3), kJoinOhms, {}, {}});
    const bool tolerant = FaultTolerant(m, ch);
    const double bias = tolerant ? kFaultTolerantBiasOhms : kHighSpeedBiasOhms;
    // At rest a fault-tolerant channel has CAN-L at 5 V and CAN-H at 0 V, while both lines of a
    // high-speed channel sit at 2.5 V. The bias resistance decides how far a terminator or an
    // outside load can pull them.
    out.push_back({low, ground, bias, IdleVolts(m, ch, 2, tolerant ? 5.0 : kHighSpeedIdleVolts), {}});
    out.push_back({high, ground, bias, IdleVolts(m, ch, 3, tolerant ? 0.0 : kHighSpeedIdleVolts), {}});
    // Skips the rest of the loop body, so loads that do not depend on the terminator have to be
    // added above this line.
    if (!TerminatorOn(m, ch)) continue;
    const double terminator = !tolerant ? kHighSpeedTerminatorOhms
                              : OlderTermination(m) ? kOlderFaultTolerantTerminatorOhms
                                                    : kFaultTolerantTerminatorOhms;
    out.push_back({high, low, terminator, {}, {}});
  }
}

}  // namespace

const ModuleModel kModelTF04 = {&IsCanModule, &Loads, nullptr, nullptr};

// The added 1 is the synchronisation quantum: 125 ns with segments 13 and 2 gives 125 x 16 = 2000
// ns, or 500000 bit/s. The product is taken in 64 bits as it can pass 32. A zero quantum gives 0,
// which callers treat as an invalid timing.
uint32_t CanTimingBitRate(const CanTiming& t) {
  const uint64_t bitNs = uint64_t(t.quantumNs) * (uint64_t(t.segment1) + t.segment2 + 1);
  return bitNs ? uint32_t(1000000000ull / bitNs) : 0;
}

// Each word goes low byte first: 500 (0x01F4) becomes F4 01. The word order must match
// DecodeCanTiming, which fills the structure by position.
std::array<uint8_t, 14> EncodeCanTiming(const CanTiming& t) {
  const uint16_t words[7] = {t.quantumNs, t.segment1, t.segment2, t.jumpWidth, t.fixed, t.terminator, t.idBits};
  std::array<uint8_t, 14> out{};
  for (size_t i = 0; i < 7; ++i) {
    out[2 * i] = uint8_t(words[i]);
    out[2 * i + 1] = uint8_t(words[i] >> 8);
  }
  return out;
}

// Reads 14 bytes, so the caller must supply that many.
CanTiming DecodeCanTiming(const uint8_t* b) {
  auto w = [&](int i) { return uint16_t(b[2 * i] | b[2 * i + 1] << 8); };
  return {w(0), w(1), w(2), w(3), w(4), w(5), w(6)};
}

// Everything that can fail comes before the first change to the module, so a refused timing leaves
// the earlier configuration, state and terminator as they were.
WireResult ConfigureCanController(const Board& board, Module& m, int channel, const CanTiming& t) {
  const uint32_t rate = CanTimingBitRate(t);
  if (!ValidChannel(channel) || !rate || (t.idBits != 11 && t.idBits != 29)) return WireResult::kBadFrame;
  const uint32_t state = StateOf(m, channel);
  const bool stopped = (state & kStopped) != 0;
  // A stopped controller takes the new rate but is not started by it.
  const WireResult r = CanInit(Address(board, m, channel), rate, !stopped);
  if (r != WireResult::kOk) return r;
  const std::array<uint8_t, 14> bytes = EncodeCanTiming(t);
  // One port holds one 16-bit word at the even offsets 0 to 12, clear of the state word at 0x20.
  for (uint32_t i = 0; i < 7; ++i) m.ports[PortOf(channel, 2 * i)] = uint32_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
  m.ports[PortOf(channel, kStateOffset)] = state | kConfigured;
  // Only the value 1 switches the terminator on; any other value switches it off.
  SwitchCanTerminator(m, CanControllerPort(channel), t.terminator == 1);
  return WireResult::kOk;
}

// Gives nothing until a configuration has succeeded. Stop, start and the register image rely on
// this as their check of both the channel and the configuration.
std::optional<CanTiming> CanControllerTiming(const Module& m, int channel) {
  if (!ValidChannel(channel) || !(StateOf(m, channel) & kConfigured)) return std::nullopt;
  uint8_t bytes[14] = {};
  for (uint32_t i = 0; i < 7; ++i) {
    auto it = m.ports.find(PortOf(channel, 2 * i));
    const uint32_t v = it == m.ports.end() ? 0 : it->second;
    bytes[2 * i] = uint8_t(v);
    bytes[2 * i + 1] = uint8_t(v >> 8);
  }
  return DecodeCanTiming(bytes);
}

bool CanControllerStopped(const Module& m, int channel) {
  return ValidChannel(channel) && (StateOf(m, channel) & kStopped) != 0;
}

// Stopping initialises the port again at the stored rate without starting it. The timing words
// stay, which is what lets StartCanController resume without a new configuration.
WireResult StopCanController(const Board& board, Module& m, int channel) {
  const std::optional<CanTiming> t = CanControllerTiming(m, channel);
  if (!t) return WireResult::kNotStarted;
  const WireResult r = CanInit(Address(board, m, channel), CanTimingBitRate(*t), false);
  if (r == WireResult::kOk) m.ports[PortOf(channel, kStateOffset)] = StateOf(m, channel) | kStopped;
  return r;
}

WireResult StartCanController(const Board& board, Module& m, int channel) {
  const std::optional<CanTiming> t = CanControllerTiming(m, channel);
  if (!t) return WireResult::kNotStarted;
  const WireResult r = CanInit(Address(board, m, channel), CanTimingBitRate(*t), true);
  if (r == WireResult::kOk) m.ports[PortOf(channel, kStateOffset)] = StateOf(m, channel) & ~kStopped;
  return r;
}

// The timing's 14 bytes come first, then from 0x10 both error counters low byte first, the status
// byte and the last error. An unconfigured controller reads as all zeros.
std::array<uint8_t, 256> CanControllerRegisters(const Board& board, const Module& m, int channel) {
  std::array<uint8_t, 256> out{};
  const std::optional<CanTiming> t = CanControllerTiming(m, channel);
  if (!t) return out;
  const std::array<uint8_t, 14> bytes = EncodeCanTiming(*t);
  std::copy(bytes.begin(), bytes.end(), out.begin());
  const CanStatus s = GetCanStatus(Address(board, m, channel));
  out[0x10] = uint8_t(s.tec);
  out[0x11] = uint8_t(s.tec >> 8);
  out[0x12] = uint8_t(s.rec);
  out[0x13] = uint8_t(s.rec >> 8);
  // The bits add up: a started controller that is not bus off, with tec 130 and rec 0, gives 1 + 2
  // + 4 = 7. Bus off at tec 256 gives 2 + 4 + 8 = 14, since bus off clears the running bit.
  uint8_t status = 0;
  if (s.started && s.state != CanState::BusOff) status |= 1;
  if (s.tec >= kWarningLevel || s.rec >= kWarningLevel) status |= 2;
  if (s.state == CanState::Passive || s.tec >= kPassiveLevel || s.rec >= kPassiveLevel) status |= 4;
  if (s.state == CanState::BusOff) status |= 8;
  out[0x14] = status;
  // Only stuff and acknowledge errors have a code here; any other error reads 0, the same as none.
  out[0x15] = s.lastError == CanError::Stuff ? 1 : s.lastError == CanError::Ack ? 3 : 0;
  return out;
}

// Adding a listener twice registers it once, so one removal is enough.
void AddCanTransmitListener(CanTransmitListener listener) {
  std::lock_guard lock(g_listenersMutex);
  auto& l = Listeners();
  if (std::find(l.begin(), l.end(), listener) == l.end()) l.push_back(listener);
  g_listened = true;
}

void RemoveCanTransmitListener(CanTransmitListener listener) {
  std::lock_guard lock(g_listenersMutex);
  auto& l = Listeners();
  l.erase(std::remove(l.begin(), l.end(), listener), l.end());
  g_listened = !l.empty();
}

bool CanTransmitsListened() { return g_listened; }

void NotifyCanTransmits(const std::vector<CanTransmitNote>& notes) {
  if (notes.empty()) return;
  // The calls run on a copy, outside the lock, so a listener may add or remove listeners itself.
  // Such a change counts from the next notification on.
  std::vector<CanTransmitListener> listeners;
  {
    std::lock_guard lock(g_listenersMutex);
    listeners = Listeners();
  }
  for (const CanTransmitNote& n : notes)
    for (CanTransmitListener l : listeners) l(n);
}

}  // namespace bench
