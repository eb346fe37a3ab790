// The "msctls_trackbar32" class: a slider over a range (negative ranges included), with
// tick marks (set one by one or every `frequency` with TBS_AUTOTICKS), a selection range,
// line and page sizes. The mouse drags the thumb or pages towards the pointer (repeating
// on a timer while held), the keys move it by lines, pages or to the ends; every move by
// input reaches the parent as WM_HSCROLL (WM_VSCROLL for TBS_VERT) with a TB_ code and
// the trackbar's handle, followed by TB_ENDTRACK when the key or button is released.
// TBM_SETPOS and the other messages notify nobody.
#include <algorithm>
#include <string>
#include <vector>

#include "cc_common.h"
#include "user/cc_trackbar.h"

namespace {

using user::StateOf;
using user::StyleOf;

constexpr UINT_PTR kRepeatTimer = 1;
// The wait before the second page step while the button is held; later steps follow every
// kRepeatMs.
constexpr UINT kRepeatFirstMs = 400;
constexpr UINT kRepeatMs = 100;
constexpr int kMargin = 8;          // from the control's ends to the channel's ends
constexpr int kChannelWidth = 4;    // across the channel
constexpr int kThumbAlong = 11;     // the thumb's size along the channel
constexpr int kTickLength = 3;

struct Trackbar {
  int min = 0;
  int max = 100;
  int pos = 0;
  int line = 1;
  int page = 20;
  // Zero or less means no automatic ticks.
  int freq = 1;
  int selStart = 0;
  // Equal to selStart when there is no selection.
  int selEnd = 0;
  int thumbLength = 21;
  // Negative positions are kept as DWORD bit patterns and cast back to int for comparing and
  // drawing. TBM_GETPTICS hands out this array as it is.
  std::vector<DWORD> ticks;  // set or automatic tick positions between the ends, sorted
  // Anything but kNone means a button press is being tracked. The page direction is fixed at the
  // press and does not turn round if the pointer crosses the thumb.
  enum class Drag { kNone, kThumb, kPageUp, kPageDown } drag = Drag::kNone;
  int grabOffset = 0;  // where in the thumb it was grabbed, along the channel
  POINT pagePoint{};   // where the button is held while paging
  UINT keyDown = 0;    // the key whose release ends the track
};

user::SpyTexts g_spy;

bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & TBS_VERT) != 0; }

// A new trackbar reads "range=0,100 pos=0"; the selection is added only when its ends differ.
void UpdateSpy(HWND hwnd, const Trackbar* t) {
  std::string s = "range=" + std::to_string(t->min) + "," + std::to_string(t->max) + " pos=" + std::to_string(t->pos);
  if (t->selStart != t->selEnd) s += " sel=" + std::to_string(t->selStart) + "," + std::to_string(t->selEnd);
  g_spy.Set(hwnd, s);
}

// Geometry in "along/across" terms: along the channel is x for a horizontal trackbar and
// y for a vertical one. The rectangles returned are in client coordinates.
struct Geometry {
  bool vertical;
  int length;   // along: the client's extent
  int across;   // across: the client's extent
  // Make(8, 92, 9, 13) gives left 8, top 9, right 92, bottom 13 when horizontal, and left 9, top
  // 8, right 13, bottom 92 when vertical. Callers can so do their sums once for both directions.
  RECT Make(int alongFrom, int alongTo, int acrossFrom, int acrossTo) const {
    return vertical ? RECT{acrossFrom, alongFrom, acrossTo, alongTo} : RECT{alongFrom, acrossFrom, alongTo, acrossTo};
  }
};

Geometry GeometryOf(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  bool v = Vertical(hwnd);
  return Geometry{v, v ? rc.bottom : rc.right, v ? rc.right : rc.bottom};
}

// Where the thumb's body lies across the channel: ticks (below/right by default, above/
// left with TBS_TOP, both sides with TBS_BOTH) take room outside it.
int ThumbAcrossStart(HWND hwnd) {
  DWORD style = StyleOf(hwnd);
  bool ticksBefore = (style & (TBS_TOP | TBS_BOTH)) && !(style & TBS_NOTICKS);
  // Ticks before the thumb push it from 2 to 7: a gap of 2, the tick's 3 pixels and another gap of
  // 2.
  return ticksBefore ? 2 + kTickLength + 2 : 2;
}

