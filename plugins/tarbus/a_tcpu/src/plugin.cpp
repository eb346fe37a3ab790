// a_tcpu's application object and exports: the entry KRT32 calls for a CPU module, the
// library's pre-translation of KRT32's messages, and the dummy.
#include <afxwin.h>

#include "propsheet_orb.h"
#include "win32/export.h"

namespace {
CCpuPluginApp theApp;
}  // namespace

KRT_API HWND WINAPI a_tcpu(DWORD board, DWORD boardType, DWORD slot, DWORD layer, DWORD pageFlags, DWORD) {
  const HWND parent = tarbus::CallerMainWindow();
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return OpenCpuSheet(parent, WORD(board), boardType, WORD(slot), WORD(layer), pageFlags);
}

KRT_API BOOL WINAPI a_tcpu_filter_msg(MSG* msg) { return tarbus::FilterMessage(msg); }

KRT_API DWORD WINAPI a_tcpu_dummy(DWORD x) { return x; }
