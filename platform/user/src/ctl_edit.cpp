// The "Edit" system class: single- and multi-line text fields. The control keeps its own
// text ("\r\n" line breaks), selection, limit, modify flag and one level of undo; takes
// typed characters through WM_CHAR (so a subclass can filter or rewrite them), caret and
// selection keys and the mouse; cuts, copies and pastes through the clipboard; notifies
// its parent (EN_*) where Windows does; and paints itself in the classic look.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "user/controls.h"
#include "user/dialog.h"
#include "user/window.h"
#include "win32/memory.h"
#include "win32/msgbox.h"
#include "wingdi.h"

#include "control.h"
#include "internal.h"
#include "spy_text.h"

namespace {

constexpr UINT kDefaultLimit = 30000;  // what EM_GETLIMITTEXT reports before any EM_LIMITTEXT
constexpr int kMargin = 1;             // pixels between the text and the control's sides
constexpr int kDefaultTabDlu = 32;     // a tab stop every 32 dialog units unless set
constexpr char kDefaultPasswordChar = '*';

// One display line: text[start, start + len), followed by `brk` characters of hard line
// break ("\r\n": 2) or none (a wrapped line, or the last).
struct Line {
  int start = 0;
  int len = 0;
  int brk = 0;
  int width = 0;    // in pixels
  int widest = 0;   // the widest of this line and those before it
};

struct EditState {
  std::string text;
  int anchor = 0;  // the fixed end of the selection
  int caret = 0;   // the moving end, where the caret is
  UINT limit = kDefaultLimit;
  bool modified = false;
  char password = kDefaultPasswordChar;
  bool focused = false;
  bool tracking = false;    // selecting with the mouse
  bool ownBorder = false;   // WS_BORDER without a client edge: a 1-pixel frame drawn inside
  bool updatingBars = false;
  int firstLine = 0;        // first visible line
  int xOffset = 0;          // pixels scrolled to the left
  int lineHeight = 13;
  int avgChar = 6;
  int maxWidth = 0;         // the widest line in pixels
  std::vector<int> tabs;    // tab stops in pixels
  std::vector<Line> lines;
  std::string masked;       // what a password field shows
  // One level of undo: the text and selection before the last edit. Undoing swaps them,
  // so a second undo redoes.
  bool canUndo = false;
  bool typing = false;  // the last edit was typing that the next typed character extends
  std::string undoText;
  int undoAnchor = 0;
  int undoCaret = 0;
};

user::SpyTexts g_spyTexts;

EditState* StateOf(HWND hwnd) { return reinterpret_cast<EditState*>(GetWindowLongPtrA(hwnd, 0)); }
using user::StyleOf;
bool Multi(DWORD style) { return (style & ES_MULTILINE) != 0; }
bool Password(DWORD style) { return (style & ES_PASSWORD) && !Multi(style); }
bool AutoH(DWORD style) { return (style & (ES_AUTOHSCROLL | WS_HSCROLL)) != 0; }
bool AutoV(DWORD style) { return (style & (ES_AUTOVSCROLL | WS_VSCROLL)) != 0; }
int Length(const EditState* s) { return static_cast<int>(s->text.size()); }
int SelLo(const EditState* s) { return std::min(s->anchor, s->caret); }
int SelHi(const EditState* s) { return std::max(s->anchor, s->caret); }

void Notify(HWND hwnd, UINT code) { user::Command(hwnd, static_cast<WORD>(code)); }

// What the control shows: the text, or as many password characters.
const std::string& Shown(EditState* s, DWORD style) {
  if (!Password(style)) return s->text;
  s->masked.assign(s->text.size(), s->password);
  return s->masked;
}
const std::string& Shown(const EditState* s, DWORD style) { return Shown(const_cast<EditState*>(s), style); }

// A DC of the control with its font selected, for measuring.
class Measure {
 public:
  Measure(HWND hwnd, const EditState* s) : hwnd_(hwnd), s_(s), dc_(GetDC(hwnd)) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
    if (dc_ && font) old_ = SelectObject(dc_, font);
  }
  ~Measure() {
    if (old_) SelectObject(dc_, old_);
    if (dc_) ReleaseDC(hwnd_, dc_);
  }
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;

  int Width(const char* p, int n) const {
    if (!dc_ || n <= 0) return 0;
    return LOWORD(GetTabbedTextExtentA(dc_, p, n, static_cast<int>(s_->tabs.size()),
                                       s_->tabs.empty() ? nullptr : s_->tabs.data()));
  }
  TEXTMETRICA Metrics() const {
    TEXTMETRICA tm{};
    if (dc_) GetTextMetricsA(dc_, &tm);
    return tm;
  }

