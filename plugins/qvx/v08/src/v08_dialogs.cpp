// The V-08's configuration and output dialogs.
#include "v08_dialogs.h"

#include <commctrl.h>

#include "qvx_module/calibration.h"
#include "v08_ids.h"

using namespace v08;
using qvxmod::ValueField;

namespace {

// Indexed by output; SliderText and FieldCode are given the value field, format list and slider
// together.
const ValueField kResetFields[kOutputs] = {{kConfigValue[0], kFormat[0], kConfigSlider[0]},
                                           {kConfigValue[1], kFormat[1], kConfigSlider[1]}};

// Any code but the current range's gives "V", even one that kRangeTable does not hold.
const char* Unit(WORD range) { return range == kCurrentRange ? "mA" : "V"; }

// The value ids and promptStrings follow the page order: reference 1, true 1, reference 2, true 2.
const qvxmod::OutputWizard kWizard = {
    .start = IDD_CAL_START,
    .select = IDD_CAL_SELECT,
    .reference1 = IDD_CAL_REFERENCE1,
    .true1 = IDD_CAL_TRUE1,
    .reference2 = IDD_CAL_REFERENCE2,
    .true2 = IDD_CAL_TRUE2,
    .result = IDD_CAL_RESULT,
    .instruction = IDC_CAL_INSTRUCTION,
    .outputList = IDC_CAL_OUTPUT,
    .prompt = IDC_CAL_PROMPT,
    .rangeText = IDC_CAL_UNIT,
    .value = {IDC_CAL_REFERENCE1, IDC_CAL_TRUE1, IDC_CAL_REFERENCE2, IDC_CAL_TRUE2},
    .resultText = IDC_CAL_RESULT,
    .factors = IDC_CAL_FACTORS,
    .instructionString = IDS_CAL_INSTRUCTION,
    .promptStrings = {IDS_CAL_REFERENCE1, IDS_CAL_TRUE1, IDS_CAL_REFERENCE2, IDS_CAL_TRUE2},
    .successString = IDS_CAL_SUCCESS,
    .failureString = IDS_CAL_ERROR,
};

}  // namespace

// ---------------------------------------------------------------- configuration

CV08Config::CV08Config(BYTE slot, CV08Module* module)
    : CConfigDialog(IDD_V08_CONFIG, slot, module, false), v08_(module) {}

void CV08Config::FillControls() {
  const CV08Module& m = *v08_;
  for (int n = 0; n < kOutputs; ++n) {
    // A stored code outside kRangeTable leaves entry at -1, and CB_SETCURSEL with -1 shows no
    // selection instead of a wrong range.
    int entry = -1;
    for (int i = 0; i < kRanges; ++i)
      if (kRangeTable[i].code == m.range[n]) entry = i;
    SendDlgItemMessage(kRangeList[n], CB_SETCURSEL, WPARAM(entry), 0);
    ShowUnit(n);
    // The limits go in before the position, because a trackbar confines its position to its
    // current range.
    SendDlgItemMessage(kConfigSlider[n], TBM_SETRANGEMIN, FALSE, 0);
    SendDlgItemMessage(kConfigSlider[n], TBM_SETRANGEMAX, TRUE, 4095);
    SendDlgItemMessage(kConfigSlider[n], TBM_SETPOS, TRUE, m.resetValue[n]);
    // ShowUnit has just selected the kPhysical entry, so the text is made in that mode. The reset
    // value is a raw code, hence the last argument.
    SetFieldText(kConfigValue[n],
                 qvxmod::TextFromCode(ScaleOf(m.range[n]), qvxmod::kPhysical, short(m.resetValue[n]), true));
  }
}

// kPhysical serves as display mode and as list index. Deleting the selected entry drops the
// selection, so it is set again; a range change therefore also returns the format to the physical
// unit.
void CV08Config::ShowUnit(int n) {
  SendDlgItemMessage(kFormat[n], CB_DELETESTRING, qvxmod::kPhysical, 0);
  SendDlgItemMessage(kFormat[n], CB_INSERTSTRING, qvxmod::kPhysical, LPARAM(Unit(v08_->range[n])));
  SendDlgItemMessage(kFormat[n], CB_SETCURSEL, qvxmod::kPhysical, 0);
}

