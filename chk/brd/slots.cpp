// The slot connection and pin-level tests and the carriers' slot loops (see slots.h).
#include "slots.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "chk/procedure.h"
#include "chk/report.h"
#include "chk/selftest.h"
#include "orbw32.h"
#include "win32/msgbox.h"
#include "win32/sync.h"

namespace brd {
namespace {

// A module of this type in the slot takes the adapter branch; every other type is handled as a
// digital module.
constexpr WORD kTypeAdapter = 0x80;
constexpr double kThresholdMilliamps = 0.8;
constexpr size_t kErrorTextRoom = 512;
// Forty pins in three words: A1 to A16, A17 to A32, and A33 to A40 in the low byte of the third.
constexpr WORD kFullMask[3] = {0xFFFF, 0xFFFF, 0xFF};
// Four groups of ten with a blank between them, 43 characters. ResetPinMap copies this literal by
// the size of the target array, so its length and kPinMapLength have to agree.
constexpr const char kEmptyPinMap[] = "0000000000 0000000000 0000000000 0000000000";
constexpr const char kAborted[] = "Test aborted on user request!\n";

// Offsets of the digital test module's register block: data words, then direction words.
constexpr DWORD kData[3] = {4, 6, 8};
// A set direction bit makes the pin an output, a cleared one an input.
constexpr DWORD kDirection[3] = {10, 12, 14};
constexpr DWORD kPortEnable = 0x40, kPortBase = 0x42;

// Only the low 16 bits of a driver code decide; a value with nothing but upper bits set counts as
// success.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

// The index is zero-based, so pin A21 is i = 20 and is read from bit 4 of w1.
bool PinSet(WORD w0, WORD w1, WORD w2, int i) {
  if (i < 16) return (w0 >> i) & 1;
  if (i < 32) return (w1 >> (i - 16)) & 1;
  return (w2 >> (i - 32)) & 1;
}

bool Full(const WORD (&seen)[3]) {
  return seen[0] == kFullMask[0] && seen[1] == kFullMask[1] && (seen[2] & 0xFF) == kFullMask[2];
}

// A failed driver call of a slot test: its message with the driver's text (512-byte
// buffer), the error cleared.
template <class... A>
void Report(TestParams* p, DWORD code, const char* format, A... args) {
  // The format must take the driver's text as its last %s, after the caller's own arguments.
  std::string text = chk::DriverErrorText(code, kErrorTextRoom);
  chk::Print(p, format, args..., text.c_str());
  orb_clear_error();
}

// The handle is zeroed even when the driver refuses to end the connection, because StartSlotTest
// connects anew only when it finds 0.
void EndConnection(TestParams* p) {
  if (Failed(orb_exit_cpu(&p->cpuHandle))) orb_clear_error();
  p->cpuHandle = 0;
}

// The start both tests share: the prompt is sent by the caller; the CPU connection (made
// when there is none) and the module's type. 0, or 3 with the message sent.
DWORD StartSlotTest(TestParams* p, WORD slot, WORD layer, WORD* type) {
  // The pin-level test of a slot normally finds the connection its connection test made and uses
  // it again.
  if (p->cpuHandle == 0) {
    DWORD code = orb_connect_cpu(p->board, p->cpuSlot, 0, nullptr, &p->cpuHandle);
    if (Failed(code)) {
      p->cpuHandle = 0;
      Report(p, code, "orb_connect_cpu(%d,%d,0...): %s\n", static_cast<int>(p->board), static_cast<int>(p->cpuSlot));
      return chk::kResultDriverNotLoaded;
    }
  }
  // The type is the first two bytes, low byte first: 0x80, 0x00 gives 0x0080, the adapter.
  BYTE info[12] = {};
  DWORD code = orb_get_module_info(p->board, slot, layer, info);
  if (Failed(code)) {
    Report(p, code, "orb_get_module_info(%d,%d,%d ...): %s\n", static_cast<int>(p->board), static_cast<int>(slot),
           static_cast<int>(layer));
    return chk::kResultDriverNotLoaded;
  }
  *type = static_cast<WORD>(info[0] | info[1] << 8);
  return 0;
}

// ---- T-X01 in the slot ------------------------------------------------------------------

// The adapter in the slot under test with its two current channels (DAC1's and DAC2's sense
// resistors), each of its own.
struct AdapterSlot : chk::ProcedureState {
  // The board handle is copied from the block here, so StartSlotTest must have connected before
  // this object is built. The two channel handles are registered by address while still 0;
  // OpenCurrent fills them later.
  AdapterSlot(TestParams* p, WORD slot, WORD layer) : ProcedureState(p) {
    adapterSlot = slot;
    adapterLayer = layer;
    boardHandle = p->cpuHandle;
    errorTextRoom = kErrorTextRoom;
    AddAdcChannel(&hCHadc1);
    AddAdcChannel(&hCHadc2);
  }
  DWORD hCHadc1 = 0, hCHadc2 = 0;

