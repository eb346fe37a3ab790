// SciLexer: the editing component. Its start hook registers the global window class
// "Scintilla": a text editor over bytes (code page 1252) with a line index, styles set by
// a lexer, an undo history with a save point, and the component's messages and
// notifications. It paints the lines in view through GDI and takes mouse and keys itself.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "ins_lexer.h"
#include "scintilla.h"
#include "win32/memory.h"

namespace {

constexpr UINT_PTR kCaretTimer = 1;
constexpr int kStyles = 256;
// CaretX and LineLayout give x from the text's left edge. Window x is that value plus kMargin
// minus xOffset, and PositionFromPoint undoes the same sum, so the two directions must change
// together.
constexpr int kMargin = 2;     // pixels left of the text
constexpr int kTabColumns = 8;
constexpr COLORREF kSelectionBack = RGB(0xC0, 0xC0, 0xC0);

// Font and size count only as a pair: EffectiveFontStyle falls back to the default style unless
// both are set. The colours stand on their own.
struct Style {
  COLORREF fore = RGB(0, 0, 0);
  COLORREF back = RGB(0xFF, 0xFF, 0xFF);
  int size = 0;       // points; 0: never set
  std::string font;   // empty: never set
  // Set once a style gets a colour of its own; from then on a change of the default style's colour
  // no longer reaches it.
  bool foreSet = false, backSet = false;
};

// One change of the text, as the undo history keeps it.
struct Action {
  // The text is kept for insertions and deletions alike, so that one record can be played in both
  // directions. pos is valid only for the text as it stood when this action ran, so the actions of
  // a step must be replayed in order, or undone in reverse.
  bool insert = false;
  int pos = 0;
  std::string text;
};
using Step = std::vector<Action>;

// Everything one window knows, held through a pointer in the window's extra bytes. Two pairs of
// arrays must stay in step: styles has one entry per byte of text, and lineDirty one per entry of
// lineStarts. Only RawInsert and RawDelete change these sizes, so a new way to edit the text
// should go through them. lineStarts is ascending and begins with 0, which means that even an
// empty text has one line.
struct Editor {
  HWND hwnd = nullptr;
  std::string text;
  std::vector<int> lineStarts{0};   // position of each line's first character
  std::vector<unsigned char> styles; // one per character
  std::vector<char> lineDirty{1};   // the line's styles are out of date
  Style style[kStyles];
  int lexer = 0;
  std::vector<std::unordered_set<std::string>> keywords = std::vector<std::unordered_set<std::string>>(9);

  // Byte positions from 0 to the text's length. The anchor may lie on either side of the caret;
  // SelLo and SelHi put them in order. Equal values mean an empty selection.
  int anchor = 0, caret = 0;
  // firstLine is a line index, xOffset a distance in pixels.
  int firstLine = 0, xOffset = 0;
  int caretPeriod = 500;
  bool caretOn = true, focused = false, tracking = false;

  std::vector<Step> steps;  // done steps first, then the undone ones that redo can take
  size_t done = 0;
  int savePoint = 0;        // the number of done steps at the save point; -1: unreachable
  bool collectUndo = true;
  // Points into steps, so it must not outlive a change of that vector's size. UserAction resets it
  // at both ends of an action; while it is null, the next recorded change starts a new step.
  Step* open = nullptr;     // the step being recorded

  int pendingUpdate = 0;    // SCN_UPDATEUI's flags for the next paint

  // Drawing.
  HFONT fonts[kStyles] = {};
  int lineHeight = 13;
  int ascent = 10;
  int charWidth = 8;        // of the default style, for tabs and horizontal scrolling
  bool metricsValid = false;
};

// Null until WM_NCCREATE has stored the pointer and again once WM_NCDESTROY has cleared it.
Editor* Of(HWND hwnd) { return reinterpret_cast<Editor*>(GetWindowLongPtrA(hwnd, 0)); }

int Length(const Editor* e) { return static_cast<int>(e->text.size()); }
int Lines(const Editor* e) { return static_cast<int>(e->lineStarts.size()); }
int SelLo(const Editor* e) { return std::min(e->anchor, e->caret); }
int SelHi(const Editor* e) { return std::max(e->anchor, e->caret); }

int LineFromPos(const Editor* e, int pos) {
  pos = std::clamp(pos, 0, Length(e));
  auto it = std::upper_bound(e->lineStarts.begin(), e->lineStarts.end(), pos);
  return static_cast<int>(it - e->lineStarts.begin()) - 1;
}
// Lines out of range are allowed: a negative one gives 0, one past the last gives the text's
// length.
int LineStart(const Editor* e, int line) {
  if (line < 0) return 0;
  if (line >= Lines(e)) return Length(e);
  return e->lineStarts[static_cast<size_t>(line)];
}
// The end of the line's text, before its line end.
int LineEnd(const Editor* e, int line) {
  // The text is split at LF only, so a CR before it still belongs to the line and is taken off
  // second. For "ab\r\n" at position 0, end goes from 4 to 3 to 2. The start bound keeps an empty
  // line from reaching into the line before.
  int end = line + 1 < Lines(e) ? LineStart(e, line + 1) : Length(e);
  int start = LineStart(e, line);
  if (end > start && e->text[static_cast<size_t>(end - 1)] == '\n') --end;
  if (end > start && e->text[static_cast<size_t>(end - 1)] == '\r') --end;
  return end;
}
int LineLengthWithEnd(const Editor* e, int line) {
  if (line < 0 || line >= Lines(e)) return 0;
  return (line + 1 < Lines(e) ? LineStart(e, line + 1) : Length(e)) - LineStart(e, line);
}

// ---- Notifications ----

void Notify(Editor* e, SCNotification& n) {
  n.nmhdr.hwndFrom = e->hwnd;
  n.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(e->hwnd));
  HWND parent = GetParent(e->hwnd);
  // SendMessage returns only when the parent has handled the notification, so the parent may send
  // messages back into this editor in the middle of the operation that notified it. Pointers in n
  // need to live only for this call.
  if (parent) SendMessageA(parent, WM_NOTIFY, n.nmhdr.idFrom, reinterpret_cast<LPARAM>(&n));
}

void NotifyCode(Editor* e, UINT code) {
  SCNotification n{};
  n.nmhdr.code = code;
  Notify(e, n);
}

bool AtSavePoint(const Editor* e) { return e->savePoint >= 0 && static_cast<size_t>(e->savePoint) == e->done; }

// The flags add up until the next WM_PAINT, which reports them in a single SCN_UPDATEUI however
// many changes came before it.
void ViewChanged(Editor* e, int flags) {
  e->pendingUpdate |= flags;
  InvalidateRect(e->hwnd, nullptr, FALSE);
}

