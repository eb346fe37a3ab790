// The editing component loaded by name: its messages, the notifications it sends its
// parent, keys, mouse, clipboard and undo, and the INS lexer's styles and colours.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gdi/surface.h"
#include "scintilla.h"
#include "testing/clock.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "user/driver.h"
#include "win32/memory.h"

namespace {

using krt::testing::UiDriver;

// A copy of one WM_NOTIFY, since the SCNotification belongs to the sender and is good only while
// the message is handled.
struct Heard {
  UINT code;
  int type;  // SCN_MODIFIED's modificationType, SCN_UPDATEUI's updated
  Sci_Position position;
  Sci_Position length;
};
std::vector<Heard> g_heard;

// Records each notification in arrival order, which the tests compare by index. A code other than
// SCN_UPDATEUI stores modificationType, so type means something only for the two codes named at
// the field.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY) {
    const auto* n = reinterpret_cast<const SCNotification*>(lParam);
    g_heard.push_back({n->nmhdr.code, n->nmhdr.code == SCN_UPDATEUI ? n->updated : n->modificationType, n->position,
                       n->length});
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class Scintilla : public ::testing::Test {
 protected:
  // The library must be loaded before the child window is created, because loading it is what
  // makes the SCINTILLA_CLASS window class available. The list is cleared last, so what creation,
  // focus and the first paint sent does not count in a test.
  void SetUp() override {
    setenv("KRT32_LIBRARY_PATH", (krt::testing::BuildDir() + "/bin").c_str(), 1);
    library_ = LoadLibraryA("SciLexer.DLL");
    ASSERT_NE(library_, nullptr) << w32::LastLoadErrorText();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = w32::ThisModule();
    wc.lpszClassName = "SciParent";
    // The result is not looked at: from the second test in a process on, the class is already
    // registered, and that first registration serves with the same ParentProc.
    RegisterClassA(&wc);
    parent_ = CreateWindowExA(0, "SciParent", "Parent", WS_POPUP | WS_VISIBLE, 0, 0, 420, 220, nullptr, nullptr,
                              nullptr, nullptr);
    sci_ = CreateWindowExA(WS_EX_ACCEPTFILES, SCINTILLA_CLASS, "Source", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 400,
                           200, parent_, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_NE(sci_, nullptr);
    UiDriver::Foreground(parent_);
    SetFocus(sci_);
    UiDriver::RunUntilIdle();
    g_heard.clear();
  }
  void TearDown() override {
    // Destroying the parent destroys the child with it; clearing afterwards also drops anything
    // the closing windows sent.
    if (IsWindow(parent_)) DestroyWindow(parent_);
    g_heard.clear();
  }

  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(sci_, msg, w, l); }
  LRESULT Send(UINT msg, WPARAM w, const char* s) { return Send(msg, w, reinterpret_cast<LPARAM>(s)); }
  void Add(const std::string& s) { Send(SCI_ADDTEXT, s.size(), s.c_str()); }
  // SCI_GETTEXT counts the terminator in the size it is given, so the buffer is one longer than
  // the text and the final NUL is dropped again.
  std::string Text() {
    std::string s(static_cast<size_t>(Send(SCI_GETLENGTH)) + 1, '\0');
    Send(SCI_GETTEXT, s.size(), s.data());
    s.pop_back();
    return s;
  }
  // Empties the list as it reads it, so each call returns only what came since the previous call
  // or clear.
  std::vector<UINT> Codes() {
    std::vector<UINT> codes;
    for (const Heard& h : g_heard) codes.push_back(h.code);
    g_heard.clear();
    return codes;
  }
  // The client point of the top-left of position pos's character cell (a fixed-pitch font).
  POINT PointOf(int line, int column) {
    HDC dc = GetDC(sci_);
    TEXTMETRICA tm{};
    // A negative height asks for the character height without internal leading. Ten points are
    // rounded to pixels: at 96 dpi, (960 + 36) / 72 gives 13. The points computed here hit the
    // right cell only while the control draws with this same font.
    HFONT font = CreateFontA(-((10 * GetDeviceCaps(dc, LOGPIXELSY) + 36) / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                             DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH, "Courier");
    HGDIOBJ old = SelectObject(dc, font);
    GetTextMetricsA(dc, &tm);
    SIZE size{};
    GetTextExtentPoint32A(dc, "M", 1, &size);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(sci_, dc);
    // Two pixels of left margin, then one pixel into the cell; with cells 8 pixels wide, column 3
    // gives x = 27. The line counts from the top of the window, so the result fits a document line
    // only while the view is not scrolled.
    return POINT{2 + column * static_cast<int>(size.cx) + 1, line * static_cast<int>(tm.tmHeight) + 2};
  }

  HMODULE library_ = nullptr;
  HWND parent_ = nullptr;
  HWND sci_ = nullptr;
  UiDriver ui_;
};

TEST_F(Scintilla, AnswersItsMessages) {
  Add("ab\ncd\n");
  char buffer[16];
  // The fill makes visible where SCI_GETLINE stops writing: the fourth byte must still be 'x'.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(Send(SCI_GETLENGTH), 6);
  EXPECT_EQ(Send(SCI_GETCURRENTPOS), 6);  // the caret after what was added
  // The last line end opens a third, empty line.
  EXPECT_EQ(Send(SCI_GETLINECOUNT), 3);
  EXPECT_EQ(Send(SCI_LINELENGTH, 0), 3);  // the line end counts
  EXPECT_EQ(Send(SCI_LINELENGTH, 2), 0);
  EXPECT_EQ(Send(SCI_GETLINE, 1, buffer), 3);
  EXPECT_EQ(std::string(buffer, 4), "cd\nx");  // no terminator
  EXPECT_EQ(Send(SCI_LINEFROMPOSITION, 4), 1);
  // A position past the end counts as lying on the last line.
  EXPECT_EQ(Send(SCI_LINEFROMPOSITION, 99), 2);
  // The size includes the terminator, so 3 yields two characters and a NUL.
  EXPECT_EQ(Send(SCI_GETTEXT, 3, buffer), 2);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(Send(SCI_GETEOLMODE), SC_EOL_LF);

  Send(SCI_SETSEL, 1, 4);
  EXPECT_EQ(Send(SCI_GETSELECTIONSTART), 1);
  EXPECT_EQ(Send(SCI_GETSELECTIONEND), 4);
  // Without a buffer the answer includes the terminator, 3 + 1; with one it is the 3 characters
  // copied.
  EXPECT_EQ(Send(SCI_GETSELTEXT, 0, static_cast<const char*>(nullptr)), 4);  // the room it needs
  EXPECT_EQ(Send(SCI_GETSELTEXT, 4, buffer), 3);
  EXPECT_STREQ(buffer, "b\nc");
  Send(SCI_GOTOLINE, 1);  // drops the selection
  EXPECT_EQ(Send(SCI_GETSELECTIONSTART), 3);
  EXPECT_EQ(Send(SCI_GETSELECTIONEND), 3);
  Send(SCI_SETSEL, 0, 2);
  Send(SCI_REPLACESEL, 0, "XYZ");
  EXPECT_EQ(Text(), "XYZ\ncd\n");
  EXPECT_EQ(Send(SCI_GETCURRENTPOS), 3);
  // "XYZ\n" takes positions 0 to 3, so 5 lies between 'c' and 'd'.
  Send(SCI_GOTOPOS, 5);
  Add("!");
  EXPECT_EQ(Text(), "XYZ\nc!d\n");
  EXPECT_EQ(Send(SCI_GETCURRENTPOS), 6);

  Send(SCI_CLEARALL);
  EXPECT_EQ(Send(SCI_GETLENGTH), 0);
  EXPECT_EQ(Send(SCI_GETLINECOUNT), 1);
  // DLGC_WANTALLKEYS keeps a dialog's keyboard handling from taking Tab, Return and the arrows
  // before the control sees them.
  EXPECT_EQ(Send(WM_GETDLGCODE), DLGC_WANTALLKEYS | DLGC_HASSETSEL);
  Send(SCI_SETCARETPERIOD, 300);
  EXPECT_EQ(Send(SCI_GETCARETPERIOD), 300);
}

TEST_F(Scintilla, NotifiesChangesSavePointAndUpdates) {
  ui_.Type("a");
  UiDriver::RunUntilIdle();  // the key, then the paint
  // The order matters as well as the count: the change, then the save point it leaves, then the
  // update that waits for the paint.
  ASSERT_EQ(g_heard.size(), 3u);
  EXPECT_EQ(g_heard[0].code, UINT(SCN_MODIFIED));
  EXPECT_EQ(g_heard[0].type, SC_MOD_INSERTTEXT | SC_PERFORMED_USER);
  EXPECT_EQ(g_heard[0].position, 0);
  EXPECT_EQ(g_heard[0].length, 1);
  EXPECT_EQ(g_heard[1].code, UINT(SCN_SAVEPOINTLEFT));
  EXPECT_EQ(g_heard[2].code, UINT(SCN_UPDATEUI));
  EXPECT_TRUE(g_heard[2].type & SC_UPDATE_CONTENT);
  g_heard.clear();

  Send(SCI_SETSAVEPOINT);
  EXPECT_EQ(Codes(), std::vector<UINT>{SCN_SAVEPOINTREACHED});
  EXPECT_EQ(Send(SCI_GETMODIFY), 0);
  // A caret move changes no text: one update at the next paint.
  ui_.Press(VK_LEFT);
  UiDriver::RunUntilIdle();
  ASSERT_EQ(g_heard.size(), 1u);
  EXPECT_EQ(g_heard[0].code, UINT(SCN_UPDATEUI));
  EXPECT_EQ(g_heard[0].type & SC_UPDATE_CONTENT, 0);
  g_heard.clear();
  // Many moves before one paint still make one update.
  for (int line = 0; line < 5; ++line) Send(SCI_GOTOLINE, 0), Send(SCI_GOTOPOS, 1);
  // The ten moves above only mark the view as changed; the single notification comes with the
  // paint this call lets through.
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Codes(), std::vector<UINT>{SCN_UPDATEUI});

  // Undo leaves the save point, redo regains it; styling changes notify nothing.
  ui_.Press('Z', UiDriver::kControl);
  UiDriver::RunUntilIdle();
  ASSERT_GE(g_heard.size(), 2u);
  EXPECT_EQ(g_heard[0].type, SC_MOD_DELETETEXT | SC_PERFORMED_UNDO);
  EXPECT_EQ(g_heard[1].code, UINT(SCN_SAVEPOINTLEFT));
  g_heard.clear();
  EXPECT_EQ(Text(), "");
  ui_.Press('Y', UiDriver::kControl);
  UiDriver::RunUntilIdle();
  // The extra parentheses keep the commas of the braced list from splitting the macro's arguments.
  EXPECT_EQ((std::vector<UINT>{SCN_MODIFIED, SCN_SAVEPOINTREACHED, SCN_UPDATEUI}), Codes());
  EXPECT_EQ(Text(), "a");
  // Styling and a paint with nothing changed notify nothing.
  Send(SCI_SETLEXER, SCLEX_INS);
  // An end of -1 means up to the end of the text.
  Send(SCI_COLOURISE, 0, -1);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Codes(), std::vector<UINT>{});

