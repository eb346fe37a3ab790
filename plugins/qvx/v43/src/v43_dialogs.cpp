// A_V43's configuration and input dialogs and its calibration.
#include "v43_dialogs.h"

#include "qvx_module/plugin_app.h"
#include "qvx_module/value_text.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

using namespace v43;

namespace {

// Callers pass the result where a plain string is expected. The CString lives to the end of the
// full expression, so the text stays valid for as long as the message box in OnCommand is open.
CString Text(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

// CB_GETCURSEL gives CB_ERR, which is -1, while nothing is selected, so callers must cope with a
// negative index before they use the result.
int Selection(CWnd* dialog, int id) { return int(dialog->SendDlgItemMessage(id, CB_GETCURSEL, 0, 0)); }

}  // namespace

// ---------------------------------------------------------------- configuration

void CV43Config::DoDataExchange(CDataExchange* pDX) {
  CConfigDialog::DoDataExchange(pDX);
  // The fields are filled from the decoded fields (FillControls); only taken here.
  if (!pDX->m_bSaveAndValidate) return;
  // A text that fails either check makes MFC throw inside UpdateData, which then returns FALSE.
  // With 70000 in a field, DDX_Text can still parse it, DDV_MinMaxUInt refuses it, and OnCommand
  // leaves the stored settle time alone.
  for (int r = 0; r < kSettles; ++r) {
    DDX_Text(pDX, IDC_CFG_SETTLE + r, settle_[r]);
    DDV_MinMaxUInt(pDX, settle_[r], 0, 65535);
  }
}

void CV43Config::FillControls() {
  const CV43Module& m = *v43_;
  // A range code that is not in the table leaves the list as it was. CB_SETCURSEL raises no
  // CBN_SELCHANGE, so filling the dialog does not bring up the jumper message.
  if (const InputRange* r = FindInputRange(m.inputRange)) SendDlgItemMessage(IDC_CFG_RANGE, CB_SETCURSEL, r->listPosition, 0);
  for (int r = 0; r < kSettles; ++r) {
    settle_[r] = m.settleTime[r];
    CString number;
    number.Format("%u", settle_[r]);
    SetFieldText(IDC_CFG_SETTLE + r, number);
  }
}

BOOL CV43Config::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // The settle boxes have consecutive ids, so the distance from IDC_CFG_SETTLE is the index into
  // both settle_ and settleTime.
  if (id >= IDC_CFG_SETTLE && id < IDC_CFG_SETTLE + kSettles) {
    // Only what the user types; the box refuses a text that is no number from 0 to 65535.
    if (code == EN_CHANGE && UserEdit() && UpdateData(TRUE)) v43_->settleTime[id - IDC_CFG_SETTLE] = WORD(settle_[id - IDC_CFG_SETTLE]);
    return TRUE;
  }
  if (id == IDC_CFG_RANGE && code == CBN_SELCHANGE) {
    // InputRangeAt gives 0 for a position without a range, including the -1 of an empty selection,
    // and the stored code then stays.
    if (const WORD range = InputRangeAt(Selection(this, id))) v43_->inputRange = range;
    ::MessageBoxA(m_hWnd, Text(IDS_CHANGE_JUMPER), "", MB_OK | MB_ICONINFORMATION);
    return TRUE;
  }
  return CConfigDialog::OnCommand(wParam, lParam);
}

void CV43Config::OnCalibration() {
  // The pages are locals of this function, so the wizard must be done with them when the call
  // returns. Their order in the list is the order of the steps.
  CPage0 p0(v43_);
  CPage1 p1(v43_);
  CPage2 p2(v43_);
  CPage3 p3(v43_);
  CPage4 p4(v43_);
  qvxmod::RunCalibrationWizard(this, v43_, {&p0, &p1, &p2, &p3, &p4});
}

// ---------------------------------------------------------------- input

