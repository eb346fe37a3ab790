// Scroll bars inside plat_user: the state, layout, painting and mouse tracking shared by
// the scroll-bar control (ctl_scrollbar.cpp) and the non-client bars of windows with
// WS_HSCROLL/WS_VSCROLL (scroll.cpp).
#pragma once

#include "user/controls.h"
#include "wingdi.h"

namespace user::scroll {

struct Bar {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  UINT disabledArrows = 0;  // ESB_DISABLE_* bits
  bool tracking = false;    // the thumb is being dragged
};

// Applies the parts of `si` that fMask names, keeping page and pos in range; returns the
// resulting position.
int SetInfo(Bar& bar, const SCROLLINFO& si);
// Fills the parts fMask names; false when the mask names none.
bool GetInfo(const Bar& bar, SCROLLINFO& si);

enum Hit { kNone, kArrowLow, kPageLow, kThumb, kPageHigh, kArrowHigh };

struct Layout {
  RECT rect{};  // the whole bar
  bool vertical = false;
  int arrow = 0;      // length of each arrow button along the bar
  int thumbPos = 0;   // offset of the thumb from the bar's start (0: no thumb)
  int thumbSize = 0;
};
Layout MakeLayout(const RECT& rect, bool vertical, const Bar& bar, bool enabled);
Hit HitTest(const Layout& layout, POINT pt);
// The position a thumb dragged to `offset` pixels from the bar's start stands for.
int PosFromThumb(const Layout& layout, const Bar& bar, int offset);

// Paints a bar (arrows, shaft with `shaft`, thumb); `pressed` shows as pushed.
void Paint(HDC dc, const Layout& layout, const Bar& bar, HBRUSH shaft, Hit pressed, bool enabled);

// What tracking needs to know of the bar it runs on.
struct Target {
  HWND hwnd;      // the window that has the capture (the control, or the window of the bar)
  int which;      // SB_CTL, SB_HORZ or SB_VERT
  HWND notify;    // who receives WM_HSCROLL/WM_VSCROLL
  LPARAM lParam;  // the control's handle, or 0 for a window's bar
  bool vertical;
};
// Runs the mouse loop of a press at `pt` (client coordinates of target.hwnd): arrows and
// page areas repeat on a timer while held, the thumb drags with SB_THUMBTRACK and ends
// with SB_THUMBPOSITION; SB_ENDSCROLL at the release.
void Track(const Target& target, POINT pt);

// The bar of a window or control (nullptr when there is none); the rectangle of a bar in
// client coordinates of its window; repaint a bar now.
Bar* BarOf(HWND hwnd, int which, bool create);
RECT BarRect(HWND hwnd, int which);
void Repaint(HWND hwnd, int which, Hit pressed = kNone);

// Used by the control: paints it in its client area.
void PaintControl(HWND hwnd, HDC dc, Hit pressed);

// Used by DefWindowProc: paints a window's non-client bars (WM_NCPAINT) and runs the mouse
// loop of a press on one (WM_NCLBUTTONDOWN with HTHSCROLL/HTVSCROLL).
void PaintNonClientBars(HWND hwnd);
void TrackNonClientBar(HWND hwnd, int which, POINT screen);

}  // namespace user::scroll