  // The frame's set-up without tolerance file, module driver, version line and self-test,
  // then the current channels. True when the test ends with *result (a driver not loaded).
  bool SetUpAdapter(DWORD* result) {
    chk::FrameSetup setup{nullptr};
    setup.selftestAttempts = 0;
    setup.adapterVersionLine = false;
    setup.groundResistance2 = true;
    setup.readAdcOffset = true;
    if (SetUp(setup, result)) return true;
    OpenCurrent(9, &hCHadc1);
    OpenCurrent(10, &hCHadc2);
    return false;
  }
  void OpenCurrent(WORD selector, DWORD* handle) {
    const WORD words[10] = {514, 0, 0, 0, 1, 0, 102, selector, 0, 100};
    DWORD code = OpenWords(adapterDevice, words, 10, handle);
    if (Failed(code)) ReportDriverError(code, "orb_open_channel(hCHadc1): %s\n");
  }
  // A current in milliamperes; false after a failed read (reported).
  bool Current(bool second, double* milliamps) {
    INT32 value = 0;
    DWORD code = orb_read_channel_long(second ? hCHadc2 : hCHadc1, &value);
    if (Failed(code)) {
      ReportDriverError(code, second ? "orb_read_channel_long(hCHadc): %s\n" : "orb_read_channel_long(hCHadc1): %s\n");
      return false;
    }
    *milliamps = Milliamps(value, true, second);
    return true;
  }
  // Whether the DAC1 current is at or below -0.8 mA (or, `strict`, below it).
  bool Sinks(bool second, bool strict) {
    // A failed read counts as no current, so a search simply goes on. The two comparisons differ
    // only at the limit: exactly -0.8 mA passes the loose one and fails the strict one.
    double mA = 0;
    if (!Current(second, &mA)) return false;
    return strict ? mA < -kThresholdMilliamps : mA <= -kThresholdMilliamps;
  }
  void Route(std::initializer_list<chk::Connection> set) { WriteRelays(RouteSet(set)); }
  // Appends to the set instead of replacing it, so two calls can put one group of pins on DAC1 and
  // another on DAC2.
  void RoutePins(int first, int last, const char* dac, std::vector<chk::Connection>& into) {
    for (int n = first; n <= last; ++n) into.push_back({chk::PinName(n), dac, chk::kRouteTap});
  }
  // Collects the relays of all connections and writes them in one go, so the whole group is
  // connected at the same time. The matrix is reset once before the loop, not per connection, as
  // the routes belong to one set.
  void RouteTaps(const std::vector<chk::Connection>& set) {
    chk::ResetMatrix();
    std::vector<WORD> relays;
    for (const chk::Connection& c : set) {
      chk::MatrixCoord a, b;
      chk::NodeToCoord(c.a.c_str(), &a);
      chk::NodeToCoord(c.b.c_str(), &b);
      WORD route[4];
      WORD n = chk::RouteConnection(&a, &b, route, c.mode);
      relays.insert(relays.end(), route, route + n);
    }
    WriteRelays(relays);
  }
};

// Tries every ordered pair of different pins, 40 * 39 = 1560 routes, with pin i on the driven DAC1
// and pin j on DAC2 at 0. A plain bridge between A3 and A7 therefore shows up twice, as (3,7) and
// (7,3), and adds two errors. The findings go into *errors; the return value carries only the
// procedure's own result.
DWORD AdapterConnectionTest(TestParams* p, WORD slot, WORD layer, int failureShown, int* errors) {
  AdapterSlot s(p, slot, layer);
  bool shown = failureShown != 0;
  try {
    DWORD result = 0;
    if (s.SetUpAdapter(&result)) return result;
    s.SetAdapterDacs(5000000, 0);
    for (int i = 1; i <= 40; ++i) {
      for (int j = 1; j <= 40; ++j) {
        if (i == j) continue;
        s.CheckAbortRequest();
        s.Route({{chk::PinName(i), "DAC1"}, {chk::PinName(j), "DAC2"}});
        double first = 0, second = 0;
        // Current has to leave DAC1 and arrive at DAC2 for the pair to count: 0.9 and -0.9 mA is a
        // connection, 0.9 and -0.5 mA is not. A failed read skips the pair.
        if (!s.Current(false, &first) || first <= kThresholdMilliamps) continue;
        if (!s.Current(true, &second) || second >= -kThresholdMilliamps) continue;
        // FAILED ends the open "Testing I/O pins..." line, so it is printed once and not at all
        // when the caller says a failure is already shown.
        if (!shown) chk::Print(p, "FAILED\n");
        shown = true;
        chk::Print(p, "detected current flow between A%d and A%d of %0.3f mA\n", i, j, second);
        ++*errors;
      }
    }
    s.WriteRelays({});
  } catch (const chk::ProcedureAborted&) {
    return s.AbortProcedure();
  }
  s.EndProcedure();
  return s.RunningResult;
}

// ---- A digital module in the slot ---------------------------------------------------------

// The module's register block through the CPU connection; failed transfers give result 6.
struct DigitalSlot {
  TestParams* p;
  WORD slot, layer;
  DWORD base = 0;
  DWORD result = 0;