void CV08Config::PickRange(int n) {
  const int entry = int(SendDlgItemMessage(kRangeList[n], CB_GETCURSEL, 0, 0));
  // The list index is the index into kRangeTable; CB_ERR (-1) leaves the range as it was.
  if (entry >= 0 && entry < kRanges) v08_->range[n] = kRangeTable[entry].code;
  ShowUnit(n);
  // The raw code stays and only its reading changes: 2048 is 5 V in 0 ... 10 V but 0 V in -10 ...
  // 10 V.
  ShowValue(n);
  CString hint;
  hint.LoadString(IDS_JUMPER_HINT);
  ::MessageBoxA(m_hWnd, hint, "", MB_OK | MB_ICONINFORMATION);
}

// Reads the slider, not resetValue, so a caller must have brought the slider up to date first.
void CV08Config::ShowValue(int n) {
  SetFieldText(kConfigValue[n], qvxmod::SliderText(this, kResetFields[n], ScaleOf(v08_->range[n]), true));
}

BOOL CV08Config::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  for (int n = 0; n < kOutputs; ++n) {
    if (code == CBN_SELCHANGE && id == kRangeList[n]) return PickRange(n), TRUE;
    if (code == CBN_SELCHANGE && id == kFormat[n]) return ShowValue(n), TRUE;
    if (id != kConfigValue[n]) continue;
    // EN_CHANGE also arrives when the program sets the text, so UserEdit() decides whether the
    // change is taken over.
    if (code == EN_CHANGE && UserEdit()) {
      const short value = qvxmod::FieldCode(this, kResetFields[n], ScaleOf(v08_->range[n]), true);
      v08_->resetValue[n] = WORD(value);
      // Only the slider follows while the user types; rewriting the field here would disturb the
      // input.
      SendDlgItemMessage(kConfigSlider[n], TBM_SETPOS, TRUE, value);
    } else if (code == EN_KILLFOCUS) {
      // On leaving the field its text is rewritten from the slider, in the selected format.
      ShowValue(n);
    }
    return TRUE;
  }
  return CConfigDialog::OnCommand(wParam, lParam);
}

void CV08Config::OnSlider(int id, UINT code) {
  for (int n = 0; n < kOutputs; ++n)
    if (id == kConfigSlider[n] && code != TB_ENDTRACK) {
      // The earlier notifications of a drag have already stored the position, so TB_ENDTRACK is
      // passed over.
      v08_->resetValue[n] = WORD(SendDlgItemMessage(kConfigSlider[n], TBM_GETPOS, 0, 0));
      ShowValue(n);
    }
}

void CV08Config::OnCalibration() { qvxmod::RunOutputCalibration(this, v08_, kWizard); }

// ---------------------------------------------------------------- output

CV08Output::CV08Output(BYTE slot, CV08Module* module)
    : CAnalogOutputDialog(IDD_V08_OUTPUT, slot, module,
                          {{kOutputValue[0], kFormat[0], kOutputSlider[0]}, {kOutputValue[1], kFormat[1], kOutputSlider[1]}},
                          IDC_OUT_SET, true),
      v08_(module) {}

// Looked up at each call, so it follows the module's present range; null for a code outside the
// table.
const qvxmod::CodeScale* CV08Output::Scale(int n) const { return ScaleOf(v08_->range[n]); }

// Null for the other ranges, whose unit the template's format list already holds as "V".
const char* CV08Output::UnitEntry(int n) const { return v08_->range[n] == kCurrentRange ? "mA" : nullptr; }

// ---------------------------------------------------------------- the module's dialogs

CConfigDialog* CV08Module::NewConfigDialog() { return new CV08Config(slot, this); }

// OpenIoChannels tests no result itself, so EndAccess() is asked after both channels and before a
// dialog is created.
CInOutDialog* CV08Module::NewInOutDialog() {
  OpenIoChannels();
  if (EndAccess() == 1) return nullptr;
  return new CV08Output(slot, this);
}
