// The Edit control: which notifications it sends for programmatic changes and for input
// through the queue; a subclass that filters typed characters; styles, limits, lines and
// caret movement, undo, the clipboard, dialogs, scrolling, the spy and the classic look.
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "fixture.h"
#include "gdi/surface.h"
#include "testing/ui_driver.h"
#include "user/controls.h"
#include "user/dialog.h"
#include "user/spy.h"
#include "user/test_driver.h"
#include "user/window.h"
#include "win32/memory.h"

namespace usertest {
namespace {

constexpr int kId = 100;

WNDPROC g_editProc = nullptr;

LRESULT CALLBACK RecordingEdit(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return RecordAndCall(g_editProc, hwnd, msg, wParam, lParam);
}

// A subclass of the kind the suite writes: it lets only hex digits through and makes them
// upper case, by changing the WM_CHAR it passes on.
LRESULT CALLBACK HexOnlyEdit(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CHAR && wParam >= 0x20) {
    if (!std::isxdigit(static_cast<int>(wParam))) return 0;
    wParam = static_cast<WPARAM>(std::toupper(static_cast<int>(wParam)));
  }
  return CallWindowProcA(g_editProc, hwnd, msg, wParam, lParam);
}

std::string Text(HWND h) { return UiDriver::Text(h); }

class EditTest : public ControlTest {
 protected:
  void SetUp() override {
    SetUpControl("Edit", g_editProc, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                 {WM_PAINT, WM_ERASEBKGND, WM_NCPAINT, WM_GETFONT, WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC, WM_GETTEXT,
                  WM_GETTEXTLENGTH, WM_SETCURSOR, WM_NCHITTEST, WM_MOUSEACTIVATE, WM_MOUSEMOVE, WM_KEYUP,
                  WM_PARENTNOTIFY, WM_CAPTURECHANGED, WM_LBUTTONUP, WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP,
                  WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_GETICON, WM_STYLECHANGING, WM_STYLECHANGED});
  }

  HWND Edit(DWORD style, const char* text = "", HWND parent = nullptr, int width = 120, int height = 24,
            DWORD ex = 0) {
    HWND h = CreateWindowExA(ex, "Edit", text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height,
                             parent ? parent : parent_, reinterpret_cast<HMENU>(static_cast<intptr_t>(kId)), nullptr,
                             nullptr);
    EXPECT_NE(h, nullptr);
    return h;
  }
  // Starts recording the edit (and the parent, flagged `parent`) from a quiet state.
  void Record(HWND edit) { RecordThrough(edit, RecordingEdit); }
  // Dispatches the queue as a message loop does (with TranslateMessage), recorded as posted.
  void PumpKeys() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchRecorded(&m);
    }
  }
  std::pair<int, int> Sel(HWND h) { return UiDriver::Selection(h); }

  static constexpr WPARAM Cmd(WORD code) { return MAKEWPARAM(kId, code); }

};

constexpr int kNotify = sent | parent | wparam | defwinproc;