 private:
  HWND hwnd_;
  const EditState* s_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// The rectangle the text is laid out in (client coordinates).
RECT FormatRect(HWND hwnd, const EditState* s) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (s->ownBorder) InflateRect(&rc, -1, -1);
  rc.left += kMargin;
  rc.right -= kMargin;
  if (!Multi(StyleOf(hwnd))) rc.top += kMargin;
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

int VisibleLines(HWND hwnd, const EditState* s) {
  RECT fr = FormatRect(hwnd, s);
  return std::max(1, static_cast<int>((fr.bottom - fr.top) / std::max(1, s->lineHeight)));
}

int LineOf(const EditState* s, int pos);

// Breaks the text into display lines: at "\r\n" and, for a multi-line control that does
// not scroll horizontally, at word boundaries where a line would overflow the width. After
// a change that left the text before `from` as it was, the lines of the paragraphs before
// the one holding `from` are kept, so that appending lays out only what was added.
void Relayout(HWND hwnd, EditState* s, int from = 0) {
  DWORD style = StyleOf(hwnd);
  Measure m(hwnd, s);
  TEXTMETRICA tm = m.Metrics();
  if (tm.tmHeight > 0 && tm.tmHeight != s->lineHeight) from = 0;
  if (tm.tmHeight > 0) s->lineHeight = tm.tmHeight;
  if (tm.tmAveCharWidth > 0) s->avgChar = tm.tmAveCharWidth;
  const std::string& shown = Shown(s, style);
  size_t keep = 0;
  if (from > 0 && Multi(style) && !s->lines.empty()) {
    keep = static_cast<size_t>(LineOf(s, from));
    while (keep > 0 && s->lines[keep - 1].brk == 0) --keep;  // back to its paragraph's start
  }
  s->lines.resize(keep);
  auto add = [&](Line l) {
    l.width = m.Width(shown.data() + l.start, l.len);
    l.widest = std::max(l.width, s->lines.empty() ? 0 : s->lines.back().widest);
    s->lines.push_back(l);
  };
  if (!Multi(style)) {
    add(Line{0, Length(s), 0});
  } else {
    RECT fr = FormatRect(hwnd, s);
    int wrap = AutoH(style) ? 0 : static_cast<int>(fr.right - fr.left);
    int pos = keep > 0 ? s->lines[keep - 1].start + s->lines[keep - 1].len + s->lines[keep - 1].brk : 0;
    const int len = Length(s);
    for (;;) {
      size_t nl = shown.find("\r\n", static_cast<size_t>(pos));
      int end = nl == std::string::npos ? len : static_cast<int>(nl);
      int p = pos;
      while (wrap > 0 && end - p > 1 && m.Width(&shown[p], end - p) > wrap) {
        // The longest prefix that fits (at least one character) ...
        int lo = 1, hi = end - p;
        while (lo < hi) {
          int mid = (lo + hi + 1) / 2;
          if (m.Width(&shown[p], mid) <= wrap) lo = mid;
          else hi = mid - 1;
        }
        int next = p + lo;
        if (shown[next] == ' ') {
          // ... with the spaces after it hanging at its end ...
          while (next < end && shown[next] == ' ') ++next;
        } else {
          // ... broken after its last space, if it has one.
          for (int i = p + lo - 1; i > p; --i)
            if (shown[i] == ' ' || shown[i] == '\t') {
              next = i + 1;
              break;
            }
        }
        add(Line{p, next - p, 0});
        p = next;
      }
      add(Line{p, end - p, nl == std::string::npos ? 0 : 2});
      if (nl == std::string::npos) break;
      pos = end + 2;
    }
  }
  s->maxWidth = s->lines.back().widest;
  s->firstLine = std::clamp(s->firstLine, 0, static_cast<int>(s->lines.size()) - 1);
}

// The line that holds character position pos (a position where a wrapped line ends
// belongs to the line after it).
int LineOf(const EditState* s, int pos) {
  auto it = std::upper_bound(s->lines.begin(), s->lines.end(), pos,
                             [](int p, const Line& l) { return p < l.start; });
  return it == s->lines.begin() ? 0 : static_cast<int>(it - s->lines.begin()) - 1;
}

// Pixels from the format rectangle's left edge to where line i starts (alignment).
int AlignOffset(HWND hwnd, const EditState* s, const Measure& m, const std::string& shown, int i) {
  DWORD style = StyleOf(hwnd);
  if (!(style & (ES_CENTER | ES_RIGHT))) return 0;
  RECT fr = FormatRect(hwnd, s);
  int free = static_cast<int>(fr.right - fr.left) - m.Width(shown.data() + s->lines[i].start, s->lines[i].len);
  if (free <= 0) return 0;
  return (style & ES_RIGHT) ? free : free / 2;
}

// The caret's point in client coordinates for position pos.
POINT PointOf(HWND hwnd, const EditState* s, int pos) {
  Measure m(hwnd, s);
  const std::string& shown = Shown(s, StyleOf(hwnd));
  RECT fr = FormatRect(hwnd, s);
  int i = LineOf(s, pos);
  const Line& l = s->lines[i];
  int x = static_cast<int>(fr.left) - s->xOffset + AlignOffset(hwnd, s, m, shown, i) +
          m.Width(shown.data() + l.start, std::min(pos, l.start + l.len) - l.start);
  return POINT{x, static_cast<int>(fr.top) + (i - s->firstLine) * s->lineHeight};
}

// The character position nearest to x on line i.
int PosOnLine(HWND hwnd, const EditState* s, int i, int x) {
  Measure m(hwnd, s);
  const std::string& shown = Shown(s, StyleOf(hwnd));
  RECT fr = FormatRect(hwnd, s);
  const Line& l = s->lines[i];
  int rel = x - (static_cast<int>(fr.left) - s->xOffset + AlignOffset(hwnd, s, m, shown, i));
  // A wrapped line's last position is the next line's first: stop before it.
  int last = l.len - ((l.brk == 0 && i + 1 < static_cast<int>(s->lines.size()) && l.len > 0) ? 1 : 0);
  // Widths grow with the prefix: find the last boundary at or left of x, then take the
  // nearer of it and the next.
  auto width = [&](int k) { return m.Width(shown.data() + l.start, k); };
  int lo = 0, hi = last;
  while (lo < hi) {
    int mid = (lo + hi + 1) / 2;
    if (width(mid) <= rel) lo = mid;
    else hi = mid - 1;
  }
  if (lo < last && rel >= (width(lo) + width(lo + 1) + 1) / 2) ++lo;
  return l.start + lo;
}

int PosFromPoint(HWND hwnd, const EditState* s, POINT pt) {
  RECT fr = FormatRect(hwnd, s);
  int row = pt.y < fr.top ? -1 : static_cast<int>(pt.y - fr.top) / std::max(1, s->lineHeight);
  int i = std::clamp(s->firstLine + row, 0, static_cast<int>(s->lines.size()) - 1);
  return PosOnLine(hwnd, s, i, pt.x);
}

void UpdateSpy(HWND hwnd, const EditState* s) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " sel=%d,%d readonly=%d", SelLo(s), SelHi(s),
                (StyleOf(hwnd) & ES_READONLY) ? 1 : 0);
  g_spyTexts.Set(hwnd, buf);
}

