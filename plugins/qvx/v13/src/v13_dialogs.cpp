// The V-13's configuration and output dialogs.
#include "v13_dialogs.h"

#include "qvx_module/bit_button.h"
#include "qvx_module/output_bit.h"
#include "v13_ids.h"

using namespace v13;
using qvxmod::SetBitValue;

// ---------------------------------------------------------------- configuration

CV13Config::CV13Config(BYTE slot, CV13Module* module) : CConfigDialog(IDD_V13_CONFIG, slot, module), v13_(module) {}

void CV13Config::FillControls() {
  SendDlgItemMessage(IDC_CFG_MODE, CB_SETCURSEL, WPARAM(v13_->operationMode), 0);
  // Bit n belongs to DOUT-n: levels of 0x05 show 1 on DOUT-0 and DOUT-2 and 0 on the rest.
  for (int n = 0; n < kRelays; ++n) SetBitValue(this, ConfigBitId(n), (v13_->resetOutputs >> n) & 1);
}

void CV13Config::CollectControls() {
  // No selection is a mode outside the list, which is stored as "Output enable".
  v13_->operationMode = BYTE(SendDlgItemMessage(IDC_CFG_MODE, CB_GETCURSEL, 0, 0));
  BYTE levels = 0;
  for (int n = 0; n < kRelays; ++n)
    if (qvxmod::BitValue(this, ConfigBitId(n))) levels |= BYTE(1u << n);
  v13_->resetOutputs = levels;
}

void CV13Config::FileMessage(const CString& text) { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }

BOOL CV13Config::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  // The ids have a gap (1013, then 1016 to 1022), so each is compared instead of a range. A click
  // only refreshes the button's text; the level is read in CollectControls.
  if (HIWORD(wParam) == BN_CLICKED)
    for (int n = 0; n < kRelays; ++n)
      if (id == ConfigBitId(n)) return qvxmod::ShowBitValue(this, id), TRUE;
  return CConfigDialog::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------- output

CV13Output::CV13Output(BYTE slot, CV13Module* module) : CInOutDialog(IDD_V13_OUTPUT, slot, module), v13_(module) {}

void CV13Output::SetUpChannels() {
  SendDlgItemMessage(IDC_OUT_MODE, CB_SETCURSEL, WPARAM(v13_->operationMode), 0);
  for (int n = 0; n < kRelays; ++n) SetBitValue(this, IDC_OUT_FIRST + n, (v13_->resetOutputs >> n) & 1);
}

BOOL CV13Output::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // These ids run without a gap, so the distance from the first is the relay: 1017 is DOUT-3.
  if (code == BN_CLICKED && id >= IDC_OUT_FIRST && id <= IDC_OUT_LAST)
    return qvxmod::OnOutputBit(this, v13_, id, BYTE(id - IDC_OUT_FIRST)), TRUE;
  if (code == CBN_SELCHANGE && id == IDC_OUT_MODE) {
    // The mode's index goes to the control channel; the module object keeps the EEPROM's.
    UpdateData(TRUE);
    v13_->WriteControlByte(BYTE(SendDlgItemMessage(IDC_OUT_MODE, CB_GETCURSEL, 0, 0)));
    // Posted, not sent, so the dialog closes only after this handler has returned.
    if (v13_->EndAccess() == 1) PostMessage(WM_CLOSE);
    return TRUE;
  }
  return CInOutDialog::OnCommand(wParam, lParam);
}
