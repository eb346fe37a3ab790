// The test sections that the mixed modules' procedures share (T-M02/u and T-M02/i in
// chk_anio, T-M01 in chk_mixed): the module's internal measuring points, its ground pins,
// the insulation of its inputs and digital lines, the digital lines' thresholds and levels,
// the inputs' noise, the outputs' drive and the calibration of a channel that has none.
// Each takes the variant's parameters from MixedVariant.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "chk/contract.h"
#include "chk/procedure.h"

namespace mixed {

// The module's connector pins: input k is (kAinPins[2k], kAinPins[2k+1]), output k is
// (kAoutPins[2k], its ground pin kAoutPins[2k+1]), digital line i is kDioPins[i].
inline constexpr int kAinPins[] = {1, 2, 4, 5, 21, 22, 24, 25};
inline constexpr int kAoutPins[] = {7, 8, 9, 10, 27, 28, 29, 30};
inline constexpr int kDioPins[] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 31, 32, 33, 34, 35, 36, 37, 38, 39};
inline constexpr int kGroundPins[] = {3, 6, 8, 10, 20, 23, 26, 28, 30, 40};
inline constexpr int kInputs = 4, kOutputs = 4, kLines = 18;

// What tells the three procedures apart in the shared sections.
struct MixedVariant {
  enum Module { TM02u, TM02i, TM01 } module;
  const char* tstFile;
  // The T-M01's 30-byte descriptors (format word 1, kind at word 1, mode at word 4, range
  // at word 7) instead of the T-M02's 14-byte ones (kind at word 0, mode at word 3, range
  // at word 6).
  bool longDescriptors;
  // One digital channel of 18 lines read and written as a u32 (T-M01) instead of groups
  // read and written as a u16.
  bool oneDigitalChannel;
  int repeats;             // relay writes and ADC readings per measurement (3 or 1)
  bool countDioFailures;   // the digital channel's driver failures count as failed checks
  bool ainAinPairs;        // the insulation test measures the input pairs among themselves
  WORD noiseRange;         // of the noise samples
  WORD noiseCentre;        // a raw code below it is negative: index = code + centre, else code - centre
  bool discardSaturated;   // noise samples of 0xF700 and above do not count
  int noiseWaitMs;
  int noiseDiscarded;      // readings thrown away before the samples
  int noiseDoubleReads;    // the first samples read twice, the second kept
  const char* doutLowFormat;
  const char* doutHighFormat;
  bool channelInControlTexts;  // a failed calibration control's text ends with " [ch %d]"
};

struct MixedState : chk::ProcedureState {
  MixedState(TestParams* p, const MixedVariant& v);

  const MixedVariant& variant;
  DWORD hCHad = 0, hCHda = 0, hCHdio = 0;
  std::array<bool, 41> GroundLeakReported{};

  // The tolerance file's keys (the T-M02/i has no output-drive keys).
  double leak() const { return tst[0]; }       // milliamperes
  double tolerance() const { return tst[1]; }  // a fraction
  INT32 levelTrue() const { return tstRaw[2]; }
  INT32 levelFalse() const { return tstRaw[3]; }
  INT32 maxTestVoltage() const { return tstRaw[4]; }
  INT32 minTestVoltage() const { return tstRaw[5]; }
  double testCurrent() const { return tstRaw[6]; }
  double adcDegression() const { return tst.back(); }  // codes

  int VersionLetter() const { return params->version & 0xFF; }

  // A module channel's descriptor in the variant's form: kind, first = last = channel,
  // mode, the two words after it, range (0: none) and, in the long form, word 10.
  std::vector<WORD> Descriptor(WORD kind, WORD channel, WORD mode, WORD w1, WORD w2, WORD range, WORD w10 = 0) const;
  size_t ModeWord() const { return variant.longDescriptors ? 4 : 3; }
  DWORD Open(const std::vector<WORD>& words, DWORD* handle) {
    return OpenWords(moduleDevice, words.data(), words.size(), handle);
  }

  // A failed driver call that counts as a failed check.
  void CountedFailure(DWORD code, const char* format) {
    ReportDriverError(code, format);
    CountError();
  }
  // A digital channel's driver failure: counted where the variant counts them.
  void DioFailure(DWORD code, const char* format);

  // The relay list of a connection set written `times` times, the last write's result
  // examined (reported); false when it failed.
  bool WriteRelaysTimes(const std::vector<WORD>& relays, int times);
  // `times` ADC readings, the last one kept; false (reported) when the last failed, *value
  // then as the frame keeps it.
  bool ReadAdcTimes(int times, INT32* value);
  // hCHadc on another selector, failures cleared without a report.
  void ReopenAdcQuietly(WORD selector);
};

// One point of an input sweep: DAC1 set to `v` (after `approach` where given), the input
// read once and the adapter's ADC three times (the last kept); false when a call failed
// (reported and counted).
bool MeasureInputPoint(MixedState& s, std::optional<INT32> approach, INT32 v, INT32* uad, INT32* raw);

// The sections, in the order the procedures run them.
void CheckInternalChannels(MixedState& s);
void CheckGroundPins(MixedState& s);
void CheckPinInsulation(MixedState& s);
void CheckDinThresholds(MixedState& s);
void CheckDoutLevels(MixedState& s);
void CheckAinNoise(MixedState& s);
void CheckAoutDrive(MixedState& s);

// The calibration of a channel whose normal opening failed: "##pc", the channel opened in
// calibration mode (mode bit 2), the two points, the normal opening. `words` is the
// channel's descriptor in normal mode. False after a failure (reported and counted).
struct CalibrationPoints {
  INT32 p1, p2;            // DAC1 microvolts (an input), or the output's references
  int waitMs;
  int readings1, readings2;  // ADC readings at each point, the last kept
  // An input's reference value of an ADC reading (microvolts or nanoamperes).
  INT32 (*reference)(const MixedState& s, INT32 reading);
  bool dacFailureGoesOn;   // a failed DAC write is reported and the calibration goes on
};
bool CalibrateInput(MixedState& s, std::vector<WORD> words, int channel, const CalibrationPoints& points);
bool CalibrateOutput(MixedState& s, std::vector<WORD> words, int channel, const CalibrationPoints& points);

// Input k's pins on the adapter for a sweep (the input to DAC1, its return to RGND), the
// DACs at 0 V and the adapter's ADC on DAC1's voltage; false (counted) when the ADC does
// not open.
bool RouteInputToDac(MixedState& s, int k);
// Input k's channel `words` opened for a sweep, calibrated first where its normal opening
// fails, and four readings discarded; false when the calibration failed.
bool OpenSweptInput(MixedState& s, const std::vector<WORD>& words, int k, const CalibrationPoints& points);

// The procedure frame's set-up for a mixed module, the T-M02/u's refusing a "Tolerance"
// that would not let its sweeps advance.
chk::FrameSetup MixedSetup(const MixedVariant& v, WORD moduleMdd, const char* versionLine);

// Runs the procedure: the frame, the shared first sections, then `analog`.
DWORD RunMixedProcedure(MixedState& s, const chk::FrameSetup& setup, const std::function<void()>& analog);

}  // namespace mixed
