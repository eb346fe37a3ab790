// The "msctls_statusbar32" class: a bar along the bottom (or top) of its parent, split
// into parts whose right edges the owner sets (-1: to the bar's right edge), each with a
// text drawn sunken, raised or without borders (SBT_ flags; tabs align the text's pieces
// left, centred and right), or drawn by the parent (SBT_OWNERDRAW). SB_SIMPLE shows one
// simple part instead. With SBARS_SIZEGRIP it draws a size grip in its bottom right
// corner, which sizes the parent. It follows its parent's width and places itself at its
// edge whenever it is sent WM_SIZE.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cc_common.h"
#include "user/cc_status.h"

namespace {

using user::StateOf;
using user::StyleOf;

constexpr int kHorzBorder = 0;  // SB_GETBORDERS: left/right, top/bottom, between parts
constexpr int kVertBorder = 2;
constexpr int kGap = 2;
constexpr int kMaxParts = 256;

// Which fields count depends on type: with SBT_OWNERDRAW ownerData is used and text stays empty,
// otherwise text is. The default right of -1 makes the single part of a new bar span its whole
// width.
struct Part {
  int right = -1;
  std::string text;
  UINT type = 0;        // SBT_ flags
  LPARAM ownerData = 0; // SBT_OWNERDRAW: what the owner passed
};

// One per window, allocated at WM_NCCREATE and given up at WM_NCDESTROY. parts is never empty: it
// starts with one entry and SB_SETPARTS refuses zero, which WM_NCCREATE and WM_SETTEXT rely on
// when they write parts[0]. simplePart lives apart, so switching SB_SIMPLE on and off loses no
// text.
struct StatusBar {
  std::vector<Part> parts = std::vector<Part>(1);
  Part simplePart;
  bool simple = false;
  int minHeight = 0;
  COLORREF back = CLR_DEFAULT;
  bool placing = false;  // moving itself (so the WM_SIZE that follows is not acted on)
};

user::SpyTexts g_spy;

// Call this after every change of text, part count or mode, since the published string is a copy.
// Two parts give "parts=2 texts=" and two quoted texts with a comma between them; in simple mode
// only the simple text is published.
void UpdateSpy(HWND hwnd, const StatusBar* s) {
  std::string text;
  if (s->simple) {
    text = "simple=" + user::SpyQuote(s->simplePart.text);
  } else {
    text = "parts=" + std::to_string(s->parts.size()) + " texts=";
    for (size_t i = 0; i < s->parts.size(); ++i) {
      if (i) text += ',';
      text += user::SpyQuote(s->parts[i].text);
    }
  }
  g_spy.Set(hwnd, text);
}

int GripSize() { return GetSystemMetrics(SM_CXVSCROLL); }

// Both Paint and WM_NCHITTEST ask here, so the grip is drawn exactly when it can be grabbed. A
// maximized top-level window cannot be sized, so its bar has none.
bool HasGrip(HWND hwnd) {
  if (!(StyleOf(hwnd) & SBARS_SIZEGRIP)) return false;
  HWND parent = GetParent(hwnd);
  return !parent || !IsZoomed(GetAncestor(hwnd, GA_ROOT));
}

// The bar's height from its font: the text with room above and below, at least the
// owner's minimum.
int Height(HWND hwnd, const StatusBar* s) {
  HDC dc = GetDC(hwnd);
  TEXTMETRICA tm{};
  {
    // The block ends the FontScope before ReleaseDC, so its destructor still has a valid DC.
    user::cc::FontScope font(hwnd, dc);
    GetTextMetricsA(dc, &tm);
  }
  ReleaseDC(hwnd, dc);
  // With a text height of 13 this gives 13 + 4 + 3 = 20. If the owner asked for a minimum of 30
  // and SM_CYBORDER is 1, the other side is 30 + 2 + 2 = 34, and 34 wins.
  int h = tm.tmHeight + 2 * kVertBorder + 3;
  return std::max(h, s->minHeight + 2 * GetSystemMetrics(SM_CYBORDER) + kVertBorder);
}

// Places the bar along the parent's bottom (CCS_TOP: top) edge at the parent's width.
void Place(HWND hwnd, StatusBar* s) {
  // Does nothing for a bar that keeps its own size (CCS_NORESIZE) or has no parent to follow.
  DWORD style = StyleOf(hwnd);
  if (style & CCS_NORESIZE) return;
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  RECT pc;
  GetClientRect(parent, &pc);
  RECT now;
  GetWindowRect(hwnd, &now);
  // GetWindowRect answers in screen coordinates, while SetWindowPos takes a child's position in
  // the parent's client coordinates.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&now), 2);
  int h = Height(hwnd, s);
  // CCS_BOTTOM (3) is also the mask of the alignment bits, so only the exact value CCS_TOP (1)
  // puts the bar at the top; with no bits set it goes to the bottom. CCS_NOPARENTALIGN keeps the
  // current y, but the width still follows the parent.
  int y = (style & CCS_NOPARENTALIGN) ? now.top : ((style & CCS_BOTTOM) == CCS_TOP ? 0 : pc.bottom - h);
  if (now.left == 0 && now.top == y && now.right == pc.right && now.bottom - now.top == h) return;
  // SetWindowPos sends WM_SIZE back to this window before it returns; the flag stops that message
  // from entering Place again.
  s->placing = true;
  SetWindowPos(hwnd, nullptr, 0, y, pc.right, h, SWP_NOZORDER | SWP_NOACTIVATE);
  s->placing = false;
}

// A part's rectangle in client coordinates.
RECT PartRect(HWND hwnd, const StatusBar* s, size_t i) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  // With a client width of 300 and right edges 100, 200 and -1, the parts span 0 to 100, 102 to
  // 200 and 202 to 300. The top kVertBorder pixels stay free.
  RECT r{kHorzBorder, kVertBorder, rc.right - kHorzBorder, rc.bottom};
  if (s->simple) return r;
  if (i > 0) {
    // A previous part that runs to the bar's edge leaves no room: left lands beyond the client
    // area and the check below turns this part into an empty rectangle instead of an inverted one.
    int prev = s->parts[i - 1].right;
    r.left = (prev < 0 ? rc.right : prev) + kGap;
  }
  int right = s->parts[i].right;
  r.right = right < 0 ? rc.right - kHorzBorder : right;
  if (r.right < r.left) r.right = r.left;
  return r;
}

