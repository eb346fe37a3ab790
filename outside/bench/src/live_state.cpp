// The volatile part of a board's state (relays, DAC and output values, lines, LEDs,
// counters, timers, ports) in the compact encoding that the shared live file holds.
#include <cstring>

#include "internal.h"

namespace bench {

namespace {

class Writer {
 public:
  void Reserve(size_t bytes) { out_.reserve(bytes); }
  void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  template <class T>
  void Num(T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out_.append(b, sizeof(T));
  }
  template <class K, class V>
  void Map(const std::map<K, V>& m) {
    Num(static_cast<uint32_t>(m.size()));
    for (const auto& [k, v] : m) {
      Num(k);
      Num(v);
    }
  }
  void Bytes(const std::vector<uint8_t>& v) {
    Num(static_cast<uint32_t>(v.size()));
    out_.append(reinterpret_cast<const char*>(v.data()), v.size());
  }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool ok() const { return ok_; }
  template <class T>
  T Num() {
    T v{};
    if (!ok_ || in_.size() - at_ < sizeof(T)) {
      ok_ = false;
      return v;
    }
    std::memcpy(&v, in_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return v;
  }
  template <class K, class V>
  void Map(std::map<K, V>& m) {
    m.clear();
    uint32_t n = Num<uint32_t>();
    if (n > (in_.size() - at_) / (sizeof(K) + sizeof(V))) ok_ = false;
    for (uint32_t i = 0; ok_ && i < n; ++i) {
      K k = Num<K>();
      V v = Num<V>();
      if (ok_) m[k] = v;
    }
  }
  void Bytes(std::vector<uint8_t>& v) {
    uint32_t n = Num<uint32_t>();
    if (!ok_ || n > in_.size() - at_) {
      ok_ = false;
      return;
    }
    v.assign(in_.data() + at_, in_.data() + at_ + n);
    at_ += n;
  }
  bool AtEnd() const { return at_ == in_.size(); }

 private:
  std::string_view in_;
  size_t at_ = 0;
  bool ok_ = true;
};

constexpr uint32_t kLiveLayout = 0x4C560002;

}  // namespace

std::string EncodeLive(const Board& b) {
  Writer w;
  w.Reserve(16 + b.modules.size() * 160);
  w.Num(kLiveLayout);
  w.Num(b.timeout);
  w.Num(b.led);
  w.Num(static_cast<uint32_t>(b.modules.size()));
  for (const Module& m : b.modules) {
    w.Num(m.slot);
    w.Num(m.layer);
    w.Map(m.signals);
    w.Map(m.held);
    w.Map(m.outputs);
    w.Num(m.digitalIn);
    w.Num(m.digitalOut);
    w.Num(m.outputLines);
    w.Num(m.digitalLatch);
    w.Num(m.inputLatch);
    w.Num(m.interruptEdges);
    w.U8(m.watchdogReleased ? 1 : 0);
    w.Map(m.counters);
    w.Map(m.timerAt);
    w.Bytes(m.leds);
    w.Map(m.ports);
    w.Map(m.controls);
    w.Map(m.sampled);
    w.U8(m.adapter ? 1 : 0);
    if (m.adapter) {
      w.Bytes(m.adapter->relays);
      w.Num(m.adapter->dacMicrovolts[0]);
      w.Num(m.adapter->dacMicrovolts[1]);
    }
  }
  return w.Take();
}

void CopyLive(Board& to, const Board& from) {
  to.timeout = from.timeout;
  to.led = from.led;
  for (size_t i = 0; i < to.modules.size() && i < from.modules.size(); ++i) {
    Module& m = to.modules[i];
    const Module& f = from.modules[i];
    m.signals = f.signals;
    m.held = f.held;
    m.outputs = f.outputs;
    m.digitalIn = f.digitalIn;
    m.digitalOut = f.digitalOut;
    m.outputLines = f.outputLines;
    m.digitalLatch = f.digitalLatch;
    m.inputLatch = f.inputLatch;
    m.interruptEdges = f.interruptEdges;
    m.watchdogReleased = f.watchdogReleased;
    m.counters = f.counters;
    m.timerAt = f.timerAt;
    m.leds = f.leds;
    m.ports = f.ports;
    m.controls = f.controls;
    m.sampled = f.sampled;
    if (m.adapter && f.adapter) {
      m.adapter->relays = f.adapter->relays;
      m.adapter->dacMicrovolts[0] = f.adapter->dacMicrovolts[0];
      m.adapter->dacMicrovolts[1] = f.adapter->dacMicrovolts[1];
    }
  }
}

// An encoding that does not fit this board (another layout, another list of modules) leaves
// the state as the bench file gives it.
static bool DecodeInto(Board& decoded, std::string_view blob) {
  Reader r(blob);
  if (r.Num<uint32_t>() != kLiveLayout) return false;
  decoded.timeout = r.Num<uint16_t>();
  decoded.led = r.Num<uint32_t>();
  if (r.Num<uint32_t>() != decoded.modules.size()) return false;
  for (Module& m : decoded.modules) {
    uint16_t slot = r.Num<uint16_t>(), layer = r.Num<uint16_t>();
    if (!r.ok() || slot != m.slot || layer != m.layer) return false;
    r.Map(m.signals);
    r.Map(m.held);
    r.Map(m.outputs);
    m.digitalIn = r.Num<uint64_t>();
    m.digitalOut = r.Num<uint64_t>();
    m.outputLines = r.Num<uint64_t>();
    m.digitalLatch = r.Num<uint64_t>();
    m.inputLatch = r.Num<uint64_t>();
    m.interruptEdges = r.Num<uint32_t>();
    m.watchdogReleased = r.Num<uint8_t>() != 0;
    r.Map(m.counters);
    r.Map(m.timerAt);
    std::vector<uint8_t> leds;
    r.Bytes(leds);
    if (leds.size() == m.leds.size()) m.leds = leds;
    r.Map(m.ports);
    r.Map(m.controls);
    r.Map(m.sampled);
    bool adapter = r.Num<uint8_t>() != 0;
    if (adapter != m.adapter.has_value()) return false;
    if (adapter) {
      std::vector<uint8_t> relays;
      r.Bytes(relays);
      if (relays.size() == kAdapterRelays) m.adapter->relays = relays;
      m.adapter->dacMicrovolts[0] = r.Num<int32_t>();
      m.adapter->dacMicrovolts[1] = r.Num<int32_t>();
    }
  }
  return r.ok() && r.AtEnd();
}

void DecodeLive(Board& b, const Board& initial, std::string_view blob) {
  if (blob.empty() || !DecodeInto(b, blob)) CopyLive(b, initial);
}

}  // namespace bench
