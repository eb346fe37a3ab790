// The V-43's module object: the framework's module with the V-43's decoded words and its
// channels. Handle 8 n + k is AIN-n read directly with oversampling 2^k, 64 + n AIN-n's
// latch channel; the calibration's channel is the framework's calibHandle. calibChannel is
// the input calibrated, reference1/2 the codes read, true1/2 the references entered and
// gain/offset the result.
#pragma once

#include "qvx_module/slot_module.h"
#include "v43_image.h"

class CV43Module : public CSlotModule, public v43::Settings {
 public:
  CV43Module() : CSlotModule(73) {}

  CString rangeText;  // of inputRange, for the calibration

  void DecodeEeprom() override;
  // All 32 words rebuilt from the decoded fields.
  void EncodeEeprom() override;

  // The 36 input channels; the handles are stored as the driver returns them.
  void OpenInputChannels();
  // Input n's code in read mode 0 to 7 (oversampling 2^mode) or 8 (the latch, read twice:
  // the second value).
  short ReadInput(BYTE n, BYTE mode);

  // The calibration: the range text, the channel of the chosen input, a reference's code,
  // one read of the input, the result, and Finish's pair.
  void SetRangeText();
  void OpenCalibChannel();
  void CalValueToCode(BYTE point, float volts);
  void ReadCalibrationPoint(BYTE point);
  BYTE ComputeCalibration();
  void WriteCalibrationPair();

  CConfigDialog* NewConfigDialog() override;
  // Opens the channels first; no dialog when the driver reported an error.
  CInOutDialog* NewInOutDialog() override;
};
