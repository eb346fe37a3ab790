// TestCounterModule: the test of the counter module T-C01 (type 54; variants L, P, T, c1)
// above the test adapter: insulation between all pins at 10 V, backward currents of the
// inputs and of the outputs (off and on) at 5.8 V, the switching thresholds of every
// input, the outputs' off and on currents and saturation voltage, the three counters,
// the interrupt input and the LED.
#include "cnt.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>

#include "chk/insulation.h"
#include "chk/procedure.h"
#include "orbw32.h"
#include "win32/sync.h"

namespace cnt {
namespace {

// Runs the T-C01 sections in a fixed order on one shared CntState, which holds the channel
// handles, the tolerance values and a record for each input. The records get their limits once the
// tolerance file is read. InputThresholds then stores the DAC difference at which each input
// switched, and Counters and Interrupts derive their pulse levels from it, so the thresholds must
// run first. Sections may leave channels open, and the next one closes them before opening its
// own. Driver codes count as failures only when their low 16 bits are nonzero.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

// Indexed by the variant number, so the order is fixed; TestCounterModule checks the variant
// against the size first.
const char* const kTstFiles[] = {"tc01-l.tst", "tc01-p.tst", "tc01-t.tst", "tc01-c1.tst"};

// The tolerance file's keys, in the order they are read.
enum Key {
  // The enumerators index kKeys and the values read through it, so a new key must go at the same
  // position in both lists.
  kLeak, kBackwardI, kBackwardO, kActiveO, kIce, kUce, kUceTolerance, kLevelTrue, kLevelFalse, kHysteresis,
  kMaxDinCurrent, kLevelTrue2, kLevelFalse2, kHysteresis2, kBackwardI2,
};
const chk::TstKey kKeys[] = {
    {"Leak", 0.1},      {"BackwardI", 0.1},     {"BackwardO", 0.1},  {"ActiveO", 0.1},        {"Ice", 1},
    {"Uce", 1},         {"Uce_Tolerance", 1},   {"LevelTrue", 1},    {"LevelFalse", 1},       {"Hysteresis", 1},
    {"MaxDinCurrent", 0.1}, {"LevelTrue2", 1},  {"LevelFalse2", 1},  {"Hysteresis2", 1},      {"BackwardI2", 1},
};

// First pin of each input's pair, the second being the next number: input 7 is A23/A24. The index
// is also the bit in the input word and the index into records; -1 ends the loops.
const int kDinPinList[] = {1, 3, 5, 7, 9, 11, 21, 23, 25, 27, 29, 31, -1};
// Same layout for the outputs; the index is the bit written to hCHdout, so output 4 is A33/A34 and
// bit 0x10.
const int kDoutPinList[] = {13, 15, 17, 19, 33, 35, 37, 39, -1};

// The DACs' range: a threshold ramp ends where DAC1 would leave it.
constexpr INT32 kDacLimit = 10000000;

// The limits are set once per run; switchOnDac stays 0 until InputThreshold has ramped the input.
struct DinLevelRecord {
  double backwardLimit = 0;  // mA
  INT32 levelTrue = 0, levelFalse = 0, hysteresis = 0;  // microvolts
  INT32 switchOnDac = 0;     // DAC1 - DAC2 at the end of the upward ramp
};

// Interrupts of the interrupt input (the driver's thread).
std::atomic<DWORD> InterruptCount{0};

// Touches nothing but the atomic counter, because it runs beside the test's own thread.
void CALLBACK InterruptCountCallback(DWORD, void*, DWORD, void*) { InterruptCount.fetch_add(1); }

// Handles opened on the module are registered by address in the constructor, so a new handle
// member belongs in that list too.
struct CntState : chk::ProcedureState {
  explicit CntState(TestParams* p) : ProcedureState(p) {
    // Closed after hCHadc, hCHcpsa, hCHdac and the adapter's watchdog, in this order.
    for (DWORD* h : {&hCHadc_v, &hCHcount, &hCHctrl, &hCHdin, &hCHint, &hCHdout, &hCHled}) AddModuleChannel(h);
  }
  DWORD hCHadc_v = 0, hCHcount = 0, hCHctrl = 0, hCHdin = 0, hCHint = 0, hCHdout = 0, hCHled = 0;
  DinLevelRecord records[12];
  WORD variant = 0;

  // Raw serves the levels compared with ADC readings in microvolts, Value the current limits in
  // mA.
  INT32 Raw(Key k) const { return tstRaw[k]; }
  double Value(Key k) const { return tst[k]; }

