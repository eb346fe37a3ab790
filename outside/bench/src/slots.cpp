// The carriers' slots: their board-side faults, the operator's probe, hands and dial
// switch, and the digital test modules' register block (bench/slots.h).
#include "bench/slots.h"

#include <algorithm>
#include <mutex>
#include <numeric>

#include "bench/bench.h"
#include "bench/registers.h"
#include "internal.h"
#include "model.h"

namespace bench {

namespace {

std::mutex g_slotsMutex;
// Never destroyed: benches may go in the process's destruction at exit.
std::map<const Bench*, std::map<uint16_t, SlotFaultSpec>>& g_slotFaults =
    *new std::map<const Bench*, std::map<uint16_t, SlotFaultSpec>>;

// The slot faults of a board of the current bench; nullptr for none. Stable while the
// bench lives.
const SlotFaultSpec* FaultsOf(uint16_t board) {
  Bench* bench = Bench::Current();
  std::lock_guard lock(g_slotsMutex);
  auto b = g_slotFaults.find(bench);
  if (b == g_slotFaults.end()) return nullptr;
  auto it = b->second.find(board);
  // The pointer is used after the lock is released. That works because map nodes stay in place
  // while other entries come and go, but replacing or erasing this bench's entry ends it.
  return it == b->second.end() ? nullptr : &it->second;
}

// One walk of the probe over a slot's pins: `at` is the index of the pin it touches now, `reads`
// counts the readings taken there, and `lastLeft` is called once the last pin is done.
struct Probe {
  bool on = false;
  uint16_t board = 0, slot = 0;
  std::vector<int> pins;
  size_t at = 0;
  int reads = 0;
  std::function<void()> lastLeft;
};
std::mutex g_probeMutex;
Probe& TheProbe() {
  static Probe* const probe = new Probe;
  return *probe;
}

// The board's nets of one slot: pins joined by its shorts (union by root), and its open pins.
struct SlotNets {
  int root[40];
  bool open[40] = {};
  // Follows the links to the pin that is its own root. Lower pins become roots, so this is the
  // lowest index in the net.
  int Find(int i) const {
    while (root[i] != i) i = root[i];
    return i;
  }
};

SlotNets NetsOf(uint16_t board, uint16_t slot) {
  SlotNets n;
  // Every pin starts as a net of its own, which is also the result for a board without faults.
  std::iota(std::begin(n.root), std::end(n.root), 0);
  if (const SlotFaultSpec* f = FaultsOf(board)) {
    for (const auto& s : f->shorts) {
      if (s.slot != slot) continue;
      // Pins are numbered from 1 and indexed from 0. Shorts 3-5 and 5-9 link index 4 to 2, then
      // index 8 to 2, so all three pins share root 2.
      int a = n.Find(s.a - 1), b = n.Find(s.b - 1);
      if (a != b) n.root[std::max(a, b)] = std::min(a, b);
    }
    // An open pin stays in its net on the board side; only the module's side is cut off. The users
    // of SlotNets treat the two separately.
    for (const auto& o : f->opens)
      if (o.slot == slot) n.open[o.pin - 1] = true;
  }
  return n;
}

Module* ControllerOf(Board& b) {
  for (Module& m : b.modules)
    if (IsSocketeerController(m)) return &m;
  return nullptr;
}

// A change of the board's volatile state through the current bench, *error set on failure.
bool ChangeBoard(uint16_t board, std::string* error, const std::function<bool(Board&, std::string*)>& f) {
  Bench* bench = Bench::Current();
  if (!bench) {
    *error = Bench::LoadError();
    return false;
  }
  // Checked ahead of the change so that the operator gets a message naming the board.
  if (!bench->HasBoard(board)) {
    *error = "no board " + std::to_string(board) + " on the bench";
    return false;
  }
  std::string why;
  Code code = bench->ChangeVolatile(board, [&](Board& b) -> Code {
    // A refused edit is turned into an error code for the bench, while its reason travels out
    // through `why`.
    if (!f(b, &why)) return orb::kBadParameter;
    // Stations are settled within the same change, after the edit, and not at all if the edit was
    // refused.
    SettleStations(b);
    return orb::kOk;
  });
  if (code == orb::kOk) return true;
  *error = why.empty() ? "the bench refused the change" : why;
  return false;
}

bool SameKind(const std::string& a, const std::string& b) { return a == b; }

uint16_t Word(uint64_t bits, int word) { return static_cast<uint16_t>(bits >> (16 * word)); }

}  // namespace

void NoteBenchSlots(const Bench* bench, std::map<uint16_t, SlotFaultSpec> slots) {
  std::lock_guard lock(g_slotsMutex);
  // An empty set removes the entry, so FaultsOf then answers nullptr for every board of that
  // bench.
  if (slots.empty()) g_slotFaults.erase(bench);
  else g_slotFaults[bench] = std::move(slots);
}

void ForgetBenchSlots(const Bench* bench) {
  std::lock_guard lock(g_slotsMutex);
  g_slotFaults.erase(bench);
}

bool StartProbeWalk(uint16_t board, uint16_t slot, std::vector<int> pins, std::function<void()> lastLeft,
                    std::string* error) {
  Bench* bench = Bench::Current();
  if (!bench) {
    *error = Bench::LoadError();
    return false;
  }
  if (!bench->HasBoard(board)) {
    *error = "no board " + std::to_string(board) + " on the bench";
    return false;
  }
  {
    std::lock_guard lock(g_probeMutex);
    Probe& p = TheProbe();
    // Starting again replaces a walk still under way, whose lastLeft is dropped without being
    // called.
    p = Probe{};
    // A walk without pins never turns on, and its callback is not called either.
    p.on = !pins.empty();
    p.board = board;
    p.slot = slot;
    p.pins = std::move(pins);
    p.lastLeft = std::move(lastLeft);
  }
  // Called after the block above has released the mutex: ProbePin takes it too, and it cannot be
  // locked twice by one thread.
  NoteSlotLoadsChanged();
  return true;
}

void EndProbeWalk() {
  {
    std::lock_guard lock(g_probeMutex);
    // Ending a walk early does not call lastLeft; only running through the last pin does.
    TheProbe() = Probe{};
  }
  NoteSlotLoadsChanged();
}

int ProbePin(uint16_t board, uint16_t slot) {
  std::lock_guard lock(g_probeMutex);
  const Probe& p = TheProbe();
  // Pins count from 1, so 0 is free to mean that no probe touches this slot.
  if (!p.on || p.board != board || p.slot != slot || p.at >= p.pins.size()) return 0;
  return p.pins[p.at];
}

void NoteSlotReading(uint16_t board, uint16_t slot) {
  std::function<void()> left;
  bool moved = false;
  {
    std::lock_guard lock(g_probeMutex);
    Probe& p = TheProbe();
    if (!p.on || p.board != board || p.slot != slot) return;
    // Each pin gets kProbeReadings readings. The next one moves the probe on and counts as the
    // first at the new pin, hence the restart at 1. With a limit of 3, readings 1 to 3 see the
    // first pin and reading 4 the second.
    if (++p.reads <= kProbeReadings) return;
    p.reads = 1;
    moved = true;
    if (++p.at >= p.pins.size()) {
      p.on = false;
      left = std::move(p.lastLeft);
    }
  }
  if (moved) NoteSlotLoadsChanged();
  // Run outside the lock, so the callback may itself start or end a walk.
  if (left) left();
}

void SlotLoads(const Board& board, uint16_t slot, std::vector<PinLoad>& out) {
  const SlotNets n = NetsOf(board.number, slot);
  const int probe = ProbePin(board.number, slot);
  // Each net's first pin that reaches the module; the others of the net joined to it.
  int first[40];
  std::fill(std::begin(first), std::end(first), -1);
  for (int i = 0; i < 40; ++i) {
    // A pin cut off from the board gets no load. With 3, 5 and 9 shorted and 3 open, pin 5 becomes
    // the net's first and 9 is joined to it.
    if (n.open[i]) continue;
    int r = n.Find(i);
    if (first[r] < 0) first[r] = i;
    else out.push_back({PinName(first[r] + 1), PinName(i + 1), 0.01, {}, {}});
  }
  if (probe) {
    // The probe touches the board's side, so on an open pin it still reaches the module through
    // another pin of the net. If all of them are open, it loads nothing.
    int at = first[n.Find(probe - 1)];
    if (at >= 0) out.push_back({PinName(at + 1), "GND", kProbeOhms, kProbeVolts, {}});
  }
}

uint64_t SlotPinLevels(const Board& board, const Module& m, uint64_t outputs, uint64_t driven) {
  // Solves each net as one node: the conductances and currents of all that feeds it are summed,
  // and current divided by conductance is its voltage.
  const SlotNets n = NetsOf(board.number, m.slot);
  // Nodes: a board net by its root pin (0..39), a module pin cut off from it 40 + pin.
  double conductance[80] = {}, current[80] = {};
  auto node = [&](int i) { return n.open[i] ? 40 + i : n.Find(i); };
  for (int i = 0; i < 40; ++i) {
    const int k = node(i);
    if ((outputs >> i) & 1) {
      conductance[k] += 1 / kSlotOutputOhms;
      // A low output adds conductance but no current, so it pulls the net down. One high and one
      // low output shorted together settle at half of kSlotOutputVolts.
      current[k] += ((driven >> i) & 1 ? kSlotOutputVolts : 0.0) / kSlotOutputOhms;
    } else {
      conductance[k] += 1e-6;  // an input's leakage holds an undriven net low
    }
  }
  if (const int probe = ProbePin(board.number, m.slot)) {
    // Uses the board net even if this pin is open, as the probe sits on the board; the module's
    // cut-off pin does not see it.
    const int k = n.Find(probe - 1);
    conductance[k] += 1 / kProbeOhms;
    current[k] += kProbeVolts / kProbeOhms;
  }
  uint64_t levels = 0;
  for (int i = 0; i < 40; ++i) {
    const int k = node(i);
    if (conductance[k] > 0 && current[k] / conductance[k] > kSlotInputHighVolts) levels |= 1ull << i;
  }
  return levels;
}

namespace {

// The block's words as stored: direction and data of the 40 pins.
uint64_t StoredBits(const Module& m, uint16_t first) {
  uint64_t bits = 0;
  for (int w = 0; w < 3; ++w)
    bits |= static_cast<uint64_t>(StoredRegister(m, static_cast<uint16_t>(first + 2 * w), 2)) << (16 * w);
  // Three words hold 48 bits, and the mask drops the 8 that have no pin.
  return bits & 0xFFFFFFFFFFull;
}

}  // namespace

uint16_t SlotRegisterRead(const Module& m, uint16_t offset, int width) {
  const uint16_t even = static_cast<uint16_t>(offset & ~1u);
  // Only the three data words are worked out from the pins; direction and all other registers read
  // back as stored.
  if (even < kSlotDataWords || even >= kSlotDataWords + 6) return StoredRegister(m, offset, width);
  const uint64_t outputs = StoredBits(m, kSlotDirectionWords), driven = StoredBits(m, kSlotDataWords);
  const Board* board = RegisterBoard();
  // Without a board, or for a module on an upper layer, there are no nets to solve: outputs read
  // as driven and inputs read 0.
  const uint64_t levels = board && m.layer == 0 ? SlotPinLevels(*board, m, outputs, driven) : driven & outputs;
  const uint16_t word = Word(levels, (even - kSlotDataWords) / 2);
  if (width != 1) return word;
  return static_cast<uint16_t>((offset & 1) ? word >> 8 : word & 0xFF);
}

// Data written for a pin that is an input is stored all the same, and drives the pin once its
// direction changes to output.
void SlotRegisterWrite(Module& m, uint16_t offset, int width, uint16_t value) { StoreRegister(m, offset, width, value); }

void SlotRegisterLoads(const Module& m, std::vector<PinLoad>& out) {
  const uint64_t outputs = StoredBits(m, kSlotDirectionWords), driven = StoredBits(m, kSlotDataWords);
  for (int i = 0; i < 40; ++i)
    if ((outputs >> i) & 1)
      out.push_back({PinName(i + 1), "GND", kSlotOutputOhms, (driven >> i) & 1 ? kSlotOutputVolts : 0.0, {}});
}

bool PlaceSpare(uint16_t board, const std::string& kind, uint16_t slot, std::string* error) {
  return ChangeBoard(board, error, [&](Board& b, std::string* why) {
    if (b.ModuleAt(slot, 0)) {
      *why = "slot " + std::to_string(slot) + " is taken";
      return false;
    }
    for (Module& m : b.modules) {
      // Spares wait in kSpareSlot, and the first of the right kind is taken. Its spare layer is
      // overwritten below, so a caller who wants to put it back asks SpareLayer beforehand.
      if (m.slot != kSpareSlot || !SameKind(m.kind, kind)) continue;
      m.slot = slot;
      m.layer = 0;
      return true;
    }
    *why = "no spare " + kind + " on board " + std::to_string(board);
    return false;
  });
}

bool ReturnModule(uint16_t board, uint16_t slot, uint16_t layer, uint16_t toSlot, uint16_t toLayer,
                  std::string* error) {
  return ChangeBoard(board, error, [&](Board& b, std::string* why) {
    Module* m = b.ModuleAt(slot, layer);
    if (!m) {
      *why = "no module in slot " + std::to_string(slot);
      return false;
    }
    // A module's own place counts as taken too, so moving it to where it already sits is refused.
    if (b.ModuleAt(toSlot, toLayer)) {
      *why = "slot " + std::to_string(toSlot) + " is taken";
      return false;
    }
    m->slot = toSlot;
    m->layer = toLayer;
    return true;
  });
}

bool MoveModule(uint16_t board, uint16_t from, uint16_t to, std::string* error) {
  return ReturnModule(board, from, 0, to, 0, error);
}

int SpareLayer(uint16_t board, const std::string& kind) {
  Bench* bench = Bench::Current();
  if (!bench) return -1;
  // View may hand over a null board; that case and a missing spare both give -1.
  return bench->View(board, [&](const Board* b) {
    if (b)
      for (const Module& m : b->modules)
        if (m.slot == kSpareSlot && SameKind(m.kind, kind)) return static_cast<int>(m.layer);
    return -1;
  });
}

bool IsSocketeerController(const Module& m) { return m.central && m.type == 238; }

bool SetDial(uint16_t board, uint8_t value, std::string* error) {
  return ChangeBoard(board, error, [&](Board& b, std::string* why) {
    Module* m = ControllerOf(b);
    if (!m) {
      *why = "board " + std::to_string(board) + " has no dial switch";
      return false;
    }
    // The dial's position is kept in the controller's digital inputs and replaces their whole
    // value.
    m->digitalIn = value;
    return true;
  });
}

int DialValue(uint16_t board) {
  Bench* bench = Bench::Current();
  // -1 cannot be mistaken for a position, since the mask below keeps real ones within 0 to 255.
  if (!bench) return -1;
  return bench->View(board, [&](const Board* b) {
    if (b)
      for (const Module& m : b->modules)
        if (IsSocketeerController(m)) return static_cast<int>(m.digitalIn & 0xFF);
    return -1;
  });
}

}  // namespace bench
