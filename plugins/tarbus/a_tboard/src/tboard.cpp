// a_tboard: the application object and the two exports, the entry KRT32 calls for a
// carrier's central-chip node and the library's pre-translation of KRT32's messages.
#include <afxwin.h>

#include "tarbus/frame.h"
#include "tboard_resource.h"
#include "tboard_sheet.h"

namespace {

CTarbusPluginApp a_tboard_app(IDI_TBOARD);

}  // namespace

// (board, central-chip slot, layer, -, -, carrier type): the sheet's window, or 0 when none
// was made.
KRT_API HWND WINAPI a_tboard(DWORD board, DWORD slot, DWORD layer, DWORD, DWORD, DWORD carrierType) {
  const HWND parent = tarbus::CallerMainWindow();
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return tarbus::OpenSheet<CPropsheetTBoard>(parent, board, carrierType, slot, layer);
}

KRT_API BOOL WINAPI a_tboard_filter_msg(MSG* msg) { return tarbus::FilterMessage(msg); }
