#include "chm_app.h"

#include "chf_file.h"
#include "chm_api.h"
#include "chm_channel.h"
#include "qvxw32.h"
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

// Registered with the board library and given to every start and reset.
void CALLBACK ErrorCallback() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  ChmOnBoardError(theApp);
}

}  // namespace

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
  if (!LoadTypeRegistry("ChanAid1.dll")) {
    CString text;
    text.Format("Unable to load 'ChanAid1.dll'\r\nGetLastError() = %lu", GetLastError());
    AfxMessageBox(text, MB_ICONSTOP);
  }
  return CWinApp::InitInstance();
}

// Replaces the configuration by the file's (an empty path: an empty, unnamed one).
KRT_API int WINAPI chm_init_config(const char* path) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  qv8_set_error_handling(&ErrorCallback);
  return ChmReadConfig(theApp, path);
}

// Writes the configuration to the file at path.
KRT_API int WINAPI chm_save_config(const char* path) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return ChmWriteConfig(theApp, path);
}

// Closes the named channel when it is open: 0, 2 for an unknown name, 3 when its board is
// not configured, 9 when the board library reported an error.
KRT_API int WINAPI chm_close_channel(const char* name) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const int index = name ? theApp.FindChannelByName(name) : -1;
  if (index < 0) return 2;
  return ChmCloseChannel(theApp, theApp.m_channels.ElementAt(index));
}

// The pending board error (class * 256 + code, 0 when none), shown in a box unless flags
// bit 1 is set and cleared unless bit 0 is set.
KRT_API int WINAPI chm_get_error_handler(unsigned flags, const char* caption) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return ChmErrorHandler(theApp, flags, caption);
}

// The text of a result code; for 9 that of the kept board error, which is cleared.
KRT_API int WINAPI chm_get_error_string(int code, char* buffer) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  ChmErrorString(theApp, code, buffer);
  return 0;
}