TEST_F(EditTest, DialogCodesAndLimits) {
  HWND single = Edit(0);
  HWND multi = Edit(ES_MULTILINE);
  HWND wantReturn = Edit(ES_MULTILINE | ES_WANTRETURN);
  const LRESULT base = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  EXPECT_EQ(SendMessageA(single, WM_GETDLGCODE, 0, 0), base);
  EXPECT_EQ(SendMessageA(multi, WM_GETDLGCODE, 0, 0), base | DLGC_WANTALLKEYS);
  // Asked about a key a dialog handles: Tab and Escape stay the dialog's, and Enter too
  // unless the control wants returns.
  MSG key{multi, WM_KEYDOWN, VK_TAB, 0};
  EXPECT_EQ(SendMessageA(multi, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&key)), base);
  key.wParam = VK_RETURN;
  EXPECT_EQ(SendMessageA(multi, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&key)), base);
  key.hwnd = wantReturn;
  EXPECT_EQ(SendMessageA(wantReturn, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&key)),
            base | DLGC_WANTALLKEYS);

  EXPECT_EQ(SendMessageA(single, EM_GETLIMITTEXT, 0, 0), 30000);
  SendMessageA(single, EM_LIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessageA(single, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
  SendMessageA(multi, EM_SETLIMITTEXT, 0, 0);
  EXPECT_EQ(static_cast<UINT>(SendMessageA(multi, EM_GETLIMITTEXT, 0, 0)), 0xFFFFFFFFu);
  // The limit binds the user and EM_REPLACESEL, never WM_SETTEXT.
  SendMessageA(single, EM_LIMITTEXT, 3, 0);
  SetWindowTextA(single, "longer");
  EXPECT_EQ(Text(single), "longer");
}

// Programmatic changes: WM_SETTEXT notifies for a single-line control only, EM_REPLACESEL
// for both, EM_SETSEL never; text cut at the limit adds EN_MAXTEXT first.
TEST_F(EditTest, ProgrammaticChangesNotifyAsWindowsDoes) {
  static const Msg kSetTextSingle[] = {{WM_SETTEXT, sent}, {WM_COMMAND, kNotify, Cmd(EN_UPDATE)},
                                       {WM_COMMAND, kNotify, Cmd(EN_CHANGE)}, {0}};
  static const Msg kSetTextMulti[] = {{WM_SETTEXT, sent}, {0}};
  static const Msg kReplace[] = {{EM_REPLACESEL, sent}, {WM_COMMAND, kNotify, Cmd(EN_UPDATE)},
                                 {WM_COMMAND, kNotify, Cmd(EN_CHANGE)}, {0}};
  static const Msg kReplaceCut[] = {{EM_REPLACESEL, sent}, {WM_COMMAND, kNotify, Cmd(EN_MAXTEXT)},
                                    {WM_COMMAND, kNotify, Cmd(EN_UPDATE)},
                                    {WM_COMMAND, kNotify, Cmd(EN_CHANGE)}, {0}};
  static const Msg kReplaceFull[] = {{EM_REPLACESEL, sent}, {WM_COMMAND, kNotify, Cmd(EN_MAXTEXT)}, {0}};
  static const Msg kTypeFull[] = {{WM_CHAR, sent | wparam, 'x'}, {WM_COMMAND, kNotify, Cmd(EN_MAXTEXT)}, {0}};
  static const Msg kSetSel[] = {{EM_SETSEL, sent}, {0}};
  static const Msg kNothing[] = {{EM_REPLACESEL, sent}, {0}};
  struct Case {
    const char* what;
    DWORD style;
    std::function<void(HWND)> act;
    const Msg* expected;
    const char* text;  // afterwards
    bool modified;
  } cases[] = {
      {"WM_SETTEXT single-line", 0, [](HWND h) { SetWindowTextA(h, "abc"); }, kSetTextSingle, "abc", false},
      {"WM_SETTEXT multi-line", ES_MULTILINE, [](HWND h) { SetWindowTextA(h, "abc"); }, kSetTextMulti, "abc",
       false},
      {"EM_REPLACESEL single-line", 0,
       [](HWND h) { SendMessageA(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("xy")); }, kReplace, "xyinit",
       true},
      {"EM_REPLACESEL multi-line", ES_MULTILINE,
       [](HWND h) { SendMessageA(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("xy")); }, kReplace, "xyinit",
       true},
      {"EM_REPLACESEL over the limit", 0,
       [](HWND h) {
         SendMessageA(h, EM_LIMITTEXT, 6, 0);
         Log().Clear();
         SendMessageA(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("abcdef"));
       },
       kReplaceCut, "abinit", true},
      {"EM_REPLACESEL when full", ES_MULTILINE,
       [](HWND h) {
         SendMessageA(h, EM_LIMITTEXT, 4, 0);
         Log().Clear();
         SendMessageA(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("z"));
       },
       kReplaceFull, "init", false},
      {"typing when full", 0,
       [](HWND h) {
         SendMessageA(h, EM_LIMITTEXT, 4, 0);
         Log().Clear();
         SendMessageA(h, WM_CHAR, 'x', 0);
       },
       kTypeFull, "init", false},
      {"EM_SETSEL", 0, [](HWND h) { SendMessageA(h, EM_SETSEL, 1, 3); }, kSetSel, "init", false},
      {"an empty EM_REPLACESEL", 0, [](HWND h) { SendMessageA(h, EM_REPLACESEL, TRUE, 0); }, kNothing, "init",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND e = Edit(c.style, "init");
    Record(e);
    c.act(e);
    EXPECT_TRUE(Log().Matches(c.expected, c.what));
    EXPECT_EQ(Text(e), c.text);
    EXPECT_EQ(SendMessageA(e, EM_GETMODIFY, 0, 0) != 0, c.modified);
    DestroyWindow(e);
  }
}

// Input through the queue: a click focuses (EN_SETFOCUS), each typed character changes
// (EN_UPDATE, EN_CHANGE), caret keys notify nothing, losing the focus sends EN_KILLFOCUS.
TEST_F(EditTest, InputThroughTheQueueNotifies) {
  UiDriver ui;
  UiDriver::Foreground(parent_);
  HWND e = Edit(0);
  Record(e);
  Log().Watch(e);
  Log().Watch(parent_);
  ui.Click(e);
  static const Msg kClick[] = {{WM_LBUTTONDOWN, posted},
                               {WM_KILLFOCUS, sent | parent | defwinproc | optional},
                               {WM_SETFOCUS, sent | defwinproc},
                               {WM_COMMAND, kNotify, Cmd(EN_SETFOCUS)},
                               {0}};
  PumpKeys();
  EXPECT_TRUE(Log().Matches(kClick, "click"));
  ui.Type("a");
  static const Msg kType[] = {{WM_KEYDOWN, posted | wparam, 'A'},
                              {WM_CHAR, posted | wparam, 'a'},
                              {WM_COMMAND, kNotify, Cmd(EN_UPDATE)},
                              {WM_COMMAND, kNotify, Cmd(EN_CHANGE)},
                              {0}};
  PumpKeys();
  EXPECT_TRUE(Log().Matches(kType, "typing"));
  ui.Press(VK_LEFT);
  static const Msg kLeft[] = {{WM_KEYDOWN, posted | wparam, VK_LEFT}, {0}};
  PumpKeys();
  EXPECT_TRUE(Log().Matches(kLeft, "caret key"));
  ui.Press(VK_DELETE);
  static const Msg kDelete[] = {{WM_KEYDOWN, posted | wparam, VK_DELETE},
                                {WM_COMMAND, kNotify, Cmd(EN_UPDATE)},
                                {WM_COMMAND, kNotify, Cmd(EN_CHANGE)},
                                {0}};
  PumpKeys();
  EXPECT_TRUE(Log().Matches(kDelete, "Delete"));
  EXPECT_EQ(Text(e), "");
  // A character that no US key types comes as VK_PACKET and translates to its WM_CHAR.
  ui.Type("\xE4");
  static const Msg kPacket[] = {{WM_KEYDOWN, posted | wparam, VK_PACKET},
                                {WM_CHAR, posted | wparam, 0xE4},
                                {WM_COMMAND, kNotify, Cmd(EN_UPDATE)},
                                {WM_COMMAND, kNotify, Cmd(EN_CHANGE)},
                                {0}};
  PumpKeys();
  EXPECT_TRUE(Log().Matches(kPacket, "packet"));
  EXPECT_EQ(Text(e), "\xE4");
  SetFocus(parent_);
  static const Msg kKill[] = {{WM_KILLFOCUS, sent},
                              {WM_COMMAND, kNotify, Cmd(EN_KILLFOCUS)},
                              {WM_SETFOCUS, sent | parent},
                              {0}};
  EXPECT_TRUE(Log().Matches(kKill, "focus leaves"));
}

TEST_F(EditTest, SubclassFiltersAndRewritesTypedCharacters) {
  UiDriver ui;
  UiDriver::Foreground(parent_);
  HWND e = Edit(0);
  SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HexOnlyEdit));
  ui.TypeInto(e, "1a-zF 9");
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Text(e), "1AF9");
  EXPECT_EQ(Sel(e), std::make_pair(4, 4));
  // Ctrl+A then more typing replaces it all.
  ui.TypeInto(e, "c0");
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Text(e), "C0");
}

