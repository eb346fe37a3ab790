// CAN buses (bench/wires.h): frames on the bus's time with their stuff bits, acknowledgement,
// remote frames answered by transmit objects, fault confinement and bus-off.
#include <cmath>

#include "bench/can_controller.h"
#include "model.h"
#include "wires_internal.h"

namespace bench {

namespace {

constexpr uint16_t kPassive = 128;
constexpr uint16_t kBusOffAbove = 255;

uint32_t ObjectKey(const CanFrame& f) { return (f.id & 0x1FFFFFFFu) | (f.extended ? 0x80000000u : 0u); }

bool SameRate(uint32_t a, uint32_t b) { return a && b && std::llabs(int64_t(a) - int64_t(b)) * 200 <= int64_t(a); }

bool Listens(const PortState& s) { return s.started && !s.busOff; }

void ReceiveError(PortState& s) {
  if (s.rec < 255) ++s.rec;  // receive errors make a node passive, never bus off
  s.lastError = CanError::Stuff;
}

// A frame from p on its bus from `earliest` (or when the bus is free): received by the
// listening nodes at p's rate, a stuff error at the others; the sender's counters follow.
// Returns the end of the frame.
// Each frame is noted for the process's listeners, when it has any (notes not null).
uint64_t Transmit(Wires& w, const PortInfo& p, const CanFrame& frame, uint64_t earliest, bool answer,
                  std::vector<CanTransmitNote>* notes) {
  PortState& s = w.State(p);
  std::vector<const PortInfo*> bus = w.Members(p);
  uint64_t start = std::max(earliest, s.busFreeNs);
  for (const PortInfo* m : bus) start = std::max(start, w.State(*m).busFreeNs);
  const uint64_t end = start + (uint64_t(CanFrameBits(frame)) * 1000000000ull + s.bitRate - 1) / s.bitRate;
  for (const PortInfo* m : bus) w.State(*m).busFreeNs = end;
  const bool lost = FaultLost(p, s);
  std::vector<const PortInfo*> receivers;
  std::vector<std::string> stuffed;
  receivers.reserve(bus.size());
  if (!p.faults.deadDriver)
    for (size_t i = 1; i < bus.size(); ++i) {
      PortState& r = w.State(*bus[i]);
      if (!Listens(r)) continue;
      if (SameRate(r.bitRate, s.bitRate)) receivers.push_back(bus[i]);
      else {
        ReceiveError(r);
        if (notes) stuffed.push_back(bus[i]->address);
      }
    }
  if (notes) notes->push_back({p.address, frame, end, !receivers.empty(), std::move(stuffed)});
  if (receivers.empty()) {
    s.tec = uint16_t(s.tec + 8);
    s.lastError = CanError::Ack;
    if (s.tec > kBusOffAbove) s.busOff = true;
    return end;
  }
  if (s.tec) --s.tec;
  CanFrame arrived = frame;
  arrived.atNs = end;
  if (p.faults.garbledFirst && arrived.length && !arrived.remote) arrived.data[0] = uint8_t(~arrived.data[0]);
  const PortInfo* answerer = nullptr;
  for (const PortInfo* q : receivers) {
    PortState& r = w.State(*q);
    if (r.rec) --r.rec;
    if (!lost) r.frames.Add(arrived);
    if (frame.remote && !answerer && r.objects.count(ObjectKey(frame))) answerer = q;
  }
  if (answerer && !answer) {
    CanFrame data = w.State(*answerer).objects[ObjectKey(frame)];
    data.remote = false;
    return Transmit(w, *answerer, data, end, true, notes);
  }
  return end;
}

void Settle(Wires& w, const PortInfo& p, PortState& s) {
  if (s.frames.Settle(w.now, p.spec.queueSize, [&](const CanFrame&) { s.overflow = true; }, [](const CanFrame&) {}))
    w.changed = true;
}

// Stuff bits: after five equal bits one of the other level, which starts a run of its own.
// `state` is the level of the current run times 5 plus its length (0 to 4); the first bit
// of a frame starts from state 0 (a run of length 0). Returns the stuff bits the bit adds.
uint32_t StuffBit(uint32_t& state, uint32_t bit) {
  uint32_t level = state / 5, run = state % 5;
  run = bit == level ? run + 1 : 1;
  level = bit;
  if (run == 5) {
    state = (level ^ 1) * 5 + 1;
    return 1;
  }
  state = level * 5 + run;
  return 0;
}

// The effect of a whole byte (most significant bit first) from each state: the stuff bits
// it adds (high nibble) and the state after it (low nibble).
struct Stuffing {
  uint8_t step[10][256];
};
const Stuffing& StuffTable() {
  static const Stuffing table = [] {
    Stuffing t{};
    for (uint32_t from = 0; from < 10; ++from)
      for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t state = from, stuff = 0;
        for (int k = 7; k >= 0; --k) stuff += StuffBit(state, (byte >> k) & 1);
        t.step[from][byte] = uint8_t(stuff << 4 | state);
      }
    return t;
  }();
  return table;
}

// A frame's bits from its start of frame to the end of its CRC as they go out, packed
// most significant first.
class FrameBits {
 public:
  void Put(uint32_t v, int n) {  // n <= 24
    acc_ = (acc_ << n) | (uint64_t(v) & ((1ull << n) - 1));
    pending_ += n;
    while (pending_ >= 8) {
      pending_ -= 8;
      bytes_[full_++] = uint8_t(acc_ >> pending_);
    }
    count_ += n;
  }
  // Appends the CRC over what was put and counts the stuff bits.
  uint32_t StuffBits() {
    static const std::array<uint16_t, 256> table = [] {
      std::array<uint16_t, 256> t{};
      for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 7;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x4000) ? ((crc << 1) ^ 0x4599) & 0x7FFF : (crc << 1) & 0x7FFF;
        t[i] = uint16_t(crc);
      }
      return t;
    }();
    uint32_t crc = 0;
    for (int i = 0; i < full_; ++i) crc = ((crc << 8) ^ table[((crc >> 7) ^ bytes_[i]) & 0xFF]) & 0x7FFF;
    for (int i = pending_ - 1; i >= 0; --i) {
      const uint32_t top = ((crc >> 14) & 1) ^ uint32_t((acc_ >> i) & 1);
      crc = (crc << 1) & 0x7FFF;
      if (top) crc ^= 0x4599;
    }
    Put(crc, 15);
    const int bits = count_;
    if (pending_) bytes_[full_++] = uint8_t(acc_ << (8 - pending_));
    // A byte at a time from a state (level of the run, its length 0..4), as the table says.
    const Stuffing& stuffing = StuffTable();
    uint32_t stuff = 0, state = 0;
    const int whole = bits / 8;
    for (int i = 0; i < whole; ++i) {
      const uint8_t step = stuffing.step[state][bytes_[i]];
      stuff += step >> 4;
      state = step & 0x0F;
    }
    for (int i = whole * 8; i < bits; ++i) stuff += StuffBit(state, (bytes_[i >> 3] >> (7 - (i & 7))) & 1);
    return stuff;
  }
 private:
  uint8_t bytes_[20] = {};
  uint64_t acc_ = 0;
  int pending_ = 0, full_ = 0, count_ = 0;
};

}  // namespace

