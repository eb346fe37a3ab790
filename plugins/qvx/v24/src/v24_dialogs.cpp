// The V-24's configuration and input dialogs and its calibrations.
#include "v24_dialogs.h"

#include <commctrl.h>

#include "qvx_module/plugin_app.h"

using namespace v24;
using qvxmod::ValueField;

namespace {

// The ids of the text field, format list and slider that together show one count; SliderText and
// FieldCode take them as a set.
constexpr ValueField kResetField = {IDC_CFG_VALUE, IDC_CFG_FORMAT, IDC_CFG_SLIDER};
constexpr ValueField kAoutField = {IDC_IN_AOUT_VALUE, IDC_IN_AOUT_FORMAT, IDC_IN_AOUT_SLIDER};

CString Text(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

// CB_GETCURSEL gives CB_ERR (-1) when nothing is selected, so a caller has to check the entry
// before it indexes a list with it.
int Selection(CWnd* dialog, int list) { return int(dialog->SendDlgItemMessage(list, CB_GETCURSEL, 0, 0)); }

// Entries, not values, are selected: mode 10 is entry 9 of kModes. A value from the EEPROM that is
// in neither list, such as mode 9, makes EntryOf give -1, which clears the selection;
// CollectControls then leaves that value alone.
void SelectModeAndInterrupt(CWnd* dialog, int modeList, int interruptList, const CV24Module& m) {
  dialog->SendDlgItemMessage(modeList, CB_SETCURSEL, WPARAM(EntryOf(kModes, m.mode)), 0);
  dialog->SendDlgItemMessage(interruptList, CB_SETCURSEL, WPARAM(EntryOf(kInterrupts, m.interruptLine)), 0);
}

// The output calibration has no selection page, hence select 0 and outputList -1. The ids in value
// and the strings in promptStrings go by the same index, reference 1, true 1, reference 2, true 2,
// and must keep the same order.
const qvxmod::OutputWizard kOutputWizard = {
    .start = IDD_OUT_START,
    .select = 0,
    .reference1 = IDD_OUT_REFERENCE1,
    .true1 = IDD_OUT_TRUE1,
    .reference2 = IDD_OUT_REFERENCE2,
    .true2 = IDD_OUT_TRUE2,
    .result = IDD_OUT_RESULT,
    .instruction = IDC_CAL_INSTRUCTION,
    .outputList = -1,
    .prompt = IDC_CAL_PROMPT,
    .rangeText = IDC_CAL_UNIT,
    .value = {IDC_CAL_REFERENCE1, IDC_CAL_TRUE1, IDC_CAL_REFERENCE2, IDC_CAL_TRUE2},
    .resultText = IDC_CAL_RESULT,
    .factors = IDC_CAL_FACTORS,
    .instructionString = IDS_OUT_INSTRUCTION,
    .promptStrings = {IDS_OUT_REFERENCE1, IDS_OUT_TRUE1, IDS_OUT_REFERENCE2, IDS_OUT_TRUE2},
    .successString = IDS_CAL_SUCCESS,
    .failureString = IDS_CAL_ERROR,
    .emptyFactorsOnFailure = true,
    .wholePrompts = true,
};

}  // namespace

// ---------------------------------------------------------------- configuration

CV24Config::CV24Config(BYTE slot, CV24Module* module) : CConfigDialog(IDD_V24_CONFIG, slot, module), v24_(module) {}

// Each filling starts in the physical format again, whatever was chosen before, and stores it in
// resetFormat, because CollectControls reads the text by that field and not by the list.
void CV24Config::FillControls() {
  CV24Module& m = *v24_;
  SelectModeAndInterrupt(this, IDC_CFG_MODE, IDC_CFG_INTERRUPT, m);
  m.resetFormat = qvxmod::kPhysical;
  SendDlgItemMessage(IDC_CFG_FORMAT, CB_SETCURSEL, m.resetFormat, 0);
  // The range comes before the position: a trackbar limits its position to its range, and the
  // default range has no negative counts. Only the second message asks for a redraw.
  SendDlgItemMessage(IDC_CFG_SLIDER, TBM_SETRANGEMIN, FALSE, kScale.min);
  SendDlgItemMessage(IDC_CFG_SLIDER, TBM_SETRANGEMAX, TRUE, kScale.max);
  SetFieldText(IDC_CFG_VALUE, qvxmod::TextFromCode(&kScale, m.resetFormat, m.outputAfterReset, false));
  SendDlgItemMessage(IDC_CFG_SLIDER, TBM_SETPOS, TRUE, m.outputAfterReset);
}

// The value is taken from the text, read in resetFormat, so the two must agree; ShowValue rewrites
// the text whenever the format changes. In the physical format 2.5 V is count 1024.
void CV24Config::CollectControls() {
  CV24Module& m = *v24_;
  const int mode = Selection(this, IDC_CFG_MODE), line = Selection(this, IDC_CFG_INTERRUPT);
  // sizeof counts entries here only because the lists hold bytes. Entry 9 stores mode 10.
  if (mode >= 0 && mode < int(sizeof kModes)) m.mode = kModes[mode];  // no selection keeps the value
  if (line >= 0 && line < int(sizeof kInterrupts)) m.interruptLine = kInterrupts[line];
  CString text;
  GetDlgItemText(IDC_CFG_VALUE, text);
  m.outputAfterReset = qvxmod::CodeFromText(&kScale, m.resetFormat, text, false);
}

// The slider holds the count, and the text is made from it, so a change of format changes the text
// but never the value.
void CV24Config::ShowValue() { SetFieldText(IDC_CFG_VALUE, qvxmod::SliderText(this, kResetField, &kScale, false)); }

// Handles the format list and the value field; the other commands go to the framework's dialog.
BOOL CV24Config::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_CFG_FORMAT && code == CBN_SELCHANGE) {
    v24_->resetFormat = BYTE(Selection(this, IDC_CFG_FORMAT));
    return ShowValue(), TRUE;
  }
  // While the user types, only the slider follows, as rewriting the text would disturb the typing.
  // Leaving the field or reaching its text limit rebuilds the text from the slider. EN_CHANGE also
  // comes when code sets the text, hence the UserEdit test.
  if (id == IDC_CFG_VALUE) {
    if (code == EN_CHANGE && UserEdit())
      SendDlgItemMessage(IDC_CFG_SLIDER, TBM_SETPOS, TRUE, qvxmod::FieldCode(this, kResetField, &kScale, false));
    else if (code == EN_KILLFOCUS || code == EN_MAXTEXT)
      ShowValue();
    return TRUE;
  }
  return CConfigDialog::OnCommand(wParam, lParam);
}

