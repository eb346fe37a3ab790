// The plug-in's application object, its filter and the contexts' channel handles.
#include <afxwin.h>

#include "a_tmodule.h"
#include "orbw32.h"
#include "tarbus/frame.h"
#include "win32/module.h"

namespace {

CTarbusPluginApp* g_app = nullptr;  // each plug-in has its own copy of the frame

constexpr char kOrb[] = "orbw32.dll";
const w32::LazyProc<decltype(::orb_open_channel)> OrbOpenChannel(kOrb, "orb_open_channel");
const w32::LazyProc<decltype(::orb_close_channel)> OrbCloseChannel(kOrb, "orb_close_channel");

// The driver library's code for "not started", given when it cannot be bound at all.
constexpr WORD kDriverLibraryMissing = 0x0101;

thread_local HWND t_openingParent = nullptr;

}  // namespace

CTarbusPluginApp::CTarbusPluginApp(UINT icon) : iconId(icon) { g_app = this; }

CTarbusPluginApp& CTarbusPluginApp::Get() { return *g_app; }

BOOL CTarbusPluginApp::InitInstance() {
  sheetIcon = LoadIcon(iconId);
  Inita_tmodule();  // a_tmodule's pages find their templates through this state's chain
  return CWinApp::InitInstance();
}

namespace tarbus {

BOOL FilterMessage(MSG* msg) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (!msg) return FALSE;
  CWinThread* thread = AfxGetThread();
  return thread ? thread->PreTranslateMessage(msg) : FALSE;
}

HWND CallerMainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

void SetOpeningParent(HWND parent) { t_openingParent = parent; }
HWND OpeningParent() { return t_openingParent; }

WORD OpenChannel(DWORD driver, DWORD size, const void* record, DWORD* handle, OrbChannelCallback callback,
                 void* user) {
  if (*handle != 0) CloseChannel(handle);
  if (!OrbOpenChannel) return kDriverLibraryMissing;
  return WORD(OrbOpenChannel(driver, size, record, callback, user, handle));
}

WORD CloseChannel(DWORD* handle) {
  WORD code = 0;
  if (*handle != 0 && OrbCloseChannel) code = WORD(OrbCloseChannel(handle));
  *handle = 0;
  return code;
}

void CloseChannels(DWORD* handles, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (handles[i] != 0) CloseChannel(&handles[i]);
}

}  // namespace tarbus
