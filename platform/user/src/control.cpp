// What every control class shares (see control.h).
#include "control.h"

#include "wingdi.h"

namespace user {

std::string TextOf(HWND hwnd) {
  int n = GetWindowTextLengthA(hwnd);
  if (n <= 0) return {};
  // The extra byte holds the terminator that GetWindowTextA writes: 5 characters need a buffer of
  // 6. The second count then sets the final length, so the terminator and unused bytes are cut
  // off.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(hwnd, text.data(), n + 1);
  text.resize(static_cast<size_t>(n > 0 ? n : 0));
  return text;
}

int FontHeight(HWND hwnd, int fallback) {
  HDC dc = GetDC(hwnd);
  if (!dc) return fallback;
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
  // Without a font from WM_GETFONT the DC keeps its default one, and that is measured instead.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return tm.tmHeight > 0 ? static_cast<int>(tm.tmHeight) : fallback;
}

void Command(HWND control, WORD code, HWND target) {
  // A null target, such as the parent of a top-level window, means that nothing is sent.
  if (target)
    SendMessageA(target, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

void RegisterControl(const char* name, WNDPROC proc, UINT style) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = sizeof(void*);
  wc.lpszClassName = name;
  AddSystemClass(wc);
}

}  // namespace user