// The bars take the view's range and position; they are drawn again with the next paint,
// so that many changes before it (a pane that is appended to line by line) draw them once.
void UpdateBars(HWND hwnd, EditState* s) {
  DWORD style = StyleOf(hwnd);
  if (!(style & (WS_HSCROLL | WS_VSCROLL)) || s->updatingBars) return;
  s->updatingBars = true;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  if (style & WS_VSCROLL) {
    si.nMin = 0;
    si.nMax = static_cast<int>(s->lines.size()) - 1;
    si.nPage = static_cast<UINT>(VisibleLines(hwnd, s));
    si.nPos = s->firstLine;
    SetScrollInfo(hwnd, SB_VERT, &si, FALSE);
  }
  if (style & WS_HSCROLL) {
    RECT fr = FormatRect(hwnd, s);
    si.nMin = 0;
    si.nMax = std::max(0, s->maxWidth);
    si.nPage = static_cast<UINT>(fr.right - fr.left);
    si.nPos = s->xOffset;
    SetScrollInfo(hwnd, SB_HORZ, &si, FALSE);
  }
  RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
  s->updatingBars = false;
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// Scrolls so that the caret is in view.
void ScrollToCaret(HWND hwnd, EditState* s) {
  DWORD style = StyleOf(hwnd);
  const int oldFirst = s->firstLine, oldX = s->xOffset;
  int first = s->firstLine, x = s->xOffset;
  if (Multi(style)) {
    int line = LineOf(s, s->caret), vis = VisibleLines(hwnd, s);
    if (line < first) first = line;
    else if (line >= first + vis) first = line - vis + 1;
  }
  if (AutoH(style)) {
    RECT fr = FormatRect(hwnd, s);
    int width = static_cast<int>(fr.right - fr.left);
    s->firstLine = first;
    int cx = PointOf(hwnd, s, s->caret).x - static_cast<int>(fr.left) + s->xOffset;
    if (cx < x) x = std::max(0, cx - width / 3);
    else if (cx >= x + width) x = cx - width * 2 / 3;
    x = std::clamp(x, 0, std::max(0, s->maxWidth - width + 1));
  } else {
    x = 0;
  }
  if (first != oldFirst || x != oldX) Redraw(hwnd);
  s->firstLine = first;
  s->xOffset = x;
  UpdateBars(hwnd, s);
}

// The window manager's copy of the text (what the spy and InternalGetWindowText show:
// masked for a password field): the replaced range only, when the copy is as it was.
void SyncWindowText(HWND hwnd, EditState* s, int lo, int removed, const std::string& ins, size_t oldLength) {
  const DWORD style = StyleOf(hwnd);
  const std::string& shown = Shown(s, style);
  {
    std::lock_guard<std::mutex> g(user::WinLock());
    user::Window* w = user::Lookup(hwnd);
    if (!w) return;
    if (!Password(style) && w->text.size() == oldLength && lo >= 0 && static_cast<size_t>(lo + removed) <= oldLength)
      w->text.replace(static_cast<size_t>(lo), static_cast<size_t>(removed), ins);
    else
      w->text = shown;
  }
  user::NoteTreeChanged();
}

// After a change of text: layout (from `from` on), view, the window manager's copy of the
// text and the spy.
void TextChanged(HWND hwnd, EditState* s) {
  Relayout(hwnd, s);
  ScrollToCaret(hwnd, s);
  DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Shown(s, StyleOf(hwnd)).c_str()));
  UpdateSpy(hwnd, s);
  Redraw(hwnd);
}

void SetSel(HWND hwnd, EditState* s, int anchor, int caret) {
  int len = Length(s);
  anchor = std::clamp(anchor, 0, len);
  caret = std::clamp(caret, 0, len);
  s->typing = false;
  if (anchor == s->anchor && caret == s->caret) return;
  s->anchor = anchor;
  s->caret = caret;
  ScrollToCaret(hwnd, s);
  UpdateSpy(hwnd, s);
  Redraw(hwnd);
}

// ES_UPPERCASE/ES_LOWERCASE over Windows-1252: ASCII, the accented letters 0xC0-0xDE /
// 0xE0-0xFE (but the signs 0xD7, 0xF7), and the pairs S/Z/OE caron and Y diaeresis.
unsigned char Upper1252(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<unsigned char>(c - 0x20);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<unsigned char>(c - 0x10);
  if (c == 0xFF) return 0x9F;
  return c;
}
unsigned char Lower1252(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 0x20);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 0x10);
  if (c == 0x9F) return 0xFF;
  return c;
}

