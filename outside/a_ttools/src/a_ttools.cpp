// a_ttools: the Tarbus error-code viewer. One modeless window: a code typed in hexadecimal
// shows ORBW32's text for it, and a list holds every code that has a text.
#include <afxwin.h>

#include <cstdlib>

#include "orbw32.h"
#include "user/resource.h"

namespace {

constexpr int IDD_ERROR_CODES = 100;
constexpr int IDC_CODE = 1000;
constexpr int IDC_TEXT = 1001;
constexpr int IDC_LIST = 1002;

using namespace user::dlg;

const user::DialogItem kItems[] = {
    LText("Error code (hex):", -1, {7, 9, 60, 8}),
    EditText(IDC_CODE, {70, 7, 50, 12}, ES_AUTOHSCROLL | ES_UPPERCASE),
    EditText(IDC_TEXT, {7, 24, 286, 24}, ES_MULTILINE | ES_READONLY),
    LText("Known error codes:", -1, {7, 54, 100, 8}),
    ListBox(IDC_LIST, {7, 64, 286, 110}, WS_VSCROLL | LBS_NOINTEGRALHEIGHT),
    PushButton("Close", IDCANCEL, {243, 180, 50, 14}),
};
const user::DialogTemplate kWindow = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE | DS_SETFONT,
    .rect = {0, 0, 300, 201},
    .caption = "Tarbus error codes",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kItems,
};
const user::DialogEntry kDialogs[] = {{IDD_ERROR_CODES, &kWindow}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

typedef DWORD(WINAPI* ErrorMessageProc)(WORD code, void* length, char* text);

// ORBW32's text for a code, empty when it has none or ORBW32 is not there.
CString OrbText(WORD code) {
  static ErrorMessageProc proc = [] {
    HMODULE orb = ::GetModuleHandleA("orbw32");
    if (!orb) orb = ::LoadLibraryA("orbw32.dll");
    return orb ? reinterpret_cast<ErrorMessageProc>(::GetProcAddress(orb, "orb_get_error_message")) : nullptr;
  }();
  if (!proc) return "";
  char text[1001] = {};
  BYTE length[2] = {0xE8, 0x03};  // 1000 in, the text's length out
  proc(code, length, text);
  return (length[0] | length[1] << 8) ? CString(text) : CString();
}

class CErrorCodeWindow : public CDialog {
 public:
  static CErrorCodeWindow*& Instance() {
    static CErrorCodeWindow* open = nullptr;
    return open;
  }

  BOOL Show() {
    if (!Create(IDD_ERROR_CODES)) return FALSE;
    Instance() = this;
    return TRUE;
  }

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    for (DWORD code = 1; code <= 0xFFFF; ++code) {
      const CString text = OrbText(WORD(code));
      if (text.IsEmpty()) continue;
      CString line;
      line.Format("0x%04X  %s", unsigned(code), text.GetString());
      SendDlgItemMessage(IDC_LIST, LB_ADDSTRING, 0, LPARAM(line.GetString()));
    }
    SetDlgItemText(IDC_TEXT, "---");
    return TRUE;
  }
  void OnOK() override { ShowCode(); }
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override {
    if (Instance() == this) Instance() = nullptr;
    delete this;
  }
  afx_msg void OnCodeChange() { ShowCode(); }
  afx_msg void OnListSelect() {
    const int index = int(SendDlgItemMessage(IDC_LIST, LB_GETCURSEL, 0, 0));
    if (index < 0) return;
    char line[1100] = {};
    SendDlgItemMessage(IDC_LIST, LB_GETTEXT, WPARAM(index), LPARAM(line));
    SetDlgItemText(IDC_CODE, CString(line).Mid(2, 4));
  }

  // The text of the code in the field: ORBW32's, "---" when it has none, or a hint when
  // the field holds no hexadecimal number of 16 bits.
  void ShowCode() {
    CString field;
    GetDlgItemText(IDC_CODE, field);
    field.Trim();
    if (field.Left(2).CompareNoCase("0x") == 0) field = field.Mid(2);
    char* end = nullptr;
    const unsigned long long code = field.IsEmpty() ? 0 : std::strtoull(field, &end, 16);
    if (field.IsEmpty()) {
      SetDlgItemText(IDC_TEXT, "---");
    } else if (*end || code > 0xFFFF) {
      SetDlgItemText(IDC_TEXT, "Please enter a hexadecimal error code (0 to FFFF).");
    } else {
      const CString text = OrbText(WORD(code));
      SetDlgItemText(IDC_TEXT, text.IsEmpty() ? CString("---") : text);
    }
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CErrorCodeWindow, CDialog)
  ON_EN_CHANGE(IDC_CODE, OnCodeChange)
  ON_LBN_SELCHANGE(IDC_LIST, OnListSelect)
END_MESSAGE_MAP()

class CToolsApp : public CWinApp {
 public:
  BOOL InitInstance() override { return TRUE; }
};

CToolsApp theApp;

}  // namespace

// The error-code window (the module entry's arguments are not used); the open one when
// there is one.
KRT_API HWND WINAPI a_errormsg(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (CErrorCodeWindow* open = CErrorCodeWindow::Instance(); open && ::IsWindow(open->m_hWnd)) return open->m_hWnd;
  auto* window = new CErrorCodeWindow;
  if (!window->Show()) {
    delete window;
    return nullptr;
  }
  return window->m_hWnd;
}

KRT_API BOOL WINAPI a_ttools_filter_msg(MSG* msg) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return msg != nullptr && AfxPreTranslateMessage(msg);
}
