// a_inspect: the PC debug window of a board, one per board.
#include <afxwin.h>

#include <map>

#include "user/resource.h"

namespace {

constexpr int IDD_INSPECT = 100;
constexpr int IDC_TEXT = 1000;

using namespace user::dlg;

const user::DialogItem kItems[] = {
    EditText(IDC_TEXT, {7, 7, 226, 62}, ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL),
    PushButton("Close", IDCANCEL, {183, 75, 50, 14}),
};
const user::DialogTemplate kWindow = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE | DS_SETFONT,
    .rect = {0, 0, 240, 96},
    .caption = "PC Debug",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kItems,
};
const user::DialogEntry kDialogs[] = {{IDD_INSPECT, &kWindow}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

// One window per board; it deletes itself when destroyed.
class CInspectWindow : public CDialog {
 public:
  static std::map<WORD, CInspectWindow*>& Open() {
    static std::map<WORD, CInspectWindow*> open;
    return open;
  }

  explicit CInspectWindow(WORD board) : board_(board) {}

  BOOL Show(WORD boardType) {
    if (!Create(IDD_INSPECT)) return FALSE;
    CString title, text;
    title.Format("PC Debug - Board %hu", board_);
    text.Format("PC debug of board %hu (board type %hu)\r\nNothing to show.", board_, boardType);
    SetWindowText(title);
    SetDlgItemText(IDC_TEXT, text);
    Open()[board_] = this;
    return TRUE;
  }

 protected:
  void OnOK() override { DestroyWindow(); }
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override {
    auto it = Open().find(board_);
    if (it != Open().end() && it->second == this) Open().erase(it);
    delete this;
  }

 private:
  WORD board_;
};

class CInspectApp : public CWinApp {
 public:
  BOOL InitInstance() override { return TRUE; }
};

CInspectApp theApp;

}  // namespace

// The PC debug window of board `item`; the open one when there is one.
KRT_API HWND WINAPI pc_debug(DWORD boardType, DWORD item, char* folder, DWORD, DWORD) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  WORD board = LOWORD(item);
  auto it = CInspectWindow::Open().find(board);
  if (it != CInspectWindow::Open().end() && ::IsWindow(it->second->m_hWnd)) return it->second->m_hWnd;
  auto* window = new CInspectWindow(board);
  if (!window->Show(LOWORD(boardType))) {  // no window was made
    delete window;
    return nullptr;
  }
  return window->m_hWnd;
}

// The calling thread's pre-translation under the library's state, so that the window's
// dialog keys work in the caller's message loop.
KRT_API BOOL WINAPI a_inspect_filter_msg(MSG* msg) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return msg != nullptr && AfxPreTranslateMessage(msg);
}
