// The configuration dialog: the EEPROM image in the module part's controls, transferred
// on OK, loaded from and saved to EEPROM value files through KRT1.
#include <cstring>

#include "qvx_module/module_dialogs.h"
#include "qvx_module/module_ids.h"
#include "qvx_module/plugin_app.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

using namespace qvxmod;

namespace {

// Shows the module's EEPROM image in controls and carries edits back. Fill goes from decoded
// fields to controls; Collect goes the other way, after which EncodeEeprom must rebuild the image
// before OK writes it to the module or Save stores it in a file. Load replaces the image and
// decodes it, but nothing reaches the module until OK. The dialog borrows the module object and
// deletes itself when its window is gone.
constexpr int kFileNameSize = 200;

// KRT1's results of LoadEepromValues and SaveEepromValues.
enum : WORD { kValuesDone = 0, kFileNotOpened = 2, kNoValueFile = 3, kWrongValueFile = 4 };

}  // namespace

// Load, Save and Calibration are found by the library's ids (OnCommand).
BEGIN_MESSAGE_MAP(CConfigDialog, CDialog)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CConfigDialog::CConfigDialog(UINT idd, BYTE slot, CSlotModule* module, bool collects)
    : CModuleDialog(idd), slot_(slot), module_(module), collects_(collects) {}

BOOL CConfigDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const DialogIds& ids = CPluginApp::Get().Ids();
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED) {
    if (id == ids.configLoad) return OnLoad(), TRUE;
    if (id == ids.configSave) return OnSave(), TRUE;
    if (id == ids.configCalibration) return OnCalibration(), TRUE;
    // Without collecting, the module's fields follow the controls at once, since Collect will do
    // nothing later; with it, the box is read only in Collect.
    if (id == ids.configResetInit && !collects_) {
      module_->resetInit = IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0;
      return TRUE;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CConfigDialog::SetCaptionTail(const CString& tail) {
  CPluginApp& app = CPluginApp::Get();
  SetWindowText(app.SlotCaption(slot_, app.Text(&PluginStrings::configTitle) + tail));
}

BOOL CConfigDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetCaptionTail("EEPROM");
  module_->configWindow = m_hWnd;
  module_->configOpen = 1;
  Fill();
  return TRUE;
}

void CConfigDialog::Fill() {
  const DialogIds& ids = CPluginApp::Get().Ids();
  CString type;
  type.Format("%d", int(module_->typeId));
  SetDlgItemText(ids.configType, type);
  SetDlgItemText(ids.configRevision, RevisionText(module_->revision));
  CheckDlgButton(ids.configResetInit, module_->resetInit == 1 ? BST_CHECKED : BST_UNCHECKED);
  FillControls();
}

void CConfigDialog::Collect() {
  // The fields are already current in this case, so OK and Save can call this unconditionally.
  if (!collects_) return;
  module_->resetInit = IsDlgButtonChecked(CPluginApp::Get().Ids().configResetInit) == BST_CHECKED ? 1 : 0;
  CollectControls();
}

void CConfigDialog::OnOK() {
  CPluginApp& app = CPluginApp::Get();
  const int answer = ::MessageBoxA(module_->configWindow, app.Text(&PluginStrings::transferQuestion), "",
                                   MB_YESNO | MB_ICONQUESTION);
  if (answer == IDYES) {
    // The order matters: controls to fields, fields to image words, image to the module, then the
    // check for a driver error raised by the write.
    Collect();
    module_->EncodeEeprom();
    module_->WriteImage();
    module_->EndAccess();
  }
  // The window is modeless, so it is destroyed rather than ended with EndDialog; answering No
  // discards the transfer but closes it as well.
  DestroyWindow();
}

void CConfigDialog::OnLoad() {
  // Loading goes into a local array, so a failed load leaves the module's image untouched.
  WORD words[kEepromWords] = {};
  char fileName[kFileNameSize + 1] = {};
  const WORD result = LoadEepromValues(kEepromWords, words, module_->EepromKey(), "", fileName);
  // The buffer has one byte beyond the name size, and this terminates the name even if all 200
  // characters were filled.
  fileName[kFileNameSize] = 0;
  switch (result) {
    case kValuesDone:
      std::memcpy(module_->image, words, sizeof words);
      module_->DecodeEeprom();
      Fill();
      SetCaptionTail(fileName);
      break;
    case kFileNotOpened:
      FileMessage(CPluginApp::Get().Text(&PluginStrings::fileNotOpened));
      break;
    case kNoValueFile:
    case kWrongValueFile:
      FileMessage(CPluginApp::Get().Text(&PluginStrings::notConfigFile));
      break;
    default:
      break;
  }
}

void CConfigDialog::OnSave() {
  // Saving updates the module's fields and image too, even if the file is then not written.
  Collect();
  module_->EncodeEeprom();
  WORD words[kEepromWords];
  std::memcpy(words, module_->image, sizeof words);
  char fileName[kFileNameSize + 1] = {};
  const WORD result = SaveEepromValues(kEepromWords, words, module_->EepromKey(), "", fileName);
  fileName[kFileNameSize] = 0;
  if (result == kValuesDone)
    SetCaptionTail(fileName);
  else if (result == kFileNotOpened)
    FileMessage(CPluginApp::Get().Text(&PluginStrings::fileError));
}

void CConfigDialog::FileMessage(const CString& text) { CPluginApp::Message(text); }

// The open flag is cleared first because DeleteSelf destroys this object and module_ with it.
void CConfigDialog::PostNcDestroy() {
  module_->configOpen = 0;
  DeleteSelf();
}
