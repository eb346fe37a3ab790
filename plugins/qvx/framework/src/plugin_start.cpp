// The module form of the application object: its factory and the entry that installs the
// slot's driver and opens the main dialog.
#include "qvx_module/module_dialogs.h"
#include "qvx_module/module_ids.h"
#include "qvx_module/plugin_app.h"
#include "qvx_module/qvx_driver.h"

CPluginApp::CPluginApp(const qvxmod::PluginConstants& c, ModuleFactory factory) : CPluginApp(c) {
  factory_ = factory;
  registerResources_ = &qvxmod::RegisterFrameworkResources;
}

HWND CPluginApp::Start(int slotArg, const char* mddDir) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const WORD slot = WORD(slotArg);
  if (slot > 10 || !factory_) return nullptr;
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

