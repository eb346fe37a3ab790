// A_V20's input calibration: the kind of device, then one input against two references.
#include "qvx_module/plugin_app.h"
#include "v20_dialogs.h"

using namespace v20;

namespace {

CString Text(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

// Step 2's list entries: AIN-0 to AIN-3, then AIN-0's differential use in 0 ... 5 V and
// -5 ... 5 V.
constexpr int kSingleEnded = 4;
constexpr int kDiffUnipolar = 4, kDiffBipolar = 5;

}  // namespace

BOOL CCalibSelectDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(CPluginApp::Get().SlotCaption(slot_, Text(IDS_CALIB_TITLE)));
  return TRUE;
}

BOOL CCalibSelectDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The button's click ends the dialog with kSelectAin, the one result that OnCalibration takes as
  // a choice.
  if (LOWORD(wParam) == IDC_SEL_AIN && HIWORD(wParam) == BN_CLICKED) {
    EndDialog(kSelectAin);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CV20Config::OnCalibration() {
  CCalibSelectDialog select(slot_);
  if (select.DoModal() != kSelectAin) {
    v20_->CloseCalibChannel();
    v20_->EndAccess();
    return;
  }
  // The pages live on this function's stack, so the wizard must not keep pointers to them after
  // the call returns.
  CAinPage0 p0(v20_);
  CAinPage1 p1(v20_);
  CAinPage2 p2(v20_);
  CAinPage3 p3(v20_);
  CAinPage4 p4(v20_);
  qvxmod::RunCalibrationWizard(this, v20_, {&p0, &p1, &p2, &p3, &p4});
}

// ---------------------------------------------------------------- step 2

BOOL CAinPage1::OnSetActive() {
  SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
  module_->CloseCalibChannel();  // choosing again opens anew
  module_->EndAccess();
  return CCalibrationPage::OnSetActive();
}

LRESULT CAinPage1::OnWizardNext() {
  const int item = int(SendDlgItemMessage(IDC_CAL_INPUT, CB_GETCURSEL));
  // CB_GETCURSEL gives -1 when nothing is selected; returning -1 keeps the wizard on this page.
  if (item < 0 || item > kDiffBipolar) return -1;
  // OpenCalibChannel takes no arguments, so these three fields must be set before it. Entry 2
  // gives single-ended, bipolar, channel 2; entry 4 gives differential, unipolar, channel 0; entry
  // 5 differs from entry 4 only in being bipolar.
  v20_->calibDifferential = item >= kSingleEnded ? 1 : 0;
  v20_->calBipolar = item == kDiffUnipolar ? 0 : 1;
  v20_->calibChannel = BYTE(item < kSingleEnded ? item : 0);
  v20_->OpenCalibChannel();
  module_->EndAccess();
  return 0;
}

// ---------------------------------------------------------------- steps 3 and 4

CString CAinReferencePage::Prompt() const {
  CString prompt = Text(point_ == 1 ? IDS_CALIB_FIRST : IDS_CALIB_SECOND);
  prompt.AppendFormat("AIN-%d.", int(module_->calibChannel));
  return prompt;
}

void CAinReferencePage::TakeReference(float value) {
  // The reference is stored as a code first, then the input is read for the same point; point_
  // also picks the prompt's text.
  v20_->CalValueToCode(BYTE(point_), value);
  v20_->ReadCalibrationPoint(BYTE(point_));
}

