// Internals of the wires (bench/wires.h) shared by their sources: the machine's ports as the
// bench file and the models fix them, the shared state of ports and cables, and a call's
// view of both under the wires' lock.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "adapter_internal.h"
#include "bench/wires.h"
#include "internal.h"
#include "live.h"

namespace bench {

enum class PortOwner : uint8_t { Module, Link, Pc, Test };

// A port of the machine.
struct PortInfo {
  std::string address;
  PortSpec spec;
  PortOwner owner = PortOwner::Module;
  uint16_t board = 0, slot = 0, layer = 0;
  uint16_t com = 0;        // the PC's port COM<com>
  bool onAdapter = false;  // a module on a test adapter: its ports meet through the adapter's nets
  std::string wiring;      // the bench file's wiring, where no adapter is below
  PortFaults faults;
  int partner = -1;        // the module's other serial channel (index), for "crossed"
  int group = -1;          // ports of one module share a group
  int index = -1;          // its place in the machine's table (-1: a test port)
};

// What is on its way to a receiver (by arrival time) and its queue.
template <class T>
struct Inbox {
  std::vector<T> coming;
  std::deque<T> queue;
  void Add(T item) {
    auto at = std::upper_bound(coming.begin(), coming.end(), item.atNs,
                               [](uint64_t t, const T& x) { return t < x.atNs; });
    coming.insert(at, std::move(item));
  }
  // Moves into the queue what has arrived by `now`; `full` is called for each item that
  // finds the queue full (and is dropped), `taken` for each one queued.
  template <class Full, class Taken>
  bool Settle(uint64_t now, uint32_t size, Full full, Taken taken) {
    size_t n = 0;
    while (n < coming.size() && coming[n].atNs <= now) ++n;
    if (!n) return false;
    for (size_t i = 0; i < n; ++i) {
      if (queue.size() >= size) {
        full(coming[i]);
      } else {
        taken(coming[i]);
        queue.push_back(std::move(coming[i]));
      }
    }
    coming.erase(coming.begin(), coming.begin() + static_cast<std::ptrdiff_t>(n));
    return true;
  }
};

// A port's shared state.
struct PortState {
  PortKind kind = PortKind::Serial;
  bool test = false;
  std::string joined;  // a test port: the port or bus it joined
  // Serial.
  SerialSettings serial;
  bool rts = false, dtr = false;
  uint8_t flags = 0;
  Inbox<SerialChar> chars;
  uint64_t txFreeNs = 0;
  // CAN.
  uint32_t bitRate = 0;
  bool started = false, busOff = false, overflow = false;
  uint16_t tec = 0, rec = 0;
  CanError lastError = CanError::None;
  Inbox<CanFrame> frames;
  std::map<uint32_t, CanFrame> objects;  // transmit objects by key (id | extended << 31)
  uint64_t busFreeNs = 0;
  // Ethernet.
  MacAddress mac{};
  uint32_t megabits = 100;
  bool promiscuous = false;
  Inbox<EthFrame> eth;
  // Fault counters.
  uint32_t sent = 0, lostUsed = 0, busyUsed = 0;
  // This process's encoding of the port, kept while nobody has asked for the port's state
  // to change it (not shared: each process keeps its own).
  std::string encoded;
  bool encodedFresh = false;
};

struct WireState {
  std::map<std::string, bool> cables;
  std::map<std::string, PortState> ports;
};
// Encodes into `out` (its memory reused), each port from its kept encoding where that is
// fresh.
void EncodeWires(WireState& s, std::string& out);
bool DecodeWires(std::string_view blob, WireState& s);

// The wires of one bench in this process.
struct WireCache {
  std::vector<PortInfo> ports;  // the machine's ports, PC ports included
  std::unordered_map<std::string, int> byAddress;  // both spellings of a layer-0 port's address
  std::vector<CableSpec> cables;
  std::map<std::string, std::vector<int>> buses;  // bench-file bus or segment name -> ports
  struct AdapterPlace {
    uint16_t board, slot, layer;
  };
  std::vector<AdapterPlace> adapters;  // under modules with ports
  // Their nets as last read (at first as the bench file has them), by NetsKey; under `mutex`.
  std::map<uint32_t, std::array<int, 41>> lastNets;
  std::mutex mutex;
  LiveFile live;
  std::string livePath;
  bool loaded = false;
  uint64_t generation = 0;  // of the live file when `state` was decoded or published
  WireState state;
  std::vector<PortState*> stateOf;  // by port index: its entry in state.ports, once looked up
  std::string encoded;              // the last encoding (its memory reused)
};

// The key of the nets of the adapter at board/slot/layer.
inline uint32_t NetsKey(uint16_t board, uint16_t slot, uint16_t layer) {
  return uint32_t(board) << 16 | uint32_t(slot) << 8 | layer;
}

// One call's view of the wires, under their lock.
class Wires {
 public:
  Wires(WireCache& cache, std::map<uint32_t, std::array<int, 41>> nets, uint64_t now)
      : now(now), c_(cache), nets_(std::move(nets)) {}
  // A port by address (a test port while it is joined), nullptr when there is none.
  const PortInfo* Find(const std::string& address);
  PortState& State(const PortInfo& p);
  WireState& Shared() { return c_.state; }
  const WireCache& Cache() const { return c_; }
  std::vector<const PortInfo*> TestPorts();