void ApplyCase(DWORD style, std::string& text) {
  if (!(style & (ES_UPPERCASE | ES_LOWERCASE))) return;
  for (char& c : text) {
    auto u = static_cast<unsigned char>(c);
    c = static_cast<char>((style & ES_UPPERCASE) ? Upper1252(u) : Lower1252(u));
  }
}

enum class Undo { kNone, kNew, kTyping };

// Whether inserting `text` for the user overflows the view of a control that does not
// scroll in that direction (Windows refuses such input with EN_MAXTEXT).
bool Overflows(HWND hwnd, EditState* s, const std::string& after) {
  DWORD style = StyleOf(hwnd);
  if (!Multi(style)) {
    if (AutoH(style)) return false;
    Measure m(hwnd, s);
    RECT fr = FormatRect(hwnd, s);
    std::string shown = Password(style) ? std::string(after.size(), s->password) : after;
    return m.Width(shown.data(), static_cast<int>(shown.size())) > fr.right - fr.left;
  }
  if (AutoV(style)) return false;
  EditState probe = *s;
  probe.text = after;
  Relayout(hwnd, &probe);
  return static_cast<int>(probe.lines.size()) > VisibleLines(hwnd, s);
}

// Replaces the selection with `ins`, leaving the caret after it: the one path of every
// change but WM_SETTEXT. `user` input also respects the width of a control that does not
// scroll. Sends EN_MAXTEXT when the text was cut short, then EN_UPDATE and EN_CHANGE when
// anything changed.
void Replace(HWND hwnd, EditState* s, std::string ins, Undo undo, bool user) {
  DWORD style = StyleOf(hwnd);
  ApplyCase(style, ins);
  int lo = SelLo(s), hi = SelHi(s);
  bool maxed = false;
  int64_t room = static_cast<int64_t>(s->limit) - (Length(s) - (hi - lo));
  if (static_cast<int64_t>(ins.size()) > room) {
    size_t keep = room > 0 ? static_cast<size_t>(room) : 0;
    if (keep > 0 && ins[keep - 1] == '\r' && keep < ins.size() && ins[keep] == '\n') --keep;  // keep "\r\n" whole
    ins.resize(keep);
    maxed = true;
  }
  if (user && !ins.empty()) {
    auto with = [&](size_t n) {
      return s->text.substr(0, static_cast<size_t>(lo)) + ins.substr(0, n) + s->text.substr(static_cast<size_t>(hi));
    };
    if (Overflows(hwnd, s, with(ins.size()))) {
      // The longest start of `ins` that still fits (more text never takes less room).
      size_t fit = 0, over = ins.size();
      while (over - fit > 1) {
        size_t mid = (fit + over) / 2;
        if (Overflows(hwnd, s, with(mid))) over = mid;
        else fit = mid;
      }
      if (fit > 0 && ins[fit - 1] == '\r' && fit < ins.size() && ins[fit] == '\n') --fit;  // never half a break
      ins.resize(fit);
      maxed = true;
    }
  }
  if (maxed) Notify(hwnd, EN_MAXTEXT);
  if (ins.empty() && lo == hi) return;
  if (undo == Undo::kNone) {
    s->canUndo = false;
  } else if (!(undo == Undo::kTyping && s->typing && s->canUndo)) {
    s->canUndo = true;
    s->undoText = s->text;
    s->undoAnchor = s->anchor;
    s->undoCaret = s->caret;
  }
  const size_t oldLength = s->text.size();
  s->text.replace(static_cast<size_t>(lo), static_cast<size_t>(hi - lo), ins);
  s->anchor = s->caret = lo + static_cast<int>(ins.size());
  s->typing = undo == Undo::kTyping;
  s->modified = true;
  Relayout(hwnd, s, lo);
  ScrollToCaret(hwnd, s);
  SyncWindowText(hwnd, s, lo, hi - lo, ins, oldLength);
  UpdateSpy(hwnd, s);
  Redraw(hwnd);
  Notify(hwnd, EN_UPDATE);
  Notify(hwnd, EN_CHANGE);
}

void SetText(HWND hwnd, EditState* s, const char* text, bool notify) {
  std::string t = text ? text : "";
  ApplyCase(StyleOf(hwnd), t);
  s->text = std::move(t);
  s->anchor = s->caret = 0;
  s->firstLine = 0;
  s->xOffset = 0;
  s->modified = false;
  s->canUndo = false;
  s->typing = false;
  TextChanged(hwnd, s);
  // A single-line control reports the change; a multi-line one does not.
  if (notify && !Multi(StyleOf(hwnd))) {
    Notify(hwnd, EN_UPDATE);
    Notify(hwnd, EN_CHANGE);
  }
}

bool DoUndo(HWND hwnd, EditState* s) {
  if (!s->canUndo || (StyleOf(hwnd) & ES_READONLY)) return false;
  std::swap(s->text, s->undoText);
  std::swap(s->anchor, s->undoAnchor);
  std::swap(s->caret, s->undoCaret);
  s->anchor = std::clamp(s->anchor, 0, Length(s));
  s->caret = std::clamp(s->caret, 0, Length(s));
  s->typing = false;
  s->modified = true;
  TextChanged(hwnd, s);
  Notify(hwnd, EN_UPDATE);
  Notify(hwnd, EN_CHANGE);
  return true;
}

