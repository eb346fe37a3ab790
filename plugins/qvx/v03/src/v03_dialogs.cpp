// The V-03's configuration and input/output dialogs.
#include "v03_dialogs.h"

#include "qvx_module/bit_button.h"
#include "qvx_module/plugin_app.h"
#include "v03_ids.h"

using namespace v03;
using qvxmod::SetBitValue;
using qvxmod::ShowBitValue;

namespace {

// The trigger lists' entries: "intern", "extern positive", "extern negative".
enum { kIntern = 0, kExternPositive = 1, kExternNegative = 2 };

// The edge counts only with an external trigger: externalTrigger 1 with positiveEdge 0 gives 2,
// while externalTrigger 0 gives 0 whatever edge is stored.
int TriggerIndex(const Settings& s) { return s.externalTrigger == 0 ? kIntern : s.positiveEdge == 1 ? kExternPositive : kExternNegative; }

// The line of a bit button id of either dialog, -1 when none.
int LineOf(int id, int (*idOf)(int)) {
  // A search rather than a subtraction, because the ids do not run in line order: output button
  // 1039 is DIO-2 and 1002 is DIO-3.
  for (int n = 0; n < kLines; ++n)
    if (idOf(n) == id) return n;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------- configuration

BEGIN_MESSAGE_MAP(CV03Config, CConfigDialog)
ON_CONTROL_RANGE(BN_CLICKED, IDC_CFG_FIRST_BIT, IDC_CFG_LAST_BIT, OnBitButton)
END_MESSAGE_MAP()

CV03Config::CV03Config(BYTE slot, CV03Module* module) : CConfigDialog(IDD_V03_CONFIG, slot, module), v03_(module) {}

void CV03Config::FillControls() {
  // The stored flag means "not connected", so 0 shows as a checked box; CollectControls turns it
  // round again in the same way.
  for (int k = 0; k < kInterrupts; ++k) CheckDlgButton(IDC_CFG_INT0 + k, v03_->IntOff(k) == 0 ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessage(IDC_CFG_TRIGGER, CB_SETCURSEL, WPARAM(TriggerIndex(*v03_)), 0);
  for (int g = 0; g < kGroups; ++g)
    CheckDlgButton(IDC_CFG_GROUP0 + g, v03_->outputEnable[g] == 1 ? BST_CHECKED : BST_UNCHECKED);
  for (int n = 0; n < kLines; ++n) SetBitValue(this, ConfigBitId(n), v03_->resetLevel[n] ? 1 : 0);
}

void CV03Config::CollectControls() {
  for (int k = 0; k < kInterrupts; ++k) v03_->IntOff(k) = IsDlgButtonChecked(IDC_CFG_INT0 + k) == BST_CHECKED ? 0 : 1;
  // CB_GETCURSEL gives -1 when nothing is selected, which ends in the default branch.
  switch (int(SendDlgItemMessage(IDC_CFG_TRIGGER, CB_GETCURSEL, 0, 0))) {
    case kIntern: v03_->externalTrigger = 0; break;  // the edge stays as it was
    case kExternPositive: v03_->externalTrigger = 1, v03_->positiveEdge = 1; break;
    case kExternNegative: v03_->externalTrigger = 1, v03_->positiveEdge = 0; break;
    default: break;  // no selection: both as they were
  }
  for (int g = 0; g < kGroups; ++g) v03_->outputEnable[g] = IsDlgButtonChecked(IDC_CFG_GROUP0 + g) == BST_CHECKED ? 1 : 0;
  for (int n = 0; n < kLines; ++n) v03_->resetLevel[n] = qvxmod::BitValue(this, ConfigBitId(n));
}

void CV03Config::OnBitButton(UINT id) { ShowBitValue(this, int(id)); }

// ---------------------------------------------------------------- input/output

BEGIN_MESSAGE_MAP(CV03InOut, CInOutDialog)
ON_CONTROL_RANGE(BN_CLICKED, IDC_IO_FIRST_OUT, IDC_IO_LAST_OUT, OnOutputBit)
ON_CONTROL_RANGE(BN_CLICKED, IDC_IO_GROUP0, IDC_IO_GROUP0, OnGroupEnable)
ON_CONTROL_RANGE(BN_CLICKED, 1111, 1114, OnGroupEnable)
ON_CONTROL_RANGE(BN_CLICKED, IDC_IO_INT0, IDC_IO_INT0, OnInterrupt)
ON_CONTROL_RANGE(BN_CLICKED, 1095, 1097, OnInterrupt)
ON_CBN_SELCHANGE(IDC_IO_READ_MODE, OnReadMode)
ON_CBN_SELCHANGE(IDC_IO_TRIGGER, OnTrigger)
ON_BN_CLICKED(IDC_IO_SOFT_TRIGGER, OnSoftwareTrigger)
END_MESSAGE_MAP()

CV03InOut::CV03InOut(BYTE slot, CV03Module* module) : CInOutDialog(IDD_V03_INOUT, slot, module), v03_(module) {}

void CV03InOut::ShowGroup(int g, bool enabled) {
  // The group ids have a gap (1071, then 1111 to 1114), so the id comes from IoGroupId and not
  // from an offset.
  const int id = IoGroupId(g);
  CheckDlgButton(id, enabled ? BST_CHECKED : BST_UNCHECKED);
  CString caption;
  caption.LoadString(enabled ? IDS_OUTPUTS_ENABLED : IDS_OUTPUTS_DISABLED);
  SetDlgItemText(id, caption);
}

void CV03InOut::EnableTriggerControls(BOOL list, BOOL software) {
  if (CWnd* w = GetDlgItem(IDC_IO_TRIGGER)) w->EnableWindow(list);
  if (CWnd* w = GetDlgItem(IDC_IO_SOFT_TRIGGER)) w->EnableWindow(software);
}

void CV03InOut::SetUpChannels() {
  // The output buttons show the levels after reset of the EEPROM, not what the lines drive.
  for (int n = 0; n < kLines; ++n) SetBitValue(this, OutputBitId(n), v03_->resetLevel[n] ? 1 : 0);
  // ShowGroup sets check and caption together, so a group's text cannot differ from its state here
  // or after a click.
  for (int g = 0; g < kGroups; ++g) ShowGroup(g, v03_->outputEnable[g] == 1);
  SendDlgItemMessage(IDC_IO_READ_MODE, CB_SETCURSEL, 0, 0);
  // The list shows "intern" whatever the EEPROM says, as it is disabled in direct mode; OnReadMode
  // selects the stored trigger once "latch" is chosen.
  SendDlgItemMessage(IDC_IO_TRIGGER, CB_SETCURSEL, kIntern, 0);
  EnableTriggerControls(FALSE, FALSE);
  for (int k = 0; k < kInterrupts; ++k) CheckDlgButton(IoIntId(k), v03_->IntOff(k) == 0 ? BST_CHECKED : BST_UNCHECKED);
  // Comes last and fills the input indicators. readMode is 0 by now, set in NewInOutDialog, so
  // this reading is direct, as the read mode list shows.
  OnRead();
}

void CV03InOut::ReadAll() {
  for (int n = 0; n < kLines; ++n) {
    CString text;
    // The handle used for each line depends on readMode, so the same loop shows either live or
    // latched levels.
    text.Format("%d", int(v03_->ReadDioBit(n) & 0xFF));
    SetDlgItemText(InputId(n), text);
  }
}

void CV03InOut::CheckWrite() {
  // A result of 1 means that a board error was reported. The dialog is closing after that, so the
  // handlers call this as their last step.
  if (v03_->EndAccess() == 1) StopTimerAndClose();
}

void CV03InOut::OnOutputBit(UINT id) {
  const int n = LineOf(int(id), OutputBitId);
  // LineHandle would take -1 as an array index in front of the first handle, so an id without a
  // line has to end here.
  if (n < 0) return;
  // ShowBitValue updates the caption and returns the value, so the level sent is the one the
  // button now shows.
  const WORD value = ShowBitValue(this, int(id));
  v03_->WriteDioBit(n, BYTE(value));
  CheckWrite();
}

void CV03InOut::OnGroupEnable(UINT id) {
  for (int g = 0; g < kGroups; ++g) {
    if (IoGroupId(g) != int(id)) continue;
    const bool enabled = IsDlgButtonChecked(int(id)) == BST_CHECKED;
    ShowGroup(g, enabled);
    // The field has to change before the write, because WriteOutputEnable builds the byte for all
    // five groups from the fields.
    v03_->outputEnable[g] = enabled ? 1 : 0;
    v03_->WriteOutputEnable();
    CheckWrite();
    return;
  }
}

void CV03InOut::OnInterrupt(UINT id) {
  for (int k = 0; k < kInterrupts; ++k) {
    if (IoIntId(k) != int(id)) continue;
    // Stored inverted as in the configuration dialog, and before the write, which sends all four
    // flags at once.
    v03_->IntOff(k) = IsDlgButtonChecked(int(id)) == BST_CHECKED ? 0 : 1;
    v03_->WriteInterruptControl();
    CheckWrite();
    return;
  }
}

void CV03InOut::OnReadMode() {
  const int mode = int(SendDlgItemMessage(IDC_IO_READ_MODE, CB_GETCURSEL, 0, 0));
  // Without the test, no selection (-1) would become 65535 and count as latched, since any value
  // but 0 does.
  v03_->readMode = WORD(mode < 0 ? 0 : mode);
  if (v03_->readMode == 0) {
    EnableTriggerControls(FALSE, FALSE);
    return;
  }
  // Only the controls follow the stored trigger; nothing is sent to the module until OnTrigger
  // runs.
  const int trigger = TriggerIndex(*v03_);
  SendDlgItemMessage(IDC_IO_TRIGGER, CB_SETCURSEL, WPARAM(trigger), 0);
  // The software trigger button is usable only with the internal trigger.
  EnableTriggerControls(TRUE, trigger == kIntern);
}

void CV03InOut::OnTrigger() {
  switch (int(SendDlgItemMessage(IDC_IO_TRIGGER, CB_GETCURSEL, 0, 0))) {
    case kIntern: v03_->externalTrigger = 0; EnableTriggerControls(TRUE, TRUE); break;
    case kExternPositive: v03_->externalTrigger = 1, v03_->positiveEdge = 1; EnableTriggerControls(TRUE, FALSE); break;
    case kExternNegative: v03_->externalTrigger = 1, v03_->positiveEdge = 0; EnableTriggerControls(TRUE, FALSE); break;
    default: break;  // no selection: nothing changes
  }
  // Reached without a selection too; the fields are then unchanged and their value is sent again.
  v03_->WriteTriggerControl();
  CheckWrite();
}

void CV03InOut::OnSoftwareTrigger() {
  v03_->TriggerSoftware();
  CheckWrite();
}
