// The class library with windows: application and threads, message maps, CWnd, dialogs
// and the control classes, over the classes of afx.h.
#pragma once

#include "afx.h"
#include "mfc/types.h"
#include "mfc/cmdtarget.h"
#include "mfc/dc.h"
#include "mfc/gdiobj.h"
#include "mfc/menu.h"
#include "mfc/wnd.h"
#include "mfc/wndmsg.h"
#include "mfc/app.h"
#include "mfc/dialog.h"
#include "mfc/ctrls.h"

// Every library built on the class library gets this start hook (see mfc/app.h): it
// starts the application object of the library's own module state, if it has one.
extern "C" __attribute__((visibility("default"), used)) inline BOOL krt_app_entry(HINSTANCE hInstance,
                                                                                 DWORD dwReason, LPVOID) {
  return mfc::ModuleAppEntry(AfxGetStaticModuleState(), hInstance, dwReason);
}
#include "mfc/frame.h"