TEST_F(EditTest, StylesShapeWhatTypingDoes) {
  struct Case {
    DWORD style;
    const char* typed;
    const char* text;
  } cases[] = {
      {ES_NUMBER, "a1b2", "12"},
      {ES_UPPERCASE, "abC\xE9", "ABC\xC9"},
      {ES_LOWERCASE, "AbC", "abc"},
      {ES_READONLY, "abc", ""},
      {0, "a\tb\rc", "abc"},  // a single line takes no tab or line break
      {ES_MULTILINE | ES_AUTOVSCROLL, "a\tb\rc", "a\tb\r\nc"},
      {ES_MULTILINE, "a\rb", "ab"},  // one visible line that does not scroll takes no second
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    HWND e = Edit(c.style);
    for (const char* p = c.typed; *p; ++p) SendMessageA(e, WM_CHAR, static_cast<unsigned char>(*p), 0);
    EXPECT_EQ(Text(e), c.text);
    DestroyWindow(e);
  }
  // A field that does not scroll takes no more than its width shows; with ES_AUTOHSCROLL
  // it takes everything and scrolls.
  const std::string wide(12, 'W');
  HWND narrow = Edit(0, "", nullptr, 40);
  HWND scrolls = Edit(ES_AUTOHSCROLL, "", nullptr, 40);
  for (char c : wide) {
    SendMessageA(narrow, WM_CHAR, static_cast<unsigned char>(c), 0);
    SendMessageA(scrolls, WM_CHAR, static_cast<unsigned char>(c), 0);
  }
  EXPECT_GT(Text(narrow).size(), 0u);
  EXPECT_LT(Text(narrow).size(), wide.size());
  EXPECT_EQ(Text(scrolls), wide);
  EXPECT_GT(SendMessageA(scrolls, EM_GETFIRSTVISIBLELINE, 0, 0), 0);  // the first character shown
  SendMessageA(scrolls, EM_SETSEL, 0, 0);
  EXPECT_EQ(SendMessageA(scrolls, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

  // A read-only field still takes text from the program; EM_SETREADONLY switches it.
  HWND ro = Edit(ES_READONLY);
  SetWindowTextA(ro, "shown");
  EXPECT_EQ(Text(ro), "shown");
  SendMessageA(ro, EM_SETREADONLY, FALSE, 0);
  EXPECT_FALSE(UiDriver::ReadOnly(ro));
  SendMessageA(ro, WM_CHAR, '!', 0);
  EXPECT_EQ(Text(ro), "!shown");
}

TEST_F(EditTest, MultiLineLinesAndCaretMovement) {
  UiDriver ui;
  UiDriver::Foreground(parent_);
  HWND e = Edit(ES_MULTILINE | ES_AUTOHSCROLL, "one\r\ntwo words\r\nthree", nullptr, 200, 100);
  EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 1, 0), 5);
  EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 3, 0), -1);
  EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 7, 0), 9);
  EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, 16, 0), 2);
  char buf[16] = {};
  *reinterpret_cast<WORD*>(buf) = sizeof buf;
  EXPECT_EQ(SendMessageA(e, EM_GETLINE, 2, reinterpret_cast<LPARAM>(buf)), 5);
  EXPECT_EQ(std::string(buf, 5), "three");

  SetFocus(e);
  SendMessageA(e, EM_SETSEL, 1, 1);
  struct Step {
    UINT vk;
    unsigned mods;
    std::pair<int, int> sel;
  } steps[] = {
      {VK_DOWN, UiDriver::kNone, {6, 6}},        // straight down: "t|wo"
      {VK_END, UiDriver::kNone, {14, 14}},       // end of "two words"
      {VK_LEFT, UiDriver::kControl, {9, 9}},     // start of "words"
      {VK_RIGHT, UiDriver::kShift, {9, 10}},     // Shift extends
      {VK_END, UiDriver::kShift, {9, 14}},
      {VK_RIGHT, UiDriver::kNone, {16, 16}},     // over the line break in one step
      {VK_HOME, UiDriver::kControl, {0, 0}},
      {VK_RIGHT, UiDriver::kControl, {3, 3}},    // end of the first word ...
      {VK_RIGHT, UiDriver::kControl, {5, 5}},    // ... then the next line
      {VK_END, UiDriver::kControl | UiDriver::kShift, {5, 21}},
  };
  for (const Step& s : steps) {
    ui.Press(s.vk, s.mods);
    UiDriver::RunUntilIdle();
    EXPECT_EQ(Sel(e), s.sel) << "key " << s.vk << " mods " << s.mods;
  }
  // Backspace at a line start joins the lines, taking "\r\n" as one.
  SendMessageA(e, EM_SETSEL, 5, 5);
  SendMessageA(e, WM_CHAR, '\b', 0);
  EXPECT_EQ(Text(e), "onetwo words\r\nthree");
  EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 2);

  // Without ES_AUTOHSCROLL, lines wrap at word boundaries, the spaces hanging at the end.
  HDC dc = GetDC(e);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(e, WM_GETFONT, 0, 0)));
  SIZE fits{};
  GetTextExtentPoint32A(dc, "aaa bb", 6, &fits);
  SelectObject(dc, old);
  ReleaseDC(e, dc);
  HWND wrap = Edit(ES_MULTILINE, "aaa bbb ccc", nullptr, fits.cx + 2, 100);
  EXPECT_EQ(SendMessageA(wrap, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageA(wrap, EM_LINEINDEX, 1, 0), 4);
  EXPECT_EQ(SendMessageA(wrap, EM_LINEINDEX, 2, 0), 8);
  EXPECT_EQ(Text(wrap), "aaa bbb ccc");
  // A new font lays the text out again.
  HFONT big = CreateFontA(-28, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  SendMessageA(wrap, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
  EXPECT_GT(SendMessageA(wrap, EM_GETLINECOUNT, 0, 0), 3);
  DestroyWindow(wrap);
  DeleteObject(big);
}

// The mouse: a press places the caret and takes the focus, a drag selects, Shift extends,
// a double click selects a word.
// A change lays out only the paragraphs it reached: the lines after each change are those of
// the whole text laid out afresh, and the window manager's copy of the text follows.
TEST_F(EditTest, ChangedTextLaysOutAsTheWholeText) {
  HWND e = Edit(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, "", nullptr, 120, 100);
  HWND fresh = Edit(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, "", nullptr, 120, 100);
  auto lines = [](HWND h) {
    std::vector<std::pair<int, int>> out;
    const int n = static_cast<int>(SendMessageA(h, EM_GETLINECOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      const int start = static_cast<int>(SendMessageA(h, EM_LINEINDEX, i, 0));
      out.emplace_back(start, static_cast<int>(SendMessageA(h, EM_LINELENGTH, start, 0)));
    }
    return out;
  };
  struct Change {
    int from, to;  // the selection replaced; -1: the end
    const char* text;
  } changes[] = {
      {-1, -1, "----------Syntax Check----------"},
      {-1, -1, "\r\n(000) M8DEVICE 1"},
      {-1, -1, "\r\nLine 1: a line long enough to wrap at the width of this field more than once"},
      {-1, -1, "\r\n"},
      {-1, -1, "tail"},
      {5, 5, "inserted words in the first paragraph "},
      {40, 60, ""},
      {3, 3, "\r\n"},
  };
  for (const Change& c : changes) {
    SendMessageA(e, EM_SETSEL, c.from < 0 ? 0x7FFFFFFE : c.from, c.to < 0 ? 0x7FFFFFFF : c.to);
    SendMessageA(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(c.text));
    const std::string text = Text(e);
    SetWindowTextA(fresh, text.c_str());
    EXPECT_EQ(lines(e), lines(fresh)) << "after \"" << c.text << "\"";
    char copy[1024] = {};
    InternalGetWindowText(e, copy, sizeof copy);
    EXPECT_EQ(std::string(copy), text);
  }
  EXPECT_GT(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 6);  // the long line wraps
  // Blanks put at the start of a wrapped line hang at the end of the line before it.
  const std::string text = Text(e);
  int wrapped = -1;
  for (auto [start, length] : lines(e))
    if (start >= 2 && text.compare(static_cast<size_t>(start) - 2, 2, "\r\n") != 0) {
      wrapped = start;
      break;
    }
  ASSERT_GT(wrapped, 0);
  SendMessageA(e, EM_SETSEL, wrapped, wrapped);
  SendMessageA(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("   "));
  SetWindowTextA(fresh, Text(e).c_str());
  EXPECT_EQ(lines(e), lines(fresh));
}

TEST_F(EditTest, SelectionByMouse) {
  HWND e = Edit(0, "hello world", nullptr, 200, 24);
  auto at = [](int x) { return MAKELPARAM(x, 8); };
  SendMessageA(e, WM_LBUTTONDOWN, MK_LBUTTON, at(1));
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(GetCapture(), e);
  SendMessageA(e, WM_MOUSEMOVE, MK_LBUTTON, at(195));
  SendMessageA(e, WM_LBUTTONUP, 0, at(195));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Sel(e), std::make_pair(0, 11));
  SendMessageA(e, WM_MOUSEMOVE, 0, at(1));  // no button: nothing changes
  EXPECT_EQ(Sel(e), std::make_pair(0, 11));
  SendMessageA(e, WM_LBUTTONDOWN, MK_LBUTTON, at(195));
  SendMessageA(e, WM_LBUTTONUP, 0, at(195));
  EXPECT_EQ(Sel(e), std::make_pair(11, 11));
  SendMessageA(e, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at(1));
  SendMessageA(e, WM_LBUTTONUP, 0, at(1));
  EXPECT_EQ(Sel(e), std::make_pair(0, 11));
  SendMessageA(e, WM_LBUTTONDBLCLK, MK_LBUTTON, at(3));
  EXPECT_EQ(Sel(e), std::make_pair(0, 5));
}

TEST_F(EditTest, UndoIsOneLevelAndRedoes) {
  HWND e = Edit(ES_MULTILINE);
  EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0));
  for (char c : std::string("abc")) SendMessageA(e, WM_CHAR, static_cast<unsigned char>(c), 0);
  EXPECT_TRUE(SendMessageA(e, EM_CANUNDO, 0, 0));
  // The typed run is one step; undoing again redoes it.
  EXPECT_TRUE(SendMessageA(e, EM_UNDO, 0, 0));
  EXPECT_EQ(Text(e), "");
  EXPECT_TRUE(SendMessageA(e, WM_UNDO, 0, 0));
  EXPECT_EQ(Text(e), "abc");
  SendMessageA(e, EM_SETSEL, 0, 1);
  SendMessageA(e, WM_CLEAR, 0, 0);
  EXPECT_EQ(Text(e), "bc");
  SendMessageA(e, WM_CHAR, 0x1A, 0);  // Ctrl+Z
  EXPECT_EQ(Text(e), "abc");
  // A change that can't be undone, WM_SETTEXT and EM_EMPTYUNDOBUFFER empty the buffer.
  SendMessageA(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("x"));
  EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0));
  SendMessageA(e, WM_CHAR, 'y', 0);
  SetWindowTextA(e, "new");
  EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0));
  EXPECT_FALSE(SendMessageA(e, EM_UNDO, 0, 0));
  EXPECT_EQ(Text(e), "new");
}

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return "<not open>";
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    text = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return text;
}

