// The slot's main dialog: the module's name, description and picture, and the buttons that
// open its two child dialogs and reset its driver.
#include "qvx_module/module_dialogs.h"
#include "qvx_module/module_ids.h"
#include "qvx_module/plugin_app.h"

using namespace qvxmod;

// The buttons are found by the library's ids (OnCommand).
BEGIN_MESSAGE_MAP(CMainDialog, CDialog)
ON_WM_CLOSE()
END_MESSAGE_MAP()

BOOL CModuleDialog::MakeOrDelete(CWnd* parent) {
  // Create can fail after the window existed, in which case PostNcDestroy has already deleted this
  // object. The flag lives on the stack so that it can still be read then; DeleteSelf sets it
  // through gone_.
  bool gone = false;
  gone_ = &gone;
  if (Create(idd_, parent)) {
    // The flag goes out of scope on return, so a later DeleteSelf must not write through the
    // pointer.
    gone_ = nullptr;
    return TRUE;
  }
  // Only the local may be tested here, as members could belong to a deleted object.
  if (!gone) delete this;
  return FALSE;
}

void CModuleDialog::SetFieldText(int id, const CString& text) {
  // Setting an edit's text sends change notifications synchronously; writingField_ marks them as
  // the program's own. Restoring the old value instead of false keeps the mark through nested
  // calls.
  const bool outer = writingField_;
  writingField_ = true;
  SetDlgItemText(id, text);
  writingField_ = outer;
}

BOOL CModuleDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // A slider passes its window in lParam; a scroll message from the dialog's own scroll bar has
  // none and takes the normal path.
  if (message == WM_HSCROLL && lParam) {
    OnSlider(::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)), LOWORD(wParam));
    if (result) *result = 0;
    return TRUE;
  }
  return CDialog::OnWndMsg(message, wParam, lParam, result);
}

void CModuleDialog::DeleteSelf() {
  if (gone_) *gone_ = true;
  delete this;
}

CMainDialog::CMainDialog(BYTE slot, CSlotModule* module)
    : CModuleDialog(UINT(CPluginApp::Get().Ids().mainDialog)), slot_(slot), module_(module) {}

BOOL CMainDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const DialogIds& ids = CPluginApp::Get().Ids();
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED) {
    if (id == ids.mainInOut) return OnInOut(), TRUE;
    if (id == ids.mainConfig) return OnConfiguration(), TRUE;
    if (id == ids.mainResetMdd) return OnResetMdd(), TRUE;
    if (id == ids.mainExit) return OnExit(), TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

CMainDialog::~CMainDialog() {
  // The slot is freed for the application, then the module part closes its channels while its
  // object still exists, and the owned module goes last.
  CPluginApp::Get().slotOpen[slot_] = 0;
  module_->CloseAllChannels();
  delete module_;
}

BOOL CMainDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CPluginApp& app = CPluginApp::Get();
  CString model = app.Text(&PluginStrings::modelName), description = app.Text(&PluginStrings::description),
          ending = app.Text(&PluginStrings::assistantTitle);
  const bool own = module_->MainTexts(&model, &description, &ending);
  SetWindowText(app.SlotCaption(slot_, ending));
  const DialogIds& ids = app.Ids();
  // A module part's empty text keeps the template's, whereas the library's string is set even when
  // empty.
  if (!own || !description.IsEmpty()) SetDlgItemText(ids.mainDescription, description);
  if (font_.CreatePointFont(200, "Arial"))
    if (CWnd* modelStatic = GetDlgItem(ids.mainModel)) modelStatic->SetFont(&font_);
  if (!own || !model.IsEmpty()) SetDlgItemText(ids.mainModel, model);
  if (app.constants.strings.inOutButton) SetDlgItemText(ids.mainInOut, app.Text(&PluginStrings::inOutButton));
  module_->mainWindow = m_hWnd;
  module_->ReadOpenChannels();
  module_->EndAccess();
  // Channels already open on this slot block both child dialogs until a Reset MDD succeeds. The
  // count is read before OpenRegisterChannels, so the module's own register channels are not taken
  // for foreign ones.
  if (module_->openChannels != 0) {
    CPluginApp::Message(app.Text(&PluginStrings::openChannels));
    EnableChildButtons(FALSE);
  }
  module_->OpenRegisterChannels();
  return TRUE;
}

void CMainDialog::EnableChildButtons(BOOL enable) {
  const DialogIds& ids = CPluginApp::Get().Ids();
  if (CWnd* b = GetDlgItem(ids.mainConfig)) b->EnableWindow(enable);
  if (CWnd* b = GetDlgItem(ids.mainInOut)) b->EnableWindow(enable);
}

void CMainDialog::OnInOut() {
  if (ChildOpen()) return;
  if (module_->OpenOwnInOut(this)) return;
  // The image is read afresh at each opening, so unsaved edits of an earlier configuration dialog
  // do not carry over; after a driver error it is not decoded.
  module_->ReadEeprom();
  if (module_->EndAccess() == 1) return;
  module_->DecodeEeprom();
  // A module part that finds its channels unusable makes no dialog.
  if (CInOutDialog* dialog = module_->NewInOutDialog()) dialog->MakeOrDelete(this);
}

void CMainDialog::OnConfiguration() {
  if (ChildOpen()) return;
  module_->ReadEeprom();
  if (module_->EndAccess() == 1) return;
  module_->DecodeEeprom();
  // The result can be ignored: the dialog owns itself, and a failed creation has already deleted
  // it.
  if (CConfigDialog* dialog = module_->NewConfigDialog()) dialog->MakeOrDelete(this);
}

void CMainDialog::OnResetMdd() {
  // A reset would release channels that an open child still uses, so it is refused while one is
  // open.
  if (ChildOpen()) {
    CPluginApp::Message(CPluginApp::Get().Text(&PluginStrings::closeWindows));
  } else {
    module_->ResetDriver();
    // The buttons come back only after a reset without a driver error.
    if (module_->EndAccess() == 0) EnableChildButtons(TRUE);
  }
  module_->OpenRegisterChannels();
}
