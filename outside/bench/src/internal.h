// Internals of the bench shared between its source files.
#pragma once

#include "bench/box.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bench/calibrator.h"
#include "bench/bench.h"
#include "bench/wince.h"
#include "live.h"
#include "win32/atomic_file.h"

namespace bench {

// The state folder as StateDir() gives it, kept (under the bench's lock) until one of the
// variables it follows from changes.
struct StateDirCache {
  std::string dir, home, userHome;
  // The environment's KRT32_HOME entry that `home` was read from: while the same entry
  // stands at the same place with the same text, the variable has not changed.
  char** environment = nullptr;
  size_t index = 0;
  const char* entry = nullptr;
};

// A board of the bench keeps the solutions of its stations from a read until its next
// change (pins.cpp): Keep... once it is read, Drop... when it changes (or goes).
void KeepStationSolutions(const Board& board);
void DropStationSolutions(const Board& board);
// A change of the board drops the solutions kept from its reads at its start; what they
// are made of (AdapterAffine) goes after it, unless the change set only DAC values
// (MarkDacOnlyChange, bench/station.h), so that the next reading derives the solution.
void DropStationReadings(const Board& board);
// A model's loads change by themselves at bench time `atMs` (an output that switches late):
// the solutions kept from before are solved again from then on.
void NoteTimedLoadChange(uint64_t atMs);
bool EndStationChange(const Board& board);  // whether the change set only DAC values

// A station's solution as an affine function of its two DAC voltages, for a network
// without limited sources or one-way elements: base (both at 0 V) plus each DAC's
// voltage times its solution per volt.
struct AdapterAffine {
  AdapterSolution base, perVolt[2];
  void At(const Adapter& adapter, AdapterSolution& out) const;  // at the adapter's DAC values
};
// False (out unspecified) where the network is not linear.
bool SolveAdapterAffine(const Adapter& adapter, const std::vector<PinLoad>& extra, AdapterAffine& out);

// The adapter's solution, for a reading that needs one.
using AdapterSolved = std::function<const AdapterSolution&()>;
// AdapterReadLong and AdapterReadRaw with the solution asked of `solved` only where the
// reading needs it.
Code AdapterReadLongSolved(const Adapter& adapter, const std::vector<uint16_t>& words, int32_t* value,
                           const AdapterSolved& solved);
Code AdapterReadRawSolved(const Adapter& adapter, const std::vector<uint16_t>& words, bool wide, uint32_t* value,
                          const AdapterSolved& solved);

struct FaultState {
  Fault fault;
  int skipped = 0;
  int fired = 0;
};

// What a process knows of a board's shared state.
struct BoardCache {
  bool loaded = false;              // the durable state of durableGeneration is applied (live file)
  bool stampLoaded = false;         // the durable file of `stamp` is applied (no live file)
  std::unique_ptr<LiveFile> live;  // the shared volatile state; null until it exists
  std::string liveDir;             // the state folder it lies in
  uint64_t durableGeneration = 0;  // of the durable state loaded
  uint64_t liveGeneration = 0;     // of the volatile state decoded
  w32::FileStamp stamp;            // of the durable file loaded (while there is no live file) ...
  std::string stampPath;           // ... at this path
  std::string durableText;         // the durable state as its file holds it
  std::string encoded;             // the last encoding of its volatile state (room kept)
  std::vector<uint32_t> dacAt;     // where each adapter's DAC values lie in it, in module order
  uint64_t encodedGeneration = 0;  // the live file's generation that holds it (0: none)
};

// A cable of the bench file between two ports (addresses as bench/wires.h names them).
struct CableSpec {
  std::string name, a, b;
  bool plugged = true;
};
struct WireCache;

struct Bench::Impl {
  std::recursive_mutex mutex;
  std::map<uint16_t, Board> initial;  // as the bench file describes the machine
  std::map<uint16_t, Board> boards;   // current state (initial + what is on disk)
  std::map<uint16_t, BoardCache> cache;
  std::vector<FaultState> faults;
  std::atomic<size_t> faultCount{0};  // of `faults`: a call with none to match takes no lock
  std::map<Family, Code> pending;
  struct OpenChannel {
    uint16_t board, slot, layer;
    std::vector<uint8_t> descriptor;
  };
  std::map<uint32_t, OpenChannel> channels;  // by handle (handles grow, so in opening order)
  uint32_t qvxLibVersion = 0x07430300;     // "7.C.003"
  uint32_t qvxDriverVersion = 0x07430100;  // 0: the kernel driver is not installed
  std::vector<CableSpec> cables;
  std::mutex wiresMutex;
  std::shared_ptr<WireCache> wires;  // made at the first use of the wires
  StateDirCache stateDir;
  std::map<uint16_t, uint16_t> aliases;  // a reacting alias board -> the board whose hardware it reaches
  // The board whose state a call on `board` works on.
  uint16_t Target(uint16_t board) const {
    auto it = aliases.find(board);
    return it == aliases.end() ? board : it->second;
  }
};

// The board side of a carrier's slots (bench file keys "slotShorts", "slotOpens" of a
// board; bench/slots.h).
struct SlotFaultSpec {
  struct Short {
    uint16_t slot;
    int a, b;  // pins 1..40
  };
  struct Open {
    uint16_t slot;
    int pin;
  };
  std::vector<Short> shorts;
  std::vector<Open> opens;
};
// Kept for the bench's life, by board (slots.cpp).
void NoteBenchSlots(const Bench* bench, std::map<uint16_t, SlotFaultSpec> slots);
void ForgetBenchSlots(const Bench* bench);
// The slots' loads changed (the probe moved): the solutions kept are solved again.
void NoteSlotLoadsChanged();

// Settings of the whole machine from the bench file's top level.
struct MachineSettings {
  uint32_t qvxLibVersion = 0x07430300;
  uint32_t qvxDriverVersion = 0x07430100;
  std::vector<CableSpec> cables;
  std::optional<CalibratorSpec> calibrator;  // bench/calibrator.h
  double roomCelsius = 22.6;
  std::vector<WinceHost> winceHosts;  // bench/wince.h
  // Boards that are further connections to another board's hardware (key "aliasOf"): the
  // reacting ones, by the board they reach.
  std::map<uint16_t, uint16_t> aliases;
  std::map<uint16_t, PcCard> cards;  // the boxes' PC Card sockets (key "card"; bench/box.h)
  std::map<uint16_t, SlotFaultSpec> slotFaults;  // by board
};

// Bench file reading. Throws LoadFailure with the complete message.
struct LoadFailure {
  std::string message;
};
std::map<uint16_t, Board> ParseBench(const std::string& text, const std::string& origin,
                                     std::vector<Fault>& faults, MachineSettings* settings = nullptr);

// The older family: a board's EEPROM stores and its operating system's parameter area.
void BuildQvxBoard(Board& board);

// State files: the durable part of a board as JSON text, and back.
std::string SerializeState(const Board& board);
void ApplyState(Board& board, const std::string& text);
// The volatile part: its encoding in the live file; DecodeLive starts from `initial`'s
// volatile state, CopyLive copies it.
std::string EncodeLive(const Board& board);
void EncodeLive(const Board& board, std::string& into,  // into a buffer kept for the next
                std::vector<uint32_t>* dacAt = nullptr);   // where the adapters' DAC values lie
void DecodeLive(Board& board, const Board& initial, std::string_view blob);
void CopyLive(Board& to, const Board& from);

std::string Hex(const uint8_t* data, size_t size);
std::vector<uint8_t> Unhex(const std::string& text);
void PutU16(uint8_t* p, uint16_t v);
void PutU32(uint8_t* p, uint32_t v);
uint16_t GetU16(const uint8_t* p);
uint32_t GetU32(const uint8_t* p);

}  // namespace bench