void SetClipboard(const std::string& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
  GlobalUnlock(h);
  EXPECT_EQ(SetClipboardData(CF_TEXT, h), h);
  CloseClipboard();
}

TEST_F(EditTest, ClipboardRoundTripInProcessAndThroughTheDisplay) {
  // The API's rules: nothing without opening it, one thread at a time.
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  EXPECT_FALSE(CloseClipboard());
  ASSERT_TRUE(OpenClipboard(parent_));
  BOOL other = TRUE;
  DWORD otherError = 0;
  std::thread([&] {
    other = OpenClipboard(nullptr);
    otherError = GetLastError();
  }).join();
  EXPECT_FALSE(other);
  EXPECT_EQ(otherError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));

  for (bool display : {false, true}) {
    SCOPED_TRACE(display ? "display" : "in-process");
    auto driver = std::make_shared<user::TestDriver>();
    auto previous = user::SetDisplayDriver(display ? driver : nullptr);
    HWND e = Edit(ES_MULTILINE, "copy me");
    SendMessageA(e, EM_SETSEL, 0, 4);
    SendMessageA(e, WM_COPY, 0, 0);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(ClipboardText(), "copy");
    SendMessageA(e, EM_SETSEL, 7, 7);
    SendMessageA(e, WM_CHAR, 0x16, 0);  // Ctrl+V
    EXPECT_EQ(Text(e), "copy mecopy");
    SendMessageA(e, EM_SETSEL, 0, 5);
    SendMessageA(e, WM_CUT, 0, 0);
    EXPECT_EQ(Text(e), "mecopy");
    EXPECT_EQ(ClipboardText(), "copy ");
    if (display) {
      // The desktop holds UTF-8 with "\n"; the program sees 1252 with "\r\n".
      std::string desktop;
      ASSERT_TRUE(driver->GetClipboardText(desktop));
      EXPECT_EQ(desktop, "copy ");
      driver->SetClipboardText("caf\xC3\xA9\nbar");
      EXPECT_EQ(ClipboardText(), "caf\xE9\r\nbar");
      SetClipboard("x\r\ny");
      ASSERT_TRUE(driver->GetClipboardText(desktop));
      EXPECT_EQ(desktop, "x\ny");
    } else {
      SetClipboard("x\r\ny");
    }
    // A single line takes the first line of what is pasted.
    HWND single = Edit(0);
    SendMessageA(single, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(single), "x");
    // Passwords never reach the clipboard; read-only fields take nothing from it.
    HWND secret = Edit(ES_PASSWORD, "secret");
    SendMessageA(secret, EM_SETSEL, 0, -1);
    SendMessageA(secret, WM_COPY, 0, 0);
    SendMessageA(secret, WM_CUT, 0, 0);
    EXPECT_EQ(Text(secret), "secret");
    EXPECT_EQ(ClipboardText(), "x\r\ny");
    HWND ro = Edit(ES_READONLY, "fixed");
    SendMessageA(ro, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(ro), "fixed");
    for (HWND h : {e, single, secret, ro}) DestroyWindow(h);
    user::SetDisplayDriver(previous);
  }
}

