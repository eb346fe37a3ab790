// The V-29's configuration and output dialogs.
#include "v29_dialogs.h"

#include <commctrl.h>

#include "v29_ids.h"

using namespace v29;
using qvxmod::ValueField;

namespace {

// Carries the module's settings into the configuration dialog's controls and back, and opens the
// driver channels ahead of the output dialog. While the configuration dialog is open its two
// sliders hold the counts, and text and format list are only a view of them. A typed text moves
// the slider; leaving the field, choosing a format or moving the slider writes the text anew from
// the slider. FillControls and CollectControls copy between these controls and the module object
// behind v29_.
const ValueField kResetFields[kOutputs] = {{kConfigValue[0], kFormat[0], kSlider[0]},
                                           {kConfigValue[1], kFormat[1], kSlider[1]}};

// The range stands for the four radio buttons 1014 to 1017 of B2 and B3, so no other control may
// get an id between them.
bool IsJumper(int id) {
  return id == IDC_CFG_B1 || id == IDC_CFG_B4 || (id >= IDC_CFG_B2_12 && id <= IDC_CFG_B3_23);
}

}  // namespace

// ---------------------------------------------------------------- configuration

CV29Config::CV29Config(BYTE slot, CV29Module* module) : CConfigDialog(IDD_V29_CONFIG, slot, module), v29_(module) {}

void CV29Config::FillControls() {
  const CV29Module& m = *v29_;
  CheckDlgButton(IDC_CFG_B1, m.jumperB1 == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_CFG_B4, m.jumperB4 == 1 ? BST_CHECKED : BST_UNCHECKED);
  // Only a stored 1 selects 1-2. The values 0, 2 and 3 all show as 2-3, and CollectControls then
  // saves them as 2.
  CheckRadioButton(IDC_CFG_B2_12, IDC_CFG_B2_23, m.jumperB2 == 1 ? IDC_CFG_B2_12 : IDC_CFG_B2_23);
  CheckRadioButton(IDC_CFG_B3_12, IDC_CFG_B3_23, m.jumperB3 == 1 ? IDC_CFG_B3_12 : IDC_CFG_B3_23);
  for (int n = 0; n < kOutputs; ++n) {
    // The range must be set before the position: a trackbar limits its position to the range,
    // which is 0 to 100 by default.
    SendDlgItemMessage(kSlider[n], TBM_SETRANGEMIN, FALSE, kScale.min);
    SendDlgItemMessage(kSlider[n], TBM_SETRANGEMAX, TRUE, kScale.max);
    SendDlgItemMessage(kFormat[n], CB_SETCURSEL, qvxmod::kPhysical, 0);
    SetFieldText(kConfigValue[n], qvxmod::TextFromCode(&kScale, qvxmod::kPhysical, m.outputAfterReset[n], false));
    SendDlgItemMessage(kSlider[n], TBM_SETPOS, TRUE, m.outputAfterReset[n]);
  }
}

void CV29Config::CollectControls() {
  CV29Module& m = *v29_;
  m.jumperB1 = IsDlgButtonChecked(IDC_CFG_B1) == BST_CHECKED ? 1 : 0;
  m.jumperB4 = IsDlgButtonChecked(IDC_CFG_B4) == BST_CHECKED ? 1 : 0;
  m.jumperB2 = IsDlgButtonChecked(IDC_CFG_B2_12) == BST_CHECKED ? 1 : 2;
  m.jumperB3 = IsDlgButtonChecked(IDC_CFG_B3_12) == BST_CHECKED ? 1 : 2;
  // The count is taken from the slider and not from the text, which is rounded: count 1 reads as
  // 0.000 V but is still saved as 1.
  for (int n = 0; n < kOutputs; ++n) m.outputAfterReset[n] = short(SendDlgItemMessage(kSlider[n], TBM_GETPOS, 0, 0));
}

void CV29Config::ShowValue(int n) {
  SetFieldText(kConfigValue[n], qvxmod::SliderText(this, kResetFields[n], &kScale, false));
}

BOOL CV29Config::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  for (int n = 0; n < kOutputs; ++n) {
    if (id == kFormat[n] && code == CBN_SELCHANGE) return ShowValue(n), TRUE;
    if (id != kConfigValue[n]) continue;
    // An edit control sends EN_CHANGE for text set by the program too, hence the UserEdit()
    // condition. Converting the shown text back would lose counts: 1 shows as 0.000, which
    // converts to 0.
    if (code == EN_CHANGE && UserEdit())
      SendDlgItemMessage(kSlider[n], TBM_SETPOS, TRUE, qvxmod::FieldCode(this, kResetFields[n], &kScale, false));
    else if (code == EN_KILLFOCUS || code == EN_MAXTEXT)
      ShowValue(n);
    return TRUE;
  }
  // The hint does not undo the click; the new button state stays and is what CollectControls
  // reads.
  if (code == BN_CLICKED && IsJumper(id)) {
    CString hint;
    hint.LoadString(IDS_JUMPER_HINT);
    ::MessageBoxA(m_hWnd, hint, "", MB_OK | MB_ICONINFORMATION);
    return TRUE;
  }
  return CConfigDialog::OnCommand(wParam, lParam);
}

void CV29Config::OnSlider(int id, UINT code) {
  for (int n = 0; n < kOutputs; ++n)
    if (id == kSlider[n] && code != TB_ENDTRACK) ShowValue(n);
}

// ---------------------------------------------------------------- output

CV29Output::CV29Output(BYTE slot, CV29Module* module)
    : CAnalogOutputDialog(IDD_V29_OUTPUT, slot, module,
                          {{kOutputValue[0], kFormat[0], kSlider[0]}, {kOutputValue[1], kFormat[1], kSlider[1]}},
                          IDC_OUT_SET, false) {}

// ---------------------------------------------------------------- the module's dialogs

CConfigDialog* CV29Module::NewConfigDialog() { return new CV29Config(slot, this); }

CInOutDialog* CV29Module::NewInOutDialog() {
  OpenIoChannels();
  // OpenIoChannels looks at no result itself, so this is where a failed open is noticed;
  // OpenOwnInOut accepts the null pointer.
  if (EndAccess() == 1) return nullptr;
  return new CV29Output(slot, this);
}