RECT ChannelRect(HWND hwnd, const Trackbar* t) {
  Geometry g = GeometryOf(hwnd);
  // Centres the channel on the thumb. With the default length of 21 and no ticks before it, the
  // thumb spans 2 to 20 and the channel 9 to 13, both around 11.
  int a0 = ThumbAcrossStart(hwnd) + (t->thumbLength - 3) / 2 - kChannelWidth / 2;
  // The channel stays at least one pixel long in a control too short for its margins.
  return g.Make(kMargin, std::max(g.length - kMargin, kMargin + 1), a0, a0 + kChannelWidth);
}

// Pixel offset along the channel of a range value.
int OffsetOf(HWND hwnd, const Trackbar* t, int value) {
  Geometry g = GeometryOf(hwnd);
  int span = t->max - t->min;
  // The distance between the first and last position: a width of 117 leaves 100, so value 50 of 0
  // to 100 lies at 8 + 50 = 58. At least 1, because ValueAt divides by the same figure.
  int usable = std::max(g.length - 2 * kMargin - 1, 1);
  // An empty or reversed range puts every value at the channel's start and avoids a division by
  // zero.
  if (span <= 0) return kMargin;
  return kMargin + static_cast<int>(static_cast<int64_t>(value - t->min) * usable / span);
}

// The range value nearest to a pixel offset along the channel.
int ValueAt(HWND hwnd, const Trackbar* t, int offset) {
  Geometry g = GeometryOf(hwnd);
  int span = t->max - t->min;
  int usable = std::max(g.length - 2 * kMargin - 1, 1);
  if (span <= 0) return t->min;
  // Adding half of usable rounds to the nearest value. With 200 usable pixels and a range of 0 to
  // 100, offset 59 is 51 pixels in, or 25.5, and gives 26.
  int64_t v = t->min + (static_cast<int64_t>(offset - kMargin) * span + usable / 2) / usable;
  // A dragged pointer may be far beyond either end. The span check above ensures that the clamp's
  // lower bound is below its upper one.
  return static_cast<int>(std::clamp<int64_t>(v, t->min, t->max));
}

RECT ThumbRect(HWND hwnd, const Trackbar* t) {
  Geometry g = GeometryOf(hwnd);
  int at = OffsetOf(hwnd, t, t->pos);
  int a0 = ThumbAcrossStart(hwnd);
  // Centres the thumb's 11 pixels on its position: at 58 it covers 53 to 63, with 64 as the
  // exclusive end.
  return g.Make(at - kThumbAlong / 2, at - kThumbAlong / 2 + kThumbAlong, a0, a0 + t->thumbLength - 3);
}

void Redraw(HWND hwnd, BOOL redraw = TRUE) {
  // No erase is asked for, since Paint fills the background itself.
  if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
}

// Keeps the position inside the range: above the maximum it goes to the maximum, then
// below the minimum to the minimum (so a reversed range ends at its minimum).
void ClampPos(Trackbar* t) {
  if (t->pos > t->max) t->pos = t->max;
  if (t->pos < t->min) t->pos = t->min;
}

// Builds the list anew, so ticks set one by one are lost when the range or frequency changes.
// Without TBS_AUTOTICKS the list is left alone.
void MakeAutoTicks(HWND hwnd, Trackbar* t) {
  if (!(StyleOf(hwnd) & TBS_AUTOTICKS)) return;
  t->ticks.clear();
  if (t->freq <= 0) return;
  // Counts in 64 bits so that the last step cannot overflow near the top of the int range. The
  // ends are left out, as PaintTicks draws them itself: 0 to 100 by 20 gives 20, 40, 60 and 80.
  for (int64_t v = static_cast<int64_t>(t->min) + t->freq; v < t->max; v += t->freq)
    t->ticks.push_back(static_cast<DWORD>(v));
}

