// Message boxes as dialogs of ours. MessageBoxA asks its responder first (tests), then
// this handler: with a display (a real one, or the recording driver of a UI-driver test)
// the box is a modal dialog built from a template in memory (icon, text, the buttons of
// its type) and laid out in pixels when it starts, since its size follows its text.
// Without a display nobody could press a button, so the handler declines and MessageBoxA
// prints the box and takes its default button.
#include <wingdi.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "internal.h"
#include "user/dialog.h"
#include "user/driver.h"
#include "win32/msgbox.h"
#include "win32/thread.h"

namespace user {
namespace {

constexpr int kIconId = 20;      // the icon static, as Windows numbers it
constexpr int kTextId = 0xFFFF;  // the text static
constexpr int kMargin = 11;
constexpr int kIconGap = 12;      // icon to text
constexpr int kTextToButtons = 14;
constexpr int kButtonWidth = 75;  // at least; wider for a longer caption
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;

const char* ButtonCaption(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    case IDCLOSE: return "&Close";
    case IDHELP: return "Help";
    case IDTRYAGAIN: return "&Try Again";
    case IDCONTINUE: return "&Continue";
    default: return "";
  }
}

LPCSTR IconName(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
  }
}

struct Box {
  const w32::MessageBoxRequest* request = nullptr;
  int buttons[4] = {};
  int count = 0;
  int defaultId = IDOK;
  bool cancellable = false;  // Escape and the close box answer (Cancel, or OK alone)
};

// The boxes up now, for the UI driver.
std::mutex g_boxesMutex;
std::vector<HWND> g_boxes;

bool Has(const Box& b, int id) { return std::find(b.buttons, b.buttons + b.count, id) != b.buttons + b.count; }