// ---- The text and its line index ----

void MarkDirty(Editor* e, int first, int last) {
  for (int i = std::max(0, first); i <= last && i < Lines(e); ++i) e->lineDirty[static_cast<size_t>(i)] = 1;
}

// Works on text, styles and line index together, without undo or notification. Example: starts 0,
// 3 for "ab\ncd"; inserting "x\ny" at 1 moves the second start to 6 and adds a start at 3, giving
// 0, 3, 6.
void RawInsert(Editor* e, int pos, const std::string& s) {
  // Looked up before the text changes, while the index still matches it.
  const int line = LineFromPos(e, pos);
  e->text.insert(static_cast<size_t>(pos), s);
  e->styles.insert(e->styles.begin() + pos, s.size(), 0);
  std::vector<int> added;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == '\n') added.push_back(pos + static_cast<int>(i) + 1);
  const int n = static_cast<int>(s.size());
  // The old starts must shift before the new ones go in: the values in added are already final
  // positions and would otherwise be shifted as well.
  for (size_t i = static_cast<size_t>(line) + 1; i < e->lineStarts.size(); ++i) e->lineStarts[i] += n;
  e->lineStarts.insert(e->lineStarts.begin() + line + 1, added.begin(), added.end());
  e->lineDirty.insert(e->lineDirty.begin() + line + 1, added.size(), 1);
  // The line that was split needs new styles as much as the added ones.
  MarkDirty(e, line, line + static_cast<int>(added.size()));
  // Positions after the insertion move with the text.
  auto move = [&](int& p) {
    // A position exactly at the insertion stays in front of the new text; callers that want the
    // caret behind it set the selection afterwards.
    if (p > pos) p += n;
  };
  move(e->anchor);
  move(e->caret);
}

void RawDelete(Editor* e, int pos, int len) {
  // Both lines are found before anything is erased. The starts after pos, up to and including pos
  // + len, belong to lines whose preceding LF is deleted, so entries first + 1 to last go. With
  // starts 0, 3, 6, deleting 3 bytes at 1 removes the start 3 and moves 6 back to 3.
  const int first = LineFromPos(e, pos), last = LineFromPos(e, pos + len);
  e->text.erase(static_cast<size_t>(pos), static_cast<size_t>(len));
  e->styles.erase(e->styles.begin() + pos, e->styles.begin() + pos + len);
  e->lineStarts.erase(e->lineStarts.begin() + first + 1, e->lineStarts.begin() + last + 1);
  e->lineDirty.erase(e->lineDirty.begin() + first + 1, e->lineDirty.begin() + last + 1);
  for (size_t i = static_cast<size_t>(first) + 1; i < e->lineStarts.size(); ++i) e->lineStarts[i] -= len;
  MarkDirty(e, first, first);
  auto move = [&](int& p) {
    // A position behind the deleted range moves back by its length; one inside the range falls to
    // its beginning.
    if (p >= pos + len) p -= len;
    else if (p > pos) p = pos;
  };
  move(e->anchor);
  move(e->caret);
}

void Modified(Editor* e, bool insert, int pos, const std::string& s, int linesBefore, int performed) {
  SCNotification n{};
  n.nmhdr.code = SCN_MODIFIED;
  n.position = pos;
  n.modificationType = (insert ? SC_MOD_INSERTTEXT : SC_MOD_DELETETEXT) | performed;
  n.text = s.c_str();
  n.length = static_cast<Sci_Position>(s.size());
  // Negative when a deletion joined lines.
  n.linesAdded = Lines(e) - linesBefore;
  n.line = LineFromPos(e, pos);
  Notify(e, n);
}

// Tells the parent when a change made the text leave or regain its save point.
void SavePointAfter(Editor* e, bool wasAtSave) {
  const bool now = AtSavePoint(e);
  if (now != wasAtSave) NotifyCode(e, now ? SCN_SAVEPOINTREACHED : SCN_SAVEPOINTLEFT);
}

// A change of the text: recorded for undo (when collected), then notified.
void Change(Editor* e, bool insert, int pos, const std::string& s, int performed = SC_PERFORMED_USER) {
  if (s.empty()) return;
  // Taken before the history moves, so that SavePointAfter can compare the states on both sides of
  // the change.
  const bool wasAtSave = AtSavePoint(e);
  if (performed == SC_PERFORMED_USER) {
    if (e->collectUndo) {
      if (!e->open) {
        // A new change after an undo discards the steps that redo could have taken.
        e->steps.resize(e->done);
        // A save point among the discarded steps is gone for good. Example: saved at 3 steps, one
        // undone, then a new change: the history is cut to 2 and grows to 3 again, which would
        // match the old save point although the text differs.
        if (e->savePoint > static_cast<int>(e->done)) e->savePoint = -1;
        e->steps.emplace_back();
        e->done = e->steps.size();
        e->open = &e->steps.back();
      }
      e->open->push_back(Action{insert, pos, s});
    } else {
      // Without a history the save point cannot be reached by undoing any more.
      e->steps.clear();
      e->done = 0;
      e->savePoint = -1;
    }
  }
  const int linesBefore = Lines(e);
  if (insert) RawInsert(e, pos, s);
  else RawDelete(e, pos, static_cast<int>(s.size()));
  Modified(e, insert, pos, s, linesBefore, performed);
  ViewChanged(e, SC_UPDATE_CONTENT);
  SavePointAfter(e, wasAtSave);
}

// One user action: its changes form one step of the history.
struct UserAction {
  // Must not be nested: the end of an inner one closes the outer step too, and later changes of
  // the outer action would land in a step of their own.
  explicit UserAction(Editor* e) : e_(e) { e_->open = nullptr; }
  ~UserAction() { e_->open = nullptr; }
  Editor* e_;
};

void EnsureCaretVisible(Editor* e);

void SetSelection(Editor* e, int anchor, int caret, bool scroll = true) {
  anchor = std::clamp(anchor, 0, Length(e));
  caret = std::clamp(caret, 0, Length(e));
  // Only a real move is reported and repainted, but the caret is switched on either way, so that
  // it does not blink out just as a key is pressed.
  if (anchor != e->anchor || caret != e->caret) {
    e->anchor = anchor;
    e->caret = caret;
    ViewChanged(e, SC_UPDATE_SELECTION);
  }
  e->caretOn = true;
  if (scroll) EnsureCaretVisible(e);
}

void DeleteSelection(Editor* e) {
  const int lo = SelLo(e), hi = SelHi(e);
  if (hi > lo) Change(e, false, lo, e->text.substr(static_cast<size_t>(lo), static_cast<size_t>(hi - lo)));
  // Does not scroll, because ReplaceSelection places the caret finally after its insertion.
  SetSelection(e, lo, lo, false);
}

