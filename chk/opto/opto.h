// chk_opto's procedure: the test of the opto-isolated I/O modules T-D09 to T-D04, its state
// and the input threshold section (opto_thresholds.cpp).
#pragma once

#include "chk/contract.h"
#include "chk/procedure.h"

namespace opto {

// The test of T-D09, T-D08, T-D07, T-D06, T-D05 and T-D04 (types 24 to 29).
DWORD TestOptoModule(TestParams* p);

// The tolerance file's keys, in the order they are read.
enum Key {
  kLeak, kBackwardI, kBackwardO, kActiveO, kIce, kUce, kUceTolerance, kLevelTrue, kLevelFalse, kHysteresis,
  kConfigCurrent,
};

constexpr int kChannels = 20;

struct OptoState : chk::ProcedureState {
  explicit OptoState(TestParams* p);
  DWORD hCHadc_v = 0, hCHtd12 = 0;
  WORD type = 0, variant = 0, version = 0;
  int revision = 0;  // the entry's revision class: 0, 2 or 4

  INT32 Raw(Key k) const { return tstRaw[k]; }
  double Value(Key k) const { return tst[k]; }
  // Channel c by the type's channel kinds.
  bool IsInput(int c) const;
  bool IsOutput(int c) const { return !IsInput(c); }
  // The module's channel c (kind 257 input, 258 output); false after a reported failure.
  bool OpenTd12(int c, WORD kind);
  void CloseTd12();
  // `n` conversions of an ADC handle; the last one counts (a failure of it is reported).
  INT32 ReadNth(DWORD handle, int n, const char* format);
};

// Section 5: the switching thresholds of every input, with a graph per input.
void InputThresholds(OptoState& s);

}  // namespace opto
