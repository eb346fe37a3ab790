// The V-24's module object: the framework's output module with the V-24's decoded words,
// display formats and channels. Handles: 0 the eight inputs as one block, 1 AOUT-0, 2 and
// 3 TRIGGER 0 and 1, 4 to 6 CONTROL 0 to 2; the calibration's is the framework's
// calibHandle. While a calibration runs, calKind tells an input (calibChannel the input)
// from the output; reference1/2 hold the references and true1/2 what the channel gave for
// them (the inputs' means, the output's measured values).
#pragma once

#include "qvx_module/calibration.h"
#include "v24_image.h"

class CV24Module : public COutputModule, public v24::Settings {
 public:
  enum HandleIndex : BYTE { kAinBlock = 0, kAout = 1, kTrigger = 2, kControl = 4 };
  enum Kind : BYTE { kInput = 0, kOutput = 1 };

  CV24Module() : COutputModule(7) {}

  BYTE ainFormat[v24::kChannels] = {2, 2, 2, 2, 2, 2, 2, 2};
  BYTE aoutFormat = 2, resetFormat = 2;
  BYTE calKind = kInput;

  void DecodeEeprom() override;
  // Words 0 to 23 rebuilt from the decoded fields (word 0 its revision and bits 13-15);
  // words 24 to 31 stay as the image holds them.
  void EncodeEeprom() override;

  // The block, AOUT-0, the triggers and the controls, corrected.
  void OpenIoChannels();
  // The block and AOUT-0 reopened, corrected or not.
  void SetValueCorrection(BOOL on);
  void ReadInputBlock(short* values);
  WORD Trigger(WORD i);
  WORD WriteOutput(short count);
  // A byte onto CONTROL channel `index` of the module's control table.
  WORD WriteSerialByte(WORD index, BYTE value);

  // The calibration: the input's or the output's uncorrected channel, a reference's count,
  // a measured input, the arithmetic and Finish's word.
  void OpenInputCalibChannel();
  void MeasureInput(BYTE point);
  void SetRangeText() override {}
  CString CalibRangeText() const override { return "V (-5 ... 5 V)"; }
  void CalValueToCode(BYTE point, float volts) override;
  BYTE ComputeOutputCalibration() override;
  void WriteCalibrationWord() override;

  CConfigDialog* NewConfigDialog() override;
  // Opens the channels first; no dialog when the driver reported an error.
  CInOutDialog* NewInOutDialog() override;

 private:
  void OpenDataChannels(WORD flags);
};
