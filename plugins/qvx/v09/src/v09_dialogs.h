// The V-09's configuration dialog (version, jumpers, ranges, values after reset, the
// calibration) and its output dialog (the outputs and DOUT-0 driven live).
#pragma once

#include "qvx_module/module_dialogs.h"
#include "v09_module.h"

class CV09Config : public CConfigDialog {
 public:
  CV09Config(BYTE slot, CV09Module* module);

 protected:
  // Type, revision and reset flag are the framework's; the rest from the decoded fields.
  void FillControls() override;
  void OnCalibration() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnSlider(int id, UINT code) override;

 private:
  void PickVersion(int entry);
  void PickRange(int output);
  void FillRangeList(int output);
  // The value field of an output from its slider, in its format.
  void ShowValue(int output);
  void Hint(UINT id);

  CV09Module* v09_;
};

class CV09Output : public CInOutDialog {
 public:
  CV09Output(BYTE slot, CV09Module* module);

 protected:
  // The controls by the version and the outputs' held codes, then every output written.
  void SetUpChannels() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnSlider(int id, UINT code) override;

 private:
  bool Shown(int output) const;
  void ShowValue(int output);
  // The sliders' codes onto the outputs of the version; a driver error closes the dialog.
  void WriteAllOutputs();
  void OnDout();

  CV09Module* v09_;
};