void CV43Input::SetUpChannels() {
  userLevel_ = GetUserMode();
  if (userLevel_ != 0) {
    for (int n = 0; n < kInputs; ++n)
      for (int id : {IDC_IN_MIN + n, IDC_IN_MAX + n})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_SHOW);
    if (CWnd* w = GetDlgItem(IDC_IN_RESET_MINMAX)) w->ShowWindow(SW_SHOW);
    // smallest_ and largest_ start at 0, so an input that only gives codes from 100 to 200 would
    // never get a minimum. The flag makes the first read set both extremes whatever it returns.
    minMaxReset_ = 1;
  }
  SendDlgItemMessage(IDC_IN_READ_MODE, CB_SETCURSEL, 0, 0);
  for (int n = 0; n < kInputs; ++n) SendDlgItemMessage(IDC_IN_MODE + n, CB_SETCURSEL, qvxmod::kPhysical, 0);
}

void CV43Input::ReadAll() {
  // The list position is itself the read mode passed to ReadInput. Without a valid choice nothing
  // is read, and a pending reset waits for the next read.
  const int mode = Selection(this, IDC_IN_READ_MODE);
  if (mode < 0 || mode >= kReadModes) return;
  for (int n = 0; n < kInputs; ++n) {
    const short code = v43_->ReadInput(BYTE(n), BYTE(mode));
    const CString text = TextFromCode(v43_->inputRange, Selection(this, IDC_IN_MODE + n), code);
    SetDlgItemText(IDC_IN_VALUE + n, text);
    if (userLevel_ == 0) continue;
    // Extremes are compared as raw codes and not as texts, so the display mode chosen for an input
    // has no influence on which reading counts as smallest or largest.
    if (code < smallest_[n] || minMaxReset_) {
      SetDlgItemText(IDC_IN_MIN + n, text);
      smallest_[n] = code;
    }
    if (code > largest_[n] || minMaxReset_) {
      SetDlgItemText(IDC_IN_MAX + n, text);
      largest_[n] = code;
    }
  }
  // Cleared only after the loop, because one flag serves all inputs; clearing it inside would
  // reset the first input alone.
  minMaxReset_ = 0;
}

BOOL CV43Input::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_IN_RESET_MINMAX && HIWORD(wParam) == BN_CLICKED) {
    // Only the flag is set here; the next ReadAll overwrites the shown extremes with its own
    // readings.
    minMaxReset_ = 1;
    return TRUE;
  }
  return CInOutDialog::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------- calibration

BOOL CPage1::OnSetActive() {
  SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
  // Back from a reference page also lands here, so a channel opened by an earlier Next is closed
  // before another is picked.
  module_->CloseCalibChannel();  // choosing again opens anew
  return CCalibrationPage::OnSetActive();
}

LRESULT CPage1::OnWizardNext() {
  const int item = int(SendDlgItemMessage(IDC_CAL_INPUT, CB_GETCURSEL));
  // A result of -1 keeps the wizard on this page until an input is chosen.
  if (item < 0 || item >= kInputs) return -1;
  v43_->calibChannel = BYTE(item);
  // The reference pages show rangeText as their unit, so it is set before they can appear.
  v43_->SetRangeText();
  v43_->OpenCalibChannel();
  module_->EndAccess();
  return 0;
}

CString CReferencePage::Prompt() const {
  CString prompt = Text(point_ == 1 ? IDS_CALIB_FIRST : IDS_CALIB_SECOND);
  // The number counts from 0, as stored by CPage1: the third entry of the list prompts for AIN-2.
  prompt.AppendFormat("AIN-%d.", int(module_->calibChannel));
  return prompt;
}

void CReferencePage::TakeReference(float value) {
  // Both calls use the page's own point number, and the typed value is handed over before the
  // point is read.
  v43_->CalValueToCode(BYTE(point_), value);
  v43_->ReadCalibrationPoint(BYTE(point_));
}


// ---------------------------------------------------------------- the module's dialogs

CConfigDialog* CV43Module::NewConfigDialog() { return new CV43Config(slot, this); }

// The inputs are opened before the dialog exists, since its reads depend on them. When EndAccess
// returns 1 no dialog is created and the caller gets null.
CInOutDialog* CV43Module::NewInOutDialog() {
  OpenInputChannels();
  if (EndAccess() == 1) return nullptr;
  return new CV43Input(slot, this);
}
