// The V-08's module object: the framework's output module with the V-08's decoded words,
// its two output channels (AOUT-0 in handle 0, AOUT-1 in handle 1, the calibration's in
// the framework's calibHandle) and its part of the output calibration.
#pragma once

#include "qvx_module/calibration.h"
#include "v08_image.h"

class CV08Module : public COutputModule, public v08::Settings {
 public:
  CV08Module() : COutputModule(v08::kChannels) {}

  CString rangeText;  // the unit text of the calibrated output's range

  void DecodeEeprom() override;
  // All 32 words rebuilt from the decoded fields.
  void EncodeEeprom() override;

  // AOUT-0, then AOUT-1; the handles stored as the driver returns them.
  void OpenIoChannels();

  void SetRangeText() override;
  CString CalibRangeText() const override { return rangeText; }
  void CalValueToCode(BYTE point, float value) override;
  BYTE ComputeOutputCalibration() override;
  // Word 7 + output directly into the module's EEPROM, and the output's decoded correction.
  void WriteCalibrationWord() override;

  CConfigDialog* NewConfigDialog() override;
  // Opens the channels first; no dialog when the driver reported an error.
  CInOutDialog* NewInOutDialog() override;
};
