// Helpers shared by the common controls of plat_user (tree view, list view, header):
// notifications to the parent, text copies into callers' buffers, case-blind comparison,
// and what the spy shows of their items.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "commctrl.h"
#include "user/spy.h"

namespace user::cc {

// Sends WM_NOTIFY with `hdr` (its first member) to the control's parent, filling the header.
inline LRESULT Notify(HWND hwnd, UINT code, NMHDR* hdr) {
  hdr->hwndFrom = hwnd;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  hdr->code = code;
  HWND parent = GetParent(hwnd);
  return parent ? SendMessageA(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
}

inline LRESULT NotifySimple(HWND hwnd, UINT code) {
  NMHDR hdr{};
  return Notify(hwnd, code, &hdr);
}

// Copies text into a caller's buffer of `size` characters, always terminated (nothing
// when the buffer is missing or empty).
inline void CopyText(const std::string& text, LPSTR out, int size) {
  if (!out || size <= 0) return;
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Case-blind comparison of 1252 texts (ASCII and the accented letters), as the sorted
// insertions of Windows' controls compare.
int CompareNoCase(const std::string& a, const std::string& b);

// SetScrollInfo for a window's own bar unless the bar already shows exactly this range,
// page and position; the bar is redrawn at the next paint, so that filling a control
// does not repaint its bars for every item.
void SetScrollInfoIfChanged(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw);

// The width of a text in the control's font.
int TextWidth(HWND hwnd, HFONT font, const std::string& text);

// Dotted lines of alternate pixels (`color` where x + y is even, `bk` between), as the
// classic look draws tree lines; x2 and y2 are exclusive.
void DottedHorizontal(HDC dc, int x1, int x2, int y, COLORREF color, COLORREF bk);
void DottedVertical(HDC dc, int x, int y1, int y2, COLORREF color, COLORREF bk);

// What the spy shows of each control window, kept apart from the controls' state so that
// the spy (on any thread) never touches a control. The text is built on the control's
// thread; `ScreenRects` lets it hold client rectangles that the dump turns into screen
// ones: "@rect(l,t,r,b)" in the stored text becomes "rect=L,T,R,B" in screen coordinates.
class SpyItems {
 public:
  SpyItems();
  void Set(HWND hwnd, std::string text);
  void Erase(HWND hwnd);
  static std::string ClientRect(const RECT& rc);

 private:
  std::mutex mutex_;
  std::unordered_map<HWND, std::string> texts_;
};

// Escapes a text for the spy's quoted fields.
std::string SpyQuote(const std::string& text);

}  // namespace user::cc
