// A_V20's configuration dialog (fields stored as the controls change), input/output dialog,
// calibration selection dialog and calibration pages.
#pragma once

#include <afxwin.h>

#include "qvx_module/calibration.h"
#include "qvx_module/module_dialogs.h"
#include "v20_ids.h"
#include "v20_module.h"

class CV20Config : public CConfigDialog {
 public:
  CV20Config(BYTE slot, CV20Module* module);

 protected:
  BOOL OnInitDialog() override;
  void FillControls() override;
  void OnCalibration() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnSlider(int id, UINT code) override;

 private:
  // The panel lists enabled with a panel connected, DOUT-0 and DOUT-1 without.
  void EnablePanels();
  // The value field from the slider's code, in the chosen display mode.
  void ShowResetValue();
  void Hint();

  CV20Module* v20_;
};

class CV20InOut : public CInOutDialog {
 public:
  CV20InOut(BYTE slot, CV20Module* module);

 protected:
  // The DOUT levels read, AOUT-0 set to its value after reset.
  void SetUpChannels() override;
  void ReadAll() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnSlider(int id, UINT code) override;

 private:
  void ShowOutput();
  void WriteOutput();
  // A driver error closes the dialog.
  void CheckAccess();

  CV20Module* v20_;
  BYTE differential_ = 0;
};

// The kind of device to calibrate: "AIN" ends it with 32.
class CCalibSelectDialog : public CDialog {
 public:
  explicit CCalibSelectDialog(BYTE slot) : CDialog(v20::IDD_CALIB_SELECT), slot_(slot) {}

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  BYTE slot_;
};

class CAinPage0 : public CInstructionPage {
 public:
  explicit CAinPage0(CV20Module* module)
      : CInstructionPage(v20::IDD_CAL_START, module, v20::IDC_CAL_TEXT, v20::IDS_CALIB_INSTRUCTION, PSWIZB_NEXT) {}
};

// Step 2: the input and its use.
class CAinPage1 : public CCalibrationPage {
 public:
  explicit CAinPage1(CV20Module* module) : CCalibrationPage(v20::IDD_CAL_INPUT, module), v20_(module) {}

 protected:
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;

 private:
  CV20Module* v20_;
};

// Steps 3 and 4: a reference at the input.
class CAinReferencePage : public CInputReferencePage {
 public:
  CAinReferencePage(UINT idd, int point, CV20Module* module)
      : CInputReferencePage(idd, module, point, {v20::IDC_CAL_TEXT, v20::IDC_CAL_VALUE, v20::IDC_CAL_UNIT}),
        v20_(module) {}

 protected:
  CString Prompt() const override;
  void TakeReference(float value) override;

 private:
  CV20Module* v20_;
};

class CAinPage2 : public CAinReferencePage {
 public:
  explicit CAinPage2(CV20Module* module) : CAinReferencePage(v20::IDD_CAL_REFERENCE1, 1, module) {}
};

class CAinPage3 : public CAinReferencePage {
 public:
  explicit CAinPage3(CV20Module* module) : CAinReferencePage(v20::IDD_CAL_REFERENCE2, 2, module) {}
};

// Step 5: the result.
class CAinPage4 : public CInputResultPage {
 public:
  explicit CAinPage4(CV20Module* module)
      : CInputResultPage(v20::IDD_CAL_RESULT, module, {v20::IDC_CAL_TEXT, v20::IDC_CAL_FACTORS},
                         {v20::IDS_CALIB_SUCCESS, v20::IDS_CALIB_ERROR}),
        v20_(module) {}

 protected:
  bool Compute() override { return v20_->ComputeCalibration() == 1; }
  void WriteCorrection() override { v20_->WriteCalibrationWord(); }

 private:
  CV20Module* v20_;
};
