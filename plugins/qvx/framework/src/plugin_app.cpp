// The plug-in's application object, its entry and its filter.
#include "qvx_module/plugin_app.h"

#include "qvx_module/module_dialogs.h"
#include "qvx_module/qvx_driver.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

namespace {

CPluginApp* g_app = nullptr;  // each plug-in has its own copy of the framework

}  // namespace

BEGIN_MESSAGE_MAP(CPluginApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CPluginApp::CPluginApp(const qvxmod::PluginConstants& c, ModuleFactory factory) : constants(c), factory_(factory) {
  g_app = this;
}

CPluginApp& CPluginApp::Get() { return *g_app; }

BOOL CPluginApp::InitInstance() {
  qvxmod::RegisterFrameworkResources();
  for (int s = 0; s < qvxmod::kSlots; ++s) {
    slotOpen[s] = 0;
    slotWindow[s] = nullptr;
  }
  return CWinApp::InitInstance();
}

void CPluginApp::OnHelp() { ShowHelpFile("krt32.chm", constants.helpTopic, 0); }

CString CPluginApp::Text(UINT qvxmod::PluginStrings::*role) const {
  CString text;
  text.LoadString(constants.strings.*role);
  return text;
}

CString CPluginApp::SlotCaption(int slot, const CString& tail) const {
  CString caption = Text(&qvxmod::PluginStrings::slotWord);
  caption.AppendFormat(" %d: ", slot);
  return caption + tail;
}

void CPluginApp::Message(const CString& text) {
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION | (Get().constants.taskModalBoxes ? MB_TASKMODAL : 0u));
}

HWND CPluginApp::Start(int slotArg, const char* mddDir) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const WORD slot = WORD(slotArg);
  if (slot > 10) return nullptr;
  if (slotOpen[slot]) return slotWindow[slot];
  if (!qvxw::Available()) return nullptr;  // no driver library: nothing can be installed

  CSlotModule* module = factory_();
  module->slot = BYTE(slot);
  module->mddDir = mddDir ? mddDir : "";
  module->SetTitle(SlotCaption(slot, Text(&qvxmod::PluginStrings::errorTitle)));
  if (module->InstallDriver() == 1) {
    module->CloseAllChannels();
    delete module;
    return nullptr;
  }
  if (constants.eepromAtEntry) {
    module->ReadEeprom();
    module->DecodeEeprom();
  }

  ++slotOpen[slot];
  auto* dialog = new CMainDialog(BYTE(slot), module);
  if (!dialog->MakeOrDelete(nullptr)) return nullptr;  // the dialog closed the slot again
  slotWindow[slot] = dialog->m_hWnd;
  return dialog->m_hWnd;
}

BOOL CPluginApp::FilterMessage(MSG* msg) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return msg != nullptr && AfxPreTranslateMessage(msg);
}