SIZE TextExtent(HDC dc, const char* text, UINT format, int maxWidth) {
  RECT r{0, 0, maxWidth, 0};
  DrawTextA(dc, text, -1, &r, format | DT_CALCRECT);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Places icon, text and buttons and sizes the box around them, centred on the screen.
void Layout(HWND dlg, const Box& b) {
  HWND text = GetDlgItem(dlg, kTextId);
  HWND icon = GetDlgItem(dlg, kIconId);
  HDC dc = GetDC(dlg);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0)));
  const int iconWidth = icon ? GetSystemMetrics(SM_CXICON) : 0;
  const int iconHeight = icon ? GetSystemMetrics(SM_CYICON) : 0;
  const int textLeft = kMargin + (icon ? iconWidth + kIconGap : 0);
  // Long lines wrap at five eighths of the screen's width, less the icon's room.
  const int maxText = GetSystemMetrics(SM_CXSCREEN) * 5 / 8 - textLeft - kMargin;
  SIZE t = TextExtent(dc, b.request->text, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX, maxText);
  int buttonWidth = kButtonWidth;
  for (int i = 0; i < b.count; ++i) {
    SIZE s = TextExtent(dc, ButtonCaption(b.buttons[i]), DT_SINGLELINE, 0);
    buttonWidth = std::max<int>(buttonWidth, s.cx + 16);
  }
  SelectObject(dc, old);
  ReleaseDC(dlg, dc);

  const int rowHeight = std::max<int>(t.cy, iconHeight);
  const int buttonsWidth = b.count * buttonWidth + (b.count - 1) * kButtonGap;
  const int clientWidth = std::max<int>(textLeft + t.cx + kMargin, buttonsWidth + 2 * kMargin);
  const int buttonsTop = kMargin + rowHeight + kTextToButtons;
  const int clientHeight = buttonsTop + kButtonHeight + kMargin;

  if (icon) MoveWindow(icon, kMargin, kMargin, iconWidth, iconHeight, FALSE);
  // Text shorter than the icon stands level with the icon's middle.
  MoveWindow(text, textLeft, kMargin + (rowHeight - t.cy) / 2, t.cx, t.cy, FALSE);
  int x = (clientWidth - buttonsWidth) / 2;
  for (int i = 0; i < b.count; ++i) {
    MoveWindow(GetDlgItem(dlg, b.buttons[i]), x, buttonsTop, buttonWidth, kButtonHeight, FALSE);
    x += buttonWidth + kButtonGap;
  }

  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(dlg, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(dlg, GWL_EXSTYLE)));
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  SetWindowPos(dlg, nullptr, work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2,
               w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void AskForHelp(HWND dlg, const Box& b) {
  HWND owner = b.request->owner ? b.request->owner : GetWindow(dlg, GW_OWNER);
  if (!owner) return;
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = 0;
  info.hItemHandle = dlg;
  GetCursorPos(&info.MousePos);
  SendMessageA(owner, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

INT_PTR CALLBACK BoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dlg, DWLP_USER, lParam);
      {
        std::lock_guard<std::mutex> g(g_boxesMutex);
        g_boxes.push_back(dlg);
      }
      const Box& b = *reinterpret_cast<const Box*>(lParam);
      if (LPCSTR name = IconName(b.request->type))
        SendDlgItemMessageA(dlg, kIconId, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, name)), 0);
      Layout(dlg, b);
      // The sound of the box's kind, as the box comes up.
      MessageBeep(b.request->type & MB_ICONMASK);
      SendMessageA(dlg, DM_SETDEFID, static_cast<WPARAM>(b.defaultId), 0);
      SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, b.defaultId)), TRUE);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      const Box* b = reinterpret_cast<const Box*>(GetWindowLongPtrA(dlg, DWLP_USER));
      if (!b) return FALSE;
      const int id = LOWORD(wParam);
      if (id == IDHELP && Has(*b, IDHELP)) {
        AskForHelp(dlg, *b);  // Help does not close the box
      } else if (id == IDCANCEL && !Has(*b, IDCANCEL)) {
        // Escape or the close box: only a box that can be cancelled answers them.
        if (b->cancellable) EndDialog(dlg, b->buttons[0]);
      } else if (Has(*b, id)) {
        EndDialog(dlg, id);
      }
      return TRUE;
    }
    case WM_DESTROY: {
      std::lock_guard<std::mutex> g(g_boxesMutex);
      g_boxes.erase(std::remove(g_boxes.begin(), g_boxes.end(), dlg), g_boxes.end());
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// A task-modal box without an owner disables the thread's other top-level windows.
BOOL CALLBACK DisableTop(HWND hwnd, LPARAM lParam) {
  auto* disabled = reinterpret_cast<std::vector<HWND>*>(lParam);
  if (IsWindowEnabled(hwnd) && IsWindowVisible(hwnd)) {
    EnableWindow(hwnd, FALSE);
    disabled->push_back(hwnd);
  }
  return TRUE;
}

int ShowBox(const w32::MessageBoxRequest& request, void*) {
  AutoLoadDisplay();
  if (!GetDisplayDriver()) return 0;  // MessageBoxA falls back to standard error

  Box b;
  b.request = &request;
  b.count = w32::MessageBoxButtons(request.type, b.buttons);
  b.defaultId = w32::MessageBoxDefaultButton(request.type);
  b.cancellable = Has(b, IDCANCEL) || (b.count == 1 || (b.count == 2 && b.buttons[1] == IDHELP));

  std::vector<DialogItem> items;
  if (IconName(request.type)) items.push_back(dlg::Icon(ResId(""), kIconId, DialogRect{}));
  items.push_back(dlg::Control(kStaticAtom, request.text, kTextId, DialogRect{},
                               SS_NOPREFIX | ((request.type & MB_RIGHT) ? SS_RIGHT : SS_LEFT) | dlg::kGroup));
  for (int i = 0; i < b.count; ++i) {
    const int id = b.buttons[i];
    DWORD style = (id == b.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i == 0 ? dlg::kGroup : 0u);
    items.push_back(dlg::Control(kButtonAtom, ButtonCaption(id), id, DialogRect{}, dlg::kTabStop | style));
  }
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_NOIDLEMSG | DS_SETFONT;
  t.exStyle = WS_EX_DLGMODALFRAME |
              ((request.type & (MB_SYSTEMMODAL | MB_TOPMOST)) ? static_cast<DWORD>(WS_EX_TOPMOST) : 0u);
  t.caption = request.caption;
  t.font = DialogFont{8, FW_NORMAL, 0, DEFAULT_CHARSET, "MS Sans Serif"};
  t.items = items;

  HWND owner = request.owner && IsWindow(request.owner) ? request.owner : nullptr;
  std::vector<HWND> disabled;
  if (!owner && (request.type & MB_MODEMASK) == MB_TASKMODAL)
    EnumThreadWindows(GetCurrentThreadId(), DisableTop, reinterpret_cast<LPARAM>(&disabled));
  INT_PTR answer = DialogBoxIndirectParamA(nullptr, &t, owner, BoxProc, reinterpret_cast<LPARAM>(&b));
  for (HWND h : disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  if (answer == -1) return 0;  // no dialog: MessageBoxA falls back to standard error
  // A box whose loop ended without an answer (WM_QUIT, its window destroyed) gives the
  // default button.
  return answer > 0 ? static_cast<int>(answer) : b.defaultId;
}

void Beep(UINT type) {
  if (auto d = GetDisplayDriver()) d->Beep(type);
}

// Installed when plat_user loads, so that every box of the process can be a dialog.
const bool g_installed = [] {
  w32::SetMessageBoxHandler(ShowBox, nullptr);
  w32::SetMessageBeepHandler(Beep);
  return true;
}();

}  // namespace

bool IsMessageBox(HWND hwnd) {
  std::lock_guard<std::mutex> g(g_boxesMutex);
  return hwnd && std::find(g_boxes.begin(), g_boxes.end(), hwnd) != g_boxes.end();
}

}  // namespace user
