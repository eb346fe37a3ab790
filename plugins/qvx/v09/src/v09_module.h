// The V-09's module object: the framework's output module with the V-09's decoded words,
// its channels (AOUT-0 to AOUT-3 in handles 0 to 3, DOUT-0 in handle 4, the calibration's
// in the framework's calibHandle) and its part of the output calibration (calibChannel is
// the output calibrated; reference1/2, true1/2 and gain/offset its points and result).
#pragma once

#include "qvx_module/calibration.h"
#include "v09_image.h"

class CV09Module : public COutputModule, public v09::Settings {
 public:
  CV09Module() : COutputModule(5) {}

  CString rangeText;  // of the calibrated output's range

  void DecodeEeprom() override;
  // Words 1 to 31 rebuilt from the decoded fields; word 0 stays.
  void EncodeEeprom() override;

  // AOUT-0 and AOUT-1, AOUT-2 and AOUT-3 on a four-output version, then DOUT-0; handles
  // stored as the driver returns them.
  void OpenOutputChannels();

  void SetRangeText() override;
  CString CalibRangeText() const override { return rangeText; }
  void CalValueToCode(BYTE point, float value) override;
  // Word 14 + output directly into the module's EEPROM, and the output's decoded
  // correction; not into the image.
  void WriteCalibrationWord() override;

  CConfigDialog* NewConfigDialog() override;
  // Opens the channels first; no dialog when the driver reported an error.
  CInOutDialog* NewInOutDialog() override;
};
