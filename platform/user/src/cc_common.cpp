// Shared pieces of the common controls (see cc_common.h).
#include "cc_common.h"

#include "internal.h"
#include "user/window.h"

namespace user::cc {

LRESULT Notify(HWND control, UINT code, NMHDR* hdr) {
  hdr->hwndFrom = control;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  hdr->code = code;
  HWND parent = GetParent(control);
  if (!parent) return 0;
  return SendMessageA(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

FontScope::FontScope(HWND hwnd, HDC dc) : dc_(dc), old_(nullptr) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
  if (font) old_ = SelectObject(dc, font);
}

FontScope::~FontScope() {
  if (old_) SelectObject(dc_, old_);
}

HFONT IconTitleFont() {
  static HFONT font = [] {
    LOGFONTA lf{};
    SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0);
    return CreateFontIndirectA(&lf);
  }();
  return font;
}

HFONT StatusFont() {
  static HFONT font = [] {
    NONCLIENTMETRICSA m{};
    m.cbSize = sizeof m;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0);
    return CreateFontIndirectA(&m.lfStatusFont);
  }();
  return font;
}


int CompareNoCase(const std::string& a, const std::string& b) {
  std::string fa = Fold(a), fb = Fold(b);
  int r = fa.compare(fb);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

void SetScrollInfoIfChanged(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw) {
  SCROLLINFO now{sizeof now, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
  bool shown = (GetWindowLongA(hwnd, GWL_STYLE) & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
  if (GetScrollInfo(hwnd, bar, &now)) {
    bool same = (!(si->fMask & SIF_RANGE) || (now.nMin == si->nMin && now.nMax == si->nMax)) &&
                (!(si->fMask & SIF_PAGE) || now.nPage == si->nPage) && (!(si->fMask & SIF_POS) || now.nPos == si->nPos);
    // A bar that is needed must show and one that is not must be hidden; otherwise nothing to do.
    bool needed =
        si->nMax > si->nMin && static_cast<long long>(si->nPage) <= static_cast<long long>(si->nMax) - si->nMin;
    if (same && needed == shown) return;
  } else if (!shown && si->nMax <= si->nMin) {
    return;
  }
  // The bar is repainted with the next paint rather than now, so that a run of changes
  // paints it once.
  SetScrollInfo(hwnd, bar, si, FALSE);
  if (redraw) RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOERASE | RDW_NOCHILDREN);
}

int TextWidth(HWND hwnd, HFONT font, const std::string& text) {
  HDC dc = GetDC(hwnd);
  if (!dc) return 0;
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return size.cx;
}

namespace {

// Alternate pixels of a rectangle in `color`, the others in `bk`: a checkerboard pattern
// brush (black bits, where x + y is even, take the text colour) painted with PATCOPY.
void DottedRect(HDC dc, const RECT& rc, COLORREF color, COLORREF bk) {
  static const WORD kBits[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  HBITMAP bm = CreateBitmap(8, 8, 1, 1, kBits);
  HBRUSH brush = CreatePatternBrush(bm);
  DeleteObject(bm);
  COLORREF oldText = SetTextColor(dc, color);
  COLORREF oldBk = SetBkColor(dc, bk);
  HGDIOBJ old = SelectObject(dc, brush);
  PatBlt(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, PATCOPY);
  SelectObject(dc, old);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBk);
  DeleteObject(brush);
}

}  // namespace

void DottedHorizontal(HDC dc, int x1, int x2, int y, COLORREF color, COLORREF bk) {
  if (x2 < x1) std::swap(x1, x2);
  DottedRect(dc, RECT{x1, y, x2, y + 1}, color, bk);
}

void DottedVertical(HDC dc, int x, int y1, int y2, COLORREF color, COLORREF bk) {
  if (y2 < y1) std::swap(y1, y2);
  DottedRect(dc, RECT{x, y1, x + 1, y2}, color, bk);
}

}  // namespace user::cc