uint32_t CanFrameBits(const CanFrame& f) {
  const uint8_t length = std::min<uint8_t>(f.length, 8);
  FrameBits b;
  b.Put(0, 1);  // start of frame
  if (f.extended) {
    b.Put(f.id >> 18, 11);
    b.Put(3, 2);  // SRR, IDE
    b.Put(f.id & 0x3FFFF, 18);
    b.Put(f.remote ? 1 : 0, 1);
    b.Put(0, 2);  // r1, r0
  } else {
    b.Put(f.id & 0x7FF, 11);
    b.Put(f.remote ? 1 : 0, 1);
    b.Put(0, 2);  // IDE, r0
  }
  b.Put(length, 4);
  if (!f.remote)
    for (int i = 0; i < length; ++i) b.Put(f.data[size_t(i)], 8);
  const uint32_t stuff = b.StuffBits();
  return (f.extended ? 67u : 47u) + (f.remote ? 0u : 8u * length) + stuff;
}

WireResult CanInit(const std::string& port, uint32_t bitRate, bool started) {
  WireResult result = WireResult::kNoPort;
  if (!bitRate) return WireResult::kBadFrame;
  WithWires([&](Wires& w) {
    const PortInfo* p = PortOfKind(w, port, PortKind::Can, &result);
    if (!p) return;
    PortState& s = w.State(*p);
    s.bitRate = bitRate;
    s.started = started;
    s.busOff = false;
    s.tec = s.rec = 0;
    s.lastError = CanError::None;
    w.changed = true;
  });
  return result;
}

