// The contract between the test host and a test plug-in: the parameter block, the two
// callbacks, the status word and the result codes, and the "##" line protocol.
//
// The host fills one TestParams block, calls the plug-in's TestFunction with it on a
// thread of its own and may write kStatusAbortRequested into `status` at any time. The
// plug-in sends every text through `output` and calls `done` exactly once, last.
//
// The block keeps the field order, widths and meaning of its 32-bit form; only the two
// callback pointers widen to pointer size, which moves every later field by 8 bytes on a
// 64-bit build. It lives in memory only and is never stored.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "win32/types.h"

// Report texts and commands: printf-style format and arguments, formatted by the host.
typedef int (*TestOutputCallback)(DWORD userData, const char* format, ...);
typedef void (*TestDoneCallback)(DWORD userData);

struct TestParams {
  DWORD userData;             // passed unchanged as the first argument of both callbacks
  BYTE reserved0[256];
  WORD board;                 // board of every carrier-addressed call
  WORD adapterSlot;           // slot of the test adapter and of the item under test
  WORD adapterLayer;          // adapter's layer; the item under test sits one layer above
  WORD cpuSlot;
  WORD cpuLayer;
  BYTE reserved1[2];
  DWORD cpuHandle;            // CPU connection handle; 0 = none (a test may open one)
  WORD variant;               // out: variant of the item under test
  WORD moduleType;            // in (some plug-ins honour a preset) / out: its type
  WORD version;               // out: version word (letter low byte, number high byte)
  char serialNumber[256];     // NUL-terminated, printed
  char productionState[256];  // NUL-terminated, printed and compared by some tests
  char testerName[270];       // NUL-terminated; must end before byte 258 of the field
  TestOutputCallback output;
  TestDoneCallback done;
  BYTE reserved2[4];
  SHORT auxiliary;            // 8: EEPROM dump of the board level; revision class of some tests
  BYTE flags;                 // kFlagStatistics | kFlagMddTest
  BYTE reserved3;             // must be 0: read together with `flags` as one word by some tests
  DWORD result;               // TestResultCode of the run, written once at the end
  INT32 status;               // TestStatus; shared by host and plug-in during the run
  BYTE calibratorPort;        // COM port 1..4 of the process calibrator
  BYTE reserved4[3];
};

static_assert(offsetof(TestParams, board) == 260);
static_assert(offsetof(TestParams, adapterSlot) == 262);
static_assert(offsetof(TestParams, adapterLayer) == 264);
static_assert(offsetof(TestParams, cpuSlot) == 266);
static_assert(offsetof(TestParams, cpuLayer) == 268);
static_assert(offsetof(TestParams, cpuHandle) == 272);
static_assert(offsetof(TestParams, variant) == 276);
static_assert(offsetof(TestParams, moduleType) == 278);
static_assert(offsetof(TestParams, version) == 280);
static_assert(offsetof(TestParams, serialNumber) == 282);
static_assert(offsetof(TestParams, productionState) == 538);
static_assert(offsetof(TestParams, testerName) == 794);
static_assert(offsetof(TestParams, output) == 1064);
// From here on every field sits (pointer size - 4) * 2 bytes later than in the 32-bit form.
constexpr size_t kTestParamsShift = 2 * (sizeof(void*) - 4);
static_assert(offsetof(TestParams, done) == 1068 + (sizeof(void*) - 4));
static_assert(offsetof(TestParams, reserved2) == 1072 + kTestParamsShift);
static_assert(offsetof(TestParams, auxiliary) == 1076 + kTestParamsShift);
static_assert(offsetof(TestParams, flags) == 1078 + kTestParamsShift);
static_assert(offsetof(TestParams, reserved3) == 1079 + kTestParamsShift);
static_assert(offsetof(TestParams, result) == 1080 + kTestParamsShift);
static_assert(offsetof(TestParams, status) == 1084 + kTestParamsShift);
static_assert(offsetof(TestParams, calibratorPort) == 1088 + kTestParamsShift);
static_assert(offsetof(TestParams, reserved4) + sizeof(TestParams::reserved4) == 1092 + kTestParamsShift);
static_assert(offsetof(TestParams, status) % alignof(INT32) == 0);

