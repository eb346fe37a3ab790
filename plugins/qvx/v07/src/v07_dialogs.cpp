// The V-07/B's configuration and output dialogs.
#include "v07_dialogs.h"

#include "qvx_module/bit_button.h"
#include "qvx_module/output_bit.h"
#include "v07_ids.h"

using namespace v07;
using qvxmod::SetBitValue;

// ---------------------------------------------------------------- configuration

CV07Config::CV07Config(BYTE slot, CV07Module* module) : CConfigDialog(IDD_V07_CONFIG, slot, module), v07_(module) {}

void CV07Config::FillControls() {
  // Any value of enableAfterReset other than 1 shows as unchecked.
  CheckDlgButton(IDC_CFG_ENABLE, v07_->enableAfterReset == 1 ? BST_CHECKED : BST_UNCHECKED);
  // A variant the module does not know (from a foreign file) selects neither.
  CheckDlgButton(IDC_CFG_TLP521, v07_->optocoupler == kTlp521 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_CFG_TLP627, v07_->optocoupler == kTlp627 ? BST_CHECKED : BST_UNCHECKED);
  // Bit k of the word sets DOUT-k's button. 0x0003, for instance, turns on the buttons 1011 and
  // 1014, as ConfigBitId skips the ids between them.
  for (int k = 0; k < kOutputs; ++k) SetBitValue(this, ConfigBitId(k), (v07_->resetLevels >> k) & 1);
}

void CV07Config::CollectControls() {
  v07_->enableAfterReset = IsDlgButtonChecked(IDC_CFG_ENABLE) == BST_CHECKED ? 1 : 0;
  // Without a checked TLP521 button the result is kTlp627, also when neither button is checked, as
  // for a stored variant of 2 to 7.
  v07_->optocoupler = IsDlgButtonChecked(IDC_CFG_TLP521) == BST_CHECKED ? kTlp521 : kTlp627;
  // The word is built from 0, so a button that is off clears its bit: DOUT-0 and DOUT-2 on give
  // 0x0005.
  WORD levels = 0;
  for (int k = 0; k < kOutputs; ++k)
    if (qvxmod::BitValue(this, ConfigBitId(k))) levels |= WORD(1u << k);
  v07_->resetLevels = levels;
}

BOOL CV07Config::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED) {
    if (id == IDC_CFG_TLP521 || id == IDC_CFG_TLP627) {
      // What the chosen variant needs; the choice itself is taken when the fields are stored.
      CString text;
      text.LoadString(id == IDC_CFG_TLP521 ? IDS_TLP521 : IDS_TLP627);
      ::MessageBoxA(m_hWnd, text, "", MB_OK | MB_ICONINFORMATION);
      return TRUE;
    }
    // The ids are compared one by one because they are not contiguous: 1012 and 1013 (Save and
    // Load) lie between DOUT-0's 1011 and DOUT-1's 1014 and have to reach the base class.
    for (int k = 0; k < kOutputs; ++k)
      if (id == ConfigBitId(k)) return qvxmod::ShowBitValue(this, id), TRUE;
  }
  return CConfigDialog::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------- output

CV07Output::CV07Output(BYTE slot, CV07Module* module) : CInOutDialog(IDD_V07_OUTPUT, slot, module), v07_(module) {}

void CV07Output::ShowEnable(bool enabled) {
  // CheckDlgButton sends no BN_CLICKED, so showing the state does not write the enable register.
  CheckDlgButton(IDC_OUT_ENABLE, enabled ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(IDC_OUT_ENABLE, enabled ? "Outputs enabled" : "Outputs disabled");
}

void CV07Output::SetUpChannels() {
  for (int k = 0; k < kOutputs; ++k) {
    const BYTE v = v07_->ReadChannelByte(BYTE(k));
    CheckDlgButton(IDC_OUT_FIRST + k, v);
    CString text;
    text.Format("%d", int(v));
    SetDlgItemText(IDC_OUT_FIRST + k, text);
  }
  const DWORD enabled = v07_->ReadEnable();
  // One EndAccess covers the 16 output reads and the enable read. The close is posted, not sent,
  // so the controls still exist for ShowEnable below.
  if (v07_->EndAccess() == 1) PostMessage(WM_CLOSE);
  ShowEnable(enabled == 1);
}

BOOL CV07Output::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED) {
    if (id == IDC_OUT_ENABLE) {
      const bool enabled = IsDlgButtonChecked(id) == BST_CHECKED;
      v07_->WriteEnable(enabled ? 1 : 0);
      ShowEnable(enabled);
      if (v07_->EndAccess() == 1) PostMessage(WM_CLOSE);
      return TRUE;
    }
    // These ids are contiguous, so the offset is the channel: 1010 is DOUT-3.
    if (id >= IDC_OUT_FIRST && id <= IDC_OUT_LAST) return qvxmod::OnOutputBit(this, v07_, id, BYTE(id - IDC_OUT_FIRST)), TRUE;
  }
  return CInOutDialog::OnCommand(wParam, lParam);
}
