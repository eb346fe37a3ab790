#include "chm_app.h"

#include "chm_api.h"
#include "chm_channel.h"
#include "chm_paths.h"
#include "win32/module.h"

namespace {

CChmApp theApp;

// The library's extension-module record and the link that puts its resources and
// run-time classes into the chain of the module state that loaded it.
AFX_EXTENSION_MODULE extensionModule;
CDynLinkLibrary* callerLink = nullptr;

BOOL LibraryEntry(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!AfxInitExtensionModule(extensionModule, instance)) return 0;
    callerLink = new CDynLinkLibrary(extensionModule);
  } else if (reason == DLL_PROCESS_DETACH) {
    // Unloaded while the process goes on: take the link out of the caller's chain. At
    // process exit the caller's state may already be gone; the link then stays.
    if (!reserved) delete callerLink;
    callerLink = nullptr;
    AfxTermExtensionModule(extensionModule, FALSE);
  }
  return 1;
}

}  // namespace

void CALLBACK ChmErrorCallback() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  ChmOnBoardError(theApp);
}

KRT_DLLMAIN(LibraryEntry);

CChmApp& ChmApp() { return theApp; }

CChmApp::CChmApp() : CWinApp("QVXCHM") { ChmCloseOnDelete(*this); }

BOOL CChmApp::InitInstance() {
  m_errorPending = 0;
  m_moduleTypes.RemoveAll();
  m_deviceTypes.RemoveAll();
  chm_init_config("");
  m_modified = 0;
  FillDeviceTypes();
  // ChanAid1 is installed beside QVXCHM: a user program elsewhere finds it there.
  if (!LoadTypeRegistry("ChanAid1.dll") && !LoadTypeRegistry(ChmLibraryFolder() + "ChanAid1.dll")) {
    CString text;
    text.Format("Unable to load 'ChanAid1.dll'\r\nGetLastError() = %lu", GetLastError());
    AfxMessageBox(text, MB_ICONSTOP);
  }
  return CWinApp::InitInstance();
}