// TB_ENDTRACK only ends a movement whose positions have been shown already.
void CV24Config::OnSlider(int id, UINT code) {
  if (id == IDC_CFG_SLIDER && code != TB_ENDTRACK) ShowValue();
}

// calKind has to be set before the wizard runs, since WriteCalibrationWord chooses the EEPROM word
// by it. IDCANCEL (2) is neither kind and starts nothing.
void CV24Config::OnCalibration() {
  CV24Module& m = *v24_;
  CCalibrationChoice select(IDD_CALIB_SELECT, slot_, IDS_CALIB_TITLE,
                                    {{IDC_SEL_AIN, kSelectAin}, {IDC_SEL_AOUT, kSelectAout}});
  const INT_PTR kind = select.DoModal();
  if (kind == kSelectAin) {
    m.calKind = CV24Module::kInput;
    // The pages are locals, so the wizard must have finished with them when this block ends. Their
    // order in the list is the order of the steps.
    CInPage0 p0(&m);
    CInPage1 p1(&m);
    CInPage2 p2(&m);
    CInPage3 p3(&m);
    CInPage4 p4(&m);
    qvxmod::RunCalibrationWizard(this, &m, {&p0, &p1, &p2, &p3, &p4});
  } else if (kind == kSelectAout) {
    m.calKind = CV24Module::kOutput;
    qvxmod::RunOutputCalibration(this, &m, kOutputWizard);
  }
}

// ---------------------------------------------------------------- input

