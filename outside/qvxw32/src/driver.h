// Internals of QVXW32 shared by its source files.
#pragma once

#include <optional>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "bench/bench.h"
#include "bench/record.h"
#include "qvxw32.h"

namespace qvxw32 {

using bench::Bench;
using bench::Board;
using bench::Code;
using bench::Module;
using bench::QvxBoard;
using bench::Task;

// An open channel of this process.
struct Channel {
  uint16_t board = 0, task = 0;
  uint16_t device = 0, first = 0, last = 0, flags = 0;
  uint16_t range = 0;            // range code of the parameter set (word 5 of a 12-byte set)
  uint16_t readMode = 0;         // READMODE (word 4): digital lines 1 direct, 2 latched
  std::vector<uint16_t> words;   // the parameter set's words, for the module drivers' own fields
  uint8_t kind = 0, access = 0;  // data kind; bit 0 readable, bit 1 writable
  uint16_t blockLength = 0;
  uint32_t value = 0;            // last value written (outputs read it back)
  bool running = false;          // timers
  std::vector<uint8_t> block;
  DWORD c = 0, a = 0, b = 0;     // values passed on by mdd8_open_channel_callback
};

// What the driver keeps per process: selection, callbacks, the pending error's details,
// pointers and channels.
struct Process {
  std::recursive_mutex mutex;
  int selected = -1;
  QvxErrorCallback errorCallback = nullptr;
  QvxServiceCallback serviceCallback = nullptr;
  bool requestsAllowed = false;
  uint16_t message = 0, diagnosis = 0;
  uint32_t ramPointer = 0;
  std::map<uint32_t, uint32_t> readPointers;   // board << 16 | task -> data read pointer
  std::map<uint32_t, uint32_t> writePointers;  // board << 16 | task -> data write pointer (macros)
  std::map<DWORD, Channel> channels;
  DWORD nextHandle = 0x00010001;
  // Exclusive locks of boards: board -> the lock file held with flock (shared by every
  // process on the bench); `lockPid` is the process that took them (a forked child does
  // not inherit them).
  std::map<uint16_t, int> lockFds;
  int lockPid = 0;
};
Process& Proc();

// Exclusive board locks: drops those a forked child inherited; releases one board's (or all, -1).
void ForgetInheritedLocks();
void ReleaseLocks(int board);

// Records a failure as the pending error and calls the error callback (no lock held).
// `detail` is the message of a class-5 request or the diagnosis word of a class-11 error.
WORD Fail(Code code, uint16_t detail = 0);

// The selected board, or -1.
int Selected();

// Whether a board of the older family is there and reacts now.
Code Usable(const Board* bd);

// One call on the selected board: the bench and a selection must be there, an injected
// fault answers first (by task where one is given), then the body.
WORD Run(const char* call, std::optional<uint16_t> task, const std::function<Code(Bench&, uint16_t board)>& body);

// Task access inside a board's state.
const Task* FindTask(const Board& bd, uint16_t task);
Task* FindTask(Board& bd, uint16_t task);

using bench::Get16;
using bench::Get32;
using bench::Put16;
using bench::Put32;

// Installs a program on a task of a board (the rules of qv8_transfer_and_install).
Code Install(Board& bd, uint16_t task, uint16_t program, uint16_t irq, uint16_t flags, uint32_t dataSize,
             const std::string& file, uint32_t fileSize);

// What the board's flash loader does after a reset: the flash's auto installation.
void RunAutoInstallation(Board& bd);
// What its procedure 0 does: the INF text at board RAM start..end run as the auto
// installation, its 'Flash lines giving RAM addresses.
void RunRamInstallation(Board& bd, uint32_t start, uint32_t end);

// What a byte of board memory reads: RAM, or the flash through its windows; false where
// there is no memory.
bool BoardMemoryByte(const bench::QvxBoard& q, uint32_t address, uint8_t* out);

// Closes this process's channels of a board (all tasks, or one task).
void CloseChannels(uint16_t board, int task = -1);

// The base board's own devices behind a channel that no module models: what a write or a
// command leaves on the board (LEDs, timers).
void BaseDeviceWrite(const Channel& ch, uint32_t value);
void BaseDeviceCommand(const Channel& ch, uint16_t command);
// The board clock's time (0x701) or date (0x702) word; null for another device.
std::optional<uint32_t> BaseDeviceRead(const Channel& ch);
// 0, or the error a write of value to the channel gets (an impossible time or date).
Code BaseDeviceCheck(const Channel& ch, uint32_t value);
// Serial channels (0x801) on the board: the settings applied at opening, the next byte
// received (0 when none) and the state word (bit 0 a byte waits, bit 1 transmitter ready).
void BaseSerialOpen(const Channel& ch);
uint8_t BaseSerialRead(const Channel& ch);
uint32_t BaseSerialState(const Channel& ch);

// Waits on the platform clock (reset and start times).
void WaitMs(uint64_t ms);

// The host path of a Windows path, "" when it names no file; wildcards in the last
// component match the first entry in name order.
std::string ResolveFile(const char* windowsPath, std::string* windowsMatch = nullptr);

// Service requests of the bench's hardware reach the registered callback.
void DeliverServiceRequest(uint32_t request);

// The counter modules' driver program (V-47, V-51; counters.cpp). At opening: the kinds of
// its COUNTER and CONTROL channels, a counter the module lacks refused, the counters
// configured. Reads and writes of its COUNTER channels and its command register: the value
// that program 1062 gives (the latches, the status bytes), none for another channel; what a
// write does there (load registers, a command).
constexpr uint16_t kCounterProgram = 1062;
Code DescribeCounterChannel(Board& bd, uint16_t task, Channel& ch, uint16_t* diag);
std::optional<uint64_t> CounterChannelRead(DWORD handle);
void CounterChannelWrite(DWORD handle, uint64_t value);

}  // namespace qvxw32
