// a_tdefault: the window KRT32 opens for a Tarbus module that has no plug-in of its own. It
// shows the module's identity as the driver library reports it: the module information and
// the production record of EEPROM area 27.
#include <afxwin.h>

#include <map>
#include <tuple>

#include "orbw32.h"
#include "user/resource.h"
#include "win32/module.h"

namespace {

constexpr int IDD_TDEFAULT = 100;
constexpr int IDC_IDENTITY = 1000;

using namespace user::dlg;

const user::DialogItem kItems[] = {
    EditText(IDC_IDENTITY, {7, 7, 226, 112}, ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL),
    PushButton("Close", IDCANCEL, {183, 125, 50, 14}),
};
const user::DialogTemplate kWindow = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE | DS_SETFONT,
    .rect = {0, 0, 240, 146},
    .caption = "Tarbus module",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kItems,
};
const user::DialogEntry kDialogs[] = {{IDD_TDEFAULT, &kWindow}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

constexpr char kOrb[] = "orbw32.dll";
const w32::LazyProc<decltype(::orb_get_module_info)> orb_get_module_info_(kOrb, "orb_get_module_info");
const w32::LazyProc<decltype(::orb_open_eeprom)> orb_open_eeprom_(kOrb, "orb_open_eeprom");
const w32::LazyProc<decltype(::orb_read_eeprom_area)> orb_read_eeprom_area_(kOrb, "orb_read_eeprom_area");
const w32::LazyProc<decltype(::orb_close_eeprom)> orb_close_eeprom_(kOrb, "orb_close_eeprom");
const w32::LazyProc<decltype(::orb_clear_error)> orb_clear_error_(kOrb, "orb_clear_error");
const w32::LazyProc<decltype(::orb_get_error_message)> orb_get_error_message_(kOrb, "orb_get_error_message");

constexpr WORD kProductionArea = 27;
constexpr DWORD kProductionSize = 22;

WORD U16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
DWORD U32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
bool IsLetter(BYTE c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The driver's text for a failed call, with its code.
CString ErrorText(DWORD result) {
  WORD code = LOWORD(result);
  char text[256] = {};
  WORD length = sizeof text - 1;  // a text that fills its buffer stays terminated
  orb_get_error_message_(code, &length, text);
  orb_clear_error_();
  CString s;
  if (length > 0)
    s.Format("error 0x%04X: %s", code, text);
  else
    s.Format("error 0x%04X", code);
  return s;
}

// What the driver library tells of the module at the position, one line each.
CString Identity(WORD board, WORD slot, WORD layer) {
  CString text;
  text.Format("Board %hu, slot %hu, layer %hu\r\n\r\n", board, slot, layer);
  if (!orb_get_module_info_) return text + "The driver library ORBW32 is not available.";

  BYTE info[12] = {};
  DWORD result = orb_get_module_info_(board, slot, layer, info);
  if (LOWORD(result) != 0) return text + "The module cannot be read (" + ErrorText(result) + ").";
  CString line;
  WORD version = U16(info + 6);
  line.Format("Module type: %hu (0x%04hX)\r\nVariant: %u\r\nVersion: %C.%u\r\nInfo words: 0x%04hX 0x%04hX\r\n",
              U16(info), U16(info), unsigned(info[2]), char(LOBYTE(version)), unsigned(HIBYTE(version)),
              U16(info + 8), U16(info + 10));
  text += line;

  BYTE record[kProductionSize] = {};
  orb_open_eeprom_(board, slot, layer, 0);
  result = orb_read_eeprom_area_(board, slot, layer, kProductionArea, 0, kProductionSize, record, 0);
  CString production;
  if (LOWORD(result) == 0) {
    char state[12] = {};
    for (int i = 0; i < 11 && record[10 + i] != 0; ++i) state[i] = char(record[10 + i]);
    if (!IsLetter(record[10])) state[0] = 0;
    production.Format("Serial number: %lu\r\nProduction date: %.4u-%.2u-%.2u\r\nProduction state: %s\r\n"
                      "Production record version: %hu",
                      U32(record + 2), unsigned(U16(record + 8)), unsigned(record[7]), unsigned(record[6]), state,
                      U16(record));
  } else {
    production = "No production record (" + ErrorText(result) + ").";
  }
  orb_close_eeprom_(board, slot, layer, 0);
  orb_clear_error_();
  return text + production;
}

using Position = std::tuple<WORD, WORD, WORD>;

// One window per module position; it deletes itself when destroyed.
class CModuleWindow : public CDialog {
 public:
  static std::map<Position, CModuleWindow*>& Open() {
    static std::map<Position, CModuleWindow*> open;
    return open;
  }

  explicit CModuleWindow(Position at) : at_(at) {}

  BOOL Show() {
    if (!Create(IDD_TDEFAULT)) return FALSE;
    auto [board, slot, layer] = at_;
    CString title;
    title.Format("Tarbus module - Board %hu Slot %hu Layer %hu", board, slot, layer);
    SetWindowText(title);
    SetDlgItemText(IDC_IDENTITY, Identity(board, slot, layer));
    Open()[at_] = this;
    return TRUE;
  }

 protected:
  void OnOK() override { DestroyWindow(); }
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override {
    auto it = Open().find(at_);
    if (it != Open().end() && it->second == this) Open().erase(it);
    delete this;
  }

 private:
  Position at_;
};

class CTDefaultApp : public CWinApp {
 public:
  BOOL InitInstance() override { return TRUE; }
};

CTDefaultApp theApp;

}  // namespace

// The module's window at (board, slot, layer); the open one when there is one.
KRT_API HWND WINAPI a_tdefault(DWORD board, DWORD boardType, DWORD slot, DWORD layer, DWORD, DWORD) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  Position at{LOWORD(board), LOWORD(slot), LOWORD(layer)};
  auto it = CModuleWindow::Open().find(at);
  if (it != CModuleWindow::Open().end() && ::IsWindow(it->second->m_hWnd)) return it->second->m_hWnd;
  auto* window = new CModuleWindow(at);
  if (!window->Show()) {  // no window was made
    delete window;
    return nullptr;
  }
  return window->m_hWnd;
}

// The calling thread's pre-translation under the library's state, so that the window's
// dialog keys work in the caller's message loop.
KRT_API BOOL WINAPI a_tdefault_filter_msg(MSG* msg) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return msg != nullptr && AfxPreTranslateMessage(msg);
}