CV24Input::CV24Input(BYTE slot, CV24Module* module) : CInOutDialog(IDD_V24_INPUT, slot, module), v24_(module) {
  timerId_ = 1;  // the module's own timer id, not the slot's
}

// AOUT-0's field and slider start from the configured value after reset; the output itself is not
// read back.
void CV24Input::SetUpChannels() {
  CV24Module& m = *v24_;
  for (int n = 0; n < kInputs; ++n) {
    m.ainFormat[n] = qvxmod::kPhysical;
    SendDlgItemMessage(kInputFormat[n], CB_SETCURSEL, qvxmod::kPhysical, 0);
  }
  m.aoutFormat = qvxmod::kPhysical;
  SendDlgItemMessage(IDC_IN_AOUT_FORMAT, CB_SETCURSEL, qvxmod::kPhysical, 0);
  SetFieldText(IDC_IN_AOUT_VALUE, qvxmod::TextFromCode(&kScale, qvxmod::kPhysical, m.outputAfterReset, false));
  SendDlgItemMessage(IDC_IN_AOUT_SLIDER, TBM_SETRANGEMIN, FALSE, kScale.min);
  SendDlgItemMessage(IDC_IN_AOUT_SLIDER, TBM_SETRANGEMAX, TRUE, kScale.max);
  // The tick marks count 0, and the range has to be set before it because a tick must lie inside
  // the range.
  SendDlgItemMessage(IDC_IN_AOUT_SLIDER, TBM_SETTIC, 0, 0);
  SendDlgItemMessage(IDC_IN_AOUT_SLIDER, TBM_SETPOS, TRUE, m.outputAfterReset);
  SelectModeAndInterrupt(this, IDC_IN_MODE, IDC_IN_INTERRUPT, m);
  // This agrees with OpenIoChannels, which opens the channels with flags 0, corrected.
  SendDlgItemMessage(IDC_IN_CORRECTION, CB_SETCURSEL, 0, 0);  // "On"
}

// One driver call fetches all eight inputs, and each is then shown in its own format. The counts
// start at 0, so an input the driver leaves unfilled shows as 0.
void CV24Input::ReadAll() {
  short counts[kInputs] = {};
  v24_->ReadInputBlock(counts);
  for (int n = 0; n < kInputs; ++n)
    SetFieldText(kInputValue[n], qvxmod::TextFromCode(&kScale, v24_->ainFormat[n], counts[n], false));
}

// WM_CLOSE is posted, not sent, so the handler that called this returns before the dialog closes.
void CV24Input::CheckAccess() {
  if (v24_->EndAccess() == 1) PostMessage(WM_CLOSE);
}

void CV24Input::ShowOutput() {
  SetFieldText(IDC_IN_AOUT_VALUE, qvxmod::SliderText(this, kAoutField, &kScale, false));
}

// The slider, not the text, supplies the count; its range of -2048 to 2047 fits a short. The text
// is rebuilt from the same position, so it shows what is written.
void CV24Input::SetOutput() {
  const short count = short(SendDlgItemMessage(IDC_IN_AOUT_SLIDER, TBM_GETPOS, 0, 0));
  ShowOutput();
  v24_->WriteOutput(count);
  CheckAccess();
}

