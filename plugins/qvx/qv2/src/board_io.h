// The lab board's channels as A_QV2 opens, reads and writes them through QVXW32, and the
// registry of its four dialogs.
#pragma once

#include <windows.h>

namespace qv2 {

// Input modes of the analog-input operations.
constexpr WORD kSingleEnded = 10, kDifferential = 11;
// Analog-output flags: value correction on, off.
constexpr WORD kCorrected = 0, kUncorrected = 4;

// One global object, zero at load: no constructor or destructor of its own.
struct CBoardIo {
  WORD mddTask;
  DWORD doutBit[8];
  DWORD control;
  DWORD din;
  WORD dinBit[16];
  DWORD aout[2];
  BYTE variant;  // 0 to 3 (1 the QVX-2a, 2 the QVX-2d)
  DWORD ainSingle[16];
  DWORD ainDiff[8];

  void OpenDigitalOutputs();
  void CloseDigitalOutputs();
  void WriteOutputBit(WORD index, BYTE value);
  void WriteControlByte(BYTE value);
  void OpenDigitalInputs();
  void CloseDigitalInputs();
  void ReadDigitalInputs();
  void OpenAnalogOutput(WORD index, WORD range, WORD flags);
  void CloseAnalogOutput(WORD index);
  void WriteAnalogOutput(WORD index, SHORT value);
  SHORT ReadAnalogOutput(WORD index);
  void OpenAnalogInput(WORD index, WORD range, WORD mode);
  void CloseAnalogInputs();
  SHORT ReadAnalogInput(WORD index, WORD mode);
  // The pending driver error shown in KRT1's box "Error - QVX-2" and cleared: 1, else 0.
  WORD ShowErrors();
  // Closes the channels of a handle table that are open (not 0).
  static void CloseOpen(DWORD* handles, int count);
};
extern CBoardIo g_boardIo;

// The four dialog kinds and their registry: an open flag and the window of each.
enum DialogKind { kDout, kDin, kAout, kAin, kDialogKinds };
struct DialogRegistry {
  WORD open[kDialogKinds];
  HWND window[kDialogKinds];
};
extern DialogRegistry g_dialogs;

}  // namespace qv2
