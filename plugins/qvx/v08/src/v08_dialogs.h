// The V-08's configuration dialog (ranges, values after reset, the calibration) and its
// output dialog (both outputs driven live).
#pragma once

#include "qvx_module/module_dialogs.h"
#include "qvx_module/output_dialog.h"
#include "v08_module.h"

class CV08Config : public CConfigDialog {
 public:
  CV08Config(BYTE slot, CV08Module* module);

 protected:
  // Type, revision and reset flag are the framework's; the rest from the decoded fields.
  void FillControls() override;
  void OnCalibration() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnSlider(int id, UINT code) override;

 private:
  // The format list's unit entry by the output's range, selected.
  void ShowUnit(int output);
  void PickRange(int output);
  // The value field of an output from its slider, in its format.
  void ShowValue(int output);

  CV08Module* v08_;
};

class CV08Output : public CAnalogOutputDialog {
 public:
  CV08Output(BYTE slot, CV08Module* module);

 protected:
  const qvxmod::CodeScale* Scale(int n) const override;
  const char* UnitEntry(int n) const override;

 private:
  CV08Module* v08_;
};