void Copy(HWND hwnd, EditState* s) {
  int lo = SelLo(s), hi = SelHi(s);
  if (lo == hi || Password(StyleOf(hwnd))) return;  // a password never leaves the field
  if (!OpenClipboard(hwnd)) return;
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<SIZE_T>(hi - lo + 1));
  if (char* p = static_cast<char*>(GlobalLock(mem))) {
    std::memcpy(p, s->text.data() + lo, static_cast<size_t>(hi - lo));
    p[hi - lo] = 0;
    GlobalUnlock(mem);
    SetClipboardData(CF_TEXT, mem);
  }
  CloseClipboard();
}

void Paste(HWND hwnd, EditState* s) {
  if (StyleOf(hwnd) & ES_READONLY) return;
  if (!OpenClipboard(hwnd)) return;
  std::string text;
  if (HANDLE mem = GetClipboardData(CF_TEXT)) {
    SIZE_T size = GlobalSize(mem);
    if (const char* p = static_cast<const char*>(GlobalLock(mem))) {
      text.assign(p, strnlen(p, size));
      GlobalUnlock(mem);
    }
  }
  CloseClipboard();
  // A single-line field takes the first line only.
  if (!Multi(StyleOf(hwnd))) text = text.substr(0, text.find_first_of("\r\n"));
  if (!text.empty() || SelLo(s) != SelHi(s)) Replace(hwnd, s, text, Undo::kNew, true);
}

// ---- Caret movement ----

bool IsWordChar(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

int StepLeft(const EditState* s, int pos) {
  if (pos <= 0) return 0;
  if (pos >= 2 && s->text[pos - 1] == '\n' && s->text[pos - 2] == '\r') return pos - 2;
  return pos - 1;
}
int StepRight(const EditState* s, int pos) {
  int len = Length(s);
  if (pos >= len) return len;
  if (pos + 1 < len && s->text[pos] == '\r' && s->text[pos + 1] == '\n') return pos + 2;
  return pos + 1;
}
// Ctrl+Left: the start of the word before pos; Ctrl+Right: the start of the next word.
int WordLeft(const EditState* s, int pos) {
  while (pos > 0 && !IsWordChar(s->text[pos - 1])) pos = StepLeft(s, pos);
  while (pos > 0 && IsWordChar(s->text[pos - 1])) --pos;
  return pos;
}
int WordRight(const EditState* s, int pos) {
  int len = Length(s);
  if (pos < len && (s->text[pos] == '\r')) return StepRight(s, pos);
  while (pos < len && IsWordChar(s->text[pos])) ++pos;
  while (pos < len && (s->text[pos] == ' ' || s->text[pos] == '\t')) ++pos;
  return pos;
}

int LineEnd(const EditState* s, int i) {
  const Line& l = s->lines[i];
  bool wrapped = l.brk == 0 && i + 1 < static_cast<int>(s->lines.size());
  return l.start + l.len - (wrapped && l.len > 0 ? 1 : 0);
}

// The position one line (or `lines` lines) up or down from the caret, keeping its x.
int VerticalMove(HWND hwnd, EditState* s, int lines) {
  int line = LineOf(s, s->caret);
  int target = std::clamp(line + lines, 0, static_cast<int>(s->lines.size()) - 1);
  if (target == line) return s->caret;
  int x = PointOf(hwnd, s, s->caret).x;
  return PosOnLine(hwnd, s, target, x);
}

void DeleteForward(HWND hwnd, EditState* s) {
  if (StyleOf(hwnd) & ES_READONLY) return;
  if (SelLo(s) == SelHi(s)) {
    int next = StepRight(s, s->caret);
    if (next == s->caret) return;
    s->anchor = s->caret;
    s->caret = next;
  }
  Replace(hwnd, s, "", Undo::kNew, false);
}

void DeleteBack(HWND hwnd, EditState* s) {
  if (StyleOf(hwnd) & ES_READONLY) return;
  if (SelLo(s) == SelHi(s)) {
    int prev = StepLeft(s, s->caret);
    if (prev == s->caret) return;
    s->anchor = s->caret;
    s->caret = prev;
  }
  Replace(hwnd, s, "", Undo::kNew, false);
}

bool KeyDown(HWND hwnd, EditState* s, UINT vk) {
  DWORD style = StyleOf(hwnd);
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  int to = -1;
  switch (vk) {
    case VK_LEFT: to = ctrl ? WordLeft(s, s->caret) : StepLeft(s, s->caret); break;
    case VK_RIGHT: to = ctrl ? WordRight(s, s->caret) : StepRight(s, s->caret); break;
    case VK_UP: if (Multi(style)) to = VerticalMove(hwnd, s, -1); else to = StepLeft(s, s->caret); break;
    case VK_DOWN: if (Multi(style)) to = VerticalMove(hwnd, s, 1); else to = StepRight(s, s->caret); break;
    case VK_PRIOR: if (Multi(style)) to = VerticalMove(hwnd, s, -VisibleLines(hwnd, s)); break;
    case VK_NEXT: if (Multi(style)) to = VerticalMove(hwnd, s, VisibleLines(hwnd, s)); break;
    case VK_HOME: to = ctrl ? 0 : s->lines[LineOf(s, s->caret)].start; break;
    case VK_END: to = ctrl ? Length(s) : LineEnd(s, LineOf(s, s->caret)); break;
    case VK_DELETE:
      if (shift) SendMessageA(hwnd, WM_CUT, 0, 0);
      else DeleteForward(hwnd, s);
      return true;
    case VK_INSERT:
      if (ctrl) SendMessageA(hwnd, WM_COPY, 0, 0);
      else if (shift) SendMessageA(hwnd, WM_PASTE, 0, 0);
      return true;
    default:
      return false;
  }
  if (to >= 0) SetSel(hwnd, s, shift ? s->anchor : to, to);
  return true;
}

void Char(HWND hwnd, EditState* s, unsigned char ch) {
  DWORD style = StyleOf(hwnd);
  bool readOnly = (style & ES_READONLY) != 0;
  switch (ch) {
    case 0x01:  // Ctrl+A
      SetSel(hwnd, s, 0, Length(s));
      return;
    case 0x03:  // Ctrl+C
      SendMessageA(hwnd, WM_COPY, 0, 0);
      return;
    case 0x16:  // Ctrl+V
      SendMessageA(hwnd, WM_PASTE, 0, 0);
      return;
    case 0x18:  // Ctrl+X
      SendMessageA(hwnd, WM_CUT, 0, 0);
      return;
    case 0x1A:  // Ctrl+Z
      SendMessageA(hwnd, WM_UNDO, 0, 0);
      return;
    case '\b':
      DeleteBack(hwnd, s);
      return;
    default:
      break;
  }
  if (readOnly) return;
  std::string ins;
  if (ch == '\r' || ch == '\n') {
    if (!Multi(style)) return;
    ins = "\r\n";
  } else if (ch == '\t') {
    if (!Multi(style)) return;
    ins = "\t";
  } else if (ch < 0x20) {
    return;
  } else {
    if ((style & ES_NUMBER) && !(ch >= '0' && ch <= '9')) {
      MessageBeep(MB_OK);
      return;
    }
    ins.assign(1, static_cast<char>(ch));
  }
  Replace(hwnd, s, ins, Undo::kTyping, true);
}

// The whole word (or run of spaces) around pos, for a double click.
void SelectWord(HWND hwnd, EditState* s, int pos) {
  int len = Length(s), lo = pos, hi = pos;
  bool word = pos < len && IsWordChar(s->text[pos]);
  while (lo > 0 && IsWordChar(s->text[lo - 1]) == word && s->text[lo - 1] != '\n') --lo;
  while (hi < len && IsWordChar(s->text[hi]) == word && s->text[hi] != '\r') ++hi;
  SetSel(hwnd, s, lo, hi);
}

// ---- Scrolling from the bars, the wheel and EM_LINESCROLL ----

int Clamped(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2)); }

