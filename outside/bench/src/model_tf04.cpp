// The T-F04 CAN module's two controllers (bench/can_controller.h) on the wires' buses.
#include <algorithm>
#include <atomic>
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
constexpr uint32_t kConfigured = 1, kStopped = 2;
constexpr uint16_t kWarningLevel = 96, kPassiveLevel = 128;

uint32_t PortOf(int channel, uint32_t offset) { return kControllerPorts + 0x100u * uint32_t(channel) + offset; }

uint32_t StateOf(const Module& m, int channel) {
  auto it = m.ports.find(PortOf(channel, kStateOffset));
  return it == m.ports.end() ? 0 : it->second;
}

bool ValidChannel(int channel) { return channel == 0 || channel == 1; }

std::string Address(const Board& board, const Module& m, int channel) {
  return PortAddress(board, m, CanControllerPort(channel));
}

std::mutex g_listenersMutex;
std::atomic<bool> g_listened{false};
std::vector<CanTransmitListener>& Listeners() {
  static std::vector<CanTransmitListener> listeners;
  return listeners;
}

}  // namespace

bool IsCanModule(const Module& m) { return m.type == kCanModuleType && !m.adapter; }

std::string CanControllerPort(int channel) { return ValidChannel(channel) ? "CAN" + std::to_string(channel) : ""; }

void DeclareCanModulePorts(const Board&, const Module* module, std::vector<PortSpec>& out) {
  if (!module || !IsCanModule(*module)) return;
  out.push_back({"CAN0", PortKind::Can, {}, 16});
  out.push_back({"CAN1", PortKind::Can, {}, 16});
}

uint32_t CanTimingBitRate(const CanTiming& t) {
  const uint64_t bitNs = uint64_t(t.quantumNs) * (uint64_t(t.segment1) + t.segment2 + 1);
  return bitNs ? uint32_t(1000000000ull / bitNs) : 0;
}

std::array<uint8_t, 14> EncodeCanTiming(const CanTiming& t) {
  const uint16_t words[7] = {t.quantumNs, t.segment1, t.segment2, t.jumpWidth, t.fixed, t.terminator, t.idBits};
  std::array<uint8_t, 14> out{};
  for (size_t i = 0; i < 7; ++i) {
    out[2 * i] = uint8_t(words[i]);
    out[2 * i + 1] = uint8_t(words[i] >> 8);
  }
  return out;
}

CanTiming DecodeCanTiming(const uint8_t* b) {
  auto w = [&](int i) { return uint16_t(b[2 * i] | b[2 * i + 1] << 8); };
  return {w(0), w(1), w(2), w(3), w(4), w(5), w(6)};
}

WireResult ConfigureCanController(const Board& board, Module& m, int channel, const CanTiming& t) {
  const uint32_t rate = CanTimingBitRate(t);
  if (!ValidChannel(channel) || !rate || (t.idBits != 11 && t.idBits != 29)) return WireResult::kBadFrame;
  const uint32_t state = StateOf(m, channel);
  const bool stopped = (state & kStopped) != 0;
  const WireResult r = CanInit(Address(board, m, channel), rate, !stopped);
  if (r != WireResult::kOk) return r;
  const std::array<uint8_t, 14> bytes = EncodeCanTiming(t);
  for (uint32_t i = 0; i < 7; ++i) m.ports[PortOf(channel, 2 * i)] = uint32_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
  m.ports[PortOf(channel, kStateOffset)] = state | kConfigured;
  SwitchCanTerminator(m, CanControllerPort(channel), t.terminator == 1);
  return WireResult::kOk;
}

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
  uint8_t status = 0;
  if (s.started && s.state != CanState::BusOff) status |= 1;
  if (s.tec >= kWarningLevel || s.rec >= kWarningLevel) status |= 2;
  if (s.state == CanState::Passive || s.tec >= kPassiveLevel || s.rec >= kPassiveLevel) status |= 4;
  if (s.state == CanState::BusOff) status |= 8;
  out[0x14] = status;
  out[0x15] = s.lastError == CanError::Stuff ? 1 : s.lastError == CanError::Ack ? 3 : 0;
  return out;
}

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
  std::vector<CanTransmitListener> listeners;
  {
    std::lock_guard lock(g_listenersMutex);
    listeners = Listeners();
  }
  for (const CanTransmitNote& n : notes)
    for (CanTransmitListener l : listeners) l(n);
}

}  // namespace bench
