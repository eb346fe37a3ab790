// a_iopeek: the IO Peek window of a board, one per board.
#include <afxwin.h>

#include <map>

#include "user/resource.h"

namespace {

constexpr int IDD_IOPEEK = 100;
constexpr int IDC_TEXT = 1000;

using namespace user::dlg;

const user::DialogItem kItems[] = {
    EditText(IDC_TEXT, {7, 7, 226, 62}, ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL),
    PushButton("Close", IDCANCEL, {183, 75, 50, 14}),
};
const user::DialogTemplate kWindow = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE | DS_SETFONT,
    .rect = {0, 0, 240, 96},
    .caption = "IO Peek",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kItems,
};
const user::DialogEntry kDialogs[] = {{IDD_IOPEEK, &kWindow}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

// One window per board; it deletes itself when destroyed.
class CIoPeekWindow : public CDialog {
 public:
  static std::map<WORD, CIoPeekWindow*>& Open() {
    static std::map<WORD, CIoPeekWindow*> open;
    return open;
  }

  explicit CIoPeekWindow(WORD board) : board_(board) {}

  BOOL Show(DWORD boardType, WORD slot, WORD layer) {
    if (!Create(IDD_IOPEEK)) return FALSE;
    CString title, text;
    title.Format("IO Peek - Board %hu", board_);
    text.Format("IO Peek of board %hu (board type %lu), slot %hu, layer %hu\r\nNothing to show.", board_, boardType,
                slot, layer);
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

class CIoPeekApp : public CWinApp {
 public:
  BOOL InitInstance() override { return TRUE; }
};

CIoPeekApp theApp;

}  // namespace

// The IO Peek window of the board; the open one when there is one.
KRT_API HWND WINAPI a_iopeek(DWORD board, DWORD boardType, DWORD slot, DWORD layer, DWORD, DWORD) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto it = CIoPeekWindow::Open().find(LOWORD(board));
  if (it != CIoPeekWindow::Open().end() && ::IsWindow(it->second->m_hWnd)) return it->second->m_hWnd;
  auto* window = new CIoPeekWindow(LOWORD(board));
  if (!window->Show(boardType, LOWORD(slot), LOWORD(layer))) {  // no window was made
    delete window;
    return nullptr;
  }
  return window->m_hWnd;
}

// The calling thread's pre-translation under the library's state, so that the window's
// dialog keys work in the caller's message loop.
KRT_API BOOL WINAPI a_iopeek_filter_msg(MSG* msg) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return msg != nullptr && AfxPreTranslateMessage(msg);
}