void ScrollTo(HWND hwnd, EditState* s, int firstLine, int xOffset) {
  RECT fr = FormatRect(hwnd, s);
  int width = static_cast<int>(fr.right - fr.left);
  firstLine = std::clamp(firstLine, 0, std::max(0, static_cast<int>(s->lines.size()) - 1));
  xOffset = std::clamp(xOffset, 0, std::max(0, s->maxWidth - width + 1));
  if (!AutoH(StyleOf(hwnd))) xOffset = 0;
  if (firstLine == s->firstLine && xOffset == s->xOffset) return;
  s->firstLine = firstLine;
  s->xOffset = xOffset;
  UpdateBars(hwnd, s);
  Redraw(hwnd);
}

void BarScroll(HWND hwnd, EditState* s, bool vertical, WPARAM wParam) {
  UINT code = LOWORD(wParam);
  if (code == SB_ENDSCROLL) return;
  Notify(hwnd, vertical ? EN_VSCROLL : EN_HSCROLL);
  RECT fr = FormatRect(hwnd, s);
  int page = vertical ? VisibleLines(hwnd, s) : static_cast<int>(fr.right - fr.left);
  int step = vertical ? 1 : s->avgChar;
  int pos = vertical ? s->firstLine : s->xOffset;
  int last = vertical ? static_cast<int>(s->lines.size()) - 1 : s->maxWidth;
  switch (code) {
    case SB_LINEUP: pos -= step; break;
    case SB_LINEDOWN: pos += step; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = last; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = static_cast<short>(HIWORD(wParam)); break;
    default: return;
  }
  if (vertical) ScrollTo(hwnd, s, pos, s->xOffset);
  else ScrollTo(hwnd, s, s->firstLine, pos);
}

// ---- Painting ----