void RangeChanged(HWND hwnd, Trackbar* t, BOOL redraw) {
  // Clamped first, so the spy text and the repaint show a position that fits the new range.
  ClampPos(t);
  MakeAutoTicks(hwnd, t);
  UpdateSpy(hwnd, t);
  Redraw(hwnd, redraw);
}

void Scroll(HWND hwnd, int code, int pos = 0) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  // Only the two thumb codes carry the position, cut to 16 bits in the high word. For other codes,
  // or a wider range, the parent has to ask with TBM_GETPOS.
  WPARAM wp = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION)
                  ? MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos))
                  : static_cast<WPARAM>(code);
  SendMessageA(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, wp, reinterpret_cast<LPARAM>(hwnd));
}

// Moves the position by input, then reports the code to the parent.
void MoveBy(HWND hwnd, Trackbar* t, int pos, int code) {
  int before = t->pos;
  t->pos = pos;
  ClampPos(t);
  if (t->pos != before) {
    UpdateSpy(hwnd, t);
    Redraw(hwnd);
  }
  // Sent even when the position did not move, as with a key pressed at the end of the range. It
  // comes last, so a parent that asks for the position gets the new one.
  Scroll(hwnd, code);
}

// One page towards the held pointer; false once the thumb has reached it.
bool PageTowardsPointer(HWND hwnd, Trackbar* t) {
  // Worked out afresh on each call, because the previous page step has moved the thumb.
  RECT thumb = ThumbRect(hwnd, t);
  bool v = Vertical(hwnd);
  int p = v ? t->pagePoint.y : t->pagePoint.x;
  int lo = v ? thumb.top : thumb.left;
  int hi = v ? thumb.bottom : thumb.right;
  if (t->drag == Trackbar::Drag::kPageUp && p < lo) {
    MoveBy(hwnd, t, t->pos - t->page, TB_PAGEUP);
    return true;
  }
  // The thumb's far edge is exclusive, so a pointer exactly on it is already past the thumb.
  if (t->drag == Trackbar::Drag::kPageDown && p >= hi) {
    MoveBy(hwnd, t, t->pos + t->page, TB_PAGEDOWN);
    return true;
  }
  return false;
}

