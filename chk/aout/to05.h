// The procedures of chk_aout and what they share: the T-O05's output ranges, its pins, the
// ground-pin walk and the judgement of an output's drive.
#pragma once

#include "chk/contract.h"
#include "chk/procedure.h"

namespace aout {

// The T-O05 family's variants 0 to 3 (iT-O02/Ui, T-O02/U, T-O01/Ui, T-O01/U) above the test
// adapter: ground pins, output drive, output voltages with calibration, current outputs,
// reference inputs, LED and, on request, an endurance run ended by the host's STOP.
DWORD TestTO05Module(TestParams* p);
// Variants 4 and 5 (iT-O02/F, iT-O02/Fb): ground pins and the drive of the buffered
// outputs, which the driver keeps filled through a callback.
DWORD TestTO05FModule(TestParams* p);

// An output range: its lowest and highest value in microvolts, its range code and polarity.
struct AoutRange {
  INT32 lowest, highest;
  WORD code;
  int polarity;  // 2 bipolar, 1 unipolar
};
constexpr int kAoutRangeCount = 6;
// Filled at the start of each procedure (a plug-in's file-level table).
extern AoutRange AoutRanges[kAoutRangeCount];
void FillAoutRanges();

// f = 10,000,000 / the range's highest value.
inline INT32 RangeFactor(const AoutRange& r) { return 10000000 / r.highest; }

// Output channel ch's pins.
inline int ReturnPin(int ch) { return 10 * ch + 1; }
inline int CurrentPin(int ch) { return 10 * ch + 2; }
inline int VoltagePin(int ch, const AoutRange& r) { return 10 * ch + (r.polarity == 2 ? 4 : 6); }
inline int BipolarPin(int ch) { return 10 * ch + 4; }
inline int UnipolarPin(int ch) { return 10 * ch + 6; }
inline int ReferencePin(int ch) { return 10 * ch + 9; }
inline int ReferencePin2(int ch) { return 10 * ch + 10; }

// The version letter of the module under test (the entry wrote the version word).
inline int VersionLetter(const TestParams* p) { return p->version & 0xFF; }

bool Failed(DWORD code);

// What both procedures keep: the module's output channel.
struct AoutState : chk::ProcedureState {
  explicit AoutState(TestParams* p) : ProcedureState(p) { AddModuleChannel(&hCHda); }
  DWORD hCHda = 0;

  // hCHadc on another selector, the open one closed first.
  bool SelectAdc(WORD selector, WORD conversion) {
    CloseAdc();
    return OpenAdapterAdc(selector, conversion);
  }
  // A failed driver call that also counts as an error of the section.
  void CountedFailure(DWORD code, const char* format) {
    ReportDriverError(code, format);
    CountError();
  }
  // The output channel and hCHadc closed, failures cleared.
  void CloseOutputAndAdc() {
    CloseQuietly(&hCHda);
    CloseAdc();
  }
};

// The ground-pin walk: each ground pin against its group's return pin, DAC1 at 5 V (hCHadc
// open on selector 9); hCHadc is closed at its end.
void GroundPins(AoutState& s, double leakMilliamps, bool subtractOffset);

// The judgement of a drive ramp's end: the first failing rule only.
void JudgeDrive(AoutState& s, int ch, const AoutRange& r, double milliamps, INT32 value, double target,
                INT32 maxTestVoltage, INT32 minTestVoltage);

}  // namespace aout