// Replaces the selection by s, leaving the caret after it.
void ReplaceSelection(Editor* e, const std::string& s) {
  // The deletion and the insertion share this action, so one undo brings the replaced text back.
  // With an empty s, Change returns at once and only the deletion remains.
  UserAction action(e);
  DeleteSelection(e);
  const int pos = e->caret;
  Change(e, true, pos, s);
  SetSelection(e, pos + static_cast<int>(s.size()), pos + static_cast<int>(s.size()));
}

bool UndoStep(Editor* e) {
  if (e->done == 0) return false;
  // A copy, since the notifications below run the parent's code, which may change the history
  // while the loop is still reading the step.
  const Step step = e->steps[e->done - 1];
  const bool wasAtSave = AtSavePoint(e);
  // Moved before the notifications, so a parent that asks from its handler whether it can undo or
  // redo gets the new count.
  --e->done;
  int caret = e->caret;
  // Last action first, because each position assumes the actions before it. If "ab" at 2 was
  // replaced by "x", the step is delete, then insert: undoing removes "x" at 2, then puts "ab"
  // back at 2 and leaves the caret at 4.
  for (auto it = step.rbegin(); it != step.rend(); ++it) {
    const int linesBefore = Lines(e);
    if (it->insert) {
      RawDelete(e, it->pos, static_cast<int>(it->text.size()));
      caret = it->pos;
    } else {
      RawInsert(e, it->pos, it->text);
      caret = it->pos + static_cast<int>(it->text.size());
    }
    Modified(e, !it->insert, it->pos, it->text, linesBefore, SC_PERFORMED_UNDO);
  }
  ViewChanged(e, SC_UPDATE_CONTENT);
  SetSelection(e, caret, caret);
  // Compared once for the whole step, so states in between cause no save point notification.
  SavePointAfter(e, wasAtSave);
  return true;
}

// The mirror of UndoStep: takes the first undone step and plays its actions forward in their
// recorded order.
bool RedoStep(Editor* e) {
  if (e->done >= e->steps.size()) return false;
  const Step step = e->steps[e->done];
  const bool wasAtSave = AtSavePoint(e);
  ++e->done;
  int caret = e->caret;
  for (const Action& a : step) {
    const int linesBefore = Lines(e);
    if (a.insert) {
      RawInsert(e, a.pos, a.text);
      caret = a.pos + static_cast<int>(a.text.size());
    } else {
      RawDelete(e, a.pos, static_cast<int>(a.text.size()));
      caret = a.pos;
    }
    Modified(e, a.insert, a.pos, a.text, linesBefore, SC_PERFORMED_REDO);
  }
  ViewChanged(e, SC_UPDATE_CONTENT);
  SetSelection(e, caret, caret);
  SavePointAfter(e, wasAtSave);
  return true;
}

// ---- Styling ----

void StyleLine(Editor* e, int line) {
  const int start = LineStart(e, line);
  const int end = line + 1 < Lines(e) ? LineStart(e, line + 1) : Length(e);
  unsigned char* out = e->styles.data() + start;
  if (e->lexer == SCLEX_INS) {
    scilexer::StyleInsLine(e->text.data() + start, end - start, e->keywords, out);
  } else {
    std::fill(out, out + (end - start), 0);
  }
  e->lineDirty[static_cast<size_t>(line)] = 0;
}

// Styling is lazy: edits only mark lines, and the work is done here when a line is laid out,
// painted or asked for with SCI_COLOURISE.
void StyleLines(Editor* e, int first, int last) {
  for (int i = std::max(0, first); i <= last && i < Lines(e); ++i)
    if (e->lineDirty[static_cast<size_t>(i)]) StyleLine(e, i);
}

void RestyleAll(Editor* e) {
  std::fill(e->lineDirty.begin(), e->lineDirty.end(), 1);
  InvalidateRect(e->hwnd, nullptr, FALSE);
}

// ---- Fonts and layout ----

const Style& EffectiveFontStyle(const Editor* e, int s) {
  return (e->style[s].font.empty() || e->style[s].size == 0) ? e->style[STYLE_DEFAULT] : e->style[s];
}

HFONT FontOf(Editor* e, int s) {
  const Style& st = EffectiveFontStyle(e, s);
  // Styles without a font of their own share the default style's slot, so one HFONT serves them
  // all. The comparison is by address, which is why EffectiveFontStyle has to return a reference
  // into the style array and not a copy.
  const int key = &st == &e->style[STYLE_DEFAULT] ? STYLE_DEFAULT : s;
  if (!e->fonts[key]) {
    HDC dc = GetDC(e->hwnd);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(e->hwnd, dc);
    const int points = st.size > 0 ? st.size : 10;
    // A negative height asks for the character height without internal leading. Adding 36 before
    // dividing by 72 rounds to the nearest pixel: 10 points at 96 dpi give 996 / 72 = 13.
    e->fonts[key] = CreateFontA(-((points * (dpi > 0 ? dpi : 96) + 36) / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                                0, 0, 0, FIXED_PITCH, st.font.empty() ? "Courier" : st.font.c_str());
  }
  return e->fonts[key];
}

// Fonts are made again on demand by FontOf. They can be deleted here because painting and
// measuring put the previous font back into the device context before they end.
void DropFonts(Editor* e) {
  for (HFONT& f : e->fonts) {
    if (f) DeleteObject(f);
    f = nullptr;
  }
  e->metricsValid = false;
}

void Metrics(Editor* e) {
  if (e->metricsValid) return;
  HDC dc = GetDC(e->hwnd);
  // Without a device context the values from before stay in use and the next call tries again.
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, FontOf(e, STYLE_DEFAULT));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // Kept at 1 or more, as VisibleLines and PositionFromPoint divide by it.
  e->lineHeight = std::max(1, static_cast<int>(tm.tmHeight));
  e->ascent = static_cast<int>(tm.tmAscent);
  SIZE size{};
  GetTextExtentPoint32A(dc, " ", 1, &size);
  e->charWidth = std::max(1, static_cast<int>(size.cx));
  // A style with a larger font of its own makes every line taller.
  for (int s = 0; s < kStyles; ++s) {
    if (s == STYLE_DEFAULT || e->style[s].font.empty() || e->style[s].size == 0) continue;
    SelectObject(dc, FontOf(e, s));
    GetTextMetricsA(dc, &tm);
    e->lineHeight = std::max(e->lineHeight, static_cast<int>(tm.tmHeight));
  }
  SelectObject(dc, old);
  ReleaseDC(e->hwnd, dc);
  e->metricsValid = true;
}