namespace chk {

// The tester-name field also carries two words of one CPU-module test (step selector and
// all-steps marker); the tester name proper ends before them.
constexpr size_t kTesterNameRoom = 258;
constexpr size_t kStepSelectorOffset = 1052;
constexpr size_t kAllStepsOffset = 1056;
constexpr DWORD kAllStepsMarker = 1068;  // at kAllStepsOffset: every step runs
// A u32 of the block at a byte offset (the step selector, the all-steps marker).
inline DWORD ReadParamWord(const TestParams* p, size_t offset) {
  DWORD v = 0;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(p) + offset, sizeof v);
  return v;
}
inline void WriteParamWord(TestParams* p, size_t offset, DWORD v) {
  std::memcpy(reinterpret_cast<BYTE*>(p) + offset, &v, sizeof v);
}

constexpr BYTE kFlagStatistics = 0x01;  // print the input statistics' histograms
constexpr BYTE kFlagMddTest = 0x02;     // MDD-TEST run: shortened procedures

// TestStatus
constexpr INT32 kStatusAbortRequested = 1;  // written by the host (or on a cancelled "##c")
constexpr INT32 kStatusAborted = 2;         // the running procedure stopped on that request
constexpr INT32 kStatusPassed = 3;
constexpr INT32 kStatusFailed = 4;          // failed or aborted
constexpr INT32 kStatusRunning = 5;

// TestResultCode
constexpr DWORD kResultPassed = 0;
constexpr DWORD kResultAborted = 1;           // also: tolerance file missing, supply out of window
constexpr DWORD kResultTimeoutNotSet = 2;
constexpr DWORD kResultDriverNotLoaded = 3;
constexpr DWORD kResultNotSupported = 5;      // also: board, CPU or module information unreadable
constexpr DWORD kResultDriverCall = 6;
constexpr DWORD kResultDacCurrent = 8;
constexpr DWORD kResultEeprom = 15;
constexpr DWORD kResultDuplicateModule = 17;
constexpr DWORD kResultChecksFailed = 21;

// The status word is written by the host while the plug-in reads it (and the other way
// round), so both sides go through these.
inline INT32 ReadTestStatus(TestParams* p) {
  return std::atomic_ref<INT32>(p->status).load(std::memory_order_acquire);
}
inline void WriteTestStatus(TestParams* p, INT32 value) {
  std::atomic_ref<INT32>(p->status).store(value, std::memory_order_release);
}

// The commands of the line protocol: a formatted text whose first two characters are "##".
enum class Command {
  Report,       // not a command: report text, appended as it comes
  VerdictFail,  // "##wcr": last verdict of a run, failed or aborted
  VerdictPass,  // "##wcg": passed
  Instruct,     // "##o": instruction or error to acknowledge; result ignored
  YesNo,        // "##y": 1 yes, 0 no (exactly)
  Confirm,      // "##c": 0 cancelled, else confirmed
  Integer,      // "##i": the number entered
  Progress,     // "##p": short status text; result ignored
  Graph,        // "##g": a tab-separated data line, "#" starts a heading; result ignored
  Unknown,      // "##" followed by a letter this protocol does not have
};

struct ParsedText {
  Command command = Command::Report;
  std::string_view body;  // the text after the command letters (all of it for a report)
};

inline ParsedText ParseText(std::string_view text) {
  if (text.size() < 2 || text[0] != '#' || text[1] != '#') return {Command::Report, text};
  std::string_view rest = text.substr(2);
  if (rest.starts_with("wcr")) return {Command::VerdictFail, rest.substr(3)};
  if (rest.starts_with("wcg")) return {Command::VerdictPass, rest.substr(3)};
  if (rest.empty()) return {Command::Unknown, rest};
  switch (rest[0]) {
    case 'o': return {Command::Instruct, rest.substr(1)};
    case 'y': return {Command::YesNo, rest.substr(1)};
    case 'c': return {Command::Confirm, rest.substr(1)};
    case 'i': return {Command::Integer, rest.substr(1)};
    case 'p': return {Command::Progress, rest.substr(1)};
    case 'g': return {Command::Graph, rest.substr(1)};
    default: return {Command::Unknown, rest};
  }
}

}  // namespace chk