  // An emptied history keeps the save point; loading without collecting cannot undo.
  Send(SCI_SETUNDOCOLLECTION, 0);
  // The redo left the caret behind the "a", so this makes "abc". Ctrl+Z below must then find
  // nothing to undo and leave all three letters.
  Add("bc");
  Send(SCI_SETUNDOCOLLECTION, 1);
  Send(SCI_EMPTYUNDOBUFFER);
  EXPECT_EQ(Send(SCI_CANUNDO), 0);
  ui_.Press('Z', UiDriver::kControl);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Text(), "abc");
}

TEST_F(Scintilla, CaretBlinksAtItsPeriod) {
  // Must exist before the period is set, since only a timer started afterwards runs on it.
  krt::testing::VirtualClock clock;
  Send(SCI_SETCARETPERIOD, 200);  // the blink restarts on the virtual clock
  // Looks at one pixel of the caret at position 0 of the empty text, just right of the 2-pixel
  // margin. Due timer messages run first and then the paint, or the surface would still show the
  // earlier phase.
  auto caretShown = [&] {
    UiDriver::RunUntilIdle();
    UpdateWindow(parent_);
    auto surface = user::WindowSurface(parent_);
    return surface && surface->PixelColor(2, 5) == RGB(0, 0, 0);
  };
  EXPECT_TRUE(caretShown());
  // One millisecond short of the period the caret must still stand; the next one hides it.
  clock.Advance(199);
  EXPECT_TRUE(caretShown());
  clock.Advance(1);
  EXPECT_FALSE(caretShown());
  clock.Advance(200);
  EXPECT_TRUE(caretShown());
  // Without the focus there is no caret.
  SetFocus(parent_);
  // Two whole periods would bring a caret that was still blinking back to its visible phase, so a
  // hidden one here is not just caught between blinks.
  clock.Advance(400);
  EXPECT_FALSE(caretShown());
}