// x of each character boundary of a line's text (before its line end), from the text's
// left edge: runs measured in their style's font, tabs to the next tab stop. Past the right
// edge of the view nothing is drawn, so the rest of a long line advances by the default
// character width without being measured.
std::vector<int> LineLayout(Editor* e, HDC dc, int line) {
  constexpr int kChunk = 256;  // characters measured in one call
  const int start = LineStart(e, line), end = LineEnd(e, line);
  // Comes before the styles are read below, as they decide which font measures each run.
  StyleLines(e, line, line);
  // One entry more than there are characters: entry k is the left edge of character k, and the
  // last one is the right edge of the text, where a caret at the line's end stands.
  std::vector<int> xs(static_cast<size_t>(end - start) + 1, 0);
  RECT rc;
  GetClientRect(e->hwnd, &rc);
  const int measuredUpTo = e->xOffset + static_cast<int>(rc.right - rc.left) + kChunk;
  int x = 0;
  const int tab = kTabColumns * e->charWidth;
  HGDIOBJ old = nullptr;
  std::vector<int> dx(kChunk);
  for (int i = start; i < end;) {
    const char ch = e->text[static_cast<size_t>(i)];
    if (ch == '\t') {
      // Goes to the next stop even when x is already on one. With stops every 64 pixels, x = 70
      // and x = 64 both move on to 128.
      x = (x / tab + 1) * tab;
      xs[static_cast<size_t>(i - start) + 1] = x;
      ++i;
      continue;
    }
    if (x > measuredUpTo) {
      x += e->charWidth;
      xs[static_cast<size_t>(i - start) + 1] = x;
      ++i;
      continue;
    }
    const unsigned char st = e->styles[static_cast<size_t>(i)];
    // A run ends at a change of style, at a tab or after kChunk characters; this last limit also
    // keeps it within the size of dx.
    int j = i;
    while (j < end && j - i < kChunk && e->styles[static_cast<size_t>(j)] == st && e->text[static_cast<size_t>(j)] != '\t')
      ++j;
    HGDIOBJ prev = SelectObject(dc, FontOf(e, st));
    // Only the first font replaced is the one that was in dc on entry; later ones are fonts
    // selected by this loop.
    if (!old) old = prev;
    SIZE size{};
    // With a null fit pointer the maximum width is ignored, so dx receives the running width after
    // each character of the run.
    GetTextExtentExPointA(dc, e->text.data() + i, j - i, 0, nullptr, dx.data(), &size);
    for (int k = i; k < j; ++k) xs[static_cast<size_t>(k - start) + 1] = x + dx[static_cast<size_t>(k - i)];
    x += static_cast<int>(size.cx);
    i = j;
  }
  if (old) SelectObject(dc, old);
  return xs;
}

int VisibleLines(Editor* e) {
  Metrics(e);
  RECT rc;
  GetClientRect(e->hwnd, &rc);
  // Counts whole lines only, and at least one in a window lower than a line. Paint adds one for
  // the line cut off at the bottom.
  return std::max(1, static_cast<int>(rc.bottom - rc.top) / e->lineHeight);
}

int CaretX(Editor* e, int pos) {
  const int line = LineFromPos(e, pos);
  if (pos == LineStart(e, line)) return 0;  // a line's start needs no measuring
  HDC dc = GetDC(e->hwnd);
  if (!dc) return 0;
  std::vector<int> xs = LineLayout(e, dc, line);
  ReleaseDC(e->hwnd, dc);
  // A caret inside the line end, such as between CR and LF, is shown at the end of the text.
  const int col = std::min(pos - LineStart(e, line), static_cast<int>(xs.size()) - 1);
  return xs[static_cast<size_t>(col)];
}

