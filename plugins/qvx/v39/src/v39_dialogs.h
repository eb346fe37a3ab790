// A_V39's configuration dialog, input dialog and calibration pages.
#pragma once

#include <afxwin.h>

#include "qvx_module/calibration.h"
#include "qvx_module/module_dialogs.h"
#include "v39_module.h"

// Declares the module's user interface: dialogs for configuration and input, and five pages that
// make up the calibration wizard. The classes fill in hooks of the framework's base classes and
// keep no measured data of their own. Settings, handles and calibration results live in the one
// module object that they all work on, which is how one wizard page hands its result to the next.
class CV39Config : public CConfigDialog {
 public:
  CV39Config(BYTE slot, CV39Module* module) : CConfigDialog(v39::IDD_CONFIG, slot, module), v39_(module) {}

 protected:
  void FillControls() override;
  void CollectControls() override;
  void OnCalibration() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // The same object the base class receives, kept under its own type to reach the fields special
  // to this module.
  CV39Module* v39_;
};

// Lets SetUpChannels prepare both groups and open the channels that ReadAll later reads;
// TearDownChannels closes them.
class CV39Input : public CInOutDialog {
 public:
  CV39Input(BYTE slot, CV39Module* module) : CInOutDialog(v39::IDD_INPUT, slot, module), v39_(module) {}

 protected:
  void SetUpChannels() override;
  void ReadAll() override;
  void TearDownChannels() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void SetUpGroup(int group);
  void ShowRow(int input, bool show);
  // Has to follow channel work, since it ends the access and closes the dialog if that reports 1.
  void CheckAccess();

  CV39Module* v39_;
};

// Step 1: the instruction.
class CPage0 : public CInstructionPage {
 public:
  explicit CPage0(CV39Module* module)
      : CInstructionPage(v39::IDD_CALIB_START, module, v39::IDC_CAL_TEXT, v39::IDS_CALIB_INSTRUCTION,
                         PSWIZB_BACK | PSWIZB_NEXT) {}
};

// Step 2: the range and the input.
class CPage1 : public CCalibrationPage {
 public:
  explicit CPage1(CV39Module* module) : CCalibrationPage(v39::IDD_CALIB_SELECT, module), v39_(module) {}

 protected:
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // Depends on the selected range, so OnCommand calls it whenever that selection changes.
  void FillInputs();
  CV39Module* v39_;
};

// Steps 3 and 4: a reference.
class CReferencePage : public CInputReferencePage {
 public:
  // The number which, 1 or 2, is the only thing besides the template that tells the two reference
  // steps apart.
  CReferencePage(UINT idd, int which, CV39Module* module)
      : CInputReferencePage(idd, module, which, {v39::IDC_CAL_TEXT, v39::IDC_CAL_VALUE, v39::IDC_CAL_UNIT}),
        v39_(module) {}

 protected:
  CString Prompt() const override;
  CString Unit() const override;
  void TakeReference(float value) override;

 private:
  CV39Module* v39_;
};

class CPage2 : public CReferencePage {
 public:
  explicit CPage2(CV39Module* module) : CReferencePage(v39::IDD_CALIB_REFERENCE1, 1, module) {}
};

class CPage3 : public CReferencePage {
 public:
  explicit CPage3(CV39Module* module) : CReferencePage(v39::IDD_CALIB_REFERENCE2, 2, module) {}
};

// Step 5: the result.
class CPage4 : public CCalibrationPage {
 public:
  explicit CPage4(CV39Module* module) : CCalibrationPage(v39::IDD_CALIB_RESULT, module), v39_(module) {}

 protected:
  BOOL OnSetActive() override;
  // Writes the factors that OnSetActive computed on entering the page.
  BOOL OnWizardFinish() override;

 private:
  CV39Module* v39_;
};
