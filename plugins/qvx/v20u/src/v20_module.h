// The V-20/U's module object: the framework's module with the V-20/U's decoded words and
// its channels. Handles 0 to 3 are AIN-0 to AIN-3 (0 the differential AIN-0 in difference
// mode), 4 AOUT-0, 5 + n DOUT-n; the calibration's channel is the framework's calibHandle,
// apart from DOUT-25's entry, which the input/output dialog's driver reset leaves stale.
// calibChannel is the input calibrated, calibDifferential its use, reference1/2 the codes
// read, true1/2 the references entered and gain/offset the result.
#pragma once

#include "qvx_module/slot_module.h"
#include "v20_image.h"

class CV20Module : public CSlotModule, public v20::Settings {
 public:
  CV20Module() : CSlotModule(31) {}

  BYTE calBipolar = 1;  // the selection's codes: 2048 per 5 V (1) or 4096 (0)

  void DecodeEeprom() override;
  // All 32 words rebuilt from the decoded fields.
  void EncodeEeprom() override;

  // AIN-0 to AIN-3 single-ended, AOUT-0 in its range, DOUT-10 to DOUT-15 and DOUT-20 to
  // DOUT-25; the handles are stored as the driver returns them.
  void OpenIoChannels();
  // AIN-0 and AIN-1 as two single-ended inputs (0) or AIN-0 as one differential input (1).
  void SetInputMode(BYTE differential);

  // The calibration: its channel by the selection, a reference's code, one read of the
  // input, the result, and Finish's correction word.
  void OpenCalibChannel();
  void CalValueToCode(BYTE point, float volts);
  void ReadCalibrationPoint(BYTE point);
  BYTE ComputeCalibration();
  // The correction word of the selection: 8 + n, 6 or 4.
  int CalibrationWord() const;
  void WriteCalibrationWord();

  CConfigDialog* NewConfigDialog() override;
  // Opens the channels first; no dialog when the driver reported an error.
  CInOutDialog* NewInOutDialog() override;
};
