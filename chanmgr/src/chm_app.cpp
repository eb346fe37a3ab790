#include "chm_app.h"

#include "chf_file.h"
#include "chm_api.h"
#include "qvxw32.h"

namespace {

CChmApp theApp;

// Registered with the board library and given to every start and reset: a board error
// is now pending.
void CALLBACK ErrorCallback() { theApp.m_errorPending = 1; }

}  // namespace

CChmApp& ChmApp() { return theApp; }

CChmApp::CChmApp() : CWinApp("QVXCHM") {}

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