TEST_F(Scintilla, KeysEditAndMove) {
  // When typed is set, the row types that text, and key and mods are ignored.
  struct Case {
    const char* text;
    int anchor, caret;
    UINT key;
    unsigned mods;
    const char* typed;  // instead of a key
    const char* after;
    int newAnchor, newCaret;
  };
  static const Case kCases[] = {
      {"ab cd", 0, 0, VK_RIGHT, UiDriver::kControl, nullptr, "ab cd", 3, 3},
      {"ab cd", 5, 5, VK_LEFT, UiDriver::kControl, nullptr, "ab cd", 3, 3},
      {"ab cd", 1, 1, VK_END, UiDriver::kShift, nullptr, "ab cd", 1, 5},
      {"ab\ncd", 4, 4, VK_HOME, UiDriver::kNone, nullptr, "ab\ncd", 3, 3},
      {"ab\ncd", 4, 4, VK_UP, UiDriver::kNone, nullptr, "ab\ncd", 1, 1},
      {"ab\ncd", 1, 1, VK_DOWN, UiDriver::kShift, nullptr, "ab\ncd", 1, 4},
      {"ab\ncd", 4, 4, VK_HOME, UiDriver::kControl | UiDriver::kShift, nullptr, "ab\ncd", 4, 0},
      {"ab\ncd", 0, 0, VK_END, UiDriver::kControl, nullptr, "ab\ncd", 5, 5},
      {"abc", 2, 2, VK_BACK, UiDriver::kNone, nullptr, "ac", 1, 1},
      {"abc", 1, 1, VK_DELETE, UiDriver::kNone, nullptr, "ac", 1, 1},
      {"abc", 0, 2, VK_DELETE, UiDriver::kNone, nullptr, "c", 0, 0},
      {"abc", 1, 1, VK_RETURN, UiDriver::kNone, nullptr, "a\nbc", 2, 2},
      {"abc", 1, 1, VK_TAB, UiDriver::kNone, nullptr, "a\tbc", 2, 2},
      {"abc", 1, 1, 'A', UiDriver::kControl, nullptr, "abc", 0, 3},
      {"abc", 0, 3, 0, 0, "x", "x", 1, 1},
      {"abc", 3, 3, VK_ESCAPE, UiDriver::kNone, nullptr, "abc", 3, 3},
  };
  // The rows share one control, so each starts by clearing what the row before left and setting
  // its own selection.
  for (const Case& c : kCases) {
    Send(SCI_CLEARALL);
    Add(c.text);
    Send(SCI_SETSEL, c.anchor, c.caret);
    if (c.typed) ui_.Type(c.typed);
    else ui_.Press(c.key, c.mods);
    UiDriver::RunUntilIdle();
    EXPECT_EQ(Text(), c.after) << c.text << " key " << c.key;
    // Anchor and caret are compared separately because Shift moves only the caret, which may end
    // up before the anchor: Ctrl+Shift+Home from 4 gives anchor 4 and caret 0.
    EXPECT_EQ(Send(SCI_GETANCHOR), c.newAnchor) << c.text << " key " << c.key;
    EXPECT_EQ(Send(SCI_GETCURRENTPOS), c.newCaret) << c.text << " key " << c.key;
  }
}

