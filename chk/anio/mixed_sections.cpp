// The mixed modules' shared test sections (see mixed_sections.h).
#include "mixed_sections.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include "chk/report.h"
#include "chk/statistics.h"
#include "chk/tolerance.h"
#include "orbw32.h"
#include "win32/sync.h"

namespace mixed {
namespace {

// Tests what the mixed modules have in common, and calibrates their inputs and outputs at two
// points. RunMixedProcedure fixes the order: internal points, ground pins, insulation, digital
// inputs, digital outputs, then the caller's analog part. A typical section routes pins through
// the relays, sets the adapter's DACs, reads its ADC and reports against the limits in MixedState.
// That state also holds the channel handles the sections share, so a handle is closed before it is
// opened for another channel or mode. MixedVariant carries the differences between modules. A
// driver code counts as a failure only by its low 16 bits.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

constexpr WORD kKindInput = 514, kKindOutput = 515, kKindDin = 257, kKindDout = 258;
constexpr WORD kModeInternal = 5, kRangeBipolar = 102, kRangeTemperature = 37;
// Noise samples from this code upwards are dropped when the variant sets discardSaturated.
constexpr DWORD kSaturatedCode = 0xF700;
constexpr int kNoiseSamples = 3000;
constexpr int kNoiseReadLimit = 30000;  // reads of one input before its sampling gives up

constexpr chk::TstKey kKeys[] = {{"Leak", 0.1},          {"Tolerance", 0.01},     {"LevelTrue", 1},
                                 {"LevelFalse", 1},      {"MaxTestVoltage", 1},   {"MinTestVoltage", 1},
                                 {"TestCurrent", 1},     {"ADCDegression", 0.1}};
// The T-M02/i set has no MaxTestVoltage, MinTestVoltage or TestCurrent, the limits CheckAoutDrive
// judges by.
constexpr chk::TstKey kCurrentKeys[] = {
    {"Leak", 0.1}, {"Tolerance", 0.01}, {"LevelTrue", 1}, {"LevelFalse", 1}, {"ADCDegression", 0.1}};

// The group of digital channels that serves line i on the T-M02.
void DioGroup(int i, WORD* first, WORD* last) {
  static constexpr WORD kGroups[][2] = {{0, 3}, {4, 7}, {8, 8}, {9, 12}, {13, 16}, {17, 17}};
  for (const auto& g : kGroups)
    if (i >= g[0] && i <= g[1]) {
      *first = g[0];
      *last = g[1];
      return;
    }
}

// The T-M01's digital channel: lines 0 to 17 (words 2 and 3 of its descriptor).
std::vector<WORD> AllLines(std::vector<WORD> words) {
  // Fits the long descriptor only, where word 3 is the last channel; in the short one word 3 is
  // the mode.
  words[3] = kLines - 1;
  return words;
}

// The value of a reading of an internal point; a failed read is judged on 0.
INT32 ReadInternal(MixedState& s) {
  INT32 v = 0;
  DWORD code = orb_read_channel_long(s.hCHad, &v);
  if (Failed(code)) {
    // The error is counted and the section goes on. The substitute 0 also fails the reference and
    // 3.3 V windows, but it lies inside the AGND window, so there the error count alone shows the
    // failed read.
    s.ReportDriverError(code, "orb_read_channel_long(hCHad): %s\n");
    ++s.ErrorCount;
    return 0;
  }
  return v;
}

}  // namespace

MixedState::MixedState(TestParams* p, const MixedVariant& v) : ProcedureState(p), variant(v) {
  AddModuleChannel(&hCHad);
  AddModuleChannel(&hCHda);
  AddModuleChannel(&hCHdio);
}

// Builds a descriptor for a single channel, which therefore stands as both first and last. The
// short layout has seven words; the long one puts a 1 in front, which moves every field up by one,
// and zeroes the words not set here. The value w10 exists only in the long layout and is dropped
// otherwise.
std::vector<WORD> MixedState::Descriptor(WORD kind, WORD channel, WORD mode, WORD w1, WORD w2, WORD range,
                                         WORD w10) const {
  if (!variant.longDescriptors) return {kind, channel, channel, mode, w1, w2, range};
  std::vector<WORD> w(15, 0);
  w[0] = 1;
  w[1] = kind;
  w[2] = w[3] = channel;
  w[4] = mode;
  w[5] = w1;
  w[6] = w2;
  w[7] = range;
  w[10] = w10;
  return w;
}

// The driver's text is reported in any case; whether it also counts as an error depends on the
// variant.
void MixedState::DioFailure(DWORD code, const char* format) {
  ReportDriverError(code, format);
  if (variant.countDioFailures) CountError();
}

// Only the last write decides the result; the earlier ones are repeats whose outcome is ignored.
// With times at 1 or below there is a single write.
bool MixedState::WriteRelaysTimes(const std::vector<WORD>& relays, int times) {
  for (int n = 1; n < times; ++n) WriteRelays(relays, nullptr);
  return WriteRelays(relays);
}

// The first times - 1 readings are thrown away, and their errors cleared, so that only the last
// one is judged. When that fails, the value becomes the last good reading, which callers that
// ignore the result then judge. The failure is reported but not counted here: a caller that wants
// it counted calls CountError itself.
bool MixedState::ReadAdcTimes(int times, INT32* value) {
  for (int n = 1; n < times; ++n) orb_read_channel_long(hCHadc, value);
  orb_clear_error();
  DWORD code = orb_read_channel_long(hCHadc, value);
  if (!Failed(code)) {
    lastAdc = *value;
    return true;
  }
  ReportDriverError(code, "orb_read_channel_long(hCHadc): %s\n");
  *value = lastAdc;
  return false;
}

// Switches the adapter's ADC to another selector between two readings. A failed open is cleared
// without a report, so it can only show in the reads that follow.
void MixedState::ReopenAdcQuietly(WORD selector) {
  CloseQuietly(&hCHadc);
  const WORD words[10] = {514, 0, 0, 0, 1, 0, 102, selector, 0, 100};
  if (Failed(OpenWords(adapterDevice, words, 10, &hCHadc))) orb_clear_error();
}

// Sets the DAC to v and reads it twice over: through the module's input into uad and through the
// adapter's ADC into raw. An approach value is written first, so that v is reached from that side.
// On false the failure has been counted and the outputs are not to be used.
bool MeasureInputPoint(MixedState& s, std::optional<INT32> approach, INT32 v, INT32* uad, INT32* raw) {
  DWORD code = approach ? s.WriteAdapterDacs(*approach, 0) : 0;
  if (!Failed(code)) code = s.WriteAdapterDacs(v, 0);
  if (Failed(code)) {
    s.CountedFailure(code, "orb_write_channel_block(hCHdac): %s\n");
    return false;
  }
  code = orb_read_channel_long(s.hCHad, uad);
  if (Failed(code)) {
    s.CountedFailure(code, "orb_read_channel_long(hCHad): %s\n");
    return false;
  }
  if (s.ReadAdcTimes(3, raw)) return true;
  // ReadAdcTimes has already reported this failure but leaves the counting to its caller.
  s.CountError();
  return false;
}

// Input k owns two neighbouring entries of kAinPins: the first goes to DAC1, the second to RGND,
// so input 1 uses entries 2 and 3. Only a failed opening of the ADC makes the result false.
bool RouteInputToDac(MixedState& s, int k) {
  s.WriteRelays(s.RouteSet({{chk::PinName(kAinPins[2 * k]), "DAC1"}, {chk::PinName(kAinPins[2 * k + 1]), "RGND"}}));
  s.SetAdapterDacs(0, 0);
  if (s.OpenAdapterAdc(7, 100)) return true;
  s.CountError();
  return false;
}

bool OpenSweptInput(MixedState& s, const std::vector<WORD>& words, int k, const CalibrationPoints& points) {
  s.CheckAbortRequest();
  s.CloseQuietly(&s.hCHad);
  // Calibration runs only when the normal open fails, and that first failure is not reported.
  // CalibrateInput ends by opening the channel in normal mode, so on both paths hCHad is ready for
  // the sweep.
  if (Failed(s.Open(words, &s.hCHad)) && !CalibrateInput(s, words, k, points)) return false;
  INT32 discarded = 0;
  // The first four readings after opening are discarded, and their results ignored, so the sweep
  // starts with the fifth.
  for (int n = 0; n < 4; ++n) orb_read_channel_long(s.hCHad, &discarded);
  return true;
}

void CheckInternalChannels(MixedState& s) {
  s.BeginSection("reading internal measurement channels...");
  const bool tm01 = s.variant.module == MixedVariant::TM01;
  const WORD pointRange =
      s.variant.module == MixedVariant::TM02i && s.VersionLetter() >= 'F' ? kRangeTemperature : kRangeBipolar;
  std::vector<WORD> words = tm01 ? s.Descriptor(kKindInput, 4, 1, 1, 0, kRangeBipolar, 20000)
                                 : s.Descriptor(kKindInput, 4, kModeInternal, 1, 0, pointRange);
  // All four points share one descriptor; only channel and range are replaced, at positions one
  // higher in the T-M01's long layout.
  auto open = [&](WORD channel, WORD range) {
    words[tm01 ? 2 : 1] = words[tm01 ? 3 : 2] = channel;
    words[tm01 ? 7 : 6] = range;
    DWORD code = s.Open(words, &s.hCHad);
    if (Failed(code) && tm01 && channel == 4) {  // the T-M01's driver may want bit 2 of the mode
      orb_clear_error();
      // The changed mode stays in the shared descriptor, so channels 5 to 7 open with it at once;
      // the retry is made for channel 4 only.
      words[4] = 5;
      code = s.Open(words, &s.hCHad);
    }
    if (Failed(code)) {
      s.ReportDriverError(code, "orb_open_channel(hCHad): %s\n");
      ++s.ErrorCount;
    }
  };

  open(4, pointRange);
  const INT32 reference = ReadInternal(s);
  // The expected reference depends on the module and its version letter: 2.5 V for the T-M01, for
  // the T-M02/u from E on, and for the T-M02/i at E alone; 5.0 V otherwise. Readings are in
  // microvolts, so the 2.5 V window runs from 2.45 to 2.55 V.
  bool twoPointFive = true;
  if (s.variant.module == MixedVariant::TM02u) {
    twoPointFive = s.VersionLetter() >= 'E';
  } else if (s.variant.module == MixedVariant::TM02i) {
    s.Print("\n reference voltage (%0.2fV)\n", reference * 1e-6);
    twoPointFive = s.VersionLetter() == 'E';
  }
  if (twoPointFive && (reference < 2450000 || reference > 2550000))
    s.Fail("reference voltage is not 2.5V (%0.2fV)\n", reference * 1e-6);
  if (!twoPointFive && (reference < 4900000 || reference > 5100000))
    s.Fail("reference voltage is not 5.0V (%0.2fV)\n", reference * 1e-6);
  s.CloseQuietly(&s.hCHad);

  open(5, pointRange);
  const INT32 supply = ReadInternal(s);
  if (supply < 3100000 || supply > 3500000) s.Fail("power supply voltage 3.3V too low (%0.2fV)\n", supply * 1e-6);
  s.CloseQuietly(&s.hCHad);

  open(6, pointRange);
  const INT32 ground = ReadInternal(s);
  if (ground < -100000 || ground > 100000) s.Fail("AGND is not 0V (%0.2fV)\n", ground * 1e-6);
  s.CloseQuietly(&s.hCHad);
  if (!s.TestFailed) s.Print("OK\n");

  open(7, kRangeTemperature);
  const INT32 t = ReadInternal(s);
  // The T-M01 delivers steps of 0.0001 degrees, so 250000 is 25.0. On the others 608000 stands for
  // 25 degrees and 2000 counts make one degree, so 628000 gives 35.0. The value is only printed,
  // never judged.
  const double degrees = tm01 ? t * 0.0001 : (t - 608000) * 0.0005 + 25;
  s.Print("INFO: temperature on module is %0.1f %cC\n", degrees, 176);
  s.CloseQuietly(&s.hCHad);
  chk::PrintSeparator(s.params);
}

// Drives 5 V from DAC1 into each ground pin in turn and expects a clear current.
// CheckPinInsulation builds on what is left behind here: the ADC open on selector 9, DAC1 at 5 V
// and DAC2 at 0 V.
void CheckGroundPins(MixedState& s) {
  s.OpenAdapterAdc(9, 100);
  s.SetAdapterDacs(5000000, 0);
  s.BeginSection("testing connection of GND pins (at 5V)...");
  for (int pin : kGroundPins) {
    s.CheckAbortRequest();
    s.WriteRelaysTimes(s.RouteSet({{chk::PinName(pin), "DAC1"}}), s.variant.repeats);
    INT32 reading = 0;
    s.ReadAdcTimes(s.variant.repeats, &reading);
    // A pin passes from ten times the leak limit upwards: with a limit of 0.1 mA it must draw at
    // least 1 mA.
    if (10 * s.leak() > s.Milliamps(reading, true)) s.Fail("A%d does not seem to have connection to GND\n", pin);
  }
  s.EndSection();
}

namespace {

void MeasurePair(MixedState& s, int a, int b, int repeats) {
  s.CheckAbortRequest();
  s.WriteRelaysTimes(s.RouteSet({{chk::PinName(a), "DAC1"}, {chk::PinName(b), "DAC2"}}), repeats);
  INT32 reading = 0;
  s.ReadAdcTimes(repeats, &reading);
  const double i1 = s.Milliamps(reading, true);
  if (i1 <= s.leak()) return;
  s.ReopenAdcQuietly(10);
  s.ReadAdcTimes(1, &reading);  // a failure leaves the DAC1 reading to judge
  const double i2 = std::fabs(s.Milliamps(reading, true, true));
  if (i2 > s.leak()) {
    s.Fail("detected current flow between A%d and A%d of %0.2f mA\n", a, b, i2);
  } else if (!s.GroundLeakReported[static_cast<size_t>(a)]) {
    s.Fail("detected current flow between A%d and GND of %0.2f mA\n", a, i1);
    // Indexed by pin number. Without this mark a pin leaking to ground would be reported again for
    // each partner it is measured with.
    s.GroundLeakReported[static_cast<size_t>(a)] = true;
  }
  // The next pair starts with the DAC1 current again, so the selector must be put back.
  s.ReopenAdcQuietly(9);
}

// With same set, a pin is not paired with itself, but both orders of two pins are measured, so
// each is driven once from either side.
template <size_t N, size_t M>
void MeasureLists(MixedState& s, const int (&outer)[N], const int (&inner)[M], bool same, int repeats) {
  for (size_t i = 0; i < N; ++i)
    for (size_t j = 0; j < M; ++j)
      if (!same || i != j) MeasurePair(s, outer[i], inner[j], repeats);
}

}  // namespace

// Needs the ADC and DAC settings left by CheckGroundPins, so it must follow that section. With 8
// analog and 18 digital pins the four lists make 56 + 144 + 306 + 144 = 650 pairs; without
// ainAinPairs the first 56 drop out.
void CheckPinInsulation(MixedState& s) {
  s.BeginSection("testing insulation of AIN and DIO pins (at 5V)...");
  if (s.variant.ainAinPairs) MeasureLists(s, kAinPins, kAinPins, true, s.variant.repeats);
  MeasureLists(s, kAinPins, kDioPins, false, 1);
  MeasureLists(s, kDioPins, kDioPins, true, 1);
  MeasureLists(s, kDioPins, kAinPins, false, 1);
  s.EndSection();
  s.CloseAdc();
}

namespace {

// The digital channel's level of line i (bit `bit` of its reading); false when the read
// failed (reported).
bool ReadLine(MixedState& s, int bit, bool* level) {
  DWORD code;
  DWORD value = 0;
  // Eighteen lines do not fit in 16 bits, so the single channel is read as a 32-bit value; a group
  // of at most four lines is read as a word.
  if (s.variant.oneDigitalChannel) {
    code = orb_read_channel_ulong(s.hCHdio, &value);
    if (Failed(code)) s.CountedFailure(code, "orb_read_channel_ulong(hCHdio): %s\n");
  } else {
    WORD word = 0;
    code = orb_read_channel_ushort(s.hCHdio, &word);
    value = word;
    if (Failed(code)) s.DioFailure(code, "orb_read_channel_ushort(hCHdio): %s\n");
  }
  *level = (value >> bit) & 1;
  return !Failed(code);
}

// One ramp step's DAC setting; false when the ramp stops on its failure.
bool RampDac(MixedState& s, INT32 level) {
  DWORD code = s.WriteAdapterDacs(level, 0);
  if (!Failed(code)) return true;
  s.ReportDriverError(code, "orb_write_channel_block(hCHdac): %s\n");
  return s.variant.module == MixedVariant::TM02i;  // its ramp goes on to the read
}

// The switch-on and switch-off ramps of line i.
void RampLine(MixedState& s, int i, int bit) {
  INT32 level = 0;
  bool on = false;
  // Climbs in 50 mV steps to at most 0.5 V above the switch-on limit. Leaving by break keeps level
  // at the step where the line came on, which the check below and the falling ramp both use.
  while (level <= s.levelTrue() + 500000) {
    s.CheckAbortRequest();
    if (!RampDac(s, level) || !ReadLine(s, bit, &on) || on) break;
    level += 50000;
  }
  // Switching on exactly at the limit already fails. The falling ramp is then skipped, as it has
  // no switch-on point to start from.
  if (level >= s.levelTrue()) {
    s.Fail("DIN channel %2d did not switch on until %0.1f V\n", i, s.levelTrue() * 1e-6);
    return;
  }
  // Falls from the switch-on point in 25 mV steps, down to 0.1 V below the switch-off limit. A
  // line that already reads on at 0 V arrives here with level 0 and fails the check below for a
  // positive limit.
  while (level >= s.levelFalse() - 100000) {
    s.CheckAbortRequest();
    if (!RampDac(s, level) || !ReadLine(s, bit, &on) || !on) break;
    level -= 25000;
  }
  if (level <= s.levelFalse()) s.Fail("DIN channel %2d did not switch off before %0.1f V\n", i, level * 1e-6);
}

// The T-M02's group of line i opened as inputs (kind 257) or outputs (258); its first line.
// The T-M01's one digital channel of all lines, opened as inputs or outputs for a section.
void OpenAllLines(MixedState& s, WORD kind) {
  DWORD code = s.Open(AllLines(s.Descriptor(kind, 0, 1, 1, kind == kKindDout ? 1 : 0, 0)), &s.hCHdio);
  if (Failed(code)) s.ReportDriverError(code, "orb_open_channel(hCHdio): %s\n");
}

// The returned first line lets the caller turn a line number into a bit of the group's word.
WORD OpenGroup(MixedState& s, WORD kind, int i) {
  WORD first = 0, last = 0;
  DioGroup(i, &first, &last);
  s.CloseQuietly(&s.hCHdio);
  const WORD words[7] = {kind, first, last, 1, 1, static_cast<WORD>(kind == kKindDout ? 1 : 0), 0};
  DWORD code = chk::ProcedureState::OpenWords(s.moduleDevice, words, 7, &s.hCHdio);
  if (Failed(code)) s.DioFailure(code, "orb_open_channel(hCHdio): %s\n");
  return first;
}

}  // namespace

// The T-M01's single channel stays open for the whole section, with line i at bit i. On the T-M02
// the group is opened and closed again for each line, and the bit counts from the group's first
// line.
void CheckDinThresholds(MixedState& s) {
  s.BeginSection("testing functionality of DIN channels...");
  const bool one = s.variant.oneDigitalChannel;
  if (one) OpenAllLines(s, kKindDin);
  s.OpenAdapterAdc(7, 100);
  s.SetAdapterDacs(0, 0);
  for (int i = 0; i < kLines; ++i) {
    s.CheckAbortRequest();
    const WORD first = one ? 0 : OpenGroup(s, kKindDin, i);
    s.WriteRelaysTimes(s.RouteSet({{chk::PinName(kDioPins[i]), "DAC1"}}), s.variant.repeats);
    RampLine(s, i, one ? i : i - first);
    if (one) continue;
    DWORD code = orb_close_channel(&s.hCHdio);
    // Cleared even when the close failed, so that no later step uses the old handle.
    s.hCHdio = 0;
    if (Failed(code)) {
      s.DioFailure(code, "orb_close_channel(hCHdio): %s\n");
      if (s.variant.countDioFailures) break;
    }
  }
  s.EndSection();
  s.CloseAdc();
  if (one) s.CloseQuietly(&s.hCHdio);
}

namespace {

// Writes the digital channel; false (reported) when the write failed.
bool WriteLines(MixedState& s, DWORD value) {
  if (s.variant.oneDigitalChannel) {
    DWORD code = orb_write_channel_ulong(s.hCHdio, value);
    if (Failed(code)) s.CountedFailure(code, "orb_write_channel_ulong(hCHdio): %s\n");
    return !Failed(code);
  }
  DWORD code = orb_write_channel_ushort(s.hCHdio, static_cast<WORD>(value));
  if (Failed(code)) s.DioFailure(code, "orb_write_channel_ushort(hCHdio): %s\n");
  return !Failed(code);
}

}  // namespace

// Measures each line twice at the adapter's INA input: with all lines of the open channel written
// low, then with only its own bit high. A failed write ends the loop at once, and the closes after
// the loop clean up what that line had open.
void CheckDoutLevels(MixedState& s) {
  s.BeginSection("testing functionality of DOUT channels...");
  const bool one = s.variant.oneDigitalChannel;
  if (one) OpenAllLines(s, kKindDout);
  s.SetAdapterDacs(0, 0);
  for (int i = 0; i < kLines; ++i) {
    s.CheckAbortRequest();
    const WORD first = one ? 0 : OpenGroup(s, kKindDout, i);
    s.WriteRelaysTimes(s.RouteSet({{chk::PinName(kDioPins[i]), "INA"}}), s.variant.repeats);
    s.OpenAdapterAdc(s.InaSelector(), 100);
    INT32 v = 0;
    if (!WriteLines(s, 0)) break;
    s.ReadAdcTimes(s.variant.repeats, &v);
    if (v > s.levelFalse()) s.Fail(s.variant.doutLowFormat, i, v * 1e-6);
    if (!WriteLines(s, 1u << (one ? i : i - first))) break;
    s.ReadAdcTimes(s.variant.repeats, &v);
    if (v < s.levelTrue()) s.Fail(s.variant.doutHighFormat, i, v * 1e-6);
    if (!one) {
      DWORD code = orb_close_channel(&s.hCHdio);
      s.hCHdio = 0;
      if (Failed(code)) s.DioFailure(code, "orb_close_channel(hCHdio): %s\n");
    }
    s.CloseAdc(true);
  }
  s.CloseQuietly(&s.hCHdio);
  s.CloseAdc();
  s.EndSection();
}

// Grounds each input, collects 3000 samples into a histogram of codes and judges their standard
// deviation against ADCDegression. The histogram is kept in the state and emptied for every input,
// so no counts carry over.
void CheckAinNoise(MixedState& s) {
  const bool print = (s.params->flags & chk::kFlagStatistics) != 0;
  s.BeginSection("AIN statistics");
  s.Print(print ? ":\n" : "...");
  // The second print of a failing input's statistics: the flags word, bit 0 flipped.
  const int printAgain = (s.params->flags | s.params->reserved3 << 8) ^ 1;
  s.AdcCodeCounts.assign(65536, 0);
  for (int k = 0; k < kInputs; ++k) {
    for (WORD& c : s.AdcCodeCounts) {
      s.CheckAbortRequest();
      c = 0;
    }
    const int p = kAinPins[2 * k];
    s.WriteRelays(s.RouteSet({{chk::PinName(p), "RGND"}, {chk::PinName(p + 1), "RGND"}, {chk::PinName(p + 2), "RGND"}}));
    s.SetAdapterDacs(0, 0);
    s.CloseQuietly(&s.hCHad);
    DWORD code = s.Open(s.Descriptor(kKindInput, static_cast<WORD>(k), 6, 1, 0, s.variant.noiseRange), &s.hCHad);
    if (Failed(code)) {
      s.ReportDriverError(code, "orb_open_channel(hCHad): %s\n");
      s.AdcCodeCounts.clear();
      // A channel that cannot be opened ends the whole procedure, not just this input; the
      // histogram is released first.
      throw chk::ProcedureEnded{chk::kResultDriverCall};
    }
    Sleep(static_cast<DWORD>(s.variant.noiseWaitMs));
    WORD sample = 0;
    for (int n = 0; n < s.variant.noiseDiscarded; ++n) orb_read_channel_ushort(s.hCHad, &sample);
    int n = 0, reads = 0;
    // Dropped saturated samples raise reads but not n, so an input stuck at saturation stops at
    // the read limit instead of looping forever.
    while (n < kNoiseSamples && reads < kNoiseReadLimit) {
      s.CheckAbortRequest();
      ++reads;
      code = orb_read_channel_ushort(s.hCHad, &sample);
      // The first noiseDoubleReads samples are read twice and only the second value is kept.
      if (!Failed(code) && n < s.variant.noiseDoubleReads) code = orb_read_channel_ushort(s.hCHad, &sample);
      if (Failed(code)) {
        s.CountedFailure(code, "orb_read_channel_ushort(hCHad): %s\n");
        break;
      }
      if (s.variant.discardSaturated && sample >= kSaturatedCode) continue;
      const WORD centre = s.variant.noiseCentre;
      // Moves the codes by the centre so that a signal around zero does not split between both
      // ends of the table. With a centre of 32768, codes 65535 and 0 become the neighbours 32767
      // and 32768.
      const WORD index = static_cast<WORD>(sample < centre ? sample + centre : sample - centre);
      ++s.AdcCodeCounts[index];
      ++n;
    }
    std::vector<chk::HistogramEntry> table;
    for (DWORD c = 0; c < s.AdcCodeCounts.size(); ++c) {
      s.CheckAbortRequest();
      // Only codes that occurred go into the table, in rising order.
      if (s.AdcCodeCounts[c]) table.push_back({c, s.AdcCodeCounts[c]});
    }
    if (print) s.Print("Channel %d:\n", k);
    double mean = 0;
    const double sd = chk::AinStatistics(s.params, static_cast<DWORD>(table.size()), table.data(), &mean, print);
    // An input whose reads ran out before its samples were complete fails like a noisy one.
    if (n < kNoiseSamples || !(sd > 0 && sd <= s.adcDegression())) {
      s.Fail("ch %d out of tolerance\n", k);
      chk::AinStatistics(s.params, static_cast<DWORD>(table.size()), table.data(), &mean, printAgain);
      s.Print("\n");
    }
    s.CloseQuietly(&s.hCHad);
  }
  s.AdcCodeCounts.clear();
  s.EndSection();
  s.CloseAdc();
}

// Raises each output against DAC1 held at 0 V until the current exceeds the test current, then
// checks that the voltage needed lies between the two test voltage limits. An output that cannot
// be opened ends the loop.
void CheckAoutDrive(MixedState& s) {
  s.BeginSection("testing AOUT channels (current)...");
  if (!s.OpenAdapterAdc(9, 100)) s.CountError();
  const bool tm01 = s.variant.module == MixedVariant::TM01;
  for (int k = 0; k < kOutputs; ++k) {
    s.CheckAbortRequest();
    s.CloseQuietly(&s.hCHda);
    DWORD code = s.Open(s.Descriptor(kKindOutput, static_cast<WORD>(k), 5, 1, 1, kRangeBipolar), &s.hCHda);
    if (Failed(code)) {
      s.CountedFailure(code, "orb_open_channel(hCHda): %s\n");
      break;
    }
    s.WriteRelays(s.RouteSet({{chk::PinName(kAoutPins[2 * k]), "DAC1"}}));
    code = s.WriteAdapterDacs(0, 0);
    if (Failed(code)) {
      s.ReportDriverError(code, "orb_write_channel_block(hCHdac): %s\n");
      if (tm01) {
        s.CloseQuietly(&s.hCHda);
        Sleep(100);
      }
    }
    auto write = [&](INT32 value) {
      DWORD c = orb_write_channel_long(s.hCHda, value);
      if (Failed(c)) s.ReportDriverError(c, "orb_write_channel_long(hCHda): %s\n");
    };
    write(0);
    double current = 0;
    // Steps of 50 mV, up to 0.5 V above the maximum, so an output that needs too much voltage can
    // still reach the current and be reported as too high.
    for (INT32 u = 0; u <= s.maxTestVoltage() + 500000; u += 50000) {
      s.CheckAbortRequest();
      write(u);
      INT32 reading = 0;
      code = orb_read_channel_long(s.hCHadc, &reading);
      if (Failed(code)) {
        s.CountedFailure(code, "orb_read_channel_long(hCHadc): %s\n");
        break;
      }
      current = std::fabs(s.Milliamps(reading, true));
      if (current > s.testCurrent()) break;
    }
    if (current < s.testCurrent()) {
      s.Fail("ch %d did not deliver %0.1fmA (%0.2fmA)\n", k, s.testCurrent(), current);
    } else {
      // The voltage is read back from the output channel rather than taken from the ramp. A failed
      // read leaves 0, which falls below any positive minimum.
      INT32 u = 0;
      code = orb_read_channel_long(s.hCHda, &u);
      if (Failed(code)) s.CountedFailure(code, "orb_read_channel_long(hCHda): %s\n");
      if (u > s.maxTestVoltage())
        s.Fail("voltage at ch %d is too high (%0.2fV @ %0.1fmA)\n", k, u * 1e-6, s.testCurrent());
      if (u < s.minTestVoltage())
        s.Fail("voltage at ch %d is too low (%0.2fV @ %0.1fmA)\n", k, u * 1e-6, s.testCurrent());
    }
    // The output goes back to 0 before its channel is closed and the next one is routed.
    write(0);
    s.CloseQuietly(&s.hCHda);
  }
  s.CloseQuietly(&s.hCHda);
  s.CloseAdc();
  s.SetAdapterDacs(0, 0);
  s.CloseQuietly(&s.hCHdac);
  s.EndSection();
}

namespace {

// The descriptor in calibration mode (bit 2 of its mode word set) or normal mode.
std::vector<WORD> WithCalibrationMode(const MixedState& s, std::vector<WORD> words, bool on) {
  // Works on a copy, so the caller's descriptor keeps its mode. ModeWord gives the position for
  // the layout in use; mode 1 becomes 5 with calibration on, and 5 becomes 1 with it off.
  WORD& mode = words[s.ModeWord()];
  mode = static_cast<WORD>(on ? mode | 4 : mode & ~4);
  return words;
}

// The failure of a calibration control: the driver's text, then the channel where the
// variant names it; counted.
bool CalibrationFailure(MixedState& s, DWORD code, const char* call, int channel) {
  const std::string text = chk::DriverErrorText(code);
  if (s.variant.channelInControlTexts) s.Print("%s: %s [ch %d]\n", call, text.c_str(), channel);
  else s.Print("%s: %s\n", call, text.c_str());
  orb_clear_error();
  s.RunningResult = chk::kResultDriverCall;
  s.CountError();
  // The constant false lets callers return this call directly as their own result.
  return false;
}

// Closes the handle first because the same channel is opened again in another mode. On success the
// calibration controls can follow.
bool OpenForCalibration(MixedState& s, const std::vector<WORD>& words, DWORD* handle, const char* openText) {
  s.Print("##pc");
  orb_clear_error();
  s.CloseQuietly(handle);
  DWORD code = s.Open(WithCalibrationMode(s, words, true), handle);
  if (!Failed(code)) return true;
  s.CountedFailure(code, openText);
  return false;
}

bool OpenNormally(MixedState& s, const std::vector<WORD>& words, DWORD* handle, const char* openText) {
  orb_clear_error();
  s.CloseQuietly(handle);
  DWORD code = s.Open(WithCalibrationMode(s, words, false), handle);
  if (!Failed(code)) return true;
  s.CountedFailure(code, openText);
  return false;
}

}  // namespace

// For an input p1 and p2 are DAC levels. Each is applied, given waitMs to settle and measured by
// the adapter; points.reference turns that reading into the value handed to the module. Success
// leaves the channel open in normal mode, while a failure in between can leave it in calibration
// mode until the next close.
bool CalibrateInput(MixedState& s, std::vector<WORD> words, int channel, const CalibrationPoints& points) {
  if (!OpenForCalibration(s, words, &s.hCHad, "orb_open_channel(hCHad): %s\n")) return false;
  const struct {
    INT32 dac;
    int readings;
    DWORD control;
    const char* text;
  } steps[2] = {{points.p1, points.readings1, 101, "orb_channel_control(hCHad, CTRL_CALIB_REFVAL1)"},
                {points.p2, points.readings2, 102, "orb_channel_control(hCHad, CTRL_CALIB_REFVAL2)"}};
  for (const auto& step : steps) {
    DWORD code = s.WriteAdapterDacs(step.dac, 0);
    if (Failed(code)) {
      // With dacFailureGoesOn the failed write is only reported, and calibration continues with
      // whatever level the adapter then measures.
      if (!points.dacFailureGoesOn) {
        s.CountedFailure(code, "orb_write_channel_block(hCHdac): %s\n");
        return false;
      }
      s.ReportDriverError(code, "orb_write_channel_block(hCHdac): %s\n");
    }
    Sleep(static_cast<DWORD>(points.waitMs));
    INT32 reading = 0;
    if (!s.ReadAdcTimes(step.readings, &reading)) {
      s.CountError();
      return false;
    }
    INT32 reference = points.reference(s, reading);
    code = orb_channel_control(s.hCHad, step.control, 4, &reference);
    if (Failed(code)) return CalibrationFailure(s, code, step.text, channel);
  }
  return OpenNormally(s, words, &s.hCHad, "orb_open_channel(hCHad): %s\n");
}

// For an output p1 and p2 are the reference values themselves. The order matters at each point:
// hand over the reference, wait, measure with the adapter, then return the measured value as the
// actual one.
bool CalibrateOutput(MixedState& s, std::vector<WORD> words, int channel, const CalibrationPoints& points) {
  if (!OpenForCalibration(s, words, &s.hCHda, "orb_open_channel(hCHda): %s\n")) return false;
  const struct {
    INT32 reference;
    int readings;
    DWORD refControl, actControl;
    const char *refText, *actText;
  } steps[2] = {{points.p1, points.readings1, 101, 103, "orb_channel_control(hCHda, CTRL_CALIB_REFVAL1)",
                 "orb_channel_control(hCHda, CTRL_CALIB_ACTVAL1)"},
                {points.p2, points.readings2, 102, 104, "orb_channel_control(hCHda, CTRL_CALIB_REFVAL2)",
                 "orb_channel_control(hCHda, CTRL_CALIB_ACTVAL2)"}};
  for (const auto& step : steps) {
    INT32 reference = step.reference;
    DWORD code = orb_channel_control(s.hCHda, step.refControl, 4, &reference);
    if (Failed(code)) return CalibrationFailure(s, code, step.refText, channel);
    Sleep(static_cast<DWORD>(points.waitMs));
    INT32 reading = 0;
    if (!s.ReadAdcTimes(step.readings, &reading)) {
      s.CountError();
      return false;
    }
    // The adapter's own offset is taken out first: a reading of 5001200 with an offset of 200 is
    // passed on as 5001000.
    INT32 actual = reading - s.AdcOffset;
    code = orb_channel_control(s.hCHda, step.actControl, 4, &actual);
    if (Failed(code)) return CalibrationFailure(s, code, step.actText, channel);
  }
  return OpenNormally(s, words, &s.hCHda, "orb_open_channel(hCHda): %s\n");
}

chk::FrameSetup MixedSetup(const MixedVariant& v, WORD moduleMdd, const char* versionLine) {
  chk::FrameSetup setup{v.tstFile};
  const bool current = v.module == MixedVariant::TM02i;
  // Both key tables decay to pointers here, so the count has to be chosen separately by the same
  // condition.
  setup.keys = current ? kCurrentKeys : kKeys;
  setup.keyCount = current ? std::size(kCurrentKeys) : std::size(kKeys);
  setup.moduleMdd = moduleMdd;
  setup.moduleVersionLine = versionLine;
  setup.groundResistance2 = true;
  setup.readAdcOffset = true;
  // The T-M02/u's sweeps step by the tolerance: at 0 or below they would never end.
  if (v.module == MixedVariant::TM02u) setup.acceptTst = chk::ToleranceAboveZero(1, v.tstFile);
  return setup;
}

// The sections run inside chk::RunProcedure, with the module's own analog part last.
DWORD RunMixedProcedure(MixedState& s, const chk::FrameSetup& setup, const std::function<void()>& analog) {
  return chk::RunProcedure(s, setup, [&] {
    CheckInternalChannels(s);
    // Ground and insulation tests are skipped together, as the second relies on the adapter
    // settings of the first.
    if (!(s.params->flags & chk::kFlagMddTest)) {
      CheckGroundPins(s);
      CheckPinInsulation(s);
    }
    CheckDinThresholds(s);
    CheckDoutLevels(s);
    analog();
  });
}

}  // namespace mixed