void DrawPartText(HDC dc, const Part& p, RECT r) {
  InflateRect(&r, -1, -1);
  r.left += 2;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  UINT base = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  if (p.type & SBT_NOTABPARSING) {
    DrawTextA(dc, p.text.c_str(), -1, &r, base | DT_LEFT);
    return;
  }
  // Up to three tab-separated pieces: left, centred, right.
  const UINT align[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  size_t start = 0;
  // "A\tB" draws A left and B centred; "\tB" has an empty first piece, so B alone is centred.
  // start may equal the text's size after a trailing tab, where substr still validly yields an
  // empty piece. The third piece runs to the end of the text, further tabs included.
  for (int k = 0; k < 3 && start <= p.text.size(); ++k) {
    size_t tab = k < 2 ? p.text.find('\t', start) : std::string::npos;
    std::string piece = p.text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
    DrawTextA(dc, piece.c_str(), -1, &r, base | align[k]);
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
}

void PaintPart(HWND hwnd, HDC dc, const Part& p, RECT r, UINT index) {
  if (!(p.type & SBT_NOBORDERS)) {
    RECT e = r;
    DrawEdge(dc, &e, (p.type & SBT_POPOUT) ? BDR_RAISEDOUTER : BDR_SUNKENOUTER, BF_RECT);
  }
  if (p.type & SBT_OWNERDRAW) {
    // The parent draws inside the border, on the DC that is being painted, so it can use hDC only
    // while it handles the message. itemID is the part's index, or SB_SIMPLEID for the simple
    // part.
    DRAWITEMSTRUCT dis{};
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemID = index;
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = r;
    InflateRect(&dis.rcItem, -1, -1);
    dis.itemData = static_cast<ULONG_PTR>(p.ownerData);
    if (HWND parent = GetParent(hwnd)) SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  DrawPartText(dc, p, r);
}

void Paint(HWND hwnd, HDC dc, const StatusBar* s) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH back = s->back == CLR_DEFAULT ? GetSysColorBrush(COLOR_3DFACE) : CreateSolidBrush(s->back);
  FillRect(dc, &rc, back);
  // Only the brush created here is deleted; the one from GetSysColorBrush belongs to the system.
  if (s->back != CLR_DEFAULT) DeleteObject(back);
  user::cc::FontScope font(hwnd, dc);
  if (s->simple) {
    PaintPart(hwnd, dc, s->simplePart, PartRect(hwnd, s, 0), SB_SIMPLEID);
  } else {
    for (size_t i = 0; i < s->parts.size(); ++i) PaintPart(hwnd, dc, s->parts[i], PartRect(hwnd, s, i), static_cast<UINT>(i));
  }
  // The grip comes last, over whatever the rightmost part has drawn in that corner.
  if (HasGrip(hwnd)) {
    int g = GripSize();
    RECT grip{rc.right - g, rc.bottom - g, rc.right, rc.bottom};
    DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  }
}

// The low byte of wParam is the part's index and the bits above it carry SBT_ flags, so the index
// is masked out first. The result is null for an index past the last part, and callers must check
// it.
Part* PartOf(StatusBar* s, WPARAM wParam) {
  UINT index = static_cast<UINT>(wParam & 0xFF);
  if (index == SB_SIMPLEID) return &s->simplePart;
  return index < s->parts.size() ? &s->parts[index] : nullptr;
}

// Length in the low word, flags in the high word: "Ready" with SBT_POPOUT (0x0200) gives
// 0x02000005.
LRESULT TextInfo(const Part& p) { return MAKELONG(static_cast<WORD>(p.text.size()), static_cast<WORD>(p.type)); }

LRESULT CALLBACK StatusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* s = new StatusBar;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    // The window's creation text becomes the first part's text. A resource ordinal in lpszName is
    // not a pointer to characters and must not be read as one.
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s->parts[0].text = cs->lpszName;
    UpdateSpy(hwnd, s);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  StatusBar* s = StateOf<StatusBar>(hwnd);
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      // The status font of the non-client metrics, until WM_SETFONT gives another.
      DefWindowProcA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(user::cc::StatusFont()), FALSE);
      // This has to follow the font, because Height measures the text with it.
      Place(hwnd, s);
      return 0;
    case WM_NCDESTROY:
      g_spy.Erase(hwnd);
      user::FreeState(hwnd, s);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SIZE:
      if (!s->placing) Place(hwnd, s);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_SETFONT: {
      // The default procedure takes the new font first, so that Place computes the height from it.
      LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      Place(hwnd, s);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing beforehand would only flicker.
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return user::PaintClient(hwnd, wParam, [&](HDC dc) { Paint(hwnd, dc, s); });
    case WM_NCHITTEST: {
      if (HasGrip(hwnd)) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &pt);
        RECT rc;
        GetClientRect(hwnd, &rc);
        int g = GripSize();
        // Reporting a sizing corner makes the next press arrive as WM_NCLBUTTONDOWN with
        // HTBOTTOMRIGHT, which is handled below.
        if (pt.x >= rc.right - g && pt.y >= rc.bottom - g && pt.x < rc.right && pt.y < rc.bottom) return HTBOTTOMRIGHT;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_NCLBUTTONDOWN:
      // The grip sizes the top-level window, not the bar.
      if (wParam == HTBOTTOMRIGHT) {
        HWND top = GetAncestor(hwnd, GA_ROOT);
        if (top && top != hwnd) SendMessageA(top, WM_SYSCOMMAND, SC_SIZE | 8 /* WMSZ_BOTTOMRIGHT */, lParam);
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      s->parts[0].text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      UpdateSpy(hwnd, s);
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case SB_SETTEXTA: {
      Part* p = PartOf(s, wParam);
      if (!p) return FALSE;
      // The flags are replaced, not merged: setting plain text on an owner-drawn part makes it an
      // ordinary part again.
      p->type = static_cast<UINT>(wParam & 0xFF00);
      if (p->type & SBT_OWNERDRAW) {
        p->ownerData = lParam;
        p->text.clear();
      } else {
        p->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      }
      UpdateSpy(hwnd, s);
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case SB_GETTEXTA: {
      Part* p = PartOf(s, wParam);
      if (!p) return 0;
      // An owner-drawn part answers with the owner's value in place of length and flags.
      if (p->type & SBT_OWNERDRAW) return p->ownerData;
      // The message carries no buffer size, so the caller must provide room for the text and its
      // terminator: the length from SB_GETTEXTLENGTHA plus one.
      if (lParam) std::memcpy(reinterpret_cast<char*>(lParam), p->text.c_str(), p->text.size() + 1);
      return TextInfo(*p);
    }
    case SB_GETTEXTLENGTHA: {
      Part* p = PartOf(s, wParam);
      return p ? TextInfo(*p) : 0;
    }
    case SB_SETPARTS: {
      auto* rights = reinterpret_cast<const int*>(lParam);
      if (wParam == 0 || wParam > kMaxParts || !rights) return FALSE;
      // Parts that remain keep their text and flags, added ones start empty, and those cut off are
      // lost.
      s->parts.resize(wParam);
      for (size_t i = 0; i < wParam; ++i) s->parts[i].right = rights[i];
      UpdateSpy(hwnd, s);
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case SB_GETPARTS: {
      if (auto* rights = reinterpret_cast<int*>(lParam)) {
        // At most wParam edges are copied, but the answer is the full count, so a caller can pass
        // a null array to learn the size it needs.
        size_t n = std::min<size_t>(wParam, s->parts.size());
        for (size_t i = 0; i < n; ++i) rights[i] = s->parts[i].right;
      }
      return static_cast<LRESULT>(s->parts.size());
    }
    case SB_GETBORDERS:
      if (auto* b = reinterpret_cast<int*>(lParam)) {
        b[0] = kHorzBorder;
        b[1] = kVertBorder;
        b[2] = kGap;
        return TRUE;
      }
      return FALSE;
    case SB_SETMINHEIGHT:
      s->minHeight = static_cast<int>(wParam);
      Place(hwnd, s);
      return 0;
    case SB_SIMPLE:
      if (s->simple != (wParam != 0)) {
        s->simple = wParam != 0;
        UpdateSpy(hwnd, s);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case SB_ISSIMPLE:
      return s->simple;
    case SB_GETRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      // In simple mode the index is not checked, as PartRect then returns the one simple part
      // without looking at parts.
      if (!r || (!s->simple && wParam >= s->parts.size())) return FALSE;
      *r = PartRect(hwnd, s, wParam);
      return TRUE;
    }
    case SB_SETBKCOLOR: {
      // CLR_DEFAULT brings back the system face colour, so passing the returned old value restores
      // the earlier state in either case.
      COLORREF old = s->back;
      s->back = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

struct Registrar {
  // The constructor of the global object below registers the class during static initialization,
  // before main creates windows.
  Registrar() { user::RegisterControl(STATUSCLASSNAMEA, StatusProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }
} g_registrar;

}  // namespace