// Mode and interrupt chosen here go to the running module only. The decoded settings keep their
// values, so the configuration is not changed.
BOOL CV24Input::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  CV24Module& m = *v24_;
  if (code == BN_CLICKED) {
    if (id == IDC_IN_TRIGGER) {
      m.Trigger(0);
      return CheckAccess(), TRUE;
    }
    if (id == IDC_IN_SET) return SetOutput(), TRUE;
    if (id == IDC_IN_AUTO) {
      // The framework handles the click first; the trigger button then follows the check box and
      // is disabled while automatic reading is on.
      const BOOL result = CInOutDialog::OnCommand(wParam, lParam);  // the timer and "Read inputs"
      if (CWnd* trigger = GetDlgItem(IDC_IN_TRIGGER)) trigger->EnableWindow(IsDlgButtonChecked(IDC_IN_AUTO) != BST_CHECKED);
      return result;
    }
  }
  if (code == CBN_SELCHANGE) {
    const int entry = Selection(this, id);
    if (id == IDC_IN_MODE && entry >= 0 && entry < int(sizeof kModes)) {
      // The list's value is sent, not its entry: entry 9 sends 10.
      m.WriteSerialByte(1, kModes[entry]);
      return CheckAccess(), TRUE;
    }
    if (id == IDC_IN_INTERRUPT && entry >= 0 && entry < int(sizeof kInterrupts)) {
      m.WriteSerialByte(2, kInterrupts[entry]);
      return CheckAccess(), TRUE;
    }
    if (id == IDC_IN_CORRECTION) {
      m.SetValueCorrection(entry == 0);
      return CheckAccess(), TRUE;
    }
    if (id == IDC_IN_AOUT_FORMAT) {
      m.aoutFormat = BYTE(entry);
      return ShowOutput(), TRUE;
    }
    for (int n = 0; n < kInputs; ++n)
      if (id == kInputFormat[n]) return m.ainFormat[n] = BYTE(entry), TRUE;  // shown at the next read
  }
  if (id == IDC_IN_AOUT_VALUE) {
    // Typing moves the slider without driving the output; the value is written once the field is
    // left or its text limit is reached. The visibility test keeps a loss of focus in a hidden
    // dialog from driving the output.
    if (code == EN_CHANGE && UserEdit()) {
      SendDlgItemMessage(IDC_IN_AOUT_SLIDER, TBM_SETPOS, TRUE, qvxmod::FieldCode(this, kAoutField, &kScale, false));
    } else if ((code == EN_KILLFOCUS && IsWindowVisible()) || code == EN_MAXTEXT) {
      ShowOutput();
      SetOutput();
    }
    return TRUE;
  }
  return CInOutDialog::OnCommand(wParam, lParam);
}

// The output follows the slider during a drag, one write for each movement. TB_ENDTRACK is left
// out because it would only write the last count again.
void CV24Input::OnSlider(int id, UINT code) {
  if (id != IDC_IN_AOUT_SLIDER || code == TB_ENDTRACK) return;
  ShowOutput();
  SetOutput();
}

// ---------------------------------------------------------------- the input calibration

BOOL CInPage1::OnSetActive() {
  // This also runs when the user comes Back from the first reference page, with the previously
  // chosen input's channel still open.
  SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
  module_->CloseCalibChannel();  // choosing again opens anew
  module_->EndAccess();
  return CCalibrationPage::OnSetActive();
}

// The list's entry is the input's number, so entry 3 is AIN-3. Returning -1 keeps the wizard on
// this page. calibChannel must be set before the channel is opened, and the prompts and
// WriteCalibrationWord rely on it later.
LRESULT CInPage1::OnWizardNext() {
  const int item = int(SendDlgItemMessage(IDC_CAL_INPUT, CB_GETCURSEL));
  if (item < 0 || item >= kInputs) return -1;
  v24_->calKind = CV24Module::kInput;
  v24_->calibChannel = BYTE(item);
  v24_->OpenInputCalibChannel();
  module_->EndAccess();
  return 0;
}

CString CInReferencePage::Prompt() const {
  CString prompt = Text(point_ == 1 ? IDS_IN_FIRST : IDS_IN_SECOND);
  prompt.AppendFormat("AIN-%d.", int(module_->calibChannel));
  return prompt;
}

// Point 1 fills reference1 and true1, point 2 reference2 and true2. The input is measured at once,
// so the voltage must already be applied when this is called.
void CInReferencePage::TakeReference(float volts) {
  v24_->CalValueToCode(BYTE(point_ == 1 ? COutputModule::kReference1 : COutputModule::kReference2), volts);
  v24_->MeasureInput(BYTE(point_));
}

// ---------------------------------------------------------------- the module's dialogs

CConfigDialog* CV24Module::NewConfigDialog() { return new CV24Config(slot, this); }

// The channels come first because the dialog reads and writes through the handles stored in this
// module.
CInOutDialog* CV24Module::NewInOutDialog() {
  OpenIoChannels();
  if (EndAccess() == 1) return nullptr;
  return new CV24Input(slot, this);
}
