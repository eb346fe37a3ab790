// The V-24's configuration dialog (mode, interrupt, the output's value after reset, the
// calibrations), its input dialog (the eight inputs sampled and read, mode, interrupt and
// value correction on the running module, AOUT-0 driven) and its input calibration's pages.
#pragma once

#include "qvx_module/calibration.h"
#include "qvx_module/module_dialogs.h"
#include "qvx_module/output_dialog.h"
#include "v24_ids.h"
#include "v24_module.h"

class CV24Config : public CConfigDialog {
 public:
  CV24Config(BYTE slot, CV24Module* module);

 protected:
  void FillControls() override;
  void CollectControls() override;
  void OnCalibration() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnSlider(int id, UINT code) override;

 private:
  void ShowValue();

  CV24Module* v24_;
};

class CV24Input : public CInOutDialog {
 public:
  CV24Input(BYTE slot, CV24Module* module);

 protected:
  void SetUpChannels() override;
  void ReadAll() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnSlider(int id, UINT code) override;

 private:
  void ShowOutput();
  void SetOutput();
  // A driver error closes the dialog.
  void CheckAccess();

  CV24Module* v24_;
};

// ---- the input calibration

class CInPage0 : public CInstructionPage {
 public:
  explicit CInPage0(CV24Module* module)
      : CInstructionPage(v24::IDD_IN_START, module, v24::IDC_CAL_INSTRUCTION, v24::IDS_IN_INSTRUCTION, PSWIZB_NEXT) {}
};

// Step 2: the input.
class CInPage1 : public CCalibrationPage {
 public:
  explicit CInPage1(CV24Module* module) : CCalibrationPage(v24::IDD_IN_SELECT, module), v24_(module) {}

 protected:
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;

 private:
  CV24Module* v24_;
};

// Steps 3 and 4: a reference applied to the input, which is measured for it.
class CInReferencePage : public CInputReferencePage {
 public:
  CInReferencePage(UINT idd, int point, int field, CV24Module* module)
      : CInputReferencePage(idd, module, point, {v24::IDC_CAL_PROMPT, field, v24::IDC_CAL_UNIT}), v24_(module) {}

 protected:
  CString Prompt() const override;
  CString Unit() const override { return "V (-5 ... 5 V)"; }
  void TakeReference(float volts) override;

 private:
  CV24Module* v24_;
};

class CInPage2 : public CInReferencePage {
 public:
  explicit CInPage2(CV24Module* module) : CInReferencePage(v24::IDD_IN_REFERENCE1, 1, v24::IDC_CAL_REFERENCE1, module) {
    Limit(-5.0f, 5.0f);
  }
};

class CInPage3 : public CInReferencePage {
 public:
  explicit CInPage3(CV24Module* module) : CInReferencePage(v24::IDD_IN_REFERENCE2, 2, v24::IDC_CAL_REFERENCE2, module) {}
};

// Step 5: the result.
class CInPage4 : public CInputResultPage {
 public:
  explicit CInPage4(CV24Module* module)
      : CInputResultPage(v24::IDD_IN_RESULT, module, {v24::IDC_CAL_RESULT, v24::IDC_CAL_FACTORS},
                         {v24::IDS_CAL_SUCCESS, v24::IDS_CAL_ERROR}, true),
        v24_(module) {}

 protected:
  bool Compute() override { return v24_->ComputeOutputCalibration() == 1; }
  void WriteCorrection() override { v24_->WriteCalibrationWord(); }

 private:
  CV24Module* v24_;
};
