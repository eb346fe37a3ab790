// The volatile part of a board's state (relays, DAC and output values, lines, LEDs,
// counters, timers, ports, terminators, fieldbus masters, the operator's wiring) in the compact encoding that
// the shared live file holds.
#include "codec.h"
#include "internal.h"

namespace bench {

namespace {

// The first value of every encoding. DecodeInto refuses any other, so it must change whenever the
// order or width of the fields does.
constexpr uint32_t kLiveLayout = 0x4C560006;

// The operator's wiring: passive elements (two nodes and a resistance).
void WriteWiring(Writer& w, const std::vector<PinLoad>& wiring) {
  w.Num(static_cast<uint32_t>(wiring.size()));
  for (const PinLoad& l : wiring) {
    w.Text(l.a);
    w.Text(l.b);
    w.Num(l.ohms);
  }
}

void ReadWiring(Reader& r, std::vector<PinLoad>& wiring) {
  wiring.clear();
  // The size handed to Count is 16 bytes an element: two 4-byte integers and an 8-byte double.
  uint32_t n = r.Count(2 * sizeof(uint32_t) + sizeof(double));
  for (uint32_t i = 0; r.ok() && i < n; ++i) {
    PinLoad l;
    l.a = r.Text();
    l.b = r.Text();
    l.ohms = r.Num<double>();
    // An element cut short by the end of the data is dropped, and the loop then stops because the
    // reader is no longer ok.
    if (r.ok()) wiring.push_back(std::move(l));
  }
}

}  // namespace

std::string EncodeLive(const Board& b) {
  std::string out;
  EncodeLive(b, out);
  return out;
}

// With dacAt, each module that has an adapter adds the offset of its first DAC value, so a caller
// can find the pair within the encoding. Modules without an adapter add no entry, so the positions
// in dacAt are not module indexes.
void EncodeLive(const Board& b, std::string& into, std::vector<uint32_t>* dacAt) {
  if (dacAt) dacAt->clear();
  Writer w(into);
  w.Reserve(16 + b.modules.size() * 160);
  w.Num(kLiveLayout);
  // The encoding carries no field names: DecodeInto must read the same fields in this order and
  // with the same widths, which it spells out itself, such as uint16_t for the timeout.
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
    w.Map(m.lineEdges);
    w.U8(m.watchdogReleased ? 1 : 0);
    w.Map(m.counters);
    w.Map(m.timerAt);
    w.Bytes(m.leds);
    w.Map(m.ports);
    w.Map(m.controls);
    w.Map(m.sampled);
    WriteWiring(w, m.wiring);
    w.Texts(m.terminators);
    // A flag byte tells whether the master's fields follow, so a module without one costs a single
    // byte here; the adapter below works the same way.
    w.U8(m.master ? 1 : 0);
    if (m.master) {
      w.U8(m.master->mode);
      w.Text(m.master->configName);
      w.Num(m.master->configSize);
      w.Num(m.master->configHash);
    }
    w.U8(m.adapter ? 1 : 0);
    if (m.adapter) {
      w.Bytes(m.adapter->relays);
      if (dacAt) dacAt->push_back(static_cast<uint32_t>(w.Written().size()));
      w.Num(m.adapter->dacMicrovolts[0]);
      w.Num(m.adapter->dacMicrovolts[1]);
    }
  }
}

// Copies the same fields that EncodeLive writes; a field added there belongs here too, or the
// fallback in DecodeLive would leave it unrestored. Modules are paired by index, up to the shorter
// list.
void CopyLive(Board& to, const Board& from) {
  to.timeout = from.timeout;
  to.led = from.led;
  for (size_t i = 0; i < to.modules.size() && i < from.modules.size(); ++i) {
    Module& m = to.modules[i];
    const Module& f = from.modules[i];
    m.slot = f.slot;
    m.layer = f.layer;
    m.signals = f.signals;
    m.held = f.held;
    m.outputs = f.outputs;
    m.digitalIn = f.digitalIn;
    m.digitalOut = f.digitalOut;
    m.outputLines = f.outputLines;
    m.digitalLatch = f.digitalLatch;
    m.inputLatch = f.inputLatch;
    m.interruptEdges = f.interruptEdges;
    m.lineEdges = f.lineEdges;
    m.watchdogReleased = f.watchdogReleased;
    m.counters = f.counters;
    m.timerAt = f.timerAt;
    m.leds = f.leds;
    m.ports = f.ports;
    m.controls = f.controls;
    m.sampled = f.sampled;
    m.wiring = f.wiring;
    m.terminators = f.terminators;
    // Copied only when both sides have a master: the copy neither creates nor removes one, and the
    // same goes for the adapter.
    if (m.master && f.master) {
      m.master->mode = f.master->mode;
      m.master->configName = f.master->configName;
      m.master->configSize = f.master->configSize;
      m.master->configHash = f.master->configHash;
    }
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
  // Fields are decoded straight into the board, so a false result can leave it partly changed;
  // DecodeLive then copies the initial state over it.
  Reader r(blob);
  if (r.Num<uint32_t>() != kLiveLayout) return false;
  decoded.timeout = r.Num<uint16_t>();
  decoded.led = r.Num<uint32_t>();
  if (r.Num<uint32_t>() != decoded.modules.size()) return false;
  for (Module& m : decoded.modules) {
    // Where a module is: the operator places and moves modules (bench/slots.h).
    uint16_t slot = r.Num<uint16_t>(), layer = r.Num<uint16_t>();
    // Slot and layer are stored only once both have been read, so a blob that ends here does not
    // move the module.
    if (!r.ok()) return false;
    m.slot = slot;
    m.layer = layer;
    r.Map(m.signals);
    r.Map(m.held);
    r.Map(m.outputs);
    m.digitalIn = r.Num<uint64_t>();
    m.digitalOut = r.Num<uint64_t>();
    m.outputLines = r.Num<uint64_t>();
    m.digitalLatch = r.Num<uint64_t>();
    m.inputLatch = r.Num<uint64_t>();
    m.interruptEdges = r.Num<uint32_t>();
    r.Map(m.lineEdges);
    m.watchdogReleased = r.Num<uint8_t>() != 0;
    r.Map(m.counters);
    r.Map(m.timerAt);
    std::vector<uint8_t> leds;
    r.Bytes(leds);
    // A list of another length is read past but not taken, so the module keeps as many LEDs as it
    // had. The relays below are held to kAdapterRelays in the same way.
    if (leds.size() == m.leds.size()) m.leds = leds;
    r.Map(m.ports);
    r.Map(m.controls);
    r.Map(m.sampled);
    ReadWiring(r, m.wiring);
    r.Texts(m.terminators);
    bool master = r.Num<uint8_t>() != 0;
    // Whether a module has a master comes from the board, not from the blob; a mismatch means the
    // encoding belongs to another list of modules.
    if (master != m.master.has_value()) return false;
    if (master) {
      m.master->mode = r.Num<uint8_t>();
      m.master->configName = r.Text();
      m.master->configSize = r.Num<uint32_t>();
      m.master->configHash = r.Num<uint64_t>();
    }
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
  // Bytes left over are refused just as a short blob is.
  return r.ok() && r.AtEnd();
}

// The initial board should list the same modules in the same order as b, since CopyLive pairs them
// by index.
void DecodeLive(Board& b, const Board& initial, std::string_view blob) {
  if (blob.empty() || !DecodeInto(b, blob)) CopyLive(b, initial);
}

}  // namespace bench