TEST_F(Scintilla, MouseSelects) {
  Add("alpha beta\ngamma\n");
  // Makes the text taller than the 200-pixel window, so the wheel at the end has something to
  // scroll.
  for (int i = 0; i < 40; ++i) Add("line\n");
  Send(SCI_GOTOPOS, 0);
  ui_.Click(sci_, PointOf(1, 2));
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Send(SCI_GETCURRENTPOS), 13);
  EXPECT_EQ(Send(SCI_GETANCHOR), 13);
  // A click sets the anchor; a click with Shift extends from it.
  ui_.Click(sci_, PointOf(0, 3));
  UiDriver::RunUntilIdle();
  POINT p = PointOf(1, 4);
  // Shift travels in the message's own wParam, so no key has to be held. The anchor stays at 3
  // from the click before, and the caret goes to 11 + 4 = 15.
  SendMessageA(sci_, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(p.x, p.y));
  SendMessageA(sci_, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(Send(SCI_GETANCHOR), 3);
  EXPECT_EQ(Send(SCI_GETCURRENTPOS), 15);
  // Dragging moves the caret end.
  POINT a = PointOf(0, 1), b = PointOf(0, 4);
  SendMessageA(sci_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a.x, a.y));
  SendMessageA(sci_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(b.x, b.y));
  SendMessageA(sci_, WM_LBUTTONUP, 0, MAKELPARAM(b.x, b.y));
  EXPECT_EQ(Send(SCI_GETANCHOR), 1);
  EXPECT_EQ(Send(SCI_GETCURRENTPOS), 4);
  // Column 7 lies inside "beta", which runs from 6 to 10; the double click takes the whole word.
  ui_.DoubleClick(sci_, PointOf(0, 7));
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Send(SCI_GETSELECTIONSTART), 6);
  EXPECT_EQ(Send(SCI_GETSELECTIONEND), 10);
  Send(SCI_GOTOPOS, 0);
  // One notch towards the user, as a signed delta in the high word; it moves the view three lines
  // down.
  SendMessageA(sci_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(Send(SCI_GETFIRSTVISIBLELINE), 3);
}