// In a dialog: Tab into an edit selects all of it (the dialog sends EM_SETSEL); Enter in a
// multi-line edit is the dialog's unless the edit wants returns.
std::vector<int> g_commands;
INT_PTR CALLBACK CommandDialog(HWND h, UINT m, WPARAM w, LPARAM) {
  if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    g_commands.push_back(LOWORD(w));
    return TRUE;
  }
  return m == WM_INITDIALOG;
}

TEST_F(EditTest, DialogTabSelectsAllAndEnterBelongsToTheDialog) {
  using namespace user::dlg;
  static const user::DialogItem kItems[] = {
      Control("Edit", "first", 101, {5, 5, 80, 12}, WS_TABSTOP | WS_BORDER),
      Control("Edit", "notes", 102, {5, 20, 80, 30}, WS_TABSTOP | ES_MULTILINE),
      Control("Edit", "lines", 103, {5, 55, 80, 30}, WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN),
      Control("Button", "OK", IDOK, {90, 5, 40, 14}, WS_TABSTOP | BS_DEFPUSHBUTTON),
  };
  static const user::DialogTemplate kDialog{.style = WS_POPUP | WS_CAPTION | DS_SETFONT,
                                            .rect = {10, 10, 140, 90},
                                            .caption = "Edits",
                                            .font = {8, 0, 0, 1, "MS Sans Serif"},
                                            .items = kItems};
  g_commands.clear();
  UiDriver ui;
  HWND d = CreateDialogIndirectParamA(nullptr, &kDialog, nullptr, CommandDialog, 0);
  ASSERT_TRUE(d);
  created_.push_back(d);
  ShowWindow(d, SW_SHOW);
  UiDriver::Foreground(d);
  UiDriver::RunUntilIdle();
  HWND first = GetDlgItem(d, 101), notes = GetDlgItem(d, 102), lines = GetDlgItem(d, 103);
  ASSERT_EQ(GetFocus(), first);
  EXPECT_EQ(Sel(first), std::make_pair(0, 5));
  ui.Press(VK_TAB);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(GetFocus(), notes);
  EXPECT_EQ(Sel(notes), std::make_pair(0, 5));
  ui.Press(VK_END, UiDriver::kControl);
  ui.Press(VK_RETURN);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Text(notes), "notes");
  EXPECT_EQ(g_commands, std::vector<int>{IDOK});
  ui.Press(VK_TAB);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(GetFocus(), lines);
  ui.Press(VK_END, UiDriver::kControl);
  ui.Press(VK_RETURN);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Text(lines), "lines\r\n");
  EXPECT_EQ(g_commands.size(), 1u);
}