  // Maps the register block (port 0x40 enables it, port 0x42 holds its base). 0 or 3.
  DWORD Map() {
    // A block that is already enabled keeps the base it has; only a disabled one is given a new
    // base.
    DWORD enable = 0;
    DWORD code = orb_read_port(p->board, slot, layer, kPortEnable, 4, 2, &enable);
    if (Failed(code)) return PortFailure(code, "orb_read_port(%d,%d,%d,0x40...): %s\n");
    if ((enable & 0xFFFF) == 1) {
      code = orb_read_port(p->board, slot, layer, kPortBase, 4, 2, &base);
      if (Failed(code)) return PortFailure(code, "orb_read_port(%d,%d,%d,0x42...): %s\n");
      // Only the low word of the port value is the base; Write and Read add their offsets to it.
      base &= 0xFFFF;
      return 0;
    }
    // Each slot gets a block of 256 addresses of its own: slot 3 gives (3 | 0x40) * 256 = 0x4300.
    // The base is written before the enable port, so the block is not switched on at an address
    // left from earlier.
    base = ((slot & 0xFFu) | 0x40u) * 256;
    code = orb_write_port(p->board, slot, layer, kPortBase, 4, 2, &base);
    if (Failed(code)) return PortFailure(code, "orb_write_port(%d,%d,%d,0x42...): %s\n");
    DWORD one = 1;
    code = orb_write_port(p->board, slot, layer, kPortEnable, 4, 2, &one);
    if (Failed(code)) return PortFailure(code, "orb_write_port(%d,%d,%d,0x40...): %s\n");
    return 0;
  }
  DWORD PortFailure(DWORD code, const char* format) {
    Report(p, code, format, static_cast<int>(p->board), static_cast<int>(slot), static_cast<int>(layer));
    return chk::kResultDriverNotLoaded;
  }
  // A failure does not stop the test; it stays in result, which the tests return at their end.
  void Write(DWORD offset, WORD value) {
    DWORD code = orb_write_io_word(p->cpuHandle, base + offset, value);
    if (Failed(code)) {
      Report(p, code, "orb_write_io_word(0x%x): %s\n", static_cast<unsigned>(base + offset));
      result = chk::kResultDriverCall;
    }
  }
  // After a failure the word reads as 0, which the callers take as all pins low; only result tells
  // the difference.
  WORD Read(DWORD offset) {
    WORD value = 0;
    DWORD code = orb_read_io_word(p->cpuHandle, base + offset, &value);
    if (Failed(code)) {
      Report(p, code, "orb_read_io_word(0x%x): %s\n", static_cast<unsigned>(base + offset));
      result = chk::kResultDriverCall;
      return 0;
    }
    return value;
  }
  void Words(const DWORD (&offsets)[3], WORD w0, WORD w1, WORD w2) {
    Write(offsets[0], w0);
    Write(offsets[1], w1);
    Write(offsets[2], w2);
  }
  // The three data words, the word `first` first.
  void ReadData(int first, WORD (&out)[3]) {
    // The word of the driven pin is read straight after the write, then the others in rising
    // order: first = 1 reads 1, 0, 2.
    out[first] = Read(kData[first]);
    for (int w = 0; w < 3; ++w)
      if (w != first) out[w] = Read(kData[w]);
  }
};

bool AbortRequested(TestParams* p) { return chk::ReadTestStatus(p) == chk::kStatusAbortRequested; }
// Moves the status from requested to aborted, so later polls with AbortRequested no longer see the
// same request.
void AnswerAbort(TestParams* p) {
  chk::WriteTestStatus(p, chk::kStatusAborted);
  chk::Print(p, kAborted);
}

// Drives one pin at a time and looks for others that follow it. The error count rises once per
// driven pin, however many pins follow, so a bridge between A3 and A7 counts twice, at k = 2 and k
// = 6.
DWORD DigitalConnectionTest(TestParams* p, WORD slot, WORD layer, int failureShown, int* errors) {
  DigitalSlot d{p, slot, layer};
  if (DWORD r = d.Map()) return r;
  bool shown = failureShown != 0;
  for (int k = 0; k < 40; ++k) {
    if (AbortRequested(p)) {
      AnswerAbort(p);
      return chk::kResultPassed;
    }
    // All pins are first driven low as outputs, so that a level left from the previous pin has
    // gone before the others are released to inputs.
    d.Words(kDirection, 0xFFFF, 0xFFFF, 0xFF);
    d.Words(kData, 0, 0, 0);
    const int word = k / 16;
    const WORD bit = static_cast<WORD>(1u << (k % 16));
    // Only the pin under test stays an output. For k = 20 that is word 1, bit 0x0010, pin A21.
    for (int w = 0; w < 3; ++w) d.Write(kDirection[w], w == word ? bit : 0);
    d.Write(kData[word], bit);
    WORD high[3], low[3];
    d.ReadData(word, high);
    d.Write(kData[word], 0);
    d.ReadData(word, low);
    char list[256] = {};
    // A pin follows when it is high with the drive and low without it; one that is high both times
    // is held by something else and drops out. The driven pin itself is skipped. The list must
    // start empty because names are appended, and even all forty names need only 151 characters.
    if (FormatPinList(static_cast<WORD>(high[0] & ~low[0]), static_cast<WORD>(high[1] & ~low[1]),
                      static_cast<WORD>(high[2] & ~low[2]), static_cast<WORD>(k), list) == 0)
      continue;
    if (!shown) chk::Print(p, "FAILED\n");
    shown = true;
    chk::Print(p, "Slot %d: %s seem to have connection to A%d\n", static_cast<int>(slot), list, k + 1);
    ++*errors;
  }
  return d.result;
}

// ---- The pin walk -------------------------------------------------------------------------

// What both branches do when the operator stopped the walk: the missing pins, then
// "Restart?". True when the walk starts over (status running again).
bool AskRestart(TestParams* p, WORD slot, const WORD (&seen)[3]) {
  // This text has no blanks between the tens, unlike the map, so pin n is at n - 1. It starts as
  // zeros because MarkMissingPins writes only the M marks.
  char missing[kPinCount + 1];
  std::memset(missing, '0', kPinCount);
  missing[kPinCount] = 0;
  MarkMissingPins(seen[0], seen[1], seen[2], missing);
  for (int n = 1; n <= kPinCount; ++n)
    if (missing[n - 1] == 'M') chk::Print(p, "slot %d pin A%d is missing!\n", static_cast<int>(slot), n);
  if (chk::Print(p, "##yRestart?") == 0) return false;
  // Set only on yes; after a no the status stays aborted, as AnswerAbort left it.
  chk::WriteTestStatus(p, chk::kStatusRunning);
  return true;
}

void SendPinMap(TestParams* p, const char* map) { chk::Print(p, "##p%s\n", map); }

void ResetPinMap(TestParams* p, char (&map)[kPinMapLength + 1]) {
  std::memcpy(map, kEmptyPinMap, sizeof map);
  chk::Print(p, "##p    \n");
  SendPinMap(p, map);
}

// The adapter's search for the raised pin: the group of twenty, the half of ten, the pin.
// 0 when no pin answers in this pass (or the operator stopped: *stopped).
int FindRaisedPin(AdapterSlot& s, bool* stopped) {
  // Both DACs are at 0, so a pin raised from outside pushes current into its DAC and reads
  // negative. For A27, DAC2 answers for 21 to 40, DAC1 then for 21 to 30, and the single steps
  // stop at 27. With several pins raised the lowest wins, so a pin held high hides the higher ones
  // until it is released.
  std::vector<chk::Connection> set;
  s.RoutePins(1, 20, "DAC1", set);
  s.RoutePins(21, 40, "DAC2", set);
  s.RouteTaps(set);
  int first = 0;
  // Waits here until some pin is raised, so the abort request has to be polled inside this loop as
  // well as in the caller's.
  while (first == 0) {
    if (AbortRequested(s.params)) {
      *stopped = true;
      return 0;
    }
    if (s.Sinks(false, false)) first = 1;
    else if (s.Sinks(true, true)) first = 21;
  }
  set.clear();
  s.RoutePins(first, first + 9, "DAC1", set);
  s.RoutePins(first + 10, first + 19, "DAC2", set);
  s.RouteTaps(set);
  int low = 0;
  if (s.Sinks(false, false)) low = first;
  else if (s.Sinks(true, true)) low = first + 10;
  else return 0;
  // The ten remaining pins are connected one by one. If the pin was released meanwhile none
  // answers, and the 0 makes the caller start a new search.
  for (int pin = low; pin < low + 10; ++pin) {
    s.Route({{chk::PinName(pin), "DAC1"}});
    if (s.Sinks(false, true)) return pin;
  }
  return 0;
}

// Runs the walk by current measurement until all forty pins have been seen once. Pins set in start
// count as seen from the beginning, also after a restart. A driver-not-loaded result or an abort
// during set-up returns before any walk.
DWORD AdapterPinLevelTest(TestParams* p, WORD slot, WORD layer, const WORD (&start)[3]) {
  AdapterSlot s(p, slot, layer);
  DWORD result = 0;
  try {
    if (s.SetUpAdapter(&result)) return result;
    s.WriteRelays({});
    s.SetAdapterDacs(0, 0);
  } catch (const chk::ProcedureAborted&) {
    return s.AbortProcedure();
  }
  for (;;) {
    WORD seen[3] = {start[0], start[1], start[2]};
    char map[kPinMapLength + 1];
    ResetPinMap(p, map);
    s.SetAdapterDacs(0, 0);
    bool stopped = false;
    while (!Full(seen)) {
      if (AbortRequested(p)) {
        stopped = true;
        break;
      }
      int pin = FindRaisedPin(s, &stopped);
      if (stopped) break;
      // A pin still held from the last round is found again and again; it is passed over without a
      // second beep.
      if (pin == 0 || PinSet(seen[0], seen[1], seen[2], pin - 1)) continue;
      Beep(440, 500);
      // Only the new pin is handed to the map, which keeps its earlier marks. Pin 33 is word 2,
      // bit 0x0001.
      WORD bit[3] = {};
      bit[(pin - 1) / 16] = static_cast<WORD>(1u << ((pin - 1) % 16));
      for (int w = 0; w < 3; ++w) seen[w] |= bit[w];
      MarkPinMap(bit[0], bit[1], bit[2], map);
      SendPinMap(p, map);
    }
    if (!stopped) break;
    AnswerAbort(p);
    if (!AskRestart(p, slot, seen)) {
      result = chk::kResultAborted;
      break;
    }
    // A restart drops the result of the abandoned pass, so only failures from the new one count.
    s.RunningResult = 0;
  }
  s.EndProcedure();
  // The operator's refusal to restart outranks any driver result gathered on the way.
  return result == chk::kResultAborted ? result : s.RunningResult;
}

// Runs the walk by reading pin levels. In each pass one pin per word is an input and the rest are
// outputs at low, which keeps open pins from floating high and being taken as raised.
DWORD DigitalPinLevelTest(TestParams* p, WORD slot, WORD layer, const WORD (&start)[3]) {
  DigitalSlot d{p, slot, layer};
  if (DWORD r = d.Map()) return r;
  for (;;) {
    WORD seen[3] = {start[0], start[1], start[2]};
    // Drives everything low once and then releases it, so the walk does not begin with levels left
    // by the connection test.
    d.Words(kDirection, 0xFFFF, 0xFFFF, 0xFF);
    d.Words(kData, 0, 0, 0);
    d.Words(kDirection, 0, 0, 0);
    char map[kPinMapLength + 1];
    ResetPinMap(p, map);
    WORD w = 1;
    bool stopped = false;
    while (!Full(seen)) {
      if (AbortRequested(p)) {
        stopped = true;
        break;
      }
      // With w = 0x0004 the inputs are A3, A19 and A35. From 0x0100 on, the third word has no pin
      // to offer, and only the first two words have an input.
      d.Words(kDirection, static_cast<WORD>(~w), static_cast<WORD>(~w), static_cast<WORD>(~(w & 0xFF)));
      d.Words(kData, 0, 0, 0);
      WORD level[3];
      // The third word has eight pins; without the mask, stray upper bits would count as new pins
      // and sound the beep.
      level[2] = static_cast<WORD>(d.Read(kData[2]) & 0xFF);
      level[1] = d.Read(kData[1]);
      level[0] = d.Read(kData[0]);
      for (int word = 0; word < 3; ++word) {
        // Only a level not seen before counts, so a pin held high beeps once.
        if (!(level[word] & ~seen[word])) continue;
        Beep(440, 500);
        seen[word] |= level[word];
        MarkPinMap(level[0], level[1], level[2], map);
        SendPinMap(p, map);
      }
      // After bit 15 the walk wraps to bit 0, so every pin gets its turn as input within 16
      // passes.
      w = w == 0x8000 ? 1 : static_cast<WORD>(w << 1);
      Sleep(1);
    }
    if (!stopped) break;
    AnswerAbort(p);
    if (!AskRestart(p, slot, seen)) return chk::kResultAborted;
    d.result = 0;
  }
  return d.result;
}

// ---- The slot loops -----------------------------------------------------------------------

struct SlotStep {
  // Also the number put into the prompt's %d.
  WORD slot;
  const char* prompt;  // nullptr: the connection test's own prompt only
  // Taken over only together with a prompt; the 0 in the ORB-240 steps is therefore never used.
  WORD cpuSlot;
};

// Takes the slots in order, each with a connection test and then a pin walk, and sums them up in
// one verdict. The first result comes from the EEPROM dump; a failed transfer can replace it, and
// any counted error overrides both at the end.
DWORD RunSlots(TestParams* p, const SlotStep* steps, size_t count, bool abortGivesDump) {
  if (AbortRequested(p)) {
    AnswerAbort(p);
    return chk::kResultPassed;
  }
  DWORD r = chk::DumpModuleEeprom(p);
  chk::PrintSeparator(p);
  chk::Print(p, "Testing I/O pins...");
  // The CPU module may be moved for the next steps, so the connection from before is given up and
  // each slot makes its own.
  EndConnection(p);
  int errors = 0;
  DWORD lastPinLevel = 0;
  for (size_t i = 0; i < count; ++i) {
    const SlotStep& step = steps[i];
    if (AbortRequested(p)) {
      AnswerAbort(p);
      // For the ORB-240 an abort between slots returns the result gathered so far; the other
      // carriers return the aborted result.
      return abortGivesDump ? r : chk::kResultAborted;
    }
    if (step.prompt) {
      chk::Print(p, step.prompt, static_cast<int>(step.slot));
      p->cpuSlot = step.cpuSlot;
    }
    // The previous slot's pin-level result serves as the failure-shown flag: nonzero suppresses a
    // further FAILED.
    DWORD connection = SlotConnectionTest(p, step.slot, 0, static_cast<int>(lastPinLevel), &errors);
    lastPinLevel = SlotPinLevelTest(p, step.slot, 0, 0, 0, 0);
    CountSlotResults(connection, lastPinLevel, &errors, &r);
    // Ended before the next prompt, since the modules are rearranged then.
    EndConnection(p);
    // A walk the operator gave up counts as one error and leaves the remaining slots untested.
    if (lastPinLevel == chk::kResultAborted) {
      ++errors;
      break;
    }
  }
  if (lastPinLevel == 0) chk::Print(p, "OK\n");
  chk::PrintSeparator(p);
  if (errors > 0) {
    chk::Print(p, "test completed, %d errors found\n", errors);
    return chk::kResultChecksFailed;
  }
  chk::Print(p, "test completed, no errors found\n");
  return r;
}

}  // namespace

// Appends to text, which must already be a terminated string with enough room, and returns how
// many pins it named. Words 0x0005, 0, 0 with skip 0 give "A3 " and 1, as skip is zero-based.
WORD FormatPinList(WORD word0, WORD word1, WORD word2, WORD skip, char* text) {
  WORD n = 0;
  for (int i = 0; i < kPinCount; ++i) {
    if (i == skip || !PinSet(word0, word1, word2, i)) continue;
    char pin[8];
    std::snprintf(pin, sizeof pin, "A%d ", i + 1);
    std::strcat(text, pin);
    ++n;
  }
  return n;
}

// Sets marks and never clears one, so calls add up. The i / 10 steps over the blanks: A11 is i =
// 10 and lands at 11, A40 at 42.
void MarkPinMap(WORD word0, WORD word1, WORD word2, char* map) {
  for (int i = 0; i < kPinCount; ++i)
    if (PinSet(word0, word1, word2, i)) map[i + i / 10] = '1';
  map[kPinMapLength] = 0;
}

void MarkMissingPins(WORD word0, WORD word1, WORD word2, char* text) {
  for (int i = 0; i < kPinCount; ++i)
    if (!PinSet(word0, word1, word2, i)) text[i] = 'M';
  text[kPinCount] = 0;
}

// Result 3 in either test or in both adds a single error. Result 6 adds none but replaces the slot
// loop's result.
void CountSlotResults(DWORD connection, DWORD pinLevel, int* errors, DWORD* result) {
  if (connection == chk::kResultDriverNotLoaded || pinLevel == chk::kResultDriverNotLoaded) ++*errors;
  if (connection == chk::kResultDriverCall || pinLevel == chk::kResultDriverCall) *result = chk::kResultDriverCall;
}

// The prompt comes first because the module must be in the slot before its type can be read.
DWORD SlotConnectionTest(TestParams* p, WORD slot, WORD layer, int failureShown, int* errors) {
  chk::Print(p, "##oPlace T-X05 or T-X01 on slot %d", static_cast<int>(slot));
  WORD type = 0;
  if (DWORD r = StartSlotTest(p, slot, layer, &type)) return r;
  if (type == kTypeAdapter) return AdapterConnectionTest(p, slot, layer, failureShown, errors);
  return DigitalConnectionTest(p, slot, layer, failureShown, errors);
}

// The type is read again here, so the branch follows the module in the slot now. The seen words
// name pins that need no raising; the slot loops pass zeros.
DWORD SlotPinLevelTest(TestParams* p, WORD slot, WORD layer, WORD seen0, WORD seen1, WORD seen2) {
  chk::Print(p, "##oPlease set each pin to Hi");
  WORD type = 0;
  if (DWORD r = StartSlotTest(p, slot, layer, &type)) return r;
  const WORD start[3] = {seen0, seen1, seen2};
  if (type == kTypeAdapter) return AdapterPinLevelTest(p, slot, layer, start);
  return DigitalPinLevelTest(p, slot, layer, start);
}

// The CPU module cannot sit in the slot under test, so it stays on slot 3 for the first two and
// moves to slot 1 for the last.
DWORD TestOrb2423Slots(TestParams* p) {
  static const SlotStep kSteps[] = {
      {1, "##oPlace T-X05 module on slot %d and CPU on slot 3", 3},
      {2, "##oPlace T-X05 module on slot %d and CPU on slot 3", 3},
      {3, "##oPlace T-X05 module on slot %d and CPU on slot 1", 1},
  };
  return RunSlots(p, kSteps, 3, false);
}

DWORD TestOrb2424Slots(TestParams* p) {
  static const SlotStep kSteps[] = {
      {1, "##oPlace T-X05 module on slot %d and CPU on slot 4", 4},
      {2, "##oPlace T-X05 module on slot %d and CPU on slot 4", 4},
      {3, "##oPlace T-X05 module on slot %d and CPU on slot 4", 4},
      {4, "##oPlace T-X05 module on slot %d and CPU on slot 1", 1},
  };
  return RunSlots(p, kSteps, 4, false);
}

// One move of the CPU module is enough: slot 6 while slots 1 and 2 are tested, slot 1 for the
// rest.
DWORD TestOrb2426Slots(TestParams* p) {
  static const SlotStep kSteps[] = {
      {1, "##oPlace T-D02 test module on slot %d and CPU on slot 6", 6},
      {2, "##oPlace T-D02 test module on slot %d and CPU on slot 6", 6},
      {3, "##oPlace T-D02 test module on slot %d and CPU on slot 1", 1},
      {4, "##oPlace T-D02 test module on slot %d and CPU on slot 1", 1},
      {5, "##oPlace T-D02 test module on slot %d and CPU on slot 1", 1},
      {6, "##oPlace T-D02 test module on slot %d and CPU on slot 1", 1},
  };
  return RunSlots(p, kSteps, 6, false);
}

// Without prompts here the CPU slot stays as the caller set it, and the operator sees only the
// connection test's own request.
DWORD TestOrb240Slots(TestParams* p) {
  static const SlotStep kSteps[] = {{1, nullptr, 0}, {2, nullptr, 0}, {3, nullptr, 0},
                                    {4, nullptr, 0}, {5, nullptr, 0}, {6, nullptr, 0}};
  return RunSlots(p, kSteps, 6, true);
}

// Goes straight to the digital branch without prompt, connection or type check, so p->cpuHandle
// must already be open.
DWORD DigitalSlotConnectionTest(TestParams* p, WORD slot, WORD layer, int failureShown, int* errors) {
  return DigitalConnectionTest(p, slot, layer, failureShown, errors);
}

DWORD DigitalSlotPinLevelTest(TestParams* p, WORD slot, WORD layer, WORD seen0, WORD seen1, WORD seen2) {
  const WORD seen[3] = {seen0, seen1, seen2};
  return DigitalPinLevelTest(p, slot, layer, seen);
}

// Needs an open p->cpuHandle too, as the adapter takes its board handle from it.
DWORD AdapterSlotPinLevelTest(TestParams* p, WORD slot, WORD layer, WORD seen0, WORD seen1, WORD seen2) {
  const WORD seen[3] = {seen0, seen1, seen2};
  return AdapterPinLevelTest(p, slot, layer, seen);
}

}  // namespace brd