  // The serial ends that receive what `p` sends (itself through a loopback), with the
  // modem inputs of `p`.
  std::vector<const PortInfo*> SerialReceivers(const PortInfo& p);
  ModemInputs Modem(const PortInfo& p);
  // The ports on p's CAN bus or Ethernet segment, p first.
  std::vector<const PortInfo*> Members(const PortInfo& p);
  // Whether the adapter's nets join an Ethernet port's TX pair with its own RX pair.
  bool LoopedBack(const PortInfo& p) const {
    return Joined(p, "TX+", p, "RX+") && Joined(p, "TX-", p, "RX-");
  }

  const uint64_t now;
  bool changed = false;

 private:
  // The ends a port is joined to as by a crossed cable (cables, test ports, wiring).
  std::vector<const PortInfo*> Crossed(const PortInfo& p);
  // Whether the adapter's nets join signal `a` of port p with signal `b` of port q.
  bool Joined(const PortInfo& p, const char* a, const PortInfo& q, const char* b) const;
  const std::string* BusName(const PortInfo& p);
  WireCache& c_;
  std::map<uint32_t, std::array<int, 41>> nets_;
  std::vector<PortInfo> tests_;  // made whole before anyone points into it
  bool testsMade_ = false;
};

// A callable that WithWires calls while the caller's call lasts, without copying it.
class WiresFunction {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, WiresFunction>)
  WiresFunction(F&& f)  // NOLINT: made from any callable, as std::function is
      : object_(static_cast<void*>(std::addressof(f))),
        call_([](void* o, Wires& w) { (*static_cast<std::remove_reference_t<F>*>(o))(w); }) {}
  void operator()(Wires& w) const { call_(object_, w); }

 private:
  void* object_;
  void (*call_)(void*, Wires&);
};

// Runs f on the wires of the process's bench (or of the scope's below); false (f not run)
// without a bench.
bool WithWires(WiresFunction f);
// The wires' calls of this thread act on `bench` for the scope's lifetime, not on
// Bench::Current() (whose lock the replacing of a bench holds while it stops the ports).
class WiresBenchScope {
 public:
  explicit WiresBenchScope(Bench* bench);
  ~WiresBenchScope();
  WiresBenchScope(const WiresBenchScope&) = delete;
  WiresBenchScope& operator=(const WiresBenchScope&) = delete;

 private:
  Bench* previous_;
};

// A port of the given kind, or nullptr (result set).
const PortInfo* PortOfKind(Wires& w, const std::string& address, PortKind kind, WireResult* result);

// Faults common to the kinds: a send that the fault answers busy; a character or frame
// that the fault loses. Count the send or the item.
bool FaultBusy(const PortInfo& p, PortState& s);
bool FaultLost(const PortInfo& p, PortState& s);

// The bench file: a module's wiring and wire faults; a board's links' ("links": letter ->
// the same keys as a module's); the top level's cables.
void ReadModuleWiring(const nlohmann::json& module, const std::string& ptr, const AdapterFail& fail,
                      const Board& board, Module& m);
void ReadLinkWiring(const nlohmann::json& board, const std::string& ptr, const AdapterFail& fail, Board& b);
std::vector<CableSpec> ReadCables(const nlohmann::json& doc, const std::map<uint16_t, Board>& boards,
                                  const AdapterFail& fail);

// The PC's ports that cables reach, served on pseudo-terminals in this process.
void ServePcPorts(Bench* bench);
// A character on its way to the PC's port COM<com>, arriving at `atNs`.
void NotePcArrival(uint16_t com, uint64_t atNs);
// Stops the serial interfaces' lines served in this process (bench/interface_lines.h).
void StopInterfaceLines();

}  // namespace bench