// EM_LINESCROLL moves the view silently; the scroll bar's requests notify EN_VSCROLL
// first; the bar follows the view.
TEST_F(EditTest, ScrollingAndItsNotifications) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "line " + std::to_string(i) + "\r\n";
  HWND e = Edit(ES_MULTILINE | WS_VSCROLL, text.c_str(), nullptr, 120, 60);
  Record(e);
  SendMessageA(e, EM_LINESCROLL, 0, 5);
  static const Msg kLineScroll[] = {{EM_LINESCROLL, sent}, {0}};
  EXPECT_TRUE(Log().Matches(kLineScroll, "EM_LINESCROLL"));
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 5);
  Log().Clear();
  SendMessageA(e, WM_VSCROLL, SB_LINEDOWN, 0);
  static const Msg kBar[] = {{WM_VSCROLL, sent}, {WM_COMMAND, kNotify, Cmd(EN_VSCROLL)}, {0}};
  EXPECT_TRUE(Log().Matches(kBar, "WM_VSCROLL"));
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 6);
  // The caret at the end, scrolled into view: the last line shows.
  SendMessageA(e, EM_SETSEL, static_cast<WPARAM>(text.size()), static_cast<LPARAM>(text.size()));
  SendMessageA(e, EM_SCROLLCARET, 0, 0);
  int first = static_cast<int>(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0));
  EXPECT_GT(first, 10);
  EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 20);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), first);
}

