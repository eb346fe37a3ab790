// A_V43's configuration dialog (fields stored as the controls change), input dialog and
// calibration pages.
#pragma once

#include <afxwin.h>

#include "qvx_module/calibration.h"
#include "qvx_module/module_dialogs.h"
#include "v43_ids.h"
#include "v43_module.h"

// Each accepted change goes straight into the module's fields, so the dialog holds no separate set
// of settings to commit at the end. FillControls copies the other way, from module to controls.
class CV43Config : public CConfigDialog {
 public:
  CV43Config(BYTE slot, CV43Module* module) : CConfigDialog(v43::IDD_CONFIG, slot, module, false), v43_(module) {}

 protected:
  void FillControls() override;
  void OnCalibration() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  CV43Module* v43_;
  // Wider than the module's WORD, so that a typed number above 65535 reaches the range check
  // instead of being cut to 16 bits first.
  UINT settle_[v43::kSettles] = {};
};

// ReadAll does one pass over the inputs and can be called repeatedly; the extremes and the reset
// flag carry over from one pass to the next.
class CV43Input : public CInOutDialog {
 public:
  CV43Input(BYTE slot, CV43Module* module) : CInOutDialog(v43::IDD_INPUT, slot, module), v43_(module) {}

 protected:
  void SetUpChannels() override;
  void ReadAll() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CV43Module* v43_;
  // Taken once in SetUpChannels; 0 means that minimum and maximum are neither shown nor tracked.
  WORD userLevel_ = 0;
  // Raw codes, meaningful only after a pass with minMaxReset_ set has replaced the initial zeros.
  short smallest_[v43::kInputs] = {};
  short largest_[v43::kInputs] = {};
  BYTE minMaxReset_ = 0;
};

// Step 1: instructions only, with Next as the sole wizard button.
class CPage0 : public CInstructionPage {
 public:
  explicit CPage0(CV43Module* module)
      : CInstructionPage(v43::IDD_CAL_START, module, v43::IDC_CAL_TEXT, v43::IDS_CALIB_INSTRUCTION, PSWIZB_NEXT) {}
};

// Step 2: the input.
class CPage1 : public CCalibrationPage {
 public:
  explicit CPage1(CV43Module* module) : CCalibrationPage(v43::IDD_CAL_INPUT, module), v43_(module) {}

 protected:
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;

 private:
  CV43Module* v43_;
};

// Steps 3 and 4: a reference at the input, in the configured range.
class CReferencePage : public CInputReferencePage {
 public:
  CReferencePage(UINT idd, int point, CV43Module* module)
      : CInputReferencePage(idd, module, point, {v43::IDC_CAL_TEXT, v43::IDC_CAL_VALUE, v43::IDC_CAL_UNIT}),
        v43_(module) {}

 protected:
  CString Prompt() const override;
  // Filled by SetRangeText when CPage1 is left, so this page relies on that step having run.
  CString Unit() const override { return v43_->rangeText; }
  void TakeReference(float value) override;

 private:
  CV43Module* v43_;
};

// First of the two points. Its number 1 also selects the first prompt.
class CPage2 : public CReferencePage {
 public:
  explicit CPage2(CV43Module* module) : CReferencePage(v43::IDD_CAL_REFERENCE1, 1, module) {}
};

// Second point. Its reading must differ from the first, or ComputeCorrection finds no slope.
class CPage3 : public CReferencePage {
 public:
  explicit CPage3(CV43Module* module) : CReferencePage(v43::IDD_CAL_REFERENCE2, 2, module) {}
};

// Step 5: the result.
class CPage4 : public CInputResultPage {
 public:
  explicit CPage4(CV43Module* module)
      : CInputResultPage(v43::IDD_CAL_RESULT, module, {v43::IDC_CAL_TEXT, v43::IDC_CAL_FACTORS},
                         {v43::IDS_CALIB_SUCCESS, v43::IDS_CALIB_ERROR}),
        v43_(module) {}

 protected:
  // Any result other than 1 counts as a failed calibration.
  bool Compute() override { return v43_->ComputeCalibration() == 1; }
  void WriteCorrection() override { v43_->WriteCalibrationPair(); }

 private:
  CV43Module* v43_;
};
