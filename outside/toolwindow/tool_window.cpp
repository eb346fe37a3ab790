/*
 * Keeps a map from key to modeless dialog, so that a repeated request gets the window already
 * open. On a miss, toolwindow::Open collects title and text, then creates and registers a dialog.
 * Closing it leads through DestroyWindow to PostNcDestroy, which drops the entry and frees the
 * object.
 */
#include "tool_window.h"

#include <map>

#include "user/resource.h"

namespace {

constexpr int IDD_TOOL_WINDOW = 100;

using namespace user::dlg;

const user::DialogItem kItems[] = {
    EditText(toolwindow::kTextId, {7, 7, 226, 112}, ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL),
    PushButton("Close", IDCANCEL, {183, 125, 50, 14}),
};
const user::DialogTemplate kWindow = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE | DS_SETFONT,
    .rect = {0, 0, 240, 146},
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kItems,
};
const user::DialogEntry kDialogs[] = {{IDD_TOOL_WINDOW, &kWindow}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

class CToolWindow : public CDialog {
 public:
  static std::map<uint64_t, CToolWindow*>& Open() {
    static std::map<uint64_t, CToolWindow*> open;
    return open;
  }

  explicit CToolWindow(uint64_t key) : key_(key) {}

  BOOL Show(const CString& title, const CString& text) {
    if (!Create(IDD_TOOL_WINDOW)) return FALSE;
    SetWindowText(title);
    SetDlgItemText(toolwindow::kTextId, text);
    // Registered only after Create succeeded, so a failed Show leaves no entry pointing to the
    // object its caller deletes.
    Open()[key_] = this;
    return TRUE;
  }

 protected:
  // The base handler calls EndDialog, which would only hide a modeless dialog and never reach
  // PostNcDestroy.
  void OnOK() override { DestroyWindow(); }
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override {
    auto it = Open().find(key_);
    // Erases the entry only if it still points here, since a later Show with the same key
    // overwrites it.
    if (it != Open().end() && it->second == this) Open().erase(it);
    delete this;
  }

 private:
  uint64_t key_;
};

class CToolApp : public CWinApp {
 public:
  BOOL InitInstance() override { return TRUE; }
};

CToolApp theApp;

}  // namespace

HWND toolwindow::Open(uint64_t key, const std::function<void(CString& title, CString& text)>& describe) {
  auto it = CToolWindow::Open().find(key);
  if (it != CToolWindow::Open().end() && ::IsWindow(it->second->m_hWnd)) return it->second->m_hWnd;
  CString title, text;
  // Runs only for a new window; one already open keeps its text.
  describe(title, text);
  auto* window = new CToolWindow(key);
  if (!window->Show(title, text)) {  // no window was made
    delete window;
    return nullptr;
  }
  return window->m_hWnd;
}

BOOL toolwindow::FilterMessage(MSG* msg) { return msg != nullptr && AfxPreTranslateMessage(msg); }