TEST_F(EditTest, PasswordSpyAndUiDriver) {
  HWND p = Edit(ES_PASSWORD, "secret");
  EXPECT_EQ(SendMessageA(p, EM_GETPASSWORDCHAR, 0, 0), '*');
  EXPECT_EQ(Text(p), "secret");
  HWND plain = Edit(ES_READONLY, "Spied");
  SendMessageA(plain, EM_SETSEL, 1, 3);
  std::string dump = user::SpyDump();
  // The spy shows the mask, never the password; and each edit's selection and read-only state.
  EXPECT_EQ(dump.find("secret"), std::string::npos) << dump;
  size_t line = dump.find("\"******\"");
  ASSERT_NE(line, std::string::npos) << dump;
  EXPECT_NE(dump.find(" sel=0,0 readonly=0", line), std::string::npos) << dump;
  line = dump.find("\"Spied\"");
  ASSERT_NE(line, std::string::npos) << dump;
  EXPECT_NE(dump.find(" sel=1,3 readonly=1", line), std::string::npos) << dump;
  EXPECT_TRUE(UiDriver::ReadOnly(plain));
  EXPECT_EQ(UiDriver::Selection(plain), std::make_pair(1, 3));

  SendMessageA(p, EM_SETPASSWORDCHAR, '#', 0);
  EXPECT_EQ(SendMessageA(p, EM_GETPASSWORDCHAR, 0, 0), '#');
  SendMessageA(p, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_FALSE(GetWindowLongA(p, GWL_STYLE) & ES_PASSWORD);
  EXPECT_NE(user::SpyDump().find("\"secret\""), std::string::npos);
}

// The classic look: the sunken client edge, the window colour behind editable text and the
// face colour behind read-only text, password characters, the selection highlighted.
TEST_F(EditTest, ClassicLook) {
  auto driver = std::make_shared<user::TestDriver>();
  auto previous = user::SetDisplayDriver(driver);
  HWND top = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 120, nullptr, nullptr, nullptr,
                             nullptr);
  created_.push_back(top);
  HWND e = Edit(0, "Hello", top, 120, 24, WS_EX_CLIENTEDGE);
  HWND ro = CreateWindowExA(0, "Edit", "Fixed", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY, 150, 10, 120, 24,
                            top, reinterpret_cast<HMENU>(2), nullptr, nullptr);
  HWND pw = CreateWindowExA(0, "Edit", "abc", WS_CHILD | WS_VISIBLE | ES_PASSWORD, 10, 50, 120, 24, top,
                            reinterpret_cast<HMENU>(3), nullptr, nullptr);
  HWND off = CreateWindowExA(0, "Edit", "Off", WS_CHILD | WS_VISIBLE | WS_DISABLED, 150, 50, 120, 24, top,
                             reinterpret_cast<HMENU>(4), nullptr, nullptr);
  SetFocus(e);
  SendMessageA(e, EM_SETSEL, 0, 2);
  UpdateWindow(top);
  auto surface = user::WindowSurface(top);
  ASSERT_TRUE(surface);
  // The sunken edge around (10,10)-(130,34): dark outside top-left, light bottom-right.
  EXPECT_EQ(surface->PixelColor(10, 10), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(surface->PixelColor(129, 33), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(surface->PixelColor(120, 28), GetSysColor(COLOR_WINDOW));
  // The plain border is the control's own 1-pixel frame; read-only text sits on the face.
  EXPECT_FALSE(GetWindowLongA(ro, GWL_STYLE) & WS_BORDER);
  EXPECT_EQ(surface->PixelColor(150, 10), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(surface->PixelColor(260, 28), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(surface->PixelColor(260, 68), GetSysColor(COLOR_3DFACE));  // disabled: the face too
  bool selected = false, rest = false, masked = false, grey = false, caret = false;
  for (const gdi::DrawRecord& r : surface->DisplayList()) {
    if (r.op == "PatBlt" && r.args.size() >= 7 && r.args[2] == 1 && static_cast<DWORD>(r.args.back()) == DSTINVERT)
      caret = true;
    if (r.op != "TabbedTextOut") continue;
    if (r.text == "Off" && r.color == GetSysColor(COLOR_GRAYTEXT)) grey = true;
    if (r.text == "Fixed") {
      EXPECT_EQ(r.color, GetSysColor(COLOR_WINDOWTEXT));  // no selection, no highlight
    }
    if (r.text == "He" && r.color == GetSysColor(COLOR_HIGHLIGHTTEXT)) selected = true;
    if (r.text == "llo" && r.color == GetSysColor(COLOR_WINDOWTEXT)) rest = true;
    if (r.text == "***") masked = true;
    EXPECT_NE(r.text, "abc");
  }
  EXPECT_TRUE(selected);
  EXPECT_TRUE(rest);
  EXPECT_TRUE(masked);
  EXPECT_TRUE(grey);
  EXPECT_TRUE(caret);  // one pixel wide, inverting, in the focused field
  for (HWND h : {e, ro, pw, off}) DestroyWindow(h);
  user::SetDisplayDriver(previous);
}

}  // namespace
}  // namespace usertest
