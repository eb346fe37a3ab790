// The common controls: one include for every control's styles, messages and records
// (image lists, tree view, list view and its header, tab, status bar, progress bar,
// trackbar, up-down, IP address, date-time picker, tooltips), and the notification codes
// they share. Every class is registered when the window manager starts, so
// InitCommonControls(Ex) only confirms that they are there.
#pragma once

#include "winuser.h"
#include "wingdi.h"
#include "user/cc_notify.h"

#define LVN_FIRST (0U - 100U)
#define HDN_FIRST (0U - 300U)
#define TVN_FIRST (0U - 400U)

// ---- InitCommonControlsEx ----
typedef struct tagINITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_DATE_CLASSES 0x00000100
#define ICC_USEREX_CLASSES 0x00000200
#define ICC_COOL_CLASSES 0x00000400
#define ICC_INTERNET_CLASSES 0x00000800
#define ICC_PAGESCROLLER_CLASS 0x00001000
#define ICC_NATIVEFNTCTL_CLASS 0x00002000
#define ICC_STANDARD_CLASSES 0x00004000
#define ICC_LINK_CLASS 0x00008000

KRT_BEGIN_EXPORTS
void WINAPI InitCommonControls(void);
// FALSE (ERROR_INVALID_PARAMETER) for a null record or a wrong dwSize.
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);
KRT_END_EXPORTS

#include "user/cc_imagelist.h"
#include "user/cc_header.h"
#include "user/cc_treeview.h"
#include "user/cc_listview.h"
#include "user/cc_datetime.h"
#include "user/cc_ipaddress.h"
#include "user/cc_progress.h"
#include "user/cc_status.h"
#include "user/cc_tab.h"
#include "user/cc_tooltip.h"
#include "user/cc_trackbar.h"
#include "user/cc_updown.h"
