// A_V39's calibration: one input range against two references applied to one input.
#include "qvx_module/plugin_app.h"
#include "v39_dialogs.h"

using namespace v39;

namespace {

// Calibrates one input of the module in a wizard. The user picks a range and an input, and the
// choice goes into the module's calib fields, from which the channel is opened. The two reference
// steps then each store a measured mean beside the true value the user typed. The last step
// computes gain and offset from those two pairs and writes them only when the wizard finishes. The
// steps build on each other, so the channel must be open before a reference is taken. This
// constant separates the input box's item values: 0 to 15 are single-ended inputs, 16 + n is pair
// n, so 19 means AIN-3 DIFF.
constexpr int kFirstDifferentialItem = 16;

CString Text(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

}  // namespace

// ---------------------------------------------------------------- step 2

BOOL CPage1::OnSetActive() {
  SendDlgItemMessage(IDC_CAL_RANGE, CB_RESETCONTENT);
  for (int r = 0; r < kRanges; ++r) SendDlgItemMessage(IDC_CAL_RANGE, CB_ADDSTRING, 0, LPARAM(InputRangeText(0, r)));
  // The input box stays empty until a range is chosen, because the range decides which inputs are
  // on offer.
  SendDlgItemMessage(IDC_CAL_INPUT, CB_RESETCONTENT);
  SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
  module_->CloseCalibChannel();  // choosing again starts anew
  return CCalibrationPage::OnSetActive();
}

void CPage1::FillInputs() {
  auto box = [&](UINT message, WPARAM w = 0, LPARAM l = 0) { return SendDlgItemMessage(IDC_CAL_INPUT, message, w, l); };
  box(CB_RESETCONTENT);
  // The input number travels as item data, since the deletions below shift the item positions.
  auto add = [&](const CString& name, int value) { box(CB_SETITEMDATA, WPARAM(box(CB_ADDSTRING, 0, LPARAM(name.GetString()))), value); };
  for (int n = 0; n < kInputs; ++n) {
    CString name;
    name.Format("AIN-%d", n);
    add(name, n);
  }
  for (int n = 0; n < 8; ++n) {
    CString name;
    name.Format("AIN-%d DIFF", n);
    add(name, kFirstDifferentialItem + n);
  }
  const int range = int(SendDlgItemMessage(IDC_CAL_RANGE, CB_GETCURSEL));
  // What a group loses by its link: the current links take only their own range and use
  // (4x20 mA differential, 8x20 mA single-ended).
  auto drop = [&](int group, bool singleEnded, bool differentialItems) {
    // Runs from the last item down, because deleting an item moves the ones behind it.
    for (int i = int(box(CB_GETCOUNT)) - 1; i >= 0; --i) {
      const int value = int(box(CB_GETITEMDATA, WPARAM(i)));
      const bool diff = value >= kFirstDifferentialItem;
      const int input = diff ? value - kFirstDifferentialItem : value;
      if (GroupOf(input) == group && ((diff && differentialItems) || (!diff && singleEnded))) box(CB_DELETESTRING, WPARAM(i));
    }
  };
  for (int group : {int(kGroupA), int(kGroupB)}) {
    const BYTE code = group == kGroupA ? v39_->linkA : v39_->linkB;
    if (!IsCurrentLink(code)) continue;
    // Range 2 is 0 ... 2,5 V, which the current links' factor of 8 turns into 20 mA. With code 8
    // on group A and range 2, AIN-0 to AIN-3 DIFF stay, while single-ended 0 to 3 and 8 to 11 go.
    if (range != 2) drop(group, true, true);
    else if (code == 8) drop(group, true, false);
    else drop(group, false, true);
  }
}

BOOL CPage1::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_CAL_RANGE && HIWORD(wParam) == CBN_SELCHANGE) {
    FillInputs();
    return TRUE;
  }
  return CCalibrationPage::OnCommand(wParam, lParam);
}

LRESULT CPage1::OnWizardNext() {
  const int range = int(SendDlgItemMessage(IDC_CAL_RANGE, CB_GETCURSEL));
  const int item = int(SendDlgItemMessage(IDC_CAL_INPUT, CB_GETCURSEL));
  // A missing selection reads as -1, and returning -1 keeps the wizard on this page.
  if (range < 0 || item < 0) return -1;
  const int value = int(SendDlgItemMessage(IDC_CAL_INPUT, CB_GETITEMDATA, WPARAM(item)));
  module_->calibRange = BYTE(range);
  module_->calibDifferential = value >= kFirstDifferentialItem ? 1 : 0;
  module_->calibChannel = BYTE(module_->calibDifferential ? value - kFirstDifferentialItem : value);
  // Reads the three calib fields, so they have to be set first.
  v39_->OpenCalibChannel();
  module_->EndAccess();
  return 0;
}

// ---------------------------------------------------------------- steps 3 and 4

CString CReferencePage::Prompt() const {
  CString request = Text(point_ == 1 ? IDS_CALIB_FIRST : IDS_CALIB_SECOND);
  request.AppendFormat("AIN-%d%s", int(module_->calibChannel), module_->calibDifferential ? " DIFF." : " SE.");
  return request;
}

CString CReferencePage::Unit() const { return UnitText(v39_->GetLinkCode(module_->calibChannel), module_->calibRange); }

void CReferencePage::TakeReference(float value) {
  // Both calls file their result under the same point number: the measured mean first, then the
  // typed value converted to counts.
  v39_->MeasureReference(point_);
  v39_->ReferenceToRaw(BYTE(point_), value);
}

// ---------------------------------------------------------------- step 5

BOOL CPage4::OnSetActive() {
  v39_->ComputeInputCalibration();
  const bool valid = v39_->CalibrationValid();
  // Finish is offered for valid factors only; OnWizardFinish relies on this and writes without
  // checking again.
  SetButtons(valid ? PSWIZB_BACK | PSWIZB_FINISH : PSWIZB_BACK);
  SetDlgItemText(IDC_CAL_TEXT, Text(valid ? IDS_CALIB_SUCCESS : IDS_CALIB_ERROR));
  CString factors;
  factors.Format("Gain (0 ... 31): %d\nOffset (-32 ... 31): %d", module_->gain, module_->offset);
  SetDlgItemText(IDC_CAL_FACTORS, factors);
  return CCalibrationPage::OnSetActive();
}

BOOL CPage4::OnWizardFinish() {
  v39_->WriteInputCalibration();
  return TRUE;
}
