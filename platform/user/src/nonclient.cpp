// The classic frame of a window in its non-client area: border, caption with its text and
// buttons, client edge. The menu bar (menubar.cpp) and scroll bars (scroll.cpp) paint
// their own parts of the area.
#include <wingdi.h>

#include <string>

#include "internal.h"

namespace user {
namespace {

// Paints a window's border, caption and client edge from a snapshot of its state. PaintFrame
// copies what it needs under WinLock, then draws without the lock from the outside in: border,
// caption bar, buttons, title, and last the sunken edge around the client area. All rectangles are
// relative to the window's top left corner, as the window DC expects. The caption font is created
// on first use and shared by all later calls, so callers must not delete it.
HFONT CaptionFont() {
  static HFONT font = CreateFontA(-11, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  return font;
}

// Fills the ring between `outer` and `outer` shrunk by `width` on every side.
void FillRing(HDC dc, const RECT& outer, int width, HBRUSH brush) {
  // The top and bottom strips take the full width and the sides fit between them, so no pixel is
  // filled twice. A 100 by 50 ring of width 2 has sides from y 2 to 48.
  const RECT parts[] = {{outer.left, outer.top, outer.right, outer.top + width},
                        {outer.left, outer.bottom - width, outer.right, outer.bottom},
                        {outer.left, outer.top + width, outer.left + width, outer.bottom - width},
                        {outer.right - width, outer.top + width, outer.right, outer.bottom - width}};
  for (const RECT& r : parts) FillRect(dc, &r, brush);
}

}  // namespace

void PaintFrame(HWND hwnd) {
  DWORD style, exStyle;
  bool active;
  std::string text;
  RECT window, client;  // window coordinates
  {
    // The lock ends with this block, so w must not be used after it; the drawing below works on
    // the copies alone.
    std::lock_guard<std::mutex> g(WinLock());
    Window* w = Lookup(hwnd);
    if (!w || (w->style & WS_MINIMIZE)) return;
    style = w->style;
    exStyle = w->exStyle;
    active = (w->flags & kNcActive) != 0;
    text = w->text;
    window = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    client = RECT{w->client.left - w->rect.left, w->client.top - w->rect.top, w->client.right - w->rect.left,
                  w->client.bottom - w->rect.top};
  }
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a nonzero test
  // would take a plain border for a caption.
  const bool caption = (style & WS_CAPTION) == WS_CAPTION;
  // The client edge is masked out so that full.left is the border alone; the edge is drawn
  // separately at the end.
  const RECT full = NonClientInsets(style, exStyle & ~WS_EX_CLIENTEDGE, false);
  const int width = full.left;  // the border's width on every side
  if (width <= 0 && !(exStyle & WS_EX_CLIENTEDGE)) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;

  // The border: a raised edge with the face colour inside it, or a plain line.
  RECT r = window;
  if (width >= 2 && ((style & (WS_THICKFRAME | WS_DLGFRAME)) || (exStyle & (WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE)))) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    if (width > 2)
      FillRing(dc, r, width - 2, GetSysColorBrush((style & WS_THICKFRAME) ? COLOR_ACTIVEBORDER : COLOR_3DFACE));
  } else if (exStyle & WS_EX_STATICEDGE) {
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  } else if (width >= 1) {
    FillRing(dc, r, width, GetSysColorBrush(COLOR_WINDOWFRAME));
  }

  if (caption) {
    const int height = GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    RECT bar{width, width, window.right - width, width + height - 1};
    FillRect(dc, &bar, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    RECT line{bar.left, bar.bottom, bar.right, bar.bottom + 1};
    FillRect(dc, &line, GetSysColorBrush(COLOR_3DFACE));
    // The right limit moves left past each button drawn and finally bounds the title. With
    // bar.right 296 and buttons 16 wide, close spans 278 to 294, maximize 260 to 276, minimize 244
    // to 260, and the title ends at 242.
    int right = bar.right - 2;
    if (style & WS_SYSMENU) {
      // The buttons, right to left: close, then maximize and minimize with a gap.
      const int bw = GetSystemMetrics(SM_CXSIZE) - 2, bh = height - 5;
      RECT close{right - bw, bar.top + 2, right, bar.top + 2 + bh};
      DrawFrameControl(dc, &close, DFC_CAPTION, DFCS_CAPTIONCLOSE);
      right = close.left - 2;
      // Either style bit brings both buttons, with the one not allowed drawn inactive.
      if ((style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) && !(style & WS_CHILD)) {
        RECT max{right - bw, close.top, right, close.bottom};
        DrawFrameControl(dc, &max, DFC_CAPTION,
                         ((style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) |
                             ((style & WS_MAXIMIZEBOX) ? 0u : static_cast<UINT>(DFCS_INACTIVE)));
        RECT min{max.left - bw, close.top, max.left, close.bottom};
        DrawFrameControl(dc, &min, DFC_CAPTION,
                         DFCS_CAPTIONMIN | ((style & WS_MINIMIZEBOX) ? 0u : static_cast<UINT>(DFCS_INACTIVE)));
        right = min.left - 2;
      }
    }
    RECT title{bar.left + 2, bar.top, right, bar.bottom};
    HGDIOBJ old = SelectObject(dc, CaptionFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &title,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
  }

  if (exStyle & WS_EX_CLIENTEDGE) {
    RECT edge{client.left - 2, client.top - 2, client.right + 2, client.bottom + 2};
    // The edge encloses the scroll bars too, so it grows by their size beyond the client area.
    if (style & WS_VSCROLL) edge.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) edge.bottom += GetSystemMetrics(SM_CYHSCROLL);
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  }
  ReleaseDC(hwnd, dc);
}

}  // namespace user
