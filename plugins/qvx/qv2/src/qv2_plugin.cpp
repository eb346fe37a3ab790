// A_QV2: the lab board QVX-2's digital and analog I/O, one modeless dialog per kind, over
// the base driver's channels at KRT32's QV2 task. Not on the module framework: it has no
// slot, EEPROM, help or configuration.
#include <afxwin.h>

#include "board_io.h"
#include "qv2_dialogs.h"
#include "qvx_module/qvx_driver.h"
#include "qvx_module/routines.h"
#include "win32/export.h"

namespace {

using namespace qv2;

// The library has no main window: a dialog it makes without a parent has no owner.
class CQv2App : public CWinApp {
 public:
  CQv2App() : CWinApp("A_QV2") {}
  CWnd* GetMainWnd() override { return m_pMainWnd; }
};
CQv2App theApp;

// What an entry opens before its dialog: false when it must return 0.
bool OpenDout() {
  g_boardIo.OpenDigitalOutputs();
  if (g_boardIo.ShowErrors() != 1) return true;
  // What did open is closed again, so that no channel stays open on the board.
  CBoardIo::CloseOpen(g_boardIo.doutBit, 8);
  CBoardIo::CloseOpen(&g_boardIo.control, 1);
  return false;
}

bool OpenDin() {
  g_boardIo.OpenDigitalInputs();
  if (g_boardIo.ShowErrors() != 1) return true;
  CBoardIo::CloseOpen(&g_boardIo.din, 1);
  return false;
}

// The board's variant, 0 to 3; false after a reported error or for another variant.
bool CheckVariant() {
  BYTE present = 0, variant = 0, revision = 0;
  qvxw::qv2_card_check(&present, &variant, &revision);
  if (g_boardIo.ShowErrors() == 1) return false;
  g_boardIo.variant = variant;
  return variant <= 3;
}

bool OpenAout() {
  if (!CheckVariant()) return false;
  const WORD range = g_boardIo.variant == 1 ? 101 : 102;
  g_boardIo.OpenAnalogOutput(0, range, kUncorrected);
  g_boardIo.OpenAnalogOutput(1, range, kUncorrected);
  return true;
}

template <class Dialog>
HWND Entry(DialogKind kind, DWORD task, bool (*open)()) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (g_dialogs.open[kind]) return g_dialogs.window[kind];
  if (!qvxw::Available()) return nullptr;
  g_boardIo.mddTask = WORD(task);
  if (!open()) return nullptr;
  auto* dialog = new Dialog;
  if (!dialog->m_hWnd) {
    delete dialog;
    return nullptr;
  }
  g_dialogs.open[kind] = 1;
  g_dialogs.window[kind] = dialog->m_hWnd;
  return dialog->m_hWnd;
}

}  // namespace

KRT_API HWND WINAPI a_qv2_dout(DWORD, DWORD task, char*, DWORD, DWORD) {
  return Entry<CDoutDialog>(kDout, task, &OpenDout);
}

KRT_API HWND WINAPI a_qv2_din(DWORD, DWORD task, char*, DWORD, DWORD) {
  return Entry<CDinDialog>(kDin, task, &OpenDin);
}

KRT_API HWND WINAPI a_qv2_aout(DWORD, DWORD task, char*, DWORD, DWORD) {
  return Entry<CAoutDialog>(kAout, task, &OpenAout);
}

KRT_API HWND WINAPI a_qv2_ain(DWORD, DWORD task, char*, DWORD, DWORD) {
  return Entry<CAinDialog>(kAin, task, &CheckVariant);
}

KRT_API BOOL WINAPI a_qv2_filter_msg(MSG* msg) { return qvxmod::FilterMessage(msg); }