void Paint(HWND hwnd, HDC dc, EditState* s) {
  DWORD style = StyleOf(hwnd);
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  int saved = SaveDC(dc);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
  if (font) SelectObject(dc, font);
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH brush =
      user::ControlColor(hwnd, dc, ((style & ES_READONLY) || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  if (brush) FillRect(dc, &rc, brush);
  if (s->ownBorder) FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  COLORREF textColor = GetTextColor(dc);
  RECT fr = FormatRect(hwnd, s);
  IntersectClipRect(dc, fr.left, fr.top, fr.right, fr.bottom);
  SetBkMode(dc, TRANSPARENT);
  const std::string& shown = Shown(s, style);
  Measure m(hwnd, s);
  const int* tabs = s->tabs.empty() ? nullptr : s->tabs.data();
  int ntabs = static_cast<int>(s->tabs.size());
  bool showSel = (s->focused || (style & ES_NOHIDESEL)) && SelLo(s) != SelHi(s);
  int lo = SelLo(s), hi = SelHi(s);
  int vis = VisibleLines(hwnd, s) + 1;
  for (int i = s->firstLine; i < static_cast<int>(s->lines.size()) && i < s->firstLine + vis; ++i) {
    const Line& l = s->lines[i];
    int x0 = static_cast<int>(fr.left) - s->xOffset + AlignOffset(hwnd, s, m, shown, i);
    int y = static_cast<int>(fr.top) + (i - s->firstLine) * s->lineHeight;
    // Three runs: before, inside and after the selection.
    int cuts[4] = {l.start, l.start, l.start, l.start + l.len};
    if (showSel) {
      cuts[1] = std::clamp(lo, l.start, l.start + l.len);
      cuts[2] = std::clamp(hi, l.start, l.start + l.len);
    }
    for (int run = 0; run < 3; ++run) {
      int a = cuts[run], b = cuts[run + 1];
      if (b <= a) continue;
      int x = x0 + m.Width(shown.data() + l.start, a - l.start);
      if (run == 1) {
        int x2 = x0 + m.Width(shown.data() + l.start, b - l.start);
        RECT hl{x, y, x2, y + s->lineHeight};
        FillRect(dc, &hl, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      } else {
        SetTextColor(dc, textColor);
      }
      TabbedTextOutA(dc, x, y, shown.data() + a, b - a, ntabs, tabs, x0);
    }
  }
  if (s->focused) {
    POINT c = PointOf(hwnd, s, s->caret);
    PatBlt(dc, c.x, c.y, 1, s->lineHeight, DSTINVERT);
  }
  RestoreDC(dc, saved);
}

void PaintClientEdge(HWND hwnd) {
  if (!(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  ReleaseDC(hwnd, dc);
}

// Tab stops of EM_SETTABSTOPS (dialog units) in pixels.
void SetTabs(EditState* s, int count, const INT* dlus) {
  int base = LOWORD(GetDialogBaseUnits());
  s->tabs.clear();
  if (count <= 0 || !dlus) {
    s->tabs.push_back(kDefaultTabDlu * base / 4);
    return;
  }
  for (int i = 0; i < count; ++i) s->tabs.push_back(std::max(1, dlus[i] * base / 4));
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* s = new EditState;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
    SetTabs(s, 0, nullptr);
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    // A plain WS_BORDER becomes a frame the control draws itself, inside its client area.
    if (cs && (cs->style & WS_BORDER) && !(cs->dwExStyle & WS_EX_CLIENTEDGE)) {
      s->ownBorder = true;
      SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(StyleOf(hwnd) & ~WS_BORDER));
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  EditState* s = StateOf(hwnd);
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  DWORD style = StyleOf(hwnd);
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      SetText(hwnd, s, cs ? cs->lpszName : nullptr, false);
      return 0;
    }
    case WM_NCDESTROY:
      user::FreeState(hwnd, s);
      g_spyTexts.Erase(hwnd);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if (!Multi(style)) return code;
      code |= DLGC_WANTALLKEYS;
      // In a dialog, Tab, Escape, and Enter without ES_WANTRETURN stay the dialog's keys.
      const MSG* m = reinterpret_cast<const MSG*>(lParam);
      if (m && m->message == WM_KEYDOWN) {
        bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        if ((m->wParam == VK_TAB && !ctrl) || m->wParam == VK_ESCAPE ||
            (m->wParam == VK_RETURN && !(style & ES_WANTRETURN) && !ctrl))
          code &= ~DLGC_WANTALLKEYS;
      }
      return code;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_NCPAINT: {
      LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      PaintClientEdge(hwnd);
      return r;
    }
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return user::PaintClient(hwnd, wParam, [&](HDC dc) { Paint(hwnd, dc, s); });
    case WM_ENABLE:
    case WM_SYSCOLORCHANGE:
      Redraw(hwnd);
      return 0;
    case WM_SIZE:
      Relayout(hwnd, s);
      ScrollToCaret(hwnd, s);
      Redraw(hwnd);
      return 0;
    case WM_SETFONT: {
      LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      Relayout(hwnd, s);
      ScrollToCaret(hwnd, s);
      if (LOWORD(lParam)) Redraw(hwnd);
      return r;
    }
    case WM_SETTEXT:
      SetText(hwnd, s, reinterpret_cast<LPCSTR>(lParam), true);
      return TRUE;
    case WM_GETTEXT: {
      if (!wParam || !lParam) return 0;
      auto* buf = reinterpret_cast<char*>(lParam);
      size_t n = std::min(s->text.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(buf, s->text.data(), n);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(s->text.size());
    case WM_SETFOCUS:
      s->focused = true;
      Redraw(hwnd);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      if (s->tracking && GetCapture() == hwnd) ReleaseCapture();
      Redraw(hwnd);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int pos = PosFromPoint(hwnd, s, pt);
      SetSel(hwnd, s, (wParam & MK_SHIFT) ? s->anchor : pos, pos);
      SetCapture(hwnd);
      s->tracking = true;
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      SelectWord(hwnd, s, PosFromPoint(hwnd, s, pt));
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->tracking && GetCapture() == hwnd) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        SetSel(hwnd, s, s->anchor, PosFromPoint(hwnd, s, pt));
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->tracking) {
        s->tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      s->tracking = false;
      return 0;
    case WM_MOUSEWHEEL:
      if (Multi(style)) {
        int lines = -3 * static_cast<short>(HIWORD(wParam)) / 120;
        if (lines) {
          Notify(hwnd, EN_VSCROLL);
          ScrollTo(hwnd, s, s->firstLine + lines, s->xOffset);
        }
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_VSCROLL:
    case WM_HSCROLL:
      if (lParam) return DefWindowProcA(hwnd, msg, wParam, lParam);  // from a scroll-bar control
      BarScroll(hwnd, s, msg == WM_VSCROLL, wParam);
      return 0;
    case WM_KEYDOWN:
      if (KeyDown(hwnd, s, static_cast<UINT>(wParam))) return 0;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CHAR:
      Char(hwnd, s, static_cast<unsigned char>(wParam));
      return 0;
    case WM_CUT:
      if ((style & ES_READONLY) || Password(style)) return 0;
      Copy(hwnd, s);
      if (SelLo(s) != SelHi(s)) Replace(hwnd, s, "", Undo::kNew, false);
      return 0;
    case WM_COPY:
      Copy(hwnd, s);
      return 0;
    case WM_PASTE:
      Paste(hwnd, s);
      return 0;
    case WM_CLEAR:
      if (!(style & ES_READONLY) && SelLo(s) != SelHi(s)) Replace(hwnd, s, "", Undo::kNew, false);
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      return DoUndo(hwnd, s) || !Multi(style);
    case EM_CANUNDO:
      return s->canUndo;
    case EM_EMPTYUNDOBUFFER:
      s->canUndo = false;
      s->typing = false;
      return 0;
    case EM_GETSEL: {
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(SelLo(s));
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(SelHi(s));
      if (SelHi(s) > 0xFFFF) return -1;
      return MAKELRESULT(SelLo(s), SelHi(s));
    }
    case EM_SETSEL: {
      int start = static_cast<int>(wParam), end = static_cast<int>(lParam);
      if (start == -1) {
        SetSel(hwnd, s, s->caret, s->caret);  // -1: no selection, the caret stays
      } else {
        int len = Length(s);
        SetSel(hwnd, s, start < 0 ? len : start, end < 0 ? len : end);
      }
      return 1;
    }
    case EM_REPLACESEL:
      Replace(hwnd, s, lParam ? reinterpret_cast<LPCSTR>(lParam) : "", wParam ? Undo::kNew : Undo::kNone, false);
      return 0;
    case EM_LIMITTEXT: {
      UINT n = static_cast<UINT>(wParam);
      s->limit = n ? n : (Multi(style) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return 0;
    }
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(s->limit);
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(s->lines.size());
    case EM_LINEINDEX: {
      int line = static_cast<int>(wParam);
      if (line == -1) line = LineOf(s, s->caret);
      if (line < 0 || line >= static_cast<int>(s->lines.size())) return -1;
      return s->lines[line].start;
    }
    case EM_LINELENGTH: {
      int index = static_cast<int>(wParam);
      if (index == -1) {
        // The unselected characters on the lines the selection touches.
        int lo = SelLo(s), hi = SelHi(s);
        const Line& a = s->lines[LineOf(s, lo)];
        const Line& b = s->lines[LineOf(s, hi)];
        return (lo - a.start) + (b.start + b.len - hi);
      }
      if (index < 0 || index > Length(s)) return 0;
      return s->lines[LineOf(s, index)].len;
    }
    case EM_LINEFROMCHAR: {
      int index = static_cast<int>(wParam);
      if (index == -1) index = SelLo(s) != SelHi(s) ? SelLo(s) : s->caret;
      return LineOf(s, std::min(index, Length(s)));
    }
    case EM_GETLINE: {
      if (!lParam) return 0;
      int line = Multi(style) ? static_cast<int>(wParam) : 0;
      if (line < 0 || line >= static_cast<int>(s->lines.size())) return 0;
      auto* buf = reinterpret_cast<char*>(lParam);
      WORD size;
      std::memcpy(&size, buf, sizeof size);
      const Line& l = s->lines[line];
      int n = std::min(static_cast<int>(size), l.len);
      std::memcpy(buf, s->text.data() + l.start, static_cast<size_t>(n));
      return n;
    }
    case EM_GETFIRSTVISIBLELINE:
      if (Multi(style)) return s->firstLine;
      return PosOnLine(hwnd, s, 0, FormatRect(hwnd, s).left);
    case EM_SCROLLCARET:
      ScrollToCaret(hwnd, s);
      return TRUE;
    case EM_LINESCROLL:
      if (!Multi(style)) return FALSE;
      ScrollTo(hwnd, s, Clamped(static_cast<int64_t>(s->firstLine) + static_cast<int>(lParam)),
               Clamped(static_cast<int64_t>(s->xOffset) + static_cast<int64_t>(static_cast<int>(wParam)) * s->avgChar));
      return TRUE;
    case EM_GETMODIFY:
      return s->modified;
    case EM_SETMODIFY:
      s->modified = wParam != 0;
      return 0;
    case EM_SETREADONLY:
      SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
      UpdateSpy(hwnd, s);
      Redraw(hwnd);
      return TRUE;
    case EM_SETPASSWORDCHAR: {
      if (Multi(style)) return 0;
      char ch = static_cast<char>(wParam);
      if (ch) s->password = ch;
      SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(ch ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD)));
      TextChanged(hwnd, s);
      return 0;
    }
    case EM_GETPASSWORDCHAR:
      return Password(style) ? static_cast<unsigned char>(s->password) : 0;
    case EM_SETTABSTOPS:
      if (!Multi(style)) return FALSE;
      SetTabs(s, static_cast<int>(wParam), reinterpret_cast<const INT*>(lParam));
      Relayout(hwnd, s);
      Redraw(hwnd);
      return TRUE;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

struct Registrar {
  Registrar() {
    user::RegisterControl("Edit", EditProc, CS_DBLCLKS | CS_PARENTDC);
  }
} g_registrar;

}  // namespace
