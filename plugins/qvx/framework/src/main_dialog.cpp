// The slot's main dialog: the module's name, description and picture, and the buttons that
// open its two child dialogs and reset its driver.
#include "qvx_module/module_dialogs.h"
#include "qvx_module/module_ids.h"
#include "qvx_module/plugin_app.h"

using namespace qvxmod;

BEGIN_MESSAGE_MAP(CMainDialog, CDialog)
ON_BN_CLICKED(IDC_MAIN_INOUT, OnInOut)
ON_BN_CLICKED(IDC_MAIN_CONFIG, OnConfiguration)
ON_BN_CLICKED(IDC_MAIN_RESET_MDD, OnResetMdd)
ON_BN_CLICKED(IDC_MAIN_EXIT, OnExit)
ON_WM_CLOSE()
END_MESSAGE_MAP()

BOOL CModuleDialog::MakeOrDelete(CWnd* parent) {
  bool gone = false;
  gone_ = &gone;
  if (Create(idd_, parent)) {
    gone_ = nullptr;
    return TRUE;
  }
  if (!gone) delete this;
  return FALSE;
}

void CModuleDialog::DeleteSelf() {
  if (gone_) *gone_ = true;
  delete this;
}

CMainDialog::CMainDialog(BYTE slot, CSlotModule* module) : CModuleDialog(IDD_MAIN_DIALOG), slot_(slot), module_(module) {}

CMainDialog::~CMainDialog() {
  CPluginApp::Get().slotOpen[slot_] = 0;
  delete module_;
}

BOOL CMainDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CPluginApp& app = CPluginApp::Get();
  SetWindowText(app.SlotCaption(slot_, app.Text(&PluginStrings::assistantTitle)));
  SetDlgItemText(IDC_MAIN_DESCRIPTION, app.Text(&PluginStrings::description));
  if (font_.CreatePointFont(200, "Arial"))
    if (CWnd* model = GetDlgItem(IDC_MAIN_MODEL)) model->SetFont(&font_);
  SetDlgItemText(IDC_MAIN_MODEL, app.Text(&PluginStrings::modelName));
  if (app.constants.strings.inOutButton) SetDlgItemText(IDC_MAIN_INOUT, app.Text(&PluginStrings::inOutButton));
  module_->mainWindow = m_hWnd;
  module_->ReadOpenChannels();
  module_->EndAccess();
  if (module_->openChannels != 0) {
    CPluginApp::Message(app.Text(&PluginStrings::openChannels));
    EnableChildButtons(FALSE);
  }
  return TRUE;
}

void CMainDialog::EnableChildButtons(BOOL enable) {
  if (CWnd* b = GetDlgItem(IDC_MAIN_CONFIG)) b->EnableWindow(enable);
  if (CWnd* b = GetDlgItem(IDC_MAIN_INOUT)) b->EnableWindow(enable);
}

void CMainDialog::OnInOut() {
  if (ChildOpen()) return;
  module_->ReadEeprom();
  if (module_->EndAccess() == 1) return;
  module_->DecodeEeprom();
  module_->NewInOutDialog()->MakeOrDelete(this);
}

void CMainDialog::OnConfiguration() {
  if (ChildOpen()) return;
  module_->ReadEeprom();
  if (module_->EndAccess() == 1) return;
  module_->DecodeEeprom();
  module_->NewConfigDialog()->MakeOrDelete(this);
}

void CMainDialog::OnResetMdd() {
  if (ChildOpen()) {
    CPluginApp::Message(CPluginApp::Get().Text(&PluginStrings::closeWindows));
    return;
  }
  module_->ResetDriver();
  if (module_->EndAccess() == 0) EnableChildButtons(TRUE);
}
