// The "SysDateTimePick32" class: a date or a time shown in a format (the style's US
// short date, long date or time format, or one set with DTM_SETFORMAT) whose number
// fields are edited with the keys: Left/Right choose a field, Up/Down step it (wrapping
// within the field), digits type it (moving on when it is full). With DTS_UPDOWN an
// up-down child steps the chosen field; without it a drop-down button is drawn (this
// picker has no calendar to drop). Each change by input, kept inside the range set
// with DTM_SETRANGE, reaches the parent as DTN_DATETIMECHANGE; DTM_SETSYSTEMTIME
// notifies nobody.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cc_common.h"
#include "user/cc_datetime.h"
#include "user/cc_updown.h"
#include "win32/time.h"

namespace {

using user::StateOf;
using user::StyleOf;

// The id is only handed to CreateWindowExA; WM_NOTIFY recognises the child by its window handle,
// not by this number.
constexpr int kUpDownId = 1;

// The letter of a format run decides the kind, except that a run of d is a day up to two letters
// and a weekday from three. Literals and weekdays are shown but cannot be chosen (see Editable).
enum class Kind { kLiteral, kDay, kWeekday, kMonth, kYear, kHour12, kHour24, kMinute, kSecond, kAmPm };

struct Token {
  Kind kind;
  int width;         // how many letters the format used (d, dd, ddd ...)
  std::string text;  // the literal text
};

// One per window, allocated in WM_NCCREATE and released in WM_NCDESTROY. The date and time in st
// stay valid and in step with the weekday, because input goes through WithField and Change, and
// the messages check or clamp and then call FixWeekday.
struct Picker {
  SYSTEMTIME st{};
  bool none = false;  // DTS_SHOWNONE and "no date" chosen
  // GDTR_MIN and GDTR_MAX bits telling which of the two bounds below count; a bound whose bit is
  // clear is ignored.
  DWORD rangeFlags = 0;
  SYSTEMTIME rangeMin{};
  SYSTEMTIME rangeMax{};
  std::string format;  // empty: the style's
  // An index into the list that Tokens returns, literals included: in "M/d/yyyy" the fields are 0,
  // 2 and 4. It means nothing for another format, so DTM_SETFORMATA chooses it afresh.
  int field = -1;      // the chosen token (an editable one), -1 before the first
  std::string typed;   // digits typed into the chosen field so far
  HWND updown = nullptr;
};

// Shared by all pickers and keyed by window, so the entry has to be erased when its window goes.
user::SpyTexts g_spy;

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The remainder keeps the table index below 12; callers pass months from 1 up.
int DaysIn(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Leap(y) ? 29 : days[(m - 1) % 12];
}

// Days since 1601-01-01, for comparisons and the day of the week (a Monday).
int64_t DayNumber(int y, int m, int d) {
  int64_t n = 0;
  for (int yy = 1601; yy < y; ++yy) n += Leap(yy) ? 366 : 365;
  for (int mm = 1; mm < m; ++mm) n += DaysIn(y, mm);
  return n + d - 1;
}

// Day 0 is a Monday and SYSTEMTIME counts Sunday as 0, hence the 1 added: 1601-02-01 is day 31,
// and (31 + 1) % 7 = 4, a Thursday.
void FixWeekday(SYSTEMTIME& st) { st.wDayOfWeek = static_cast<WORD>((DayNumber(st.wYear, st.wMonth, st.wDay) + 1) % 7); }

// The month is tested before the day, so that DaysIn is only asked about a real month. Weekday and
// milliseconds are not looked at; callers recompute the one, and Key ignores the other.
bool Valid(const SYSTEMTIME& st) {
  return st.wYear >= 1601 && st.wYear <= 9999 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= DaysIn(st.wYear, st.wMonth) && st.wHour <= 23 && st.wMinute <= 59 && st.wSecond <= 59;
}

// Seconds since the start of 1601, so that two moments compare as plain numbers. Late years pass
// 32 bits by far, which is why the day number is already 64 bits wide before it is multiplied.
int64_t Key(const SYSTEMTIME& st) {
  return ((DayNumber(st.wYear, st.wMonth, st.wDay) * 24 + st.wHour) * 60 + st.wMinute) * 60 + st.wSecond;
}

// Both bounds are inclusive, and the time of day counts as well as the date.
bool InRange(const Picker* p, const SYSTEMTIME& st) {
  if ((p->rangeFlags & GDTR_MIN) && Key(st) < Key(p->rangeMin)) return false;
  if ((p->rangeFlags & GDTR_MAX) && Key(st) > Key(p->rangeMax)) return false;
  return true;
}

std::string DefaultFormat(HWND hwnd) {
  DWORD style = StyleOf(hwnd);
  // The time and century styles are made of several bits, so each is compared whole. The century
  // style contains the long-date bit and must therefore be tested before it, or it would show as a
  // long date.
  if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return "h:mm:ss tt";
  if ((style & DTS_SHORTDATECENTURYFORMAT) == DTS_SHORTDATECENTURYFORMAT) return "M/d/yyyy";
  if (style & DTS_LONGDATEFORMAT) return "dddd, MMMM dd, yyyy";
  return "M/d/yyyy";
}

// Splits a format into fields and literals: runs of d, M, y, h, H, m, s, t are fields,
// 'quoted' text is literal ('' is a quote), everything else is literal as it stands.
std::vector<Token> Parse(const std::string& format) {
  std::vector<Token> out;
  // Joins neighbouring literal pieces into one token, so a separator such as ", " takes a single
  // place in the list however it was written.
  auto literal = [&](const std::string& s) {
    if (!out.empty() && out.back().kind == Kind::kLiteral)
      out.back().text += s;
    else
      out.push_back(Token{Kind::kLiteral, 0, s});
  };
  for (size_t i = 0; i < format.size();) {
    char c = format[i];
    if (c == '\'') {
      size_t j = i + 1;
      std::string text;
      while (j < format.size()) {
        if (format[j] == '\'') {
          // A doubled quote inside quoted text stands for one quote and does not end it:
          // 'o''clock' gives o'clock.
          if (j + 1 < format.size() && format[j + 1] == '\'') {
            text += '\'';
            j += 2;
            continue;
          }
          break;
        }
        text += format[j++];
      }
      // Nothing between the quotes means the pair itself stands for a quote. If the closing quote
      // is missing, the rest of the format has become literal text, and the next line moves past
      // the end and stops the loop.
      literal(j == i + 1 && j < format.size() && format[j] == '\'' ? "'" : text);
      i = j + 1;
      continue;
    }
    // strchr also finds the terminating NUL of its list, so a NUL character has to be ruled out
    // separately.
    if (std::strchr("dMyhHmst", c) && c != '\0') {
      size_t j = i;
      while (j < format.size() && format[j] == c) ++j;
      int n = static_cast<int>(j - i);
      Kind k;
      switch (c) {
        case 'd': k = n >= 3 ? Kind::kWeekday : Kind::kDay; break;
        case 'M': k = Kind::kMonth; break;
        case 'y': k = Kind::kYear; break;
        case 'h': k = Kind::kHour12; break;
        case 'H': k = Kind::kHour24; break;
        case 'm': k = Kind::kMinute; break;
        case 's': k = Kind::kSecond; break;
        default: k = Kind::kAmPm; break;
      }
      out.push_back(Token{k, n, {}});
      i = j;
      continue;
    }
    literal(std::string(1, c));
    ++i;
  }
  return out;
}

// Parsed anew at each call, so a changed style or format takes effect at once; token indexes stay
// comparable between calls as long as neither changes.
std::vector<Token> Tokens(HWND hwnd, const Picker* p) { return Parse(p->format.empty() ? DefaultFormat(hwnd) : p->format); }

// The weekday follows from the date, so it cannot be chosen or stepped on its own.
bool Editable(Kind k) { return k != Kind::kLiteral && k != Kind::kWeekday; }

std::string Pad(int v, int width) {
  std::string s = std::to_string(v);
  while (static_cast<int>(s.size()) < width) s = "0" + s;
  return s;
}

// Painting, hit testing and WM_GETTEXT all get their text here, so what is measured is what is
// drawn. The width is the letter count: for March, M gives 3, MM 03, MMM Mar and MMMM March.
std::string TokenText(const Token& t, const SYSTEMTIME& st) {
  switch (t.kind) {
    case Kind::kLiteral: return t.text;
    case Kind::kDay: return Pad(st.wDay, t.width >= 2 ? 2 : 1);
    case Kind::kWeekday: {
      std::string name = kDays[st.wDayOfWeek % 7];
      return t.width == 3 ? name.substr(0, 3) : name;
    }
    case Kind::kMonth: {
      if (t.width >= 3) {
        // Adding 11 before the remainder turns months 1 to 12 into indexes 0 to 11 without going
        // negative.
        std::string name = kMonths[(st.wMonth + 11) % 12];
        return t.width == 3 ? name.substr(0, 3) : name;
      }
      return Pad(st.wMonth, t.width);
    }
    // One or two letters show the year within its century: 2005 is 5 with y and 05 with yy, while
    // three or more letters give 2005.
    case Kind::kYear: return t.width <= 2 ? Pad(st.wYear % 100, t.width) : Pad(st.wYear, 4);
    // Hours 0 and 12 both read 12, and 13 reads 1.
    case Kind::kHour12: return Pad(st.wHour % 12 == 0 ? 12 : st.wHour % 12, std::min(t.width, 2));
    case Kind::kHour24: return Pad(st.wHour, std::min(t.width, 2));
    case Kind::kMinute: return Pad(st.wMinute, std::min(t.width, 2));
    case Kind::kSecond: return Pad(st.wSecond, std::min(t.width, 2));
    case Kind::kAmPm: return t.width == 1 ? (st.wHour < 12 ? "A" : "P") : (st.wHour < 12 ? "AM" : "PM");
  }
  return {};
}

std::string DisplayText(HWND hwnd, const Picker* p) {
  std::string s;
  for (const Token& t : Tokens(hwnd, p)) s += TokenText(t, p->st);
  return s;
}

// Publishes the value and the displayed text for this window. Redraw calls it, so changes that go
// through Redraw keep the published text current.
void UpdateSpy(HWND hwnd, const Picker* p) {
  char value[40];
  std::snprintf(value, sizeof value, "%04u-%02u-%02uT%02u:%02u:%02u", p->st.wYear, p->st.wMonth, p->st.wDay, p->st.wHour,
                p->st.wMinute, p->st.wSecond);
  g_spy.Set(hwnd, std::string("value=") + (p->none ? "none" : value) + " text=" + user::SpyQuote(DisplayText(hwnd, p)));
}

// The first or next editable field from `from` in direction `dir` (the same one at an end).
int NextField(const std::vector<Token>& tokens, int from, int dir) {
  int n = static_cast<int>(tokens.size());
  for (int i = from + dir; i >= 0 && i < n; i += dir)
    if (Editable(tokens[static_cast<size_t>(i)].kind)) return i;
  return from;
}

// Starts one place before the list, so the result is -1 when the format has no editable field;
// callers must allow for that.
int FirstField(const std::vector<Token>& tokens) { return NextField(tokens, -1, 1); }

// A field's value and its limits for the current date.
void Limits(Kind k, const SYSTEMTIME& st, int& value, int& lo, int& hi) {
  switch (k) {
    // The upper limit depends on the month and year shown, so the same day field ends at 28, 29,
    // 30 or 31.
    case Kind::kDay: value = st.wDay; lo = 1; hi = DaysIn(st.wYear, st.wMonth); break;
    case Kind::kMonth: value = st.wMonth; lo = 1; hi = 12; break;
    case Kind::kYear: value = st.wYear; lo = 1601; hi = 9999; break;
    case Kind::kHour12: value = st.wHour % 12 == 0 ? 12 : st.wHour % 12; lo = 1; hi = 12; break;
    case Kind::kHour24: value = st.wHour; lo = 0; hi = 23; break;
    case Kind::kMinute: value = st.wMinute; lo = 0; hi = 59; break;
    case Kind::kSecond: value = st.wSecond; lo = 0; hi = 59; break;
    case Kind::kAmPm: value = st.wHour >= 12; lo = 0; hi = 1; break;
    default: value = lo = hi = 0; break;
  }
}

// Works on a copy and returns it, leaving the picker's value alone until Change accepts the
// result. The caller passes a number within the field's limits.
SYSTEMTIME WithField(Kind k, SYSTEMTIME st, int v) {
  switch (k) {
    case Kind::kDay: st.wDay = static_cast<WORD>(v); break;
    case Kind::kMonth: st.wMonth = static_cast<WORD>(v); break;
    case Kind::kYear: st.wYear = static_cast<WORD>(v); break;
    // Keeps the half of the day: typing 3 at 14:00 gives 15:00, and 12 counts as 0, so it gives
    // 12:00 in the afternoon and 0:00 in the morning.
    case Kind::kHour12: st.wHour = static_cast<WORD>((v % 12) + (st.wHour >= 12 ? 12 : 0)); break;
    case Kind::kHour24: st.wHour = static_cast<WORD>(v); break;
    case Kind::kMinute: st.wMinute = static_cast<WORD>(v); break;
    case Kind::kSecond: st.wSecond = static_cast<WORD>(v); break;
    case Kind::kAmPm: st.wHour = static_cast<WORD>(st.wHour % 12 + (v ? 12 : 0)); break;
    default: break;
  }
  // A month or year change keeps the day inside the month.
  int days = DaysIn(st.wYear, st.wMonth);
  // January 31 stepped to the next month becomes February 28 or 29, and February 29 moved to a
  // common year becomes February 28.
  if (st.wDay > days) st.wDay = static_cast<WORD>(days);
  FixWeekday(st);
  return st;
}

void Redraw(HWND hwnd, const Picker* p) {
  UpdateSpy(hwnd, p);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Takes a new value chosen by input: kept when it is in the range, then reported.
void Change(HWND hwnd, Picker* p, const SYSTEMTIME& st) {
  // A value outside the range is dropped, not moved to the nearest bound as DTM_SETSYSTEMTIME
  // does; the old value stays and the parent hears nothing.
  if (!Valid(st) || !InRange(p, st)) return;
  // Leaving "no date" counts as a change even when the date and time are the same as before. This
  // has to be worked out before the two assignments below.
  bool same = Key(st) == Key(p->st) && !p->none;
  p->st = st;
  p->none = false;
  Redraw(hwnd, p);
  if (same) return;
  NMDATETIMECHANGE nm{};
  nm.dwFlags = GDT_VALID;
  nm.st = p->st;
  // The parent is called synchronously, after the new value is stored, so asking for the date
  // inside its handler returns the new one.
  user::cc::Notify(hwnd, DTN_DATETIMECHANGE, &nm.nmhdr);
}

void Step(HWND hwnd, Picker* p, int delta) {
  auto tokens = Tokens(hwnd, p);
  if (p->field < 0) p->field = FirstField(tokens);
  if (p->field < 0 || p->field >= static_cast<int>(tokens.size())) return;
  Kind k = tokens[static_cast<size_t>(p->field)].kind;
  // A 12-hour field steps through the whole day, carrying AM/PM along.
  if (k == Kind::kHour12) k = Kind::kHour24;
  int value, lo, hi;
  Limits(k, p->st, value, lo, hi);
  int span = hi - lo + 1;
  // Wraps without carrying into other fields. The second remainder is needed because C++ keeps the
  // sign: January stepped down is (1 - 1 - 1) % 12 = -1, plus 12 is 11, so the result is month 12
  // of the same year.
  int next = lo + ((value - lo + delta) % span + span) % span;
  p->typed.clear();
  Change(hwnd, p, WithField(k, p->st, next));
}

// A typed digit: the field shows what has been typed; it moves on when no further digit
// could fit.
void TypeDigit(HWND hwnd, Picker* p, int digit) {
  // Digits gather in typed across calls until the field is full; a step, a click, an arrow key or
  // a focus change throws away the unfinished ones.
  auto tokens = Tokens(hwnd, p);
  if (p->field < 0) p->field = FirstField(tokens);
  if (p->field < 0 || p->field >= static_cast<int>(tokens.size())) return;
  Kind k = tokens[static_cast<size_t>(p->field)].kind;
  if (k == Kind::kAmPm) return;
  int value, lo, hi;
  Limits(k, p->st, value, lo, hi);
  int maxDigits = k == Kind::kYear ? 4 : 2;
  p->typed += static_cast<char>('0' + digit);
  int v = std::stoi(p->typed);
  // Full at the digit limit, or when one more digit must overshoot. For a month, 1 may still
  // become 10 to 12 and waits, while 5 would be at least 50 and moves on at once.
  bool full = static_cast<int>(p->typed.size()) >= maxDigits || v * 10 > hi;
  if (k == Kind::kYear && !full) {
    InvalidateRect(hwnd, nullptr, FALSE);
    return;  // a year waits for its four digits
  }
  // A number outside the limits, such as 0 for a day, changes nothing yet stays in typed, so 0
  // followed by 7 gives day 7. For most fields the value changes with the first fitting digit,
  // before the field is full.
  if (v >= lo && v <= hi) Change(hwnd, p, WithField(k, p->st, v));
  if (full) {
    // Done even if the number was refused, so the next digit starts the next field. In the last
    // field NextField returns the same index and typing starts over there.
    p->typed.clear();
    p->field = NextField(tokens, p->field, 1);
    Redraw(hwnd, p);
  }
}

// Where each token is drawn: its left and right edges along the text.
std::vector<RECT> TokenRects(HWND hwnd, HDC dc, const Picker* p, const std::vector<Token>& tokens) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  std::vector<RECT> out;
  int x = 2;
  for (const Token& t : tokens) {
    std::string s = TokenText(t, p->st);
    SIZE sz{0, 0};
    GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &sz);
    out.push_back(RECT{x, rc.top + 1, x + sz.cx, rc.bottom - 1});
    x += sz.cx;
  }
  return out;
}

