// Pieces every common control of ours shares: its state behind window long 0, the
// notifications it sends its parent, its font and text measures, text copies into
// callers' buffers, case-blind comparison, scroll bars and dotted lines.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "commctrl.h"
#include "control.h"
#include "spy_text.h"
#include "user/window.h"
#include "wingdi.h"

namespace user::cc {

// Sends WM_NOTIFY with `hdr` (its header filled in here) to the control's parent;
// returns the parent's answer (0 without a parent).
LRESULT Notify(HWND control, UINT code, NMHDR* hdr);
inline LRESULT Notify(HWND control, UINT code) {
  NMHDR hdr{};
  return Notify(control, code, &hdr);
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

// Selects the control's font (WM_GETFONT, else the system font) into a DC for its life.
class FontScope {
 public:
  FontScope(HWND hwnd, HDC dc);
  ~FontScope();
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// The fonts Windows' common controls start with until WM_SETFONT gives them another: the
// icon-title font (tree and list views) and the status font of the non-client metrics
// (status bars), made once from the system parameters.
HFONT IconTitleFont();
HFONT StatusFont();

// The width of a text in the control's font.
int TextWidth(HWND hwnd, HFONT font, const std::string& text);

// SetScrollInfo for a window's own bar unless the bar already shows exactly this range,
// page and position; the bar is redrawn at the next paint, so that filling a control
// does not repaint its bars for every item.
void SetScrollInfoIfChanged(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw);

// Dotted lines of alternate pixels (`color` where x + y is even, `bk` between), as the
// classic look draws tree lines; x2 and y2 are exclusive.
void DottedHorizontal(HDC dc, int x1, int x2, int y, COLORREF color, COLORREF bk);
void DottedVertical(HDC dc, int x, int y1, int y2, COLORREF color, COLORREF bk);

}  // namespace user::cc