void UpdateScrollBars(Editor* e) {
  Metrics(e);
  RECT rc;
  GetClientRect(e->hwnd, &rc);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // Windows lets the thumb go up to nMax - nPage + 1, so the extra page lets the last line reach
  // the top, the same limit as in ScrollTo. With 100 lines and 20 in view: nMax is 118, and 118 -
  // 20 + 1 = 99 is the last line's index.
  si.nMax = Lines(e) - 1 + VisibleLines(e) - 1;
  si.nPage = static_cast<UINT>(VisibleLines(e));
  si.nPos = e->firstLine;
  SetScrollInfo(e->hwnd, SB_VERT, &si, FALSE);
  si.nMax = 2000;
  si.nPage = static_cast<UINT>(std::max(1, static_cast<int>(rc.right - rc.left)));
  si.nPos = e->xOffset;
  SetScrollInfo(e->hwnd, SB_HORZ, &si, FALSE);
  // Drawn with the next paint: a run of moves draws the bars once.
  RedrawWindow(e->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

void ScrollTo(Editor* e, int firstLine, int xOffset) {
  firstLine = std::clamp(firstLine, 0, std::max(0, Lines(e) - 1));
  xOffset = std::max(0, xOffset);
  int flags = 0;
  if (firstLine != e->firstLine) flags |= SC_UPDATE_V_SCROLL;
  if (xOffset != e->xOffset) flags |= SC_UPDATE_H_SCROLL;
  e->firstLine = firstLine;
  e->xOffset = xOffset;
  // Without a move nothing is repainted, which makes it cheap for SetSelection to come here on
  // every call.
  if (flags) {
    ViewChanged(e, flags);
    UpdateScrollBars(e);
  }
}

void EnsureCaretVisible(Editor* e) {
  const int line = LineFromPos(e, e->caret), vis = VisibleLines(e);
  int first = e->firstLine;
  if (line < first) first = line;
  else if (line >= first + vis) first = line - vis + 1;
  RECT rc;
  GetClientRect(e->hwnd, &rc);
  const int width = std::max(1, static_cast<int>(rc.right - rc.left) - kMargin);
  const int x = CaretX(e, e->caret);
  int xOffset = e->xOffset;
  // Sideways the view jumps by part of its width, so that typing on does not scroll at every
  // character. In a view 300 wide, a caret at x = 400 sets the offset to 200 and stands two thirds
  // across; leaving on the left puts it one third in.
  if (x < xOffset) xOffset = std::max(0, x - width / 3);
  else if (x >= xOffset + width) xOffset = x - width * 2 / 3;
  ScrollTo(e, first, xOffset);
}

int PositionFromPoint(Editor* e, int px, int py) {
  Metrics(e);
  // Above the window the division would round towards 0 and name the first line in view, so
  // negative y is sent to the line before it. A drag past the upper edge thus moves the caret up
  // and scrolls.
  const int line = std::clamp(e->firstLine + (py < 0 ? -1 : py / e->lineHeight), 0, Lines(e) - 1);
  HDC dc = GetDC(e->hwnd);
  if (!dc) return LineStart(e, line);
  std::vector<int> xs = LineLayout(e, dc, line);
  ReleaseDC(e->hwnd, dc);
  const int x = px - kMargin + e->xOffset;
  int col = 0;
  // Passes a character once x reaches its middle: for one from 10 to 18 the limit is 14, so x = 13
  // gives the position before it and x = 14 the one after.
  while (col + 1 < static_cast<int>(xs.size()) && x >= (xs[static_cast<size_t>(col)] + xs[static_cast<size_t>(col) + 1] + 1) / 2)
    ++col;
  return LineStart(e, line) + col;
}

// ---- Painting ----

void Paint(Editor* e, HDC dc) {
  Metrics(e);
  RECT rc;
  GetClientRect(e->hwnd, &rc);
  HBRUSH back = CreateSolidBrush(e->style[STYLE_DEFAULT].back);
  // Covers the whole client area, since WM_ERASEBKGND erases nothing.
  FillRect(dc, &rc, back);
  DeleteObject(back);
  const int vis = VisibleLines(e) + 1;
  const int last = std::min(Lines(e) - 1, e->firstLine + vis - 1);
  StyleLines(e, e->firstLine, last);
  const int lo = SelLo(e), hi = SelHi(e);
  SetBkMode(dc, OPAQUE);
  HGDIOBJ oldFont = SelectObject(dc, FontOf(e, STYLE_DEFAULT));
  for (int line = e->firstLine; line <= last; ++line) {
    const int y = (line - e->firstLine) * e->lineHeight;
    const int start = LineStart(e, line), end = LineEnd(e, line);
    std::vector<int> xs = LineLayout(e, dc, line);
    const int x0 = kMargin - e->xOffset;
    for (int i = start; i < end;) {
      if (x0 + xs[static_cast<size_t>(i - start)] > rc.right) break;  // the rest is out of view
      const unsigned char st = e->styles[static_cast<size_t>(i)];
      const bool selected = i >= lo && i < hi;
      // Each run has one style and is wholly inside or outside the selection, because it is drawn
      // with one font and one pair of colours. A tab forms a run by itself: its rectangle is
      // filled, but no character is drawn.
      int j = i + 1;
      while (j < end && j - i < 256 && e->styles[static_cast<size_t>(j)] == st && (j >= lo && j < hi) == selected &&
             e->text[static_cast<size_t>(j)] != '\t' && e->text[static_cast<size_t>(i)] != '\t')
        ++j;
      RECT run{x0 + xs[static_cast<size_t>(i - start)], y, x0 + xs[static_cast<size_t>(j - start)], y + e->lineHeight};
      SelectObject(dc, FontOf(e, st));
      SetTextColor(dc, e->style[st].fore);
      SetBkColor(dc, selected ? kSelectionBack : e->style[st].back);
      const bool tab = e->text[static_cast<size_t>(i)] == '\t';
      ExtTextOutA(dc, run.left, y, ETO_OPAQUE, &run, tab ? "" : e->text.data() + i, tab ? 0 : static_cast<UINT>(j - i),
                  nullptr);
      i = j;
    }
    // A selected line end shows as one blank's width.
    if (hi > end && lo <= end && line + 1 < Lines(e)) {
      RECT eol{x0 + xs.back(), y, x0 + xs.back() + e->charWidth, y + e->lineHeight};
      HBRUSH sel = CreateSolidBrush(kSelectionBack);
      FillRect(dc, &eol, sel);
      DeleteObject(sel);
    }
    if (e->focused && e->caretOn && LineFromPos(e, e->caret) == line) {
      const int cx = x0 + xs[static_cast<size_t>(std::min(e->caret - start, static_cast<int>(xs.size()) - 1))];
      RECT caret{cx, y, cx + 1, y + e->lineHeight};
      HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
      FillRect(dc, &caret, black);
      DeleteObject(black);
    }
  }
  SelectObject(dc, oldFont);
}

// ---- Clipboard ----

void CopySelection(Editor* e) {
  const int lo = SelLo(e), hi = SelHi(e);
  if (hi <= lo || !OpenClipboard(e->hwnd)) return;
  EmptyClipboard();
  // One byte more for the closing NUL that CF_TEXT needs.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<SIZE_T>(hi - lo + 1));
  if (char* p = static_cast<char*>(GlobalLock(mem))) {
    std::memcpy(p, e->text.data() + lo, static_cast<size_t>(hi - lo));
    p[hi - lo] = 0;
    GlobalUnlock(mem);
    // On success the system owns the memory, so it must not be freed or written here any more.
    SetClipboardData(CF_TEXT, mem);
  }
  CloseClipboard();
}

void Paste(Editor* e) {
  if (!OpenClipboard(e->hwnd)) return;
  std::string text;
  if (HANDLE mem = GetClipboardData(CF_TEXT)) {
    const SIZE_T size = GlobalSize(mem);
    if (const char* p = static_cast<const char*>(GlobalLock(mem))) {
      // Copied while the clipboard is open, as the handle belongs to the clipboard. The length
      // stops at the NUL or at the end of the block, whichever comes first.
      text.assign(p, strnlen(p, size));
      GlobalUnlock(mem);
    }
  }
  CloseClipboard();
  if (!text.empty() || SelHi(e) > SelLo(e)) ReplaceSelection(e, text);
}

// ---- Keys and words ----

bool IsWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes from 0x80 up count as word characters whatever the C locale says, so accented letters do
  // not split a word.
  return std::isalnum(u) || c == '_' || u >= 0x80;
}

// Skips blanks and line ends to the left, then one word or a single other character. In "foo  bar"
// it goes from 5 to 0, while WordRight goes from 0 to 5, the start of the next word.
int WordLeft(const Editor* e, int pos) {
  while (pos > 0 && std::isspace(static_cast<unsigned char>(e->text[static_cast<size_t>(pos - 1)]))) --pos;
  if (pos > 0 && IsWordChar(e->text[static_cast<size_t>(pos - 1)]))
    while (pos > 0 && IsWordChar(e->text[static_cast<size_t>(pos - 1)])) --pos;
  else if (pos > 0)
    --pos;
  return pos;
}
int WordRight(const Editor* e, int pos) {
  const int len = Length(e);
  if (pos < len && IsWordChar(e->text[static_cast<size_t>(pos)]))
    while (pos < len && IsWordChar(e->text[static_cast<size_t>(pos)])) ++pos;
  else if (pos < len)
    ++pos;
  while (pos < len && (e->text[static_cast<size_t>(pos)] == ' ' || e->text[static_cast<size_t>(pos)] == '\t')) ++pos;
  return pos;
}

void SelectWord(Editor* e, int pos) {
  const int len = Length(e);
  int lo = pos, hi = pos;
  if (pos < len && IsWordChar(e->text[static_cast<size_t>(pos)])) {
    while (lo > 0 && IsWordChar(e->text[static_cast<size_t>(lo - 1)])) --lo;
    while (hi < len && IsWordChar(e->text[static_cast<size_t>(hi)])) ++hi;
  }
  // On a character that is not part of a word, lo and hi are still pos and the selection becomes
  // empty.
  SetSelection(e, lo, hi);
}

int StepLeft(const Editor* e, int pos) {
  if (pos <= 0) return 0;
  // CR and LF together count as one step, so the caret does not stop between them and Backspace
  // removes both. StepRight does the same for Delete.
  if (pos >= 2 && e->text[static_cast<size_t>(pos - 1)] == '\n' && e->text[static_cast<size_t>(pos - 2)] == '\r')
    return pos - 2;
  return pos - 1;
}
int StepRight(const Editor* e, int pos) {
  if (pos >= Length(e)) return Length(e);
  if (e->text[static_cast<size_t>(pos)] == '\r' && pos + 1 < Length(e) && e->text[static_cast<size_t>(pos + 1)] == '\n')
    return pos + 2;
  return pos + 1;
}

int VerticalMove(Editor* e, int lines) {
  const int line = LineFromPos(e, e->caret);
  const int target = std::clamp(line + lines, 0, Lines(e) - 1);
  // The clamp left no other line to go to: up on the first line moves to the text's start, down on
  // the last line to its end.
  if (target == line) return lines < 0 ? (line == 0 ? 0 : e->caret) : (line == Lines(e) - 1 ? Length(e) : e->caret);
  const int x = CaretX(e, e->caret);
  Metrics(e);
  return PositionFromPoint(e, x + kMargin - e->xOffset, (target - e->firstLine) * e->lineHeight);
}

bool KeyDown(Editor* e, UINT vk) {
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  // Stays -1 for keys that do not move the caret. Those that do set it, and the common end either
  // extends the selection from the anchor (with Shift) or collapses it. The result tells the
  // caller whether the key was used up.
  int to = -1;
  switch (vk) {
    // Without Shift or Ctrl, a selection collapses to its left edge instead of moving one step
    // from the caret; VK_RIGHT takes the right edge.
    case VK_LEFT: to = ctrl ? WordLeft(e, e->caret) : (!shift && SelHi(e) > SelLo(e) ? SelLo(e) : StepLeft(e, e->caret)); break;
    case VK_RIGHT: to = ctrl ? WordRight(e, e->caret) : (!shift && SelHi(e) > SelLo(e) ? SelHi(e) : StepRight(e, e->caret)); break;
    case VK_UP:
      // Scrolls the view and leaves the caret where it is, even if it goes out of view.
      if (ctrl) { ScrollTo(e, e->firstLine - 1, e->xOffset); return true; }
      to = VerticalMove(e, -1);
      break;
    case VK_DOWN:
      if (ctrl) { ScrollTo(e, e->firstLine + 1, e->xOffset); return true; }
      to = VerticalMove(e, 1);
      break;
    case VK_PRIOR: to = VerticalMove(e, -VisibleLines(e)); break;
    case VK_NEXT: to = VerticalMove(e, VisibleLines(e)); break;
    case VK_HOME: to = ctrl ? 0 : LineStart(e, LineFromPos(e, e->caret)); break;
    case VK_END: to = ctrl ? Length(e) : LineEnd(e, LineFromPos(e, e->caret)); break;
    case VK_BACK:
      if (SelHi(e) > SelLo(e)) ReplaceSelection(e, "");
      else if (e->caret > 0) {
        UserAction action(e);
        const int from = StepLeft(e, e->caret);
        Change(e, false, from, e->text.substr(static_cast<size_t>(from), static_cast<size_t>(e->caret - from)));
        SetSelection(e, from, from);
      }
      return true;
    case VK_DELETE:
      if (shift) { CopySelection(e); ReplaceSelection(e, ""); return true; }
      if (SelHi(e) > SelLo(e)) ReplaceSelection(e, "");
      else if (e->caret < Length(e)) {
        UserAction action(e);
        const int to2 = StepRight(e, e->caret);
        Change(e, false, e->caret, e->text.substr(static_cast<size_t>(e->caret), static_cast<size_t>(to2 - e->caret)));
        SetSelection(e, e->caret, e->caret);
      }
      return true;
    case VK_RETURN: ReplaceSelection(e, "\n"); return true;  // the line end is LF
    case VK_TAB: ReplaceSelection(e, "\t"); return true;
    case VK_ESCAPE: return true;
    case VK_INSERT:
      if (ctrl) CopySelection(e);
      else if (shift) Paste(e);
      return true;
    default:
      if (!ctrl) return false;
      switch (vk) {
        case 'A': SetSelection(e, 0, Length(e)); return true;
        case 'C': CopySelection(e); return true;
        case 'X': CopySelection(e); ReplaceSelection(e, ""); return true;
        case 'V': Paste(e); return true;
        case 'Z': UndoStep(e); return true;
        case 'Y': RedoStep(e); return true;
        default: return false;
      }
  }
  if (to >= 0) SetSelection(e, shift ? e->anchor : to, to);
  return true;
}

// ---- Messages ----

LRESULT CopyOut(const std::string& s, char* buffer) {
  // Adds no closing NUL: the caller must rely on the length returned, and can ask for it alone
  // with a null buffer.
  if (buffer) std::memcpy(buffer, s.data(), s.size());
  return static_cast<LRESULT>(s.size());
}

void CaretTimer(Editor* e) {
  // Starting over gives the caret a full period of being visible. With a period of 0 no timer runs
  // and the caret stays on.
  KillTimer(e->hwnd, kCaretTimer);
  e->caretOn = true;
  if (e->focused && e->caretPeriod > 0) SetTimer(e->hwnd, kCaretTimer, static_cast<UINT>(e->caretPeriod), nullptr);
  InvalidateRect(e->hwnd, nullptr, FALSE);
}

LRESULT Message(Editor* e, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = e->hwnd;
  const auto text = reinterpret_cast<const char*>(lParam);
  switch (msg) {
    case SCI_ADDTEXT: {
      if (!text || static_cast<intptr_t>(wParam) <= 0) return 0;
      UserAction action(e);
      const int pos = e->caret;
      // Takes the length from wParam, so the text may hold NULs. It goes in at the caret and
      // leaves selected text in place, unlike SCI_REPLACESEL.
      Change(e, true, pos, std::string(text, wParam));
      SetSelection(e, pos + static_cast<int>(wParam), pos + static_cast<int>(wParam));
      return 0;
    }
    case SCI_CLEARALL: {
      UserAction action(e);
      if (!e->text.empty()) Change(e, false, 0, e->text);
      SetSelection(e, 0, 0);
      ScrollTo(e, 0, 0);
      return 0;
    }
    case SCI_SETTEXT: {
      UserAction action(e);
      if (!e->text.empty()) Change(e, false, 0, e->text);
      if (text) Change(e, true, 0, text);
      SetSelection(e, 0, 0);
      return 1;
    }
    case EM_EMPTYUNDOBUFFER:
    case SCI_EMPTYUNDOBUFFER:
      // Has to be worked out before done is reset. If the text is at its save point, the empty
      // history is the new save point (0 steps); otherwise no undo can lead back to it.
      e->savePoint = AtSavePoint(e) ? 0 : -1;
      e->steps.clear();
      e->done = 0;
      e->open = nullptr;
      return 0;
    case SCI_SETSAVEPOINT:
      e->savePoint = static_cast<int>(e->done);
      NotifyCode(e, SCN_SAVEPOINTREACHED);
      return 0;
    case SCI_GETMODIFY: return !AtSavePoint(e);
    case SCI_SETUNDOCOLLECTION:
      e->collectUndo = wParam != 0;
      e->open = nullptr;
      return 0;
    case SCI_CANUNDO: return e->done > 0;
    case SCI_CANREDO: return e->done < e->steps.size();
    case SCI_UNDO: case WM_UNDO: UndoStep(e); return 0;
    case SCI_REDO: RedoStep(e); return 0;
    case SCI_GETLENGTH: case WM_GETTEXTLENGTH: return Length(e);
    case SCI_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      // wParam counts the closing NUL. With 10 bytes of text and wParam = 5, 4 bytes and the NUL
      // are written and 4 is returned.
      const size_t n = std::min(e->text.size(), static_cast<size_t>(wParam) - 1);
      auto* out = reinterpret_cast<char*>(lParam);
      std::memcpy(out, e->text.data(), n);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case SCI_GETCURRENTPOS: return e->caret;
    case SCI_GETANCHOR: return e->anchor;
    case SCI_LINEFROMPOSITION: return LineFromPos(e, static_cast<int>(wParam));
    case SCI_POSITIONFROMLINE:
      return static_cast<int>(wParam) < Lines(e) ? LineStart(e, static_cast<int>(wParam)) : -1;
    case SCI_GETLINEENDPOSITION: return LineEnd(e, std::clamp(static_cast<int>(wParam), 0, Lines(e) - 1));
    case SCI_GETLINECOUNT: return Lines(e);
    case SCI_LINELENGTH: return LineLengthWithEnd(e, static_cast<int>(wParam));
    case SCI_GETLINE: {
      const int line = static_cast<int>(wParam);
      if (line < 0 || line >= Lines(e)) return 0;
      return CopyOut(e->text.substr(static_cast<size_t>(LineStart(e, line)), static_cast<size_t>(LineLengthWithEnd(e, line))),
                     reinterpret_cast<char*>(lParam));
    }
    case SCI_GOTOLINE: {
      const int pos = LineStart(e, std::clamp(static_cast<int>(wParam), 0, Lines(e) - 1));
      SetSelection(e, pos, pos);
      return 0;
    }
    case SCI_GOTOPOS: SetSelection(e, static_cast<int>(wParam), static_cast<int>(wParam)); return 0;
    case SCI_SETSEL: {
      // A negative anchor stands for the present caret, a negative caret for the end of the text.
      const int anchor = static_cast<intptr_t>(wParam) < 0 ? e->caret : static_cast<int>(wParam);
      const int caret = lParam < 0 ? Length(e) : static_cast<int>(lParam);
      SetSelection(e, anchor, caret);
      return 0;
    }
    case SCI_SELECTALL: SetSelection(e, 0, Length(e)); return 0;
    case SCI_GETSELECTIONSTART: return SelLo(e);
    case SCI_GETSELECTIONEND: return SelHi(e);
    case SCI_GETSELTEXT: {
      const std::string sel = e->text.substr(static_cast<size_t>(SelLo(e)), static_cast<size_t>(SelHi(e) - SelLo(e)));
      if (lParam) {
        std::memcpy(reinterpret_cast<char*>(lParam), sel.c_str(), sel.size() + 1);
        return static_cast<LRESULT>(sel.size());
      }
      return static_cast<LRESULT>(sel.size() + 1);  // the room it needs
    }
    case SCI_REPLACESEL: ReplaceSelection(e, text ? text : ""); return 0;
    case SCI_CANCEL: return 0;
    case SCI_COPY: case WM_COPY: CopySelection(e); return 0;
    case SCI_CUT: case WM_CUT: CopySelection(e); ReplaceSelection(e, ""); return 0;
    case SCI_PASTE: case WM_PASTE: Paste(e); return 0;
    case SCI_GETEOLMODE: return SC_EOL_LF;
    case SCI_SETLEXER: e->lexer = static_cast<int>(wParam); RestyleAll(e); return 0;
    case SCI_SETSTYLEBITS: return 0;
    case SCI_GETCARETPERIOD: return e->caretPeriod;
    case SCI_SETCARETPERIOD: e->caretPeriod = static_cast<int>(wParam); CaretTimer(e); return 0;
    case SCI_SETKEYWORDS: {
      // The new list replaces the old one as a whole, and any line may hold its words, so all
      // lines are marked for styling again.
      if (wParam >= e->keywords.size()) return 0;
      e->keywords[wParam] = scilexer::KeywordSet(text ? text : "");
      RestyleAll(e);
      return 0;
    }
    case SCI_STYLESETFORE:
    case SCI_STYLESETBACK:
    case SCI_STYLESETSIZE:
    case SCI_STYLESETFONT: {
      if (wParam >= static_cast<WPARAM>(kStyles)) return 0;
      Style& st = e->style[wParam];
      if (msg == SCI_STYLESETFORE) { st.fore = static_cast<COLORREF>(lParam); st.foreSet = true; }
      if (msg == SCI_STYLESETBACK) { st.back = static_cast<COLORREF>(lParam); st.backSet = true; }
      if (msg == SCI_STYLESETSIZE) st.size = static_cast<int>(lParam);
      if (msg == SCI_STYLESETFONT) st.font = text ? text : "";
      // The default style's colours are every style's until a style gets its own.
      if (wParam == STYLE_DEFAULT && (msg == SCI_STYLESETFORE || msg == SCI_STYLESETBACK))
        for (Style& other : e->style) {
          if (msg == SCI_STYLESETFORE && !other.foreSet) other.fore = st.fore;
          if (msg == SCI_STYLESETBACK && !other.backSet) other.back = st.back;
        }
      // Every font is dropped, not just this style's, because others may share the default one and
      // the line height depends on them all. Colours are not part of a font and need only the
      // repaint.
      if (msg == SCI_STYLESETSIZE || msg == SCI_STYLESETFONT) DropFonts(e);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case SCI_STYLEGETFORE: return wParam < static_cast<WPARAM>(kStyles) ? e->style[wParam].fore : 0;
    case SCI_STYLEGETBACK: return wParam < static_cast<WPARAM>(kStyles) ? e->style[wParam].back : 0;
    case SCI_GETSTYLEAT:
      // Reads the stored style without bringing the line up to date; SCI_COLOURISE does that for a
      // range.
      return static_cast<int>(wParam) >= 0 && static_cast<int>(wParam) < Length(e) ? e->styles[wParam] : 0;
    case SCI_COLOURISE: {
      // Positions are widened to whole lines, the smallest unit the lexer works on. A negative end
      // means up to the last line.
      const int from = LineFromPos(e, static_cast<int>(wParam));
      const int to = lParam < 0 ? Lines(e) - 1 : LineFromPos(e, static_cast<int>(lParam));
      StyleLines(e, from, to);
      return 0;
    }
    case SCI_GETFIRSTVISIBLELINE: return e->firstLine;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

LRESULT CALLBACK ScintillaProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // WM_NCCREATE comes before WM_CREATE, so the editor exists when the size and scroll bar
    // messages arrive. Messages sent even earlier find no editor and go to DefWindowProcA.
    auto* e = new Editor;
    e->hwnd = hwnd;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(e));
    SetWindowLongA(hwnd, GWL_STYLE, GetWindowLongA(hwnd, GWL_STYLE) | WS_VSCROLL | WS_HSCROLL);
    // The default style needs both values, as it is what styles without a font of their own fall
    // back to.
    e->style[STYLE_DEFAULT].font = "Courier";
    e->style[STYLE_DEFAULT].size = 10;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  Editor* e = Of(hwnd);
  if (!e) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      UpdateScrollBars(e);
      return 0;
    case WM_NCDESTROY: {
      // Cleared before the delete, so a message that still arrives finds no editor instead of
      // freed memory. DropFonts needs the editor and therefore runs in between.
      SetWindowLongPtrA(hwnd, 0, 0);
      DropFonts(e);
      delete e;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    // Makes a dialog leave Tab, Return and the arrow keys to the editor instead of using them to
    // move between controls.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_HASSETSEL;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) Paint(e, dc);
      EndPaint(hwnd, &ps);
      // The parent hears of what changed since the last paint, once.
      if (e->pendingUpdate) {
        SCNotification n{};
        // The flags are copied and cleared before the parent is told: its handler may change the
        // view again, and flags set then must survive for the next paint.
        n.nmhdr.code = SCN_UPDATEUI;
        n.updated = e->pendingUpdate;
        e->pendingUpdate = 0;
        Notify(e, n);
      }
      return 0;
    }
    case WM_SIZE:
      UpdateScrollBars(e);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_SETFOCUS:
      e->focused = true;
      CaretTimer(e);
      return 0;
    case WM_KILLFOCUS:
      e->focused = false;
      KillTimer(hwnd, kCaretTimer);
      // Losing the focus ends a mouse selection; the release brings WM_CAPTURECHANGED, which
      // clears tracking.
      if (e->tracking && GetCapture() == hwnd) ReleaseCapture();
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_TIMER:
      if (wParam == kCaretTimer) {
        e->caretOn = !e->caretOn;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      const int pos = PositionFromPoint(e, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      // With Shift the old anchor stays, so the click extends the selection.
      SetSelection(e, (wParam & MK_SHIFT) ? e->anchor : pos, pos);
      SetCapture(hwnd);
      e->tracking = true;
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      SelectWord(e, PositionFromPoint(e, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      return 0;
    case WM_MOUSEMOVE:
      // The capture keeps these messages coming outside the window, so a drag can go on past its
      // edges and scroll through SetSelection.
      if (e->tracking && GetCapture() == hwnd)
        SetSelection(e, e->anchor, PositionFromPoint(e, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      return 0;
    case WM_LBUTTONUP:
      if (e->tracking) {
        e->tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED: e->tracking = false; return 0;
    case WM_MOUSEWHEEL: {
      // One notch is 120 and moves three lines. Turning away from the user is positive and scrolls
      // up: 120 gives -3, -240 gives 6.
      const int lines = -3 * static_cast<short>(HIWORD(wParam)) / 120;
      ScrollTo(e, e->firstLine + lines, e->xOffset);
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
      const bool vertical = msg == WM_VSCROLL;
      int pos = vertical ? e->firstLine : e->xOffset;
      // In lines for the vertical bar, in pixels for the horizontal one, like the position it is
      // added to.
      const int page = vertical ? VisibleLines(e) : 10 * e->charWidth;
      const int step = vertical ? 1 : e->charWidth;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: pos -= step; break;
        case SB_LINEDOWN: pos += step; break;
        case SB_PAGEUP: pos -= page; break;
        case SB_PAGEDOWN: pos += page; break;
        case SB_TOP: pos = 0; break;
        case SB_BOTTOM: pos = vertical ? Lines(e) - 1 : pos; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = static_cast<short>(HIWORD(wParam)); break;
        default: return 0;
      }
      if (vertical) ScrollTo(e, pos, e->xOffset);
      else ScrollTo(e, e->firstLine, pos);
      return 0;
    }
    case WM_KEYDOWN:
      if (KeyDown(e, static_cast<UINT>(wParam))) return 0;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CHAR: {
      const auto ch = static_cast<unsigned char>(wParam);
      // Control characters are left out, since KeyDown has already acted on Return, Tab, Backspace
      // and the Ctrl keys. Each character typed is its own ReplaceSelection and so its own undo
      // step.
      if (ch >= 0x20 && ch != 0x7F) ReplaceSelection(e, std::string(1, static_cast<char>(ch)));
      return 0;
    }
    default:
      return Message(e, msg, wParam, lParam);
  }
}

BOOL Start(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    WNDCLASSA wc{};
    // CS_GLOBALCLASS lets other modules of the process create windows of this class; without
    // CS_DBLCLKS no WM_LBUTTONDBLCLK would arrive and words could not be selected by double click.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = ScintillaProc;
    // Room for the Editor pointer at offset 0, which Of reads.
    wc.cbWndExtra = sizeof(void*);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    wc.lpszClassName = SCINTILLA_CLASS;
    // A class of this name that is already registered counts as success, so loading does not fail
    // because of it.
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }
  // A reserved pointer that is not null means that the process is ending, when Windows removes the
  // class itself.
  if (reason == DLL_PROCESS_DETACH && !reserved) UnregisterClassA(SCINTILLA_CLASS, instance);
  return TRUE;
}

}  // namespace

KRT_DLLMAIN(Start);
