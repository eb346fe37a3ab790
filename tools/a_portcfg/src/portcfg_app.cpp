// A_PORTCFG's application object and its two exports: the serial-interface sheet of an
// interface position, and the message filter KRT32's chain calls.
#include <cstdlib>

#include "interface_logic.h"
#include "kernel_driver.h"
#include "portcfg_sheet.h"
#include "qvxw32.h"

namespace portcfg {

namespace {

// Keeps at most one sheet per interface position, in a linked list headed by the application
// object. a_portcfg_start looks the position up and either brings its open window to the front or
// reads the interface into a record and hands that to a new sheet, which owns it from then on. A
// sheet leaves the list in its destructor, and ExitInstance destroys those that remain. g_app is
// set by the application object's constructor, so Get works only after theApp has been
// constructed.
CPortCfgApp* g_app = nullptr;

uint16_t ReadBoardWord(uint16_t slot, uint16_t word) { return qv8_read_eeprom_copy(slot, word); }

bool OnWindows95Line() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  return ::GetVersionExA(&info) && info.dwPlatformId == 1;
}

// The entry's steps that judge the interface afresh each time its sheet is shown.
bool ReadInterface(PortInterface& ifc) {
  // Board, slot and index share one number: board 1, slot 3, index 2 gives 0x10302. Slot and index
  // must stay below 256 for the keys to differ.
  ifc.interfaceKey = ifc.board * 0x10000u + ifc.slot * 0x100u + ifc.interfaceIndex;
  ifc.state = 0;
  ReadConfigurationList(ifc);
  if (!DetectInterface(ifc, ReadBoardWord)) return false;
  if (!ReadDeviceConfig(ifc)) return false;
  return CheckKernelDriver(ifc);
}

}  // namespace

CPortCfgApp::CPortCfgApp() : CWinApp("A_PORTCFG") { g_app = this; }

CPortCfgApp& CPortCfgApp::Get() { return *g_app; }

int CPortCfgApp::ExitInstance() {
  while (m_sheets) {
    CMainPropSheet* sheet = m_sheets;
    if (sheet->m_hWnd && ::IsWindow(sheet->m_hWnd)) sheet->DestroyWindow();
    // A sheet whose window went deletes itself and leaves the list.
    if (m_sheets == sheet) delete sheet;
  }
  return CWinApp::ExitInstance();
}

CMainPropSheet* CPortCfgApp::Find(uint32_t board, uint32_t slot, uint32_t index) const {
  for (CMainPropSheet* s = m_sheets; s; s = s->m_next)
    if (s->m_ifc->board == board && s->m_ifc->slot == slot && s->m_ifc->interfaceIndex == index) return s;
  return nullptr;
}

void CPortCfgApp::Link(CMainPropSheet* sheet) {
  sheet->m_next = m_sheets;
  m_sheets = sheet;
}

void CPortCfgApp::Unlink(CMainPropSheet* sheet) {
  for (CMainPropSheet** at = &m_sheets; *at; at = &(*at)->m_next)
    if (*at == sheet) {
      *at = sheet->m_next;
      sheet->m_next = nullptr;
      return;
    }
}

namespace {
CPortCfgApp theApp;
}  // namespace

}  // namespace portcfg

using portcfg::CMainPropSheet;
using portcfg::CPortCfgApp;
using portcfg::PortInterface;

extern "C" KRT_API HWND WINAPI a_portcfg_start(WORD board, WORD boardType, WORD slot, WORD subSlot) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (portcfg::OnWindows95Line()) {
    ::MessageBoxA(::GetActiveWindow(), "The Quorva communication driver\ndoes not support\nWINDOWS 95 or WINDOWS 98",
                  "ERROR", MB_OK);
    return nullptr;
  }
  CPortCfgApp& app = CPortCfgApp::Get();
  CMainPropSheet* sheet = app.Find(board, slot, subSlot);
  if (sheet && sheet->m_windowOpen && sheet->m_hWnd && ::IsWindow(sheet->m_hWnd)) {
    sheet->SetActiveWindow();
    sheet->SetForegroundWindow();
    return sheet->m_hWnd;
  }
  PortInterface* ifc = sheet ? sheet->m_ifc : static_cast<PortInterface*>(std::calloc(1, sizeof(PortInterface)));
  if (!ifc) return nullptr;
  if (!sheet) {
    ifc->board = board;
    ifc->slot = slot;
    ifc->interfaceIndex = subSlot;
    ifc->boardType = boardType;
    ifc->driver = INVALID_HANDLE_VALUE;
    ifc->port = INVALID_HANDLE_VALUE;
  }
  if (!portcfg::ReadInterface(*ifc)) {
    // An existing sheet still owns its record, so only a record allocated in this call is freed.
    if (!sheet) portcfg::FreeInterface(ifc);
    return nullptr;
  }
  if (!sheet) {
    sheet = new CMainPropSheet(CWnd::GetActiveWindow(), ifc);
    app.Link(sheet);
  }
  // In wizard mode Show deletes the sheet and returns null, so the pointer must not be used
  // afterwards.
  return sheet->Show();
}

extern "C" KRT_API BOOL WINAPI a_portcfg_filter_msg(MSG* msg) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // A modeless sheet lives on the caller's message loop, so its dialog keys depend on messages
  // passing through here.
  return msg != nullptr && AfxPreTranslateMessage(msg);
}