// With the up-down child there is no button to draw, and 0 makes Paint skip it.
int ButtonWidth(HWND hwnd) {
  return (StyleOf(hwnd) & DTS_UPDOWN) ? 0 : GetSystemMetrics(SM_CXVSCROLL);
}

void Paint(HWND hwnd, HDC dc, const Picker* p) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  // WM_ERASEBKGND does nothing, so the whole client area has to be filled here first.
  FillRect(dc, &rc, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_3DFACE));
  user::cc::FontScope font(hwnd, dc);
  auto tokens = Tokens(hwnd, p);
  auto rects = TokenRects(hwnd, dc, p, tokens);
  bool focused = GetFocus() == hwnd;
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::string s = TokenText(tokens[i], p->st);
    // The chosen field is highlighted only while the picker has the focus, which is why focus
    // changes repaint it.
    bool chosen = focused && static_cast<int>(i) == p->field;
    if (chosen) FillRect(dc, &rects[i], GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &rects[i], DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  if (int w = ButtonWidth(hwnd)) {
    RECT b{rc.right - w, rc.top, rc.right, rc.bottom};
    DrawFrameControl(dc, &b, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (enabled ? 0 : DFCS_INACTIVE));
  }
}

// Called on creation and on each resize: the child is made once and afterwards only moved to the
// right edge.
void PlaceUpDown(HWND hwnd, Picker* p) {
  if (!(StyleOf(hwnd) & DTS_UPDOWN)) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  int w = GetSystemMetrics(SM_CXVSCROLL);
  if (!p->updown)
    p->updown = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(kUpDownId)), nullptr, nullptr);
  // A position of 0 marks a child not yet set up. Once it is set to 1, and since WM_NOTIFY refuses
  // each move, later calls skip this block.
  if (p->updown && !SendMessageA(p->updown, UDM_GETPOS32, 0, 0)) {
    // Up adds: a rising range, with room both ways (it never moves: the picker refuses).
    SendMessageA(p->updown, UDM_SETRANGE32, 0, 2);
    SendMessageA(p->updown, UDM_SETPOS32, 0, 1);
  }
  if (p->updown) SetWindowPos(p->updown, nullptr, rc.right - w, 0, w, rc.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK PickerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive before this one find no state and go to the default procedure.
  if (msg == WM_NCCREATE) {
    auto* p = new Picker;
    GetLocalTime(&p->st);
    // The picker works in whole seconds, and Key does not compare milliseconds.
    p->st.wMilliseconds = 0;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(p));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  Picker* p = StateOf<Picker>(hwnd);
  if (!p) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      // Must come after the state exists and the style is known, as the default format depends on
      // the style.
      p->field = FirstField(Tokens(hwnd, p));
      PlaceUpDown(hwnd, p);
      UpdateSpy(hwnd, p);
      return 0;
    case WM_NCDESTROY:
      g_spy.Erase(hwnd);
      // The state is gone after this call, so only the default procedure may follow.
      user::FreeState(hwnd, p);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SIZE:
      PlaceUpDown(hwnd, p);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE:
      // Without this a dialog would use the arrow keys to move between its controls, and the
      // fields could not be reached or stepped.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_GETTEXT: {
      if (!wParam || !lParam) return 0;
      std::string s = DisplayText(hwnd, p);
      // The caller's size includes the terminator, so a buffer of 5 receives 4 characters; the
      // return value leaves the terminator out.
      size_t n = std::min(s.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), s.data(), n);
      reinterpret_cast<char*>(lParam)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(DisplayText(hwnd, p).size());
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return user::PaintClient(hwnd, wParam, [&](HDC dc) { Paint(hwnd, dc, p); });
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      p->typed.clear();
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_ENABLE:
      if (p->updown) EnableWindow(p->updown, static_cast<BOOL>(wParam));
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      auto tokens = Tokens(hwnd, p);
      HDC dc = GetDC(hwnd);
      std::vector<RECT> rects;
      {
        // The inner block ends the font's selection before the DC is released.
        user::cc::FontScope font(hwnd, dc);
        rects = TokenRects(hwnd, dc, p, tokens);
      }
      ReleaseDC(hwnd, dc);
      for (size_t i = 0; i < tokens.size(); ++i)
        if (Editable(tokens[i].kind) && pt.x >= rects[i].left && pt.x < rects[i].right) {
          p->field = static_cast<int>(i);
          p->typed.clear();
          Redraw(hwnd, p);
        }
      return 0;
    }
    case WM_KEYDOWN: {
      auto tokens = Tokens(hwnd, p);
      switch (wParam) {
        case VK_LEFT:
        case VK_RIGHT:
          p->typed.clear();
          p->field = p->field < 0 ? FirstField(tokens) : NextField(tokens, p->field, wParam == VK_LEFT ? -1 : 1);
          Redraw(hwnd, p);
          return 0;
        case VK_UP:
        case VK_ADD:
          Step(hwnd, p, 1);
          return 0;
        case VK_DOWN:
        case VK_SUBTRACT:
          Step(hwnd, p, -1);
          return 0;
        default:
          return DefWindowProcA(hwnd, msg, wParam, lParam);
      }
    }
    case WM_CHAR:
      // Other characters are swallowed, including the plus and minus of the number pad, whose key
      // presses have already stepped the field.
      if (wParam >= '0' && wParam <= '9') TypeDigit(hwnd, p, static_cast<int>(wParam - '0'));
      return 0;
    case WM_NOTIFY: {
      // The up-down child steps the chosen field and keeps no position of its own.
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (hdr && hdr->hwndFrom == p->updown && hdr->code == UDN_DELTAPOS) {
        // Clicking the arrows brings the focus here, so the field being stepped shows its
        // highlight.
        if (GetFocus() != hwnd) SetFocus(hwnd);
        Step(hwnd, p, reinterpret_cast<NMUPDOWN*>(lParam)->iDelta > 0 ? 1 : -1);
        // A nonzero answer refuses the up-down's own move, which leaves it in the middle of its
        // range with room both ways.
        return 1;
      }
      return 0;
    }
    case WM_VSCROLL:
      return 0;
    case DTM_GETSYSTEMTIME: {
      // Tested before the pointer, so a caller may pass null when there is no date; the buffer is
      // then left untouched.
      if (p->none) return GDT_NONE;
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!out) return GDT_ERROR;
      *out = p->st;
      return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME: {
      if (wParam == GDT_NONE) {
        // "No date" is accepted only with the style that allows it. The last date stays in st, and
        // later input goes on from there.
        if (!(StyleOf(hwnd) & DTS_SHOWNONE)) return FALSE;
        p->none = true;
        Redraw(hwnd, p);
        return TRUE;
      }
      auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (wParam != GDT_VALID || !in || !Valid(*in)) return FALSE;
      SYSTEMTIME st = *in;
      st.wMilliseconds = 0;
      // A valid date outside the range is moved to the nearer bound and the call still succeeds.
      if ((p->rangeFlags & GDTR_MIN) && Key(st) < Key(p->rangeMin)) st = p->rangeMin;
      if ((p->rangeFlags & GDTR_MAX) && Key(st) > Key(p->rangeMax)) st = p->rangeMax;
      // The caller's weekday is not relied on; it is computed again from the date.
      FixWeekday(st);
      p->st = st;
      p->none = false;
      p->typed.clear();
      Redraw(hwnd, p);
      return TRUE;
    }
    case DTM_GETRANGE: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (out) {
        // The caller's array must hold two entries. A bound that is not set comes back as zeros,
        // and the returned flags tell which ones count.
        std::memset(out, 0, 2 * sizeof(SYSTEMTIME));
        if (p->rangeFlags & GDTR_MIN) out[0] = p->rangeMin;
        if (p->rangeFlags & GDTR_MAX) out[1] = p->rangeMax;
      }
      return p->rangeFlags;
    }
    case DTM_SETRANGE: {
      auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      DWORD flags = static_cast<DWORD>(wParam) & (GDTR_MIN | GDTR_MAX);
      // Both bounds are checked before anything is stored, so a refused call leaves the old range
      // whole. With no flags the pointer may be null, and the range is lifted.
      if (flags && !in) return FALSE;
      if ((flags & GDTR_MIN) && !Valid(in[0])) return FALSE;
      if ((flags & GDTR_MAX) && !Valid(in[1])) return FALSE;
      p->rangeFlags = flags;
      if (flags & GDTR_MIN) p->rangeMin = in[0];
      if (flags & GDTR_MAX) p->rangeMax = in[1];
      // The value moves inside a range that no longer holds it.
      SYSTEMTIME st = p->st;
      if ((flags & GDTR_MIN) && Key(st) < Key(p->rangeMin)) st = p->rangeMin;
      if ((flags & GDTR_MAX) && Key(st) > Key(p->rangeMax)) st = p->rangeMax;
      FixWeekday(st);
      p->st = st;
      // The value may have moved, but the parent is not notified, since the change did not come
      // from input.
      Redraw(hwnd, p);
      return TRUE;
    }
    case DTM_SETFORMATA: {
      // A null or empty format returns the picker to the format of its style.
      p->format = lParam ? reinterpret_cast<const char*>(lParam) : "";
      p->typed.clear();
      p->field = FirstField(Tokens(hwnd, p));
      Redraw(hwnd, p);
      return TRUE;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// The constructor of the global object registers the class during static initialisation, so no
// explicit call is needed. Redrawing on any size change suits a button that sits at the right
// edge.
struct Registrar {
  Registrar() { user::RegisterControl(DATETIMEPICK_CLASSA, PickerProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }
} g_registrar;

}  // namespace