void PaintTicks(HDC dc, HWND hwnd, const Trackbar* t, const Geometry& g, RECT thumbBand) {
  DWORD style = StyleOf(hwnd);
  if (style & TBS_NOTICKS) return;
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  int bandFrom = g.vertical ? thumbBand.left : thumbBand.top;
  int bandTo = g.vertical ? thumbBand.right : thumbBand.bottom;
  // Draws one tick on each side the style asks for; extra makes it longer.
  auto tick = [&](int value, int extra) {
    int at = OffsetOf(hwnd, t, value);
    auto line = [&](int from, int to) {
      if (g.vertical) {
        MoveToEx(dc, from, at, nullptr);
        LineTo(dc, to, at);
      } else {
        MoveToEx(dc, at, from, nullptr);
        LineTo(dc, at, to);
      }
    };
    // LineTo leaves out its end point, so the tick is exactly kTickLength + extra pixels long and
    // starts one pixel away from the thumb.
    if ((style & TBS_BOTH) || !(style & TBS_TOP)) line(bandTo + 1, bandTo + 1 + kTickLength + extra);
    if ((style & TBS_BOTH) || (style & TBS_TOP)) line(bandFrom - 1 - kTickLength - extra, bandFrom - 1);
  };
  // The two ends are drawn whatever the list holds, one pixel longer than the ticks between them.
  tick(t->min, 1);
  tick(t->max, 1);
  for (DWORD v : t->ticks) tick(static_cast<int>(v), 0);
  // The old pen goes back first, because a pen must not be deleted while it is selected into a
  // device context.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void Paint(HWND hwnd, HDC dc, const Trackbar* t) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH back = user::ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  if (back) FillRect(dc, &rc, back);
  Geometry g = GeometryOf(hwnd);
  DWORD style = StyleOf(hwnd);
  RECT channel = ChannelRect(hwnd, t);
  // BF_ADJUST shrinks the rectangle to the inside of the edge, so the fills below do not paint
  // over it.
  DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillRect(dc, &channel, GetSysColorBrush((style & TBS_ENABLESELRANGE) ? COLOR_WINDOW : COLOR_3DFACE));
  if ((style & TBS_ENABLESELRANGE) && t->selEnd > t->selStart) {
    int a = OffsetOf(hwnd, t, t->selStart), b = OffsetOf(hwnd, t, t->selEnd);
    // The extra pixel includes the position of selEnd, since FillRect leaves out the far edge.
    RECT sel = g.vertical ? RECT{channel.left, a, channel.right, b + 1} : RECT{a, channel.top, b + 1, channel.bottom};
    FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
  RECT thumb = ThumbRect(hwnd, t);
  // Drawn after the channel and before the thumb, which has to lie on top.
  PaintTicks(dc, hwnd, t, g, thumb);
  if (!(style & TBS_NOTHUMB)) {
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_3DFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
  }
  if (GetFocus() == hwnd) DrawFocusRect(dc, &rc);
}

LRESULT OnKeyDown(HWND hwnd, Trackbar* t, WPARAM key) {
  switch (key) {
    case VK_LEFT:
    case VK_UP: MoveBy(hwnd, t, t->pos - t->line, TB_LINEUP); break;
    case VK_RIGHT:
    case VK_DOWN: MoveBy(hwnd, t, t->pos + t->line, TB_LINEDOWN); break;
    case VK_PRIOR: MoveBy(hwnd, t, t->pos - t->page, TB_PAGEUP); break;
    case VK_NEXT: MoveBy(hwnd, t, t->pos + t->page, TB_PAGEDOWN); break;
    case VK_HOME: MoveBy(hwnd, t, t->min, TB_TOP); break;
    case VK_END: MoveBy(hwnd, t, t->max, TB_BOTTOM); break;
    // Returns before keyDown is set, so releasing a key the trackbar does not use sends no
    // TB_ENDTRACK.
    default: return DefWindowProcA(hwnd, WM_KEYDOWN, key, 0);
  }
  t->keyDown = static_cast<UINT>(key);
  return 0;
}

void EndDrag(HWND hwnd, Trackbar* t) {
  if (t->drag == Trackbar::Drag::kNone) return;
  Trackbar::Drag was = t->drag;
  // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED, which calls
  // EndDrag again, and that call must find nothing to end. The old value is saved to tell whether
  // the final thumb position is due.
  t->drag = Trackbar::Drag::kNone;
  KillTimer(hwnd, kRepeatTimer);
  if (GetCapture() == hwnd) ReleaseCapture();
  if (was == Trackbar::Drag::kThumb) Scroll(hwnd, TB_THUMBPOSITION, t->pos);
  Scroll(hwnd, TB_ENDTRACK);
  Redraw(hwnd);
}

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* t = new Trackbar;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(t));
    MakeAutoTicks(hwnd, t);
    UpdateSpy(hwnd, t);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  Trackbar* t = StateOf<Trackbar>(hwnd);
  if (!t) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCDESTROY:
      g_spy.Erase(hwnd);
      user::FreeState(hwnd, t);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      // Makes a dialog pass the arrow keys on to the trackbar and not use them to move the focus.
      return DLGC_WANTARROWS;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return user::PaintClient(hwnd, wParam, [&](HDC dc) { Paint(hwnd, dc, t); });
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SIZE:
      Redraw(hwnd);
      return 0;
    case WM_KEYDOWN:
      return OnKeyDown(hwnd, t, wParam);
    case WM_KEYUP:
      if (t->keyDown && wParam == t->keyDown) {
        t->keyDown = 0;
        Scroll(hwnd, TB_ENDTRACK);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(hwnd);
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT thumb = ThumbRect(hwnd, t);
      bool v = Vertical(hwnd);
      // Capture keeps the moves and the button's release coming here when the pointer leaves the
      // control.
      SetCapture(hwnd);
      if (PtInRect(&thumb, pt)) {
        t->drag = Trackbar::Drag::kThumb;
        // Keeps the thumb from jumping on the first move. With its centre at 58 and the grab at 61
        // the offset is 3, so moving to 71 puts the centre at 68, which is value 60 when 100
        // pixels cover 0 to 100.
        t->grabOffset = (v ? pt.y : pt.x) - OffsetOf(hwnd, t, t->pos);
        Redraw(hwnd);
        return 0;
      }
      int p = v ? pt.y : pt.x;
      // Any press not before the thumb counts as page down. One beside the thumb, level with it
      // along the channel, moves nothing, because PageTowardsPointer finds the pointer within the
      // thumb's extent.
      t->drag = p < (v ? thumb.top : thumb.left) ? Trackbar::Drag::kPageUp : Trackbar::Drag::kPageDown;
      t->pagePoint = pt;
      // The first page is taken at once; the timer only handles the repeats.
      PageTowardsPointer(hwnd, t);
      SetTimer(hwnd, kRepeatTimer, kRepeatFirstMs, nullptr);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (GetCapture() != hwnd) return 0;
      if (t->drag == Trackbar::Drag::kThumb) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int v = ValueAt(hwnd, t, (Vertical(hwnd) ? pt.y : pt.x) - t->grabOffset);
        // Moves too small to reach another value send nothing to the parent.
        if (v != t->pos) {
          t->pos = v;
          UpdateSpy(hwnd, t);
          Redraw(hwnd);
          Scroll(hwnd, TB_THUMBTRACK, t->pos);
        }
      } else if (t->drag != Trackbar::Drag::kNone) {
        // Only notes the pointer's place. The timer does the paging, so after the thumb has
        // arrived, moving the pointer further on starts it again.
        t->pagePoint = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      }
      return 0;
    case WM_TIMER:
      if (wParam == kRepeatTimer) {
        if (t->drag == Trackbar::Drag::kPageUp || t->drag == Trackbar::Drag::kPageDown) {
          PageTowardsPointer(hwnd, t);
          // Setting the same timer again replaces the longer first wait with the short repeat
          // interval. It keeps running while the thumb is at the pointer, until the drag ends.
          SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
        } else {
          KillTimer(hwnd, kRepeatTimer);
        }
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_LBUTTONUP:
      EndDrag(hwnd, t);
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window ends the drag just as releasing the button does, with
      // the same notifications.
      if (t->drag != Trackbar::Drag::kNone && reinterpret_cast<HWND>(lParam) != hwnd) EndDrag(hwnd, t);
      return 0;
    case TBM_GETPOS:
      return t->pos;
    case TBM_SETPOS: {
      int before = t->pos;
      t->pos = static_cast<int>(lParam);
      ClampPos(t);
      if (before != t->pos) {
        UpdateSpy(hwnd, t);
        Redraw(hwnd, static_cast<BOOL>(wParam));
      }
      return 0;
    }
    case TBM_GETRANGEMIN:
      return t->min;
    case TBM_GETRANGEMAX:
      return t->max;
    case TBM_SETRANGE:
      // Both ends are signed 16-bit halves of lParam, which allows negative ranges. Wider values
      // need TBM_SETRANGEMIN and TBM_SETRANGEMAX.
      t->min = static_cast<SHORT>(LOWORD(lParam));
      t->max = static_cast<SHORT>(HIWORD(lParam));
      RangeChanged(hwnd, t, static_cast<BOOL>(wParam));
      return 0;
    case TBM_SETRANGEMIN:
      t->min = static_cast<int>(lParam);
      RangeChanged(hwnd, t, static_cast<BOOL>(wParam));
      return 0;
    case TBM_SETRANGEMAX:
      t->max = static_cast<int>(lParam);
      RangeChanged(hwnd, t, static_cast<BOOL>(wParam));
      return 0;
    case TBM_SETTIC: {
      int v = static_cast<int>(lParam);
      if (v < t->min || v > t->max) return FALSE;
      // Inserts in signed order, because as plain DWORDs -5 would sort after 5. A tick set twice
      // is kept twice.
      t->ticks.insert(std::upper_bound(t->ticks.begin(), t->ticks.end(), static_cast<DWORD>(v),
                                       [](DWORD a, DWORD b) { return static_cast<int>(a) < static_cast<int>(b); }),
                      static_cast<DWORD>(v));
      Redraw(hwnd);
      return TRUE;
    }
    case TBM_GETTIC:
      // The index counts the stored ticks only, not the two ends that TBM_GETNUMTICS adds; past
      // the last one the answer is -1.
      return wParam < t->ticks.size() ? static_cast<int>(t->ticks[wParam]) : -1;
    case TBM_GETTICPOS:
      return wParam < t->ticks.size() ? OffsetOf(hwnd, t, static_cast<int>(t->ticks[wParam])) : -1;
    case TBM_GETNUMTICS:
      // The two ends count as well: 0 to 100 with automatic ticks every 20 gives 4 + 2 = 6.
      return (StyleOf(hwnd) & TBS_NOTICKS) ? 0 : static_cast<LRESULT>(t->ticks.size() + 2);
    case TBM_GETPTICS:
      // Points into the trackbar's own list, so the caller must not free it or use it after the
      // ticks have changed.
      return t->ticks.empty() ? 0 : reinterpret_cast<LRESULT>(t->ticks.data());
    case TBM_CLEARTICS:
      t->ticks.clear();
      Redraw(hwnd, static_cast<BOOL>(wParam));
      return 0;
    case TBM_SETTICFREQ:
      t->freq = static_cast<int>(wParam);
      MakeAutoTicks(hwnd, t);
      Redraw(hwnd);
      return 0;
    case TBM_SETSEL:
      // The start is held only to the minimum and the end only to the maximum. Paint draws the
      // selection only if the end comes out above the start.
      t->selStart = std::max(static_cast<int>(static_cast<SHORT>(LOWORD(lParam))), t->min);
      t->selEnd = std::min(static_cast<int>(static_cast<SHORT>(HIWORD(lParam))), t->max);
      UpdateSpy(hwnd, t);
      Redraw(hwnd, static_cast<BOOL>(wParam));
      return 0;
    case TBM_SETSELSTART:
      t->selStart = std::max(static_cast<int>(lParam), t->min);
      UpdateSpy(hwnd, t);
      Redraw(hwnd, static_cast<BOOL>(wParam));
      return 0;
    case TBM_SETSELEND:
      t->selEnd = std::min(static_cast<int>(lParam), t->max);
      UpdateSpy(hwnd, t);
      Redraw(hwnd, static_cast<BOOL>(wParam));
      return 0;
    case TBM_GETSELSTART:
      return t->selStart;
    case TBM_GETSELEND:
      return t->selEnd;
    case TBM_CLEARSEL:
      t->selStart = t->selEnd = 0;
      UpdateSpy(hwnd, t);
      Redraw(hwnd, static_cast<BOOL>(wParam));
      return 0;
    case TBM_SETPAGESIZE: {
      int old = t->page;
      t->page = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETPAGESIZE:
      return t->page;
    case TBM_SETLINESIZE: {
      int old = t->line;
      t->line = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETLINESIZE:
      return t->line;
    case TBM_GETTHUMBRECT:
      if (auto* r = reinterpret_cast<RECT*>(lParam)) *r = ThumbRect(hwnd, t);
      return 0;
    case TBM_GETCHANNELRECT:
      if (auto* r = reinterpret_cast<RECT*>(lParam)) *r = ChannelRect(hwnd, t);
      return 0;
    case TBM_SETTHUMBLENGTH:
      // The thumb's rectangle is three pixels shorter than this length, so a minimum of 4 leaves
      // at least one pixel.
      t->thumbLength = std::max(static_cast<int>(wParam), 4);
      Redraw(hwnd);
      return 0;
    case TBM_GETTHUMBLENGTH:
      return t->thumbLength;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

struct Registrar {
  // The redraw styles repaint the whole control when its size changes, since every position along
  // the channel depends on its length.
  Registrar() { user::RegisterControl(TRACKBAR_CLASSA, TrackbarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }
} g_registrar;

}  // namespace
