// A window's menu, keyboard accelerators and cursors. The menu objects themselves
// (CreateMenu, AppendMenu ...) are data of the resource layer (user/menu_data.h).
#pragma once

#include "user/menu_data.h"
#include "winuser.h"

// ---- TrackPopupMenu ----
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L
#define TPM_RECURSE 0x0001L

typedef struct tagTPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;

// The class of popup-menu windows.
#define WC_MENU_POPUP "#32768"

KRT_BEGIN_EXPORTS

BOOL WINAPI SetMenu(HWND hwnd, HMENU menu);
HMENU WINAPI GetMenu(HWND hwnd);
BOOL WINAPI DrawMenuBar(HWND hwnd);
// Popup menus as windows of ours, submenus cascading; TPM_RETURNCMD returns the command
// instead of posting WM_COMMAND to the owner.
BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
BOOL WINAPI EndMenu();
// The screen rectangle of item `item` (by position) of the window's menu bar (`menu` being
// its menu) or of a popup menu shown now.
BOOL WINAPI GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rect);

int WINAPI TranslateAcceleratorA(HWND hwnd, HACCEL accel, LPMSG msg);

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
BOOL WINAPI DestroyCursor(HCURSOR cursor);

KRT_END_EXPORTS

#define TranslateAccelerator TranslateAcceleratorA
#define LoadCursor LoadCursorA

KRT_BEGIN_EXPORTS
namespace user {

// What a cursor handle stands for: a predefined cursor (its IDC_ number, 32512 for the
// arrow...) or a cursor resource of a module (the .cur file's bytes); the display turns
// it into its own cursor shape.
struct CursorShape {
  WORD systemId = 0;
  const unsigned char* data = nullptr;
  DWORD size = 0;
};
bool GetCursorShape(HCURSOR cursor, CursorShape* shape);
// Whether the cursor shown now is the wait cursor (IDC_WAIT), as tests read it.
bool IsWaitCursorShown();

// The popup-menu window the calling thread shows now, or null.
HWND ActivePopupMenuWindow();
// The menu it shows, or null.
HMENU ActivePopupMenu();

}  // namespace user
KRT_END_EXPORTS