TEST_F(Scintilla, ClipboardAndUndo) {
  Add("one two");
  Send(SCI_SETSEL, 0, 3);
  ui_.Press('C', UiDriver::kControl);
  // Drops the selection and goes to the line's end, so the paste appends instead of replacing
  // "one".
  ui_.Press(VK_END);
  ui_.Press('V', UiDriver::kControl);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Text(), "one twoone");
  Send(SCI_SETSEL, 3, 7);
  ui_.Press('X', UiDriver::kControl);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Text(), "oneone");
  Send(SCI_GOTOPOS, 0);
  Send(SCI_PASTE);
  EXPECT_EQ(Text(), " twooneone");
  // The first undo takes back the paste, the second the cut. The one redo after them repeats only
  // the cut, which leaves the paste still to be redone.
  ui_.Press('Z', UiDriver::kControl);
  ui_.Press('Z', UiDriver::kControl);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Text(), "one twoone");
  ui_.Press('Y', UiDriver::kControl);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Text(), "oneone");
  EXPECT_EQ(Send(SCI_CANREDO), 1);
}

TEST_F(Scintilla, InsLexerStylesAndColours) {
  Send(SCI_SETLEXER, SCLEX_INS);
  // The lists and the text differ in case on purpose (M7INST and m7inst, board and Board), so the
  // styles below also show that case does not matter.
  Send(SCI_SETKEYWORDS, 0, "ORBRESET M7INST");
  Send(SCI_SETKEYWORDS, 1, "board flags");
  Send(SCI_SETKEYWORDS, 2, "ORB_NI_TASK");
  const std::string text =
      "  ; a comment\n"       // 0
      "m7inst Board=12 x\n"   // 14
      "\"quoted\" orb_ni_task \"open\n";  // 32
  Add(text);
  Send(SCI_COLOURISE, 0, -1);
  struct At {
    int pos;
    int style;
  };
  // Long tokens are tested at both ends: 14 and 19 are the first and last letter of "m7inst", 32
  // and 39 the two quotes. The string opened at 53 is never closed and has a style of its own.
  static const At kStyles[] = {
      {0, SCE_INS_COMMENT}, {2, SCE_INS_COMMENT}, {13, SCE_INS_COMMENT},
      {14, SCE_INS_COMMAND}, {19, SCE_INS_COMMAND}, {20, SCE_INS_DEFAULT}, {21, SCE_INS_FIELD},
      {26, SCE_INS_OPERATOR}, {27, SCE_INS_NUMBER}, {30, SCE_INS_WORD},
      {32, SCE_INS_STRING}, {39, SCE_INS_STRING}, {41, SCE_INS_VALUE}, {53, SCE_INS_STRINGEOL}, {57, SCE_INS_STRINGEOL},
  };
  for (const At& a : kStyles) EXPECT_EQ(Send(SCI_GETSTYLEAT, a.pos), a.style) << "at " << a.pos;

  // A changed line is styled again.
  Send(SCI_GOTOPOS, 14);
  // The apostrophe at the line's start turns all of it into a comment. No SCI_COLOURISE follows,
  // so the paint has to bring the styles up to date; position 20 was the blank after "m7inst"
  // before.
  Add("'");
  UpdateWindow(sci_);
  EXPECT_EQ(Send(SCI_GETSTYLEAT, 20), SCE_INS_COMMENT);

  // On screen: each style's colour; a style without a font of its own takes the default's.
  Send(SCI_STYLESETFORE, STYLE_DEFAULT, RGB(0, 0, 0));
  Send(SCI_STYLESETFORE, SCE_INS_COMMENT, RGB(0, 0x80, 0));
  Send(SCI_STYLESETFORE, SCE_INS_STRING, RGB(0xFF, 0, 0));
  Send(SCI_STYLESETFORE, SCE_INS_VALUE, RGB(0xFF, 0, 0xFF));
  Send(SCI_STYLESETBACK, SCE_INS_STRING, RGB(0xFF, 0xFF, 0xFF));
  Send(SCI_GOTOPOS, 0);
  InvalidateRect(sci_, nullptr, TRUE);
  UpdateWindow(parent_);
  auto surface = user::WindowSurface(parent_);
  ASSERT_TRUE(surface);
  // True as soon as one pixel in the span has exactly this colour. Taking 1 from a.x and 2 from
  // each y undoes the offsets PointOf adds, so the scan starts at the cell's corner.
  auto found = [&](COLORREF colour, int line, int fromColumn, int toColumn) {
    POINT a = PointOf(line, fromColumn), b = PointOf(line + 1, toColumn);
    for (int y = a.y - 2; y < b.y - 2; ++y)
      for (int x = a.x - 1; x < b.x; ++x)
        if (surface->PixelColor(x, y) == colour) return true;
    return false;
  };
  EXPECT_TRUE(found(RGB(0, 0x80, 0), 1, 0, 10));     // the line made a comment
  EXPECT_TRUE(found(RGB(0xFF, 0, 0), 2, 0, 8));      // "quoted"
  // Columns 9 to 19 hold orb_ni_task; the unclosed string begins at column 21, outside the range.
  EXPECT_FALSE(found(RGB(0xFF, 0, 0), 2, 9, 20));
  EXPECT_TRUE(found(RGB(0xFF, 0, 0xFF), 2, 9, 20));  // orb_ni_task
}

}  // namespace
