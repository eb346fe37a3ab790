// The input/output dialog: the module part's channels read once or every period, the
// next reading starting one period after the previous one ended.
#include "qvx_module/module_dialogs.h"
#include "qvx_module/module_ids.h"
#include "qvx_module/plugin_app.h"

using namespace qvxmod;

// Its buttons are found by the library's ids (OnCommand).
BEGIN_MESSAGE_MAP(CInOutDialog, CDialog)
ON_WM_TIMER()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CInOutDialog::CInOutDialog(UINT idd, BYTE slot, CSlotModule* module)
    : CModuleDialog(idd), slot_(slot), module_(module), timerId_(slot), periodMs_(CPluginApp::Get().constants.timerMs) {}

BOOL CInOutDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const DialogIds& ids = CPluginApp::Get().Ids();
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED) {
    if (id == ids.ioAuto) return OnAuto(), TRUE;
    if (id == ids.ioRead) return OnRead(), TRUE;
    if (id == ids.ioExit) return StopTimerAndClose(), TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CInOutDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CPluginApp& app = CPluginApp::Get();
  SetWindowText(app.SlotCaption(slot_, app.Text(&PluginStrings::ioTitle)));
  module_->ioOpen = 1;
  SetUpChannels();
  return TRUE;
}

void CInOutDialog::OnAuto() {
  // Stopping first makes either change of the box start from no running timer.
  KillTimer(timerId_);
  const DialogIds& ids = CPluginApp::Get().Ids();
  const bool automatic = IsDlgButtonChecked(ids.ioAuto) == BST_CHECKED;
  if (CWnd* read = GetDlgItem(ids.ioRead)) read->EnableWindow(!automatic);
  // A period of 0 means no automatic reading, though the Read button is still disabled while the
  // box is checked.
  if (automatic && periodMs_) SetTimer(timerId_, periodMs_);
}

void CInOutDialog::OnRead() {
  ReadAll();
  // The close is posted so that this handler returns before the window and the object go away.
  if (module_->EndAccess() == 1) PostMessage(WM_CLOSE);
}

void CInOutDialog::OnTimer(UINT_PTR id) {
  if (id != timerId_) {
    CDialog::OnTimer(id);
    return;
  }
  // The timer works as a one-shot: a slow reading cannot pile up ticks, and no tick arrives while
  // EndAccess has its error box open. After an error it stays stopped.
  KillTimer(timerId_);
  ReadAll();
  if (module_->EndAccess() == 1) {
    PostMessage(WM_CLOSE);
    return;
  }
  SetTimer(timerId_, periodMs_);
}

void CInOutDialog::StopTimerAndClose() {
  KillTimer(timerId_);
  DestroyWindow();
}

// The reset releases the driver's channels in one go, and EndAccess then shows an error it may
// have left.
void CInOutDialog::TearDownChannels() {
  module_->ResetDriver();
  module_->EndAccess();
}

void CInOutDialog::PostNcDestroy() {
  // Needs module_, so it runs before DeleteSelf; the open flag falls only after the channels are
  // torn down.
  TearDownChannels();
  module_->ioOpen = 0;
  DeleteSelf();
}
