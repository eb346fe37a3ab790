// Internals of the bench shared between its source files.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bench/bench.h"

namespace bench {

// What identifies a version of a state file on disk.
struct Stamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  int64_t mtimeNs = 0;
  int64_t size = 0;
  bool operator==(const Stamp&) const = default;
};
Stamp StampOfFile(const std::string& path);

struct FaultState {
  Fault fault;
  int skipped = 0;
  int fired = 0;
};

struct Bench::Impl {
  std::recursive_mutex mutex;
  std::map<uint16_t, Board> initial;  // as the bench file describes the machine
  std::map<uint16_t, Board> boards;   // current state (initial + what is on disk)
  std::map<uint16_t, Stamp> stamps;   // state file version each board was loaded from
  std::vector<FaultState> faults;
  std::map<Family, Code> pending;
};

// Bench file reading. Throws LoadFailure with the complete message.
struct LoadFailure {
  std::string message;
};
std::map<uint16_t, Board> ParseBench(const std::string& text, const std::string& origin,
                                     std::vector<Fault>& faults);

// State files: the mutable part of a board as JSON text, and back.
std::string SerializeState(const Board& board);
void ApplyState(Board& board, const std::string& text);

// Writes `path` under its lock file: update() gets the current contents and returns the
// new contents, or nothing to leave the file as it is.
bool UpdateFile(const std::string& path,
                const std::function<std::optional<std::string>(const std::string&, bool)>& update,
                std::string* error);

std::string Hex(const uint8_t* data, size_t size);
std::vector<uint8_t> Unhex(const std::string& text);
void PutU16(uint8_t* p, uint16_t v);
void PutU32(uint8_t* p, uint32_t v);
uint16_t GetU16(const uint8_t* p);
uint32_t GetU32(const uint8_t* p);

}  // namespace bench