WireResult CanSend(const std::string& port, const CanFrame& frame, uint64_t* doneNs) {
  if (frame.length > 8 || frame.id >= (frame.extended ? (1u << 29) : (1u << 11))) return WireResult::kBadFrame;
  WireResult result = WireResult::kNoPort;
  std::vector<CanTransmitNote> notes;
  std::vector<CanTransmitNote>* noting = CanTransmitsListened() ? &notes : nullptr;
  WithWires([&](Wires& w) {
    const PortInfo* p = PortOfKind(w, port, PortKind::Can, &result);
    if (!p) return;
    PortState& s = w.State(*p);
    if (s.busOff) {
      result = WireResult::kBusOff;
      return;
    }
    if (!s.started) {
      result = WireResult::kNotStarted;
      return;
    }
    w.changed = true;
    if (FaultBusy(*p, s)) {
      result = WireResult::kBusy;
      return;
    }
    uint64_t end = Transmit(w, *p, frame, w.now, false, noting);
    if (doneNs) *doneNs = end;
  });
  NotifyCanTransmits(notes);
  return result;
}

std::optional<CanFrame> CanReceive(const std::string& port) {
  std::optional<CanFrame> out;
  WithWires([&](Wires& w) {
    const PortInfo* p = PortOfKind(w, port, PortKind::Can, nullptr);
    if (!p) return;
    PortState& s = w.State(*p);
    Settle(w, *p, s);
    if (s.frames.queue.empty() || s.busOff) return;
    out = s.frames.queue.front();
    s.frames.queue.pop_front();
    w.changed = true;
  });
  return out;
}

CanStatus GetCanStatus(const std::string& port) {
  CanStatus st;
  WithWires([&](Wires& w) {
    const PortInfo* p = PortOfKind(w, port, PortKind::Can, nullptr);
    if (!p) return;
    PortState& s = w.State(*p);
    Settle(w, *p, s);
    st.tec = s.tec;
    st.rec = s.rec;
    st.state = s.busOff ? CanState::BusOff : (s.tec >= kPassive || s.rec >= kPassive) ? CanState::Passive : CanState::Active;
    st.lastError = s.lastError;
    st.overflow = s.overflow;
    st.started = s.started;
    st.bitRate = s.bitRate;
  });
  return st;
}

void ClearCanErrors(const std::string& port) {
  WithWires([&](Wires& w) {
    const PortInfo* p = PortOfKind(w, port, PortKind::Can, nullptr);
    if (!p) return;
    PortState& s = w.State(*p);
    s.lastError = CanError::None;
    s.overflow = false;
    w.changed = true;
  });
}

WireResult CanSetTransmitObject(const std::string& port, const CanFrame& frame, bool remove) {
  if (frame.length > 8) return WireResult::kBadFrame;
  WireResult result = WireResult::kNoPort;
  WithWires([&](Wires& w) {
    const PortInfo* p = PortOfKind(w, port, PortKind::Can, &result);
    if (!p) return;
    PortState& s = w.State(*p);
    if (remove) s.objects.erase(ObjectKey(frame));
    else s.objects[ObjectKey(frame)] = frame;
    w.changed = true;
  });
  return result;
}

void SwitchCanTerminator(Module& module, const std::string& port, bool on) {
  if (on) module.terminators.insert(port);
  else module.terminators.erase(port);
}

void TerminatorLoads(const Module& m, std::vector<PinLoad>& out) {
  if (m.terminators.empty() || IsCanModule(m)) return;  // the T-F04's model hangs its own
  Board board;  // a module's ports follow from the module; the board gives only its family
  board.family = m.family;
  for (const PortSpec& p : DeclaredPorts(board, &m)) {
    if (p.kind != PortKind::Can || !m.terminators.count(p.name)) continue;
    auto h = p.pins.find("CAN-H"), l = p.pins.find("CAN-L");
    if (h != p.pins.end() && l != p.pins.end())
      out.push_back({PinName(h->second), PinName(l->second), kCanTerminatorOhms, {}, {}});
  }
}

}  // namespace bench
