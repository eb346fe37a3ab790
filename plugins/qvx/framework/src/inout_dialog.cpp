// The input/output dialog: the module part's channels read once or every period, the
// next reading starting one period after the previous one ended.
#include "qvx_module/module_dialogs.h"
#include "qvx_module/module_ids.h"
#include "qvx_module/plugin_app.h"

using namespace qvxmod;

BEGIN_MESSAGE_MAP(CInOutDialog, CDialog)
ON_BN_CLICKED(IDC_IO_AUTO, OnAuto)
ON_BN_CLICKED(IDC_IO_READ, OnRead)
ON_BN_CLICKED(IDC_IO_EXIT, StopTimerAndClose)
ON_WM_TIMER()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CInOutDialog::CInOutDialog(UINT idd, BYTE slot, CSlotModule* module)
    : CModuleDialog(idd), slot_(slot), module_(module), timerId_(slot), periodMs_(CPluginApp::Get().constants.timerMs) {}

BOOL CInOutDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CPluginApp& app = CPluginApp::Get();
  SetWindowText(app.SlotCaption(slot_, app.Text(&PluginStrings::ioTitle)));
  module_->ioOpen = 1;
  SetUpChannels();
  return TRUE;
}

void CInOutDialog::OnAuto() {
  KillTimer(timerId_);
  const bool automatic = IsDlgButtonChecked(IDC_IO_AUTO) == BST_CHECKED;
  if (CWnd* read = GetDlgItem(IDC_IO_READ)) read->EnableWindow(!automatic);
  if (automatic && periodMs_) SetTimer(timerId_, periodMs_);
}

void CInOutDialog::OnRead() {
  ReadAll();
  if (module_->EndAccess() == 1) PostMessage(WM_CLOSE);
}

void CInOutDialog::OnTimer(UINT_PTR id) {
  if (id != timerId_) {
    CDialog::OnTimer(id);
    return;
  }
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

void CInOutDialog::TearDownChannels() {
  module_->ResetDriver();
  module_->EndAccess();
}

void CInOutDialog::PostNcDestroy() {
  TearDownChannels();
  module_->ioOpen = 0;
  DeleteSelf();
}