  // A driver failure that is also a failed check.
  template <class... A>
  void ReportCounted(DWORD code, const char* format, A... args) {
    ReportDriverError(code, format, args...);
    CountFailure();
  }
  // A failed check whose text was printed already (a driver's failure).
  void CountFailure() {
    // FAILED is printed only while TestFailed is unset, but the error is counted on every call.
    if (!TestFailed) Print("FAILED\n");
    CountError();
  }
  DWORD OpenModule(DWORD* handle, std::initializer_list<WORD> words, OrbChannelCallback callback = nullptr) {
    // The driver gets all 14 words whatever the list's length; the words not given stay 0. The
    // list may hold 14 at most.
    WORD desc[14] = {};
    size_t i = 0;
    for (WORD w : words) desc[i++] = w;
    return orb_open_channel(moduleDevice, sizeof desc, desc, callback, nullptr, handle);
  }
  // The ADC on the measuring inputs (selectors 11..14) as the second handle.
  DWORD OpenAdcV(WORD selector) {
    const WORD words[10] = {514, 0, 0, 0, 1, 0, 102, selector, 0, 100};
    return orb_open_channel(adapterDevice, sizeof words, words, nullptr, nullptr, &hCHadc_v);
  }
  // One reading of an ADC handle; false (reported as `format`) when it failed.
  bool Read(DWORD handle, INT32* value, const char* format) {
    DWORD code = orb_read_channel_long(handle, value);
    if (!Failed(code)) return true;
    ReportDriverError(code, format);
    return false;
  }
  // The DACs, unreported; the driver's code.
  DWORD WriteDacs(INT32 dac1, INT32 dac2) {
    // DAC1 fills bytes 0..3 and DAC2 bytes 4..7, low byte first: 25000 becomes A8 61 00 00 and
    // -25000 becomes 58 9E FF FF. The cast to DWORD keeps the shift of a negative value well
    // defined.
    BYTE block[8];
    for (int i = 0; i < 4; ++i) {
      block[i] = static_cast<BYTE>(static_cast<DWORD>(dac1) >> (8 * i));
      block[4 + i] = static_cast<BYTE>(static_cast<DWORD>(dac2) >> (8 * i));
    }
    DWORD length = sizeof block;
    return orb_write_channel_block(hCHdac, &length, block);
  }
  // The DACs; a failure is reported and counted (false).
  bool WriteDacsCounted(INT32 dac1, INT32 dac2) {
    DWORD code = WriteDacs(dac1, dac2);
    if (!Failed(code)) return true;
    ReportCounted(code, "orb_write_channel_block(hCHdac): %s\n");
    return false;
  }
  // Current in mA of a selector-9 reading.
  double Current(INT32 reading) const { return Milliamps(reading, true); }
  // The pin pair of channel k between DAC1 and DAC2; false when the relays were not written.
  bool RoutePair(int p, bool counted) {
    // p is the pair's first pin number from a pin list, not the channel index. With counted set, a
    // failed write also counts as an error of the test.
    if (WriteRelays(RouteSet({{chk::PinName(p), "DAC1"}, {chk::PinName(p + 1), "DAC2"}}))) return true;
    if (counted) CountFailure();
    return false;
  }
};

// Three readings of hCHadc, the third counts: the current, made positive.
bool BackwardCurrent(CntState& s, double* milliamps, bool counted) {
  INT32 v = 0;
  // The first two readings are thrown away and their errors cleared, so that only the third can
  // fail the measurement.
  if (Failed(orb_read_channel_long(s.hCHadc, &v))) s.ClearError();
  if (Failed(orb_read_channel_long(s.hCHadc, &v))) s.ClearError();
  DWORD code = orb_read_channel_long(s.hCHadc, &v);
  if (Failed(code)) {
    if (counted) s.ReportCounted(code, "orb_read_channel_long(hCHadc): %s\n");
    else s.ReportDriverError(code, "orb_read_channel_long(hCHadc): %s\n");
    // The caller's value is left untouched here, which is why callers test the result before
    // comparing the current.
    return false;
  }
  *milliamps = std::fabs(s.Current(v));
  return true;
}

void BackwardInputs(CntState& s) {
  s.BeginSection("checking backward currents at DIN ch. (at 6V)...");
  s.SetAdapterDacs(0, 0);
  s.OpenAdapterAdc(9, 100);
  // The first pin gets -2.9 V and the second +2.9 V, so 5.8 V lies across the pair against its
  // normal polarity. The voltage stays on while the relays move from pair to pair.
  s.SetAdapterDacs(-2900000, 2900000);
  for (int k = 0; kDinPinList[k] >= 0; ++k) {
    s.CheckAbortRequest();
    const int p = kDinPinList[k];
    s.RoutePair(p, false);
    double i = 0;
    if (BackwardCurrent(s, &i, false) && i > s.records[k].backwardLimit)
      s.Fail("backward current at DIN channel %d (A%d/A%d) too high (%0.2fmA)\n", k, p, p + 1, i);
  }
  s.EndSection();
  s.CloseAdc();
}

void BackwardOutputs(CntState& s) {
  const double limit = s.Value(kBackwardO);
  s.BeginSection("checking backward currents at DOUT ch. (at 6V)...");
  s.SetAdapterDacs(0, 0);
  s.OpenAdapterAdc(9, 100);
  s.SetAdapterDacs(-2900000, 2900000);
  for (int k = 0; kDoutPinList[k] >= 0; ++k) {
    s.CheckAbortRequest();
    const int p = kDoutPinList[k];
    s.RoutePair(p, false);
    double i = 0;
    if (BackwardCurrent(s, &i, false) && i > limit)
      s.Fail("backward current at DOUT channel %d (A%d/A%d) too high (%0.2fmA)\n", k, p, p + 1, i);
  }
  s.EndSection();
  s.CloseAdc();

  s.BeginSection("checking backward currents at active DOUT ch. (at 6V)...");
  s.SetAdapterDacs(0, 0);
  s.OpenAdapterAdc(9, 100);
  s.SetAdapterDacs(-2900000, 2900000);
  // The second round repeats the measurement with the output under test switched on. Here a failed
  // write, route or reading is counted and ends the loop, while the round before goes on to the
  // next pair.
  DWORD code = s.OpenModule(&s.hCHdout, {258, 0, 7, 0, 1, 1, 0});
  if (Failed(code)) s.ReportDriverError(code, "orb_open_channel(hCHdout): %s\n");
  for (int k = 0; kDoutPinList[k] >= 0; ++k) {
    s.CheckAbortRequest();
    const int p = kDoutPinList[k];
    // The byte sets all eight outputs at once, so writing 1 << k also switches the previous output
    // off; k = 3 writes 0x08.
    code = orb_write_channel_uchar(s.hCHdout, static_cast<BYTE>(1 << k));
    if (Failed(code)) {
      s.ReportCounted(code, "orb_write_channel_uchar(hCHdout): %s\n");
      break;
    }
    double i = 0;
    if (!s.RoutePair(p, true) || !BackwardCurrent(s, &i, true)) break;
    if (i > limit) s.Fail("backward current at DOUT channel %d (A%d/A%d) too high (%0.2fmA)\n", k, p, p + 1, i);
  }
  s.EndSection();
  s.CloseAdc();
  s.CloseQuietly(&s.hCHdout);
}

// Range 2 (reading x 2): the inputs of P and c1's inputs 0..3.
bool SecondRange(const CntState& s, int k) { return s.variant == 1 || (s.variant == 3 && k < 4); }

// One input's threshold test; false when the threshold test must end for all inputs.
bool InputThreshold(CntState& s, int k) {
  // An input that fails its own check still returns true, so that the next one is tested. False
  // comes from a failure to open the measuring channel, write the relays or read the current.
  DinLevelRecord& r = s.records[k];
  const int p = kDinPinList[k];
  const bool range2 = SecondRange(s, k);
  s.CheckAbortRequest();
  s.Print("DIN %2d...", k);
  // The measuring inputs across the pins: INA on the first pin, the INB line of INA's side
  // on the second (the routes repeat, so the second set is the first one and INB).
  const std::string a = chk::PinName(p), b = chk::PinName(p + 1);
  // This first set is built only to learn which side INA lands on; its relays are not written.
  s.RouteSet({{a, "DAC1"}, {b, "DAC2"}, {a, "INA", chk::kRouteBridge}});
  const bool side1 = s.RoutedInaSide() == 1;
  const std::vector<WORD> relays =
      s.RouteSet({{a, "DAC1"}, {b, "DAC2"}, {a, "INA", chk::kRouteBridge}, {b, side1 ? "INB2" : "INB1", chk::kRouteBridge}});
  // Side 1 uses selectors 13 and 14, the other side 11 and 12; the higher of each two is range 2.
  const WORD selector = side1 ? (range2 ? 14 : 13) : (range2 ? 12 : 11);
  s.CloseQuietly(&s.hCHadc_v);
  DWORD code = s.OpenAdcV(selector);
  if (Failed(code)) {
    s.ReportCounted(code, "orb_open_channel(hCHadc_v): %s\n");
    return false;
  }
  // The same set is written twice, and only the second result decides.
  s.WriteRelays(relays, nullptr);
  if (!s.WriteRelays(relays)) {
    s.CountFailure();
    return false;
  }
  auto measure = [&](INT32* v) {
    // A range 2 reading is doubled, so 5,500,000 means 11 V; a range 1 reading has the ADC offset
    // subtracted instead. On a failed reading *v keeps its last value.
    INT32 reading = 0;
    DWORD c = orb_read_channel_long(s.hCHadc_v, &reading);
    if (Failed(c)) {
      s.ReportCounted(c, "orb_read_channel_long(hCHadc_v): %s\n");
      return false;
    }
    *v = range2 ? reading * 2 : reading - s.AdcOffset;
    return true;
  };
  auto inputOn = [&](bool* on) {
    WORD word = 0;
    DWORD c = orb_read_channel_ushort(s.hCHdin, &word);
    if (Failed(c)) {
      s.ReportCounted(c, "orb_read_channel_ushort(hCHdin...): %s\n");
      return false;
    }
    *on = (word >> k & 1) != 0;
    return true;
  };
  auto dacs = [&](INT32 d1, INT32 d2) { return s.WriteDacsCounted(d1, d2); };

  // Upward: the difference rises by 50 mV a step, within the DACs' range.
  INT32 dac1 = 0, dac2 = 0, v = 0;
  // The ramp may run 0.8 V past levelTrue, though the verdict below allows only 4 %. With
  // levelTrue at 3.0 V it ends beyond 3.8 V while the limit is 3.12 V, so an input switching at
  // 3.5 V is found and still fails.
  const INT32 end = r.levelTrue + 800000;
  bool bounded = false;
  while (v <= end) {
    s.CheckAbortRequest();
    // The DACs are written three times per step and only the third result counts; likewise two ADC
    // readings are discarded before the one that is used.
    if (Failed(s.WriteDacs(dac1, dac2))) s.ClearError();
    if (Failed(s.WriteDacs(dac1, dac2))) s.ClearError();
    if (!dacs(dac1, dac2)) break;
    bool on = false;
    if (!inputOn(&on)) break;
    INT32 discard = 0;
    orb_read_channel_long(s.hCHadc_v, &discard);
    orb_read_channel_long(s.hCHadc_v, &discard);
    s.ClearError();
    if (!measure(&v)) break;
    if (on) {
      // Switching on is accepted down to the hysteresis below levelFalse. With 2.0 V and 0.1 V,
      // 1.95 V passes and 1.85 V fails. Either way the ramp ends here and the current is still
      // measured.
      if (v + r.hysteresis >= r.levelFalse) {
        s.Print("Von=%0.3fV", v * 1e-6);
      } else {
        s.Print("FAILED: ");
        s.Print("input channel %2d did switch on before %0.1f V\n", k, r.levelFalse * 1e-6);
        s.CountError();
      }
      break;
    }
    // On a shorted input v hardly rises and would never pass the end, so this bound stops the ramp
    // at 10 V on DAC1 and -10 V on DAC2, after 400 steps.
    if (dac1 + 25000 > kDacLimit) {
      bounded = true;
      break;
    }
    dac1 += 25000;
    dac2 -= 25000;
  }
  // Stored even when the input fails below, since PulseLevels reads it later. DAC1 at 1,475,000
  // and DAC2 at -1,475,000 give 2,950,000.
  r.switchOnDac = dac1 - dac2;
  // Not on within the ramp's end or the DACs' range.
  if (bounded || v > r.levelTrue * 1.04) {
    s.Print("FAILED: ");
    s.Print("DIN channel %2d did not switch on until %0.1f+-%0.3fV\n", k, r.levelTrue * 1e-6, r.levelTrue * 1e-6 * 0.04);
    s.CountError();
    return true;
  }

  INT32 current = 0;
  DWORD c = orb_read_channel_long(s.hCHadc, &current);
  if (Failed(c)) {
    s.ReportCounted(c, "orb_read_channel_long(hCHadc): %s\n");
    return false;
  }
  // Microvolts times 0.001 are millivolts, and millivolts over ohms are mA: 500,000 above the
  // offset across 100 ohms is 5 mA. The DACs still stand at the switch-on point.
  const double i = (current - s.AdcOffset) * 0.001 / s.GroundResistance;
  s.Print("(@%0.2fmA) ", i);
  if (i > s.Value(kMaxDinCurrent)) {
    s.Print("FAILED: ");
    s.Print("current at DIN channel %2d too high\n", k);
    s.CountError();
    return true;
  }

  // Downward: 25 mV a step, within the DACs' range.
  const INT32 t = r.levelFalse - r.hysteresis;
  bool bottom = false;
  while (v >= t) {
    s.CheckAbortRequest();
    // The downward ramp starts from the DAC values of the switch-on point. The voltage is read
    // before the input state, so v belongs to the step at which the input is seen off.
    if (!dacs(dac1, dac2) || !measure(&v)) break;
    bool on = false;
    if (!inputOn(&on)) break;
    if (!on) break;
    if (dac1 - 12500 < -kDacLimit) {
      bottom = true;
      break;
    }
    dac1 -= 12500;
    dac2 += 12500;
  }
  // Off while v is still above t passes; reaching t or the DACs' lower bound first is a failure.
  if (t < v && !bottom) {
    s.Print(" Voff=%0.3fV...OK\n", v * 1e-6);
  } else {
    s.Print("FAILED: ");
    s.Print("DIN channel %2d did not switch off before %0.1f V\n", k, v * 1e-6);
    s.CountError();
  }
  return true;
}

void InputThresholds(CntState& s) {
  s.Print("checking DIN threshold:\n");
  // This section prints a line per input instead of one verdict, so it uses neither BeginSection
  // nor EndSection and resets TestFailed itself.
  s.TestFailed = false;
  s.SetAdapterDacs(0, 0);
  s.CloseAdc();
  // This handle reads the current of every input while hCHadc_v measures the voltage, so both are
  // open during the ramps.
  if (!s.OpenAdapterAdc(9, 100)) s.CountError();
  DWORD code = s.OpenModule(&s.hCHdin, {257, 0, 11, 0, 1, 0, 0});
  if (Failed(code)) s.ReportDriverError(code, "orb_open_channel(hCHdin): %s\n");
  for (int k = 0; kDinPinList[k] >= 0; ++k)
    if (!InputThreshold(s, k)) break;
  chk::PrintSeparator(s.params);
  s.CloseQuietly(&s.hCHdin);
}

void Outputs(CntState& s) {
  s.BeginSection("checking DOUT functionality...");
  s.SetAdapterDacs(0, 0);
  s.WriteRelays({});
  s.CloseAdc();  // the thresholds' handle: one ADC handle of a name at a time
  if (!s.OpenAdapterAdc(9, 100)) s.CountFailure();
  DWORD code = s.OpenModule(&s.hCHdout, {258, 0, 7, 0, 1, 1, 0});
  if (Failed(code)) s.ReportDriverError(code, "orb_open_channel(hCHdout): %s\n");
  const double activeO = s.Value(kActiveO), ice = s.Value(kIce);
  auto readCurrent = [&](int reads, double* i) {
    // Only the last of the readings counts; failures of the earlier ones are cleared. With reads =
    // 1 the single reading decides.
    INT32 v = 0;
    for (int n = 0; n < reads; ++n) {
      DWORD c = orb_read_channel_long(s.hCHadc, &v);
      if (Failed(c) && n == reads - 1) {
        s.ReportCounted(c, "orb_read_channel_long(hCHadc): %s\n");
        return false;
      }
      if (Failed(c)) s.ClearError();
    }
    *i = (v - s.AdcOffset) * 0.001 / s.GroundResistance;
    return true;
  };
  auto writeOutputs = [&](BYTE value) {
    DWORD c = orb_write_channel_uchar(s.hCHdout, value);
    if (!Failed(c)) return true;
    s.ReportCounted(c, "orb_write_channel_uchar(hCHdout): %s\n");
    return false;
  };
  for (int k = 0; kDoutPinList[k] >= 0; ++k) {
    s.CheckAbortRequest();
    const int p = kDoutPinList[k];
    // The routes are built singly here, from an empty matrix for each output, because the sides
    // chosen are needed: DAC2's side picks the INB line and INA's side the ADC selector.
    chk::ResetMatrix();
    std::vector<WORD> relays;
    chk::MatrixCoord dac2Line{};
    auto route = [&](const char* a, const char* b, int mode, chk::MatrixCoord* first = nullptr,
                     chk::MatrixCoord* second = nullptr) {
      chk::MatrixCoord ca, cb;
      chk::NodeToCoord(a, &ca);
      chk::NodeToCoord(b, &cb);
      // One connection takes at most four relays; a count of 0 means that no route was found.
      WORD n[4];
      WORD count = chk::RouteConnection(&ca, &cb, n, mode);
      relays.insert(relays.end(), n, n + count);
      if (first) *first = ca;
      if (second) *second = cb;
      return count;
    };
    const std::string a = chk::PinName(p), b = chk::PinName(p + 1);
    route(a.c_str(), "DAC1", chk::kRouteDirect);
    route(b.c_str(), "DAC2", chk::kRouteDirect, nullptr, &dac2Line);
    chk::MatrixCoord ina{};
    if (!route("INA", a.c_str(), chk::kRouteBridge, &ina)) s.Print("could not route INA for channel %d!\n", k);
    if (!route(dac2Line.side == 1 ? "INB2" : "INB1", b.c_str(), chk::kRouteBridge))
      s.Print("could not route INB for channel %d!\n", k);
    if (!s.WriteRelays(relays)) {
      s.CountFailure();
      break;
    }
    s.SetAdapterDacs(5000000, 0);
    double i = 0;
    if (!writeOutputs(0)) break;
    Sleep(100);
    if (!readCurrent(3, &i)) break;
    // ActiveO is used both ways: with all outputs off the current may not exceed it, and with
    // output k on it may not fall below it.
    if (i > activeO) s.Fail("current at non-active channel %2d too high (%0.3f mA)\n", k, i);
    if (!writeOutputs(static_cast<BYTE>(1 << k))) break;
    Sleep(100);
    if (!readCurrent(3, &i)) break;
    if (i < activeO) {
      s.Fail("current at active channel %2d too low (%0.3f mA)\n", k, i);
      // An output that does not conduct is not ramped; the next one is tested.
      continue;
    }
    // Current ramp up to Ice, DAC1 within its range.
    INT32 dac1 = 0;
    if (!s.WriteDacsCounted(dac1, 0)) break;
    i = 0;
    bool ended = false;
    while (i <= ice) {
      s.CheckAbortRequest();
      if (!s.WriteDacsCounted(dac1, 0)) break;
      if (!readCurrent(1, &i)) {
        // Carries a failed reading out of the ramp so that the loop over the outputs ends too.
        ended = true;
        break;
      }
      // The raised value is written only on the next pass, so when the current passes Ice the DAC
      // still holds the voltage that produced it, and Uce is measured at that point. The highest
      // value written is 9,975,000.
      dac1 += 25000;
      if (dac1 >= kDacLimit) break;
    }
    if (ended) break;
    if (i < ice) {
      s.Fail("desired current Ice at channel %2d was not reached (%0.3f mA)\n", k, i);
      continue;
    }
    // Saturation voltage on the measuring inputs.
    s.CloseAdc(true);
    // The one handle changes from the current selector to the measuring inputs while output and
    // DACs stay as they are, and goes back to selector 9 afterwards for the next output.
    if (!s.OpenAdapterAdc(ina.side == 1 ? 13 : 11, 100)) {
      s.CountError();
      break;
    }
    INT32 u = 0;
    code = orb_read_channel_long(s.hCHadc, &u);
    if (Failed(code)) {
      s.ReportCounted(code, "orb_read_channel_long(hCHadc): %s\n");
      break;
    }
    u -= s.AdcOffset;
    const INT32 uce = s.Raw(kUce), tolerance = s.Raw(kUceTolerance);
    // Only the upper bound is checked: with 0.4 V and 0.3 V tolerance, anything above 0.7 V fails.
    if (u > uce + tolerance)
      s.Fail("Uce for channel %2d out of tolerance (spec. %0.1f+-%0.1f V @%0.1f mA, is %0.3fV)\n", k, uce * 1e-6,
             tolerance * 1e-6, ice, u * 1e-6);
    s.CloseAdc(true);
    if (!s.OpenAdapterAdc(9, 100)) {
      s.CountError();
      break;
    }
  }
  s.SetAdapterDacs(0, 0);
  s.WriteRelays({});
  s.CloseQuietly(&s.hCHdin);
  s.CloseAdc();
  s.EndSection();
}

// The DAC values of a pulse's high phase: one and a half times the switch-on difference of
// an input of the driven input's level set.
void PulseLevels(const CntState& s, int record, INT32* dac1, INT32* dac2) {
  // Half the difference is DAC1's value at switch-on. A difference of 2,950,000 gives 1,475,000
  // and so levels of 2,212,500 and -2,212,500. An input that was never ramped gives 0 for both.
  const INT32 h = s.records[record].switchOnDac / 2;
  *dac1 = std::min(static_cast<INT32>(h * 1.5), kDacLimit);
  *dac2 = std::max(static_cast<INT32>(h * -1.5), -kDacLimit);
}

void OpenControl(CntState& s) {
  // Failures are counted but not returned; both callers go on and close hCHctrl at their end.
  DWORD code = s.OpenModule(&s.hCHctrl, {1025, 16, 11, 0, 1, 0, 0});
  if (Failed(code)) {
    s.ReportCounted(code, "orb_open_channel(hCHctrl): %s\n");
    return;
  }
  code = orb_write_channel_ulong(s.hCHctrl, 10);
  if (Failed(code)) s.ReportCounted(code, "orb_write_channel_ulong(hCHctrl): %s\n");
}

void Counters(CntState& s) {
  s.BeginSection("checking counters...");
  // Outputs leaves hCHdout open, so it is closed here with the other handles.
  for (DWORD* h : {&s.hCHdin, &s.hCHadc, &s.hCHdout, &s.hCHcount}) s.CloseQuietly(h);
  s.SetAdapterDacs(0, 0);
  OpenControl(s);
  for (int c = 0; c < 3; ++c) {
    // The last word carries one bit per counter: 1, 2 and 4.
    DWORD code = s.OpenModule(&s.hCHcount, {1538, 0, 0, 1, 1, 1, 8, 0, 0, static_cast<WORD>(1 << c)});
    if (Failed(code)) {
      s.ReportCounted(code, "orb_open_channel(hCHcount [%d]): %s\n", c);
      break;
    }
    // Counter c is driven through input 2c, so the pairs are A1/A2, A5/A6 and A9/A10.
    if (!s.RoutePair(kDinPinList[2 * c], true)) break;
    WORD zero = 0;
    DWORD length = 2;
    code = orb_write_channel_block(s.hCHcount, &length, &zero);
    bool cleared = !Failed(code);
    if (!cleared) s.ReportCounted(code, "orb_write_channel_block(hCHcount [%d]): %s\n", c);
    if (cleared) {
      INT32 high1 = 0, high2 = 0;
      // Records 2, 3 and 4 stand in for inputs 0, 2 and 4. On c1 the first two are in the second
      // level set and the third in the first, just like the inputs driven.
      PulseLevels(s, c + 2, &high1, &high2);
      INT32 dac1 = 0, dac2 = 0;
      int passes = 0;
      for (; passes < 1000; ++passes) {
        s.CheckAbortRequest();
        // DAC1 being nonzero marks the high phase, so each pass flips the level and two passes
        // make one pulse; 1,000 passes give 500 pulses.
        if (dac1 != 0) dac1 = dac2 = 0;
        else dac1 = high1, dac2 = high2;
        if (Failed(s.WriteDacs(dac1, dac2))) s.ClearError();
        if (!s.WriteDacsCounted(dac1, dac2)) break;
        if (s.variant == 1) Sleep(1);
      }
      Sleep(500);
      WORD count = 0;
      length = 2;
      code = orb_read_channel_block(s.hCHcount, &length, &count);
      if (Failed(code)) {
        // The expected count is taken from the passes completed, so it also fits a loop that a DAC
        // failure ended early.
        s.ReportCounted(code, "orb_read_channel_block(hCHcount [%d]): %s\n", c);
      } else if (count != passes / 2) {
        s.Fail("counter %d (using DIN %d) did not count correctly (Ctest=%d / Ccounter=%d)\n", c, 2 * c, passes / 2,
               static_cast<int>(count));
      }
    }
    code = orb_close_channel(&s.hCHcount);
    // Cleared so that later closes do not meet the old handle; the next counter opens its own.
    s.hCHcount = 0;
    if (Failed(code)) s.ReportCounted(code, "orb_close_channel(hCHcount [%d]): %s\n", c);
  }
  s.CloseQuietly(&s.hCHctrl);
  s.SetAdapterDacs(0, 0);
  s.EndSection();
}

void Interrupts(CntState& s) {
  // Reset before the channel opens, so that only interrupts of this run are counted.
  InterruptCount = 0;
  for (DWORD* h : {&s.hCHdin, &s.hCHdout, &s.hCHcount, &s.hCHctrl}) s.CloseQuietly(h);
  s.BeginSection("testing interrupts...");
  s.SetAdapterDacs(0, 0);
  OpenControl(s);
  s.RoutePair(1, false);
  INT32 high1 = 0, high2 = 0;
  PulseLevels(s, 2, &high1, &high2);
  // The input is already high when the interrupt channel opens. The first pass therefore goes low,
  // and 1,000 passes give 500 falls and 500 rises.
  s.SetAdapterDacs(high1, high2);
  DWORD code = s.OpenModule(&s.hCHint, {257, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, &InterruptCountCallback);
  if (Failed(code)) s.ReportCounted(code, "orb_open_channel(hCHdio): %s\n");
  INT32 dac1 = high1, dac2 = high2;
  for (int pass = 0; pass < 1000; ++pass) {
    s.CheckAbortRequest();
    if (dac1 != 0) dac1 = dac2 = 0;
    else dac1 = high1, dac2 = high2;
    s.WriteDacsCounted(dac1, dac2);
    if (s.variant == 1) Sleep(1);
  }
  // Leaves time for late callbacks before the count is read.
  Sleep(1000);
  const DWORD counted = InterruptCount.load();
  // Only too few interrupts fail: 490 are reported as 10 missed, while more than 500 pass.
  if (counted < 500) s.Fail("missed %d of %d interrupts\n", 500 - static_cast<int>(counted), 500);
  s.CloseQuietly(&s.hCHint);
  s.CloseQuietly(&s.hCHctrl);
  s.SetAdapterDacs(0, 0);
  s.WriteRelays({});
  s.EndSection();
}

void Led(CntState& s) {
  s.BeginSection("testing LED...");
  DWORD code = s.OpenModule(&s.hCHled, {1026, 0, 0, 0, 1, 1, 0});
  if (Failed(code)) s.ReportCounted(code, "orb_open_channel(hCHdio): %s\n");
  s.Print("##oPlease watch LED");
  // 50 passes of 100 ms blink the LED for about five seconds, starting with 0 and ending with 1;
  // each value is read back as well.
  for (int i = 0; i < 50; ++i) {
    s.CheckAbortRequest();
    const BYTE value = i % 2 == 1 ? 1 : 0;
    BYTE back = 0;
    code = orb_write_channel_uchar(s.hCHled, value);
    if (!Failed(code)) code = orb_read_channel_uchar(s.hCHled, &back);
    if (Failed(code)) s.ReportCounted(code, "orb_write_channel(hCHdio): %s\n");
    else if (back != value) s.Fail("reading back LED status gave wrong result: %x\n", static_cast<unsigned>(back));
    Sleep(100);
  }
  // For this prompt Print returns the operator's answer, and 0 means no.
  const int yes = s.Print("##yDid the LED blink?");
  if (!yes) s.Fail("LED did not react\n");
  s.CloseQuietly(&s.hCHled);
  s.EndSection();
}

}  // namespace

DWORD TestCounterModule(TestParams* p) {
  CntState s(p);
  s.variant = p->variant;
  // Must come before kTstFiles is indexed; it also ends the run before RunProcedure is entered.
  if (s.variant >= std::size(kTstFiles)) {
    s.Print("Could not open the configuration file! Test aborted!\n");
    return chk::kResultAborted;
  }
  chk::FrameSetup setup;
  setup.tstFile = kTstFiles[s.variant];
  setup.keys = kKeys;
  setup.keyCount = std::size(kKeys);
  setup.moduleMdd = 0x8036;
  setup.moduleVersionLine = "T-C01 MDD: version %s; built %s\n";
  setup.groundResistance2 = true;
  setup.readAdcOffset = true;
  // Runs once the tolerance file is read, because Raw and Value have nothing to give before that.
  setup.afterTstRead = [&s](chk::ProcedureState&) {
    for (int k = 0; k < 12; ++k) {
      DinLevelRecord& r = s.records[k];
      // Only c1 mixes two level sets. P takes the first set from its own file, although
      // SecondRange measures it on range 2.
      const bool second = s.variant == 3 && k < 4;
      r.backwardLimit = second ? s.Value(kBackwardI2) : s.Value(kBackwardI);
      r.levelTrue = s.Raw(second ? kLevelTrue2 : kLevelTrue);
      r.levelFalse = s.Raw(second ? kLevelFalse2 : kLevelFalse);
      r.hysteresis = s.Raw(second ? kHysteresis2 : kHysteresis);
      r.switchOnDac = 0;
    }
  };
  return chk::RunProcedure(s, setup, [&] {
    // An MDD-TEST run skips the insulation and backward current sections and starts with the
    // thresholds, which the pulse sections still need.
    if (!(p->flags & chk::kFlagMddTest)) {
      chk::PairedPinInsulationSection(s, s.Value(kLeak), false);
      BackwardInputs(s);
      BackwardOutputs(s);
    }
    InputThresholds(s);
    Outputs(s);
    Counters(s);
    Interrupts(s);
    Led(s);
  });
}

}  // namespace cnt
