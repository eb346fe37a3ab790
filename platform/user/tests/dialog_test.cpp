// The dialog manager over test controls of our own: creation from templates, the focus
// rule, dialog keys, default-button handling, modal loops (nested, on a worker, ended from
// another thread) and the item helpers.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "testing/clock.h"
#include "testing/ui_driver.h"

namespace usertest {
namespace {

// Runs the dialog manager over window classes registered here, so that what a control answers is
// known exactly. TestControlProc picks its answers by class name and logs what it receives;
// RecordingDialogProc collects WM_COMMANDs in g_commands and is steered by two globals that SetUp
// resets. Most keyboard tests open the kKeys template, press keys through the UI driver, let the
// queue run dry and then look at the focus, the commands or the log. The modal tests use
// procedures that end their own dialogs, on the test thread or on a worker that must be joined
// before its results are read.
constexpr const char* kButton = "DlgTestButton";  // push button (BS_DEFPUSHBUTTON in its style)
constexpr const char* kLabel = "DlgTestLabel";    // static text
constexpr const char* kEdit = "DlgTestEdit";      // wants characters, has a selection
constexpr const char* kRadio = "DlgTestRadio";    // radio button
constexpr const char* kGreedy = "DlgTestGreedy";  // wants every key

std::string ClassOf(HWND h) {
  // The zeroed buffer makes the result an empty string if the class name cannot be read.
  char name[64] = {};
  GetClassNameA(h, name, sizeof name);
  return name;
}

// A control procedure that records and answers what the dialog manager asks of controls.
LRESULT CALLBACK TestControlProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Logged before the switch, so messages answered here without DefWindowProcA are recorded as
  // well.
  RecordMessage(h, m, w, l);
  std::string cls = ClassOf(h);
  switch (m) {
    case WM_GETDLGCODE:
      if (cls == kLabel) return DLGC_STATIC;
      // The edit claims characters and arrows but not Tab, Enter or Escape, so those three still
      // work as dialog keys while it has the focus.
      if (cls == kEdit) return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if (cls == kRadio) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (cls == kGreedy) return DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTCHARS | DLGC_WANTARROWS;
      // The answer is worked out from the current style bits. Once BM_SETSTYLE has changed them,
      // the next query reports the new default state.
      return DLGC_BUTTON | ((GetWindowLongPtrA(h, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON
                                ? DLGC_DEFPUSHBUTTON
                                : DLGC_UNDEFPUSHBUTTON);
    case BM_SETSTYLE: {
      LONG_PTR s = GetWindowLongPtrA(h, GWL_STYLE);
      // Swaps the button type bits alone; the rest of the style, such as WS_TABSTOP and
      // WS_VISIBLE, must survive.
      SetWindowLongPtrA(h, GWL_STYLE, (s & ~BS_TYPEMASK) | static_cast<LONG_PTR>(w & BS_TYPEMASK));
      return 0;
    }
    // The check state lives in the window's user data, which starts at 0, the value of
    // BST_UNCHECKED.
    case BM_GETCHECK: return GetWindowLongPtrA(h, GWLP_USERDATA);
    case BM_SETCHECK: SetWindowLongPtrA(h, GWLP_USERDATA, static_cast<LONG_PTR>(w)); return 0;
    case BM_CLICK:
      // A click is reported to the parent as a button does it, with the id in the low word and
      // BN_CLICKED in the high word. It leaves the check state alone.
      SendMessageA(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), BN_CLICKED), reinterpret_cast<LPARAM>(h));
      return 0;
    default: return DefWindowProcA(h, m, w, l);
  }
}

struct Command {
  int id;
  int code;
  // Lets whole vectors of commands be compared in one expectation.
  bool operator==(const Command&) const = default;
};
std::vector<Command> g_commands;
// What WM_INITDIALOG returns: true asks the dialog manager to set the focus, false says the
// procedure has done so.
bool g_initReturn = true;
int g_initFocusId = 0;  // a control the procedure focuses itself in WM_INITDIALOG

INT_PTR CALLBACK RecordingDialogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  RecordMessage(h, m, w, l);
  if (m == WM_INITDIALOG) {
    if (g_initFocusId) SetFocus(GetDlgItem(h, g_initFocusId));
    return g_initReturn;
  }
  if (m == WM_COMMAND) {
    g_commands.push_back({LOWORD(w), HIWORD(w)});
    return TRUE;
  }
  // FALSE leaves the message to the dialog manager's own handling, which is what the tests are
  // about.
  return FALSE;
}

using namespace user;
using namespace user::dlg;

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// Template order is also tab and group order. WS_GROUP on 102 and on OK bounds the radio group
// 102, 103, 104, 106, in which 104 is disabled and 102 alone is a tab stop.
const DialogItem kKeyItems[] = {
    Control(kLabel, "&Name:", 100, {5, 5, 40, 10}, 0),
    Control(kEdit, "", 101, {50, 5, 80, 12}, WS_TABSTOP | WS_GROUP),
    Control(kRadio, "&Red", 102, {5, 20, 40, 10}, WS_TABSTOP | WS_GROUP),
    Control(kRadio, "&Green", 103, {5, 32, 40, 10}, 0),
    Control(kRadio, "Blue", 104, {5, 44, 40, 10}, WS_DISABLED),
    Control(kRadio, "Grey", 106, {5, 56, 40, 10}, 0),
    Control(kButton, "OK", IDOK, {20, 70, 40, 14}, WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON),
    Control(kButton, "Cancel", IDCANCEL, {65, 70, 40, 14}, WS_TABSTOP),
    Control(kButton, "&Apply", 105, {110, 70, 40, 14}, WS_TABSTOP),
    Control(kButton, "Hidden", 107, {110, 90, 40, 14}, WS_TABSTOP, 0),
};
const DialogTemplate kKeys{.style = kDialogStyle,
                           .rect = {10, 10, 160, 110},
                           .caption = "Keys",
                           .font = {8, 0, 0, 1, "MS Sans Serif"},
                           .items = kKeyItems};

class DialogTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    for (const char* cls : {kButton, kLabel, kEdit, kRadio, kGreedy}) {
      WNDCLASSA wc{};
      // The five classes share one procedure, which tells them apart by name. The result of
      // registering is not checked: a name that is already registered makes the call fail and
      // leaves the earlier class in place.
      wc.lpfnWndProc = TestControlProc;
      wc.lpszClassName = cls;
      RegisterClassA(&wc);
    }
    // These are globals because a window procedure is a plain callback with no way to the fixture,
    // so they have to be reset for each test.
    g_commands.clear();
    g_initReturn = true;
    g_initFocusId = 0;
    // Takes painting, sizing, activation and query traffic out of the log. Fonts, WM_INITDIALOG,
    // focus changes, BM_SETSTYLE and key presses remain for the tests to judge.
    for (UINT m : {WM_GETDLGCODE, WM_STYLECHANGING, WM_STYLECHANGED, WM_NCPAINT, WM_ERASEBKGND, WM_PAINT,
                   WM_GETTEXT, WM_GETTEXTLENGTH, WM_CTLCOLORDLG, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED,
                   WM_MOVE, WM_SIZE, WM_NCCALCSIZE, WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE, WM_SHOWWINDOW,
                   WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_SETCURSOR, WM_NCHITTEST, WM_KEYUP,
                   WM_MOUSEACTIVATE, WM_PARENTNOTIFY, WM_GETICON, WM_CHILDACTIVATE, WM_ENTERIDLE})
      Log().Ignore(m);
  }
  void TearDown() override {
    // Some tests destroy their dialogs themselves, and a failed Open() stores null; IsWindow
    // filters out both.
    for (HWND d : dialogs_)
      if (IsWindow(d)) DestroyWindow(d);
    UserTest::TearDown();
  }

  HWND Open(const DialogTemplate& t, HWND parent = nullptr) {
    HWND d = CreateDialogIndirectParamA(nullptr, &t, parent, RecordingDialogProc, 0);
    dialogs_.push_back(d);
    return d;
  }
  // A modeless dialog shown and in the foreground, so that keys reach it.
  HWND OpenForKeys() {
    HWND d = Open(kKeys);
    // The template has no WS_VISIBLE, so the dialog must be shown by hand. The log is cleared
    // last, which leaves out the messages of creation and activation.
    ShowWindow(d, SW_SHOW);
    UiDriver::Foreground(d);
    UiDriver::RunUntilIdle();
    Log().Clear();
    return d;
  }
  int FocusId() { return GetDlgCtrlID(GetFocus()); }
  void Key(UINT vk, unsigned mods = UiDriver::kNone) {
    // Press only starts the key on its way; running until idle lets its effect on focus and
    // commands finish before the caller looks.
    ui_.Press(vk, mods);
    UiDriver::RunUntilIdle();
  }

  UiDriver ui_;
  std::vector<HWND> dialogs_;
};

TEST_F(DialogTest, CreationSendsFontThenInitDialogAndSizesInDialogUnits) {
  HWND d = Open(kKeys);
  ASSERT_TRUE(d);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(d, WM_GETFONT, 0, 0));
  ASSERT_TRUE(font);
  // The dialog gets its font before the controls exist, then WM_INITDIALOG with the first
  // tab stop; each control gets the same font.
  std::vector<Recorded> log = Log().Entries();
  // An ASSERT, since front() on an empty log would be undefined.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.front().hwnd, d);
  EXPECT_EQ(log.front().message, static_cast<UINT>(WM_SETFONT));
  EXPECT_EQ(log.front().wParam, reinterpret_cast<WPARAM>(font));
  int fonts = 0;
  for (const Recorded& r : log)
    if (r.message == WM_SETFONT && r.hwnd != d && r.wParam == reinterpret_cast<WPARAM>(font)) ++fonts;
  // One for each of the ten template items, including the disabled and the hidden one.
  EXPECT_EQ(fonts, 10);
  auto init = std::find_if(log.begin(), log.end(), [](const Recorded& r) { return r.message == WM_INITDIALOG; });
  ASSERT_NE(init, log.end());
  // The label 100 comes first but is no tab stop, so the edit is the first.
  EXPECT_EQ(init->wParam, reinterpret_cast<WPARAM>(GetDlgItem(d, 101)));
  EXPECT_FALSE(IsWindowVisible(d));  // no WS_VISIBLE in the template

  RECT client;
  GetClientRect(d, &client);
  EXPECT_EQ(client.right, 240);   // 160 * 6 / 4
  EXPECT_EQ(client.bottom, 179);  // 110 * 13 / 8, rounded
  RECT item;
  GetWindowRect(GetDlgItem(d, 101), &item);
  POINT origin{0, 0};
  ClientToScreen(d, &origin);
  // With base units of 6 by 13, x is scaled by 6/4 and y by 13/8: 50 becomes 75 and 5 becomes
  // 8.125, rounded to 8. The size of 80 by 12 becomes 120 by 19.5, rounded up to 20.
  EXPECT_EQ(item.left - origin.x, 75);
  EXPECT_EQ(item.top - origin.y, 8);
  EXPECT_EQ(item.right - item.left, 120);
  EXPECT_EQ(item.bottom - item.top, 20);
  RECT units{4, 8, 10, 16};
  // The same scaling on edges: 4 and 10 across give 6 and 15, 8 and 16 down give 13 and 26.
  ASSERT_TRUE(MapDialogRect(d, &units));
  EXPECT_EQ(units.left, 6);
  EXPECT_EQ(units.top, 13);
  EXPECT_EQ(units.right, 15);
  EXPECT_EQ(units.bottom, 26);
  EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(6, 13));
  // The class name of the system's own dialog class, used because the template names no other.
  EXPECT_EQ(ClassOf(d), "#32770");
}

TEST_F(DialogTest, ATopLevelDialogIsPlacedOnTheWorkArea) {
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // At the corner its frame would start above and left of the screen; far out it would
  // leave it: both come onto the work area. A child dialog stays where its template says.
  struct Case {
    short x, y;
    bool toCorner;  // expected at the work area's top left, else at its bottom right
  } cases[] = {{0, 0, true}, {-40, -40, true}, {10000, 10000, false}};
  for (const Case& c : cases) {
    const DialogTemplate t{.style = kDialogStyle, .rect = {c.x, c.y, 100, 60}, .caption = "Placed"};
    HWND d = Open(t);
    ASSERT_TRUE(d);
    RECT r;
    GetWindowRect(d, &r);
    // Pushed back from above and left, the window touches the work area's top left corner; pushed
    // back from far out, its right and bottom edges touch the opposite one.
    if (c.toCorner) {
      EXPECT_EQ(r.left, work.left) << c.x;
      EXPECT_EQ(r.top, work.top) << c.y;
    } else {
      EXPECT_EQ(r.right, work.right) << c.x;
      EXPECT_EQ(r.bottom, work.bottom) << c.y;
    }
  }
  HWND parent = Open(kKeys);
  // The child has neither border nor caption, so at (0, 0) its window rectangle must begin exactly
  // at the parent's client origin.
  const DialogTemplate inner{.style = WS_CHILD | DS_CONTROL, .rect = {0, 0, 50, 30}};
  HWND child = Open(inner, parent);
  ASSERT_TRUE(child);
  RECT r;
  GetWindowRect(child, &r);
  POINT origin{0, 0};
  ClientToScreen(parent, &origin);
  EXPECT_EQ(r.left, origin.x);
  EXPECT_EQ(r.top, origin.y);
}

TEST_F(DialogTest, FocusRuleOfInitDialog) {
  // With TRUE the focus goes to the first tab stop, 101, even if the procedure had already focused
  // 105. With FALSE the procedure's choice stays.
  struct Case {
    bool ret;
    int setsFocus;
    int expected;
  } cases[] = {{true, 0, 101}, {true, 105, 101}, {false, 105, 105}};
  for (const Case& c : cases) {
    g_initReturn = c.ret;
    g_initFocusId = c.setsFocus;
    HWND d = Open(kKeys);
    ASSERT_TRUE(d);
    EXPECT_EQ(FocusId(), c.expected) << c.ret << " " << c.setsFocus;
    DestroyWindow(d);
  }
  g_initFocusId = 0;
  g_initReturn = true;
  // TRUE selects the whole text of an edit control that takes the focus.
  Log().Clear();
  HWND d = Open(kKeys);
  bool selected = false;
  // The range from 0 to -1 stands for the whole text.
  for (const Recorded& r : Log().Entries())
    if (r.hwnd == GetDlgItem(d, 101) && r.message == 0x00B1 && r.wParam == 0 && r.lParam == -1) selected = true;
  EXPECT_TRUE(selected);
}

TEST_F(DialogTest, ModelessDialogWithVisibleStyleShowsAfterInit) {
  // A copy, so that the template the other tests share keeps its style.
  DialogTemplate t = kKeys;
  t.style |= WS_VISIBLE;
  HWND d = Open(t);
  EXPECT_TRUE(IsWindowVisible(d));
}

TEST_F(DialogTest, UnregisteredControlClassFailsTheDialogUnlessNoFailCreate) {
  // The valid button comes first, so it can already exist when the second item fails. The whole
  // dialog must go, as the search by caption below confirms.
  const DialogItem items[] = {Control(kButton, "OK", IDOK, {5, 5, 40, 14}, WS_TABSTOP),
                              Control("NoSuchClass", "", 200, {5, 25, 40, 14}, 0)};
  DialogTemplate t{.style = kDialogStyle, .rect = {0, 0, 100, 60}, .caption = "Fails", .items = items};
  EXPECT_EQ(CreateDialogIndirectParamA(nullptr, &t, nullptr, RecordingDialogProc, 0), nullptr);
  // Has to be read right after the failing call, before another API call can replace the error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // A modal dialog that cannot be created returns -1, which keeps failure apart from an ordinary
  // result of 0.
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &t, nullptr, RecordingDialogProc, 0), -1);
  EXPECT_EQ(FindWindowA(nullptr, "Fails"), nullptr);
  t.style |= DS_NOFAILCREATE;
  HWND d = Open(t);
  ASSERT_TRUE(d);
  EXPECT_TRUE(GetDlgItem(d, IDOK));
  // With DS_NOFAILCREATE the item of the unknown class is left out and the others stay.
  EXPECT_FALSE(GetDlgItem(d, 200));
}

TEST_F(DialogTest, TabOrderAndGroups) {
  HWND d = Open(kKeys);
  ShowWindow(GetDlgItem(d, 107), SW_HIDE);
  auto id = [&](HWND h) { return GetDlgCtrlID(h); };
  // Tab stops, visible and enabled, in template order, wrapping.
  EXPECT_EQ(id(GetNextDlgTabItem(d, nullptr, FALSE)), 101);
  // Going backwards from nowhere finds the last usable stop. That is 105, because 107 after it is
  // hidden.
  EXPECT_EQ(id(GetNextDlgTabItem(d, nullptr, TRUE)), 105);
  EXPECT_EQ(id(GetNextDlgTabItem(d, GetDlgItem(d, 101), FALSE)), 102);
  // Steps over 103 and 106, which are no tab stops, and the disabled 104.
  EXPECT_EQ(id(GetNextDlgTabItem(d, GetDlgItem(d, 102), FALSE)), IDOK);
  EXPECT_EQ(id(GetNextDlgTabItem(d, GetDlgItem(d, 105), FALSE)), 101);
  EXPECT_EQ(id(GetNextDlgTabItem(d, GetDlgItem(d, 101), TRUE)), 105);
  // Groups run from a WS_GROUP control to the next; disabled members are skipped.
  EXPECT_EQ(id(GetNextDlgGroupItem(d, GetDlgItem(d, 102), FALSE)), 103);
  EXPECT_EQ(id(GetNextDlgGroupItem(d, GetDlgItem(d, 103), FALSE)), 106);
  // OK starts the next group, so the walk wraps back to 102.
  EXPECT_EQ(id(GetNextDlgGroupItem(d, GetDlgItem(d, 106), FALSE)), 102);
  EXPECT_EQ(id(GetNextDlgGroupItem(d, GetDlgItem(d, 102), TRUE)), 106);
  EXPECT_EQ(id(GetNextDlgGroupItem(d, GetDlgItem(d, 101), FALSE)), 101);  // alone in its group
}

TEST_F(DialogTest, DialogKeysThroughTheQueue) {
  HWND d = OpenForKeys();
  ShowWindow(GetDlgItem(d, 107), SW_HIDE);
  ASSERT_EQ(FocusId(), 101);
  Key(VK_TAB);
  EXPECT_EQ(FocusId(), 102);
  Key(VK_DOWN);
  EXPECT_EQ(FocusId(), 103);
  Key(VK_DOWN);
  EXPECT_EQ(FocusId(), 106);  // past the disabled one
  Key(VK_UP);
  EXPECT_EQ(FocusId(), 103);
  // From 103, Shift+Tab goes to the nearest earlier tab stop, which is 102 in the same group.
  Key(VK_TAB, UiDriver::kShift);
  EXPECT_EQ(FocusId(), 102);
  Key(VK_TAB, UiDriver::kShift);
  EXPECT_EQ(FocusId(), 101);
  // The edit is the first tab stop, so going back from it wraps to the last one, 105.
  Key(VK_TAB, UiDriver::kShift);
  EXPECT_EQ(FocusId(), 105);
  // Keys that the focus control wants stay with it: arrows in the edit.
  SetFocus(GetDlgItem(d, 101));
  Key(VK_DOWN);
  EXPECT_EQ(FocusId(), 101);
  // The Tab and arrow moves above changed the focus without clicking anything, even among the
  // radio buttons.
  EXPECT_TRUE(g_commands.empty());

  // Enter: the default button; Escape: IDCANCEL.
  Key(VK_RETURN);
  Key(VK_ESCAPE);
  // Enter is pressed while the edit has the focus, so it goes to the default button and not to the
  // focused control.
  EXPECT_EQ(g_commands, (std::vector<Command>{{IDOK, BN_CLICKED}, {IDCANCEL, BN_CLICKED}}));
  g_commands.clear();

  // Alt+mnemonic clicks a button; a label's mnemonic focuses the control after it.
  Key('A', UiDriver::kAlt);
  EXPECT_EQ(g_commands, (std::vector<Command>{{105, BN_CLICKED}}));
  // The mnemonic belongs to label 100, which cannot take the focus itself, so the edit that
  // follows it gets it.
  Key('N', UiDriver::kAlt);
  EXPECT_EQ(FocusId(), 101);
  Key('G', UiDriver::kAlt);
  EXPECT_EQ(g_commands.back(), (Command{103, BN_CLICKED}));
}

TEST_F(DialogTest, DefaultButtonMovesWithTheFocus) {
  HWND d = OpenForKeys();
  HWND ok = GetDlgItem(d, IDOK), cancel = GetDlgItem(d, IDCANCEL), apply = GetDlgItem(d, 105);
  // The low word is the default id, and the high word says that there is one.
  EXPECT_EQ(SendMessageA(d, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  // Starts on the radio button just before OK in tab order, so the two Tabs below go to OK and
  // then to Cancel.
  SetFocus(GetDlgItem(d, 102));
  Log().Clear();
  Log().Watch(ok);
  Log().Watch(cancel);
  Log().Ignore(WM_KEYDOWN);
  Key(VK_TAB);  // to OK: already the default
  Key(VK_TAB);  // to Cancel: it shows as the default, OK no longer
  ASSERT_EQ(GetFocus(), cancel);
  // The first WM_SETFOCUS is OK's, which needs no style change as it is already the default. Then
  // OK loses the focus and Cancel gains it, and the old default is reset before the new one is
  // set, so two buttons do not show as default at once.
  static const Msg kToCancel[] = {{WM_SETFOCUS, sent},
                                  {WM_KILLFOCUS, sent},
                                  {WM_SETFOCUS, sent},
                                  {BM_SETSTYLE, sent | wparam, BS_PUSHBUTTON},
                                  {BM_SETSTYLE, sent | wparam, BS_DEFPUSHBUTTON},
                                  {0}};
  EXPECT_TRUE(Log().Matches(kToCancel, "tab to cancel"));
  EXPECT_EQ(GetWindowLongPtrA(cancel, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongPtrA(ok, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  // Enter clicks the focused push button; the dialog's default id stays.
  Key(VK_RETURN);
  EXPECT_EQ(g_commands.back(), (Command{IDCANCEL, BN_CLICKED}));
  // The default look and the default id are separate things: the look follows the focus, the id
  // changes through DM_SETDEFID.
  EXPECT_EQ(SendMessageA(d, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  // Leaving the buttons gives the default look back to the default id.
  Key(VK_TAB, UiDriver::kShift);
  Key(VK_TAB, UiDriver::kShift);
  // The first Shift+Tab goes from Cancel to OK, the second from OK to 102, past radio buttons that
  // are disabled or no tab stops.
  EXPECT_EQ(FocusId(), 102);
  EXPECT_EQ(GetWindowLongPtrA(ok, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongPtrA(cancel, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  // DM_SETDEFID moves it; Enter then clicks the new default; a non-button is refused.
  EXPECT_TRUE(SendMessageA(d, DM_SETDEFID, 105, 0));
  // The focus is on a radio button here, so the new default button takes on the look at once.
  EXPECT_EQ(GetWindowLongPtrA(apply, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongPtrA(ok, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  Key(VK_RETURN);
  EXPECT_EQ(g_commands.back(), (Command{105, BN_CLICKED}));
  // Item 101 does not report itself as a button in WM_GETDLGCODE. The refusal must leave 105 as
  // the default.
  EXPECT_FALSE(SendMessageA(d, DM_SETDEFID, 101, 0));
  EXPECT_EQ(SendMessageA(d, DM_GETDEFID, 0, 0), MAKELONG(105, DC_HASDEFID));
  // A disabled default button is not clicked.
  EnableWindow(apply, FALSE);
  g_commands.clear();
  Key(VK_RETURN);
  EXPECT_TRUE(g_commands.empty());
}

TEST_F(DialogTest, ControlsThatWantKeysKeepThem) {
  const DialogItem items[] = {Control(kGreedy, "", 300, {5, 5, 80, 40}, WS_TABSTOP),
                              Control(kButton, "OK", IDOK, {5, 50, 40, 14}, WS_TABSTOP | BS_DEFPUSHBUTTON)};
  DialogTemplate t{.style = kDialogStyle, .rect = {0, 0, 100, 70}, .caption = "Greedy", .items = items};
  HWND d = Open(t);
  ShowWindow(d, SW_SHOW);
  UiDriver::Foreground(d);
  HWND greedy = GetDlgItem(d, 300);
  // An ASSERT, because the key presses below mean nothing unless this control has the focus.
  ASSERT_EQ(GetFocus(), greedy);
  Log().Clear();
  Log().Watch(greedy);
  Key(VK_TAB);
  Key(VK_RETURN);
  Key(VK_ESCAPE);
  EXPECT_EQ(GetFocus(), greedy);
  // Enter did not click OK and Escape did not send IDCANCEL, so no dialog key was acted on.
  EXPECT_TRUE(g_commands.empty());
  // (dispatched by the dialog manager, so the recorder sees them as sent)
  static const Msg kKept[] = {{WM_KEYDOWN, sent | wparam, VK_TAB},    {WM_CHAR, sent | wparam, '\t'},
                              {WM_KEYDOWN, sent | wparam, VK_RETURN}, {WM_CHAR, sent | wparam, '\r'},
                              {WM_KEYDOWN, sent | wparam, VK_ESCAPE}, {WM_CHAR, sent | wparam, 0x1B},
                              {0}};
  // Each press shows up as a key message followed by its character, so the keys were still
  // translated on the way.
  EXPECT_TRUE(Log().Matches(kKept, "greedy control"));
}

TEST_F(DialogTest, CloseAsksForCancel) {
  HWND d = Open(kKeys);
  SendMessageA(d, WM_CLOSE, 0, 0);
  // Gives a command that is posted rather than sent the chance to arrive before the check.
  UiDriver::RunUntilIdle();
  EXPECT_EQ(g_commands, (std::vector<Command>{{IDCANCEL, BN_CLICKED}}));
  EXPECT_TRUE(IsWindow(d));  // the dialog procedure decides to end
  g_commands.clear();
  // A disabled Cancel button blocks closing too: WM_CLOSE then yields no command.
  EnableWindow(GetDlgItem(d, IDCANCEL), FALSE);
  SendMessageA(d, WM_CLOSE, 0, 0);
  UiDriver::RunUntilIdle();
  EXPECT_TRUE(g_commands.empty());
}

TEST_F(DialogTest, ItemHelpers) {
  HWND d = Open(kKeys);
  // A failed conversion yields 0 with ok FALSE. The pairs sit on the limits: 4294967295 is the
  // largest unsigned value and one more fails; as signed, 2147483648 is one too many while
  // -2147483648 still fits. Leading blanks and a plus sign are accepted; trailing letters, an
  // empty text and a minus in unsigned mode are not.
  struct IntCase {
    const char* text;
    BOOL isSigned;
    BOOL ok;
    UINT value;
  } ints[] = {{"42", TRUE, TRUE, 42},           {"  -17", TRUE, TRUE, static_cast<UINT>(-17)},
              {"-17", FALSE, FALSE, 0},          {"4294967295", FALSE, TRUE, 4294967295u},
              {"4294967296", FALSE, FALSE, 0},   {"2147483648", TRUE, FALSE, 0},
              {"-2147483648", TRUE, TRUE, 0x80000000u}, {"12x", TRUE, FALSE, 0},
              {"", TRUE, FALSE, 0},              {"+8", FALSE, TRUE, 8}};
  for (const IntCase& c : ints) {
    ASSERT_TRUE(SetDlgItemTextA(d, 101, c.text));
    // Neither TRUE nor FALSE, so the comparison below also proves that the call wrote the flag.
    BOOL ok = 99;
    EXPECT_EQ(GetDlgItemInt(d, 101, &ok, c.isSigned), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  SetDlgItemInt(d, 101, static_cast<UINT>(-5), TRUE);
  char buf[16];
  // The count leaves out the terminating null.
  EXPECT_EQ(GetDlgItemTextA(d, 101, buf, sizeof buf), 2u);
  EXPECT_STREQ(buf, "-5");
  // The same 32 bits read as unsigned: 4294967296 - 5 = 4294967291.
  SetDlgItemInt(d, 101, static_cast<UINT>(-5), FALSE);
  EXPECT_EQ(UiDriver::Text(GetDlgItem(d, 101)), "4294967291");
  EXPECT_EQ(GetDlgItemTextA(d, 999, buf, sizeof buf), 0u);
  // The buffer held "-5" before, so a missing item has to empty it as well as return 0.
  EXPECT_STREQ(buf, "");

  // Check helpers send BM_ messages to whatever control answers them.
  EXPECT_TRUE(CheckDlgButton(d, 102, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(d, 102), static_cast<UINT>(BST_CHECKED));
  // Checks 103 and clears the rest of the range. Item 102 was checked just above, so its cleared
  // state below comes from this call.
  EXPECT_TRUE(CheckRadioButton(d, 102, 106, 103));
  EXPECT_EQ(UiDriver::CheckState(GetDlgItem(d, 102)), BST_UNCHECKED);
  EXPECT_EQ(UiDriver::CheckState(GetDlgItem(d, 103)), BST_CHECKED);
  EXPECT_EQ(UiDriver::CheckState(GetDlgItem(d, 104)), BST_UNCHECKED);
  EXPECT_EQ(SendDlgItemMessageA(d, 103, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendDlgItemMessageA(d, 999, BM_GETCHECK, 0, 0), 0);
}

// ---- Modal loops ----

struct Chain {
  // depth and timerFired are polled by the test thread while the worker runs, hence atomic. The
  // plain members are read by the test after the worker has been joined.
  std::atomic<int> depth{0};
  std::atomic<bool> timerFired{false};
  HWND dialogs[3] = {};
  bool ownersDisabledAtTimer = false;
  INT_PTR results[3] = {};
};
// How ChainProc reaches the test's local Chain. It has to stay set until the worker is joined.
Chain* g_chain = nullptr;

const DialogTemplate kLevel{.style = kDialogStyle, .rect = {0, 0, 100, 60}, .caption = "Level"};

INT_PTR CALLBACK ChainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Reads 0 until WM_INITDIALOG has stored the level, so that case uses its own parameter instead.
  int level = static_cast<int>(GetWindowLongPtrA(h, DWLP_USER));
  switch (m) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(h, DWLP_USER, l);
      g_chain->dialogs[l] = h;
      // The two outer levels post themselves a message, so the next dialog opens from a running
      // modal loop and not from inside WM_INITDIALOG. The innermost level sets the timer.
      if (l < 2)
        PostMessageA(h, WM_APP, 0, 0);
      else
        SetTimer(h, 7, 100, nullptr);
      // Comes after SetTimer on purpose: a depth of 3 tells the test that the timer exists and
      // virtual time may move.
      g_chain->depth = static_cast<int>(l) + 1;
      return TRUE;
    case WM_APP:
      // Blocks until the inner dialog has ended, while the inner loop serves this thread's
      // messages. This level then ends with the inner result plus one.
      g_chain->results[level + 1] = DialogBoxIndirectParamA(nullptr, &kLevel, h, ChainProc, level + 1);
      EndDialog(h, g_chain->results[level + 1] + 1);
      return TRUE;
    case WM_TIMER:
      KillTimer(h, w);
      // Has to be read before EndDialog, which starts unwinding the chain and enabling the owners
      // again.
      g_chain->ownersDisabledAtTimer = !IsWindowEnabled(g_chain->dialogs[0]) && !IsWindowEnabled(g_chain->dialogs[1]);
      g_chain->timerFired = true;
      EndDialog(h, 30);
      return TRUE;
    default:
      return FALSE;
  }
}

TEST_F(DialogTest, ModalLoopsNestThreeDeepWithATimerInTheInnermost) {
  VirtualClock clock;
  Chain chain;
  g_chain = &chain;
  std::thread worker([&] { chain.results[0] = DialogBoxIndirectParamA(nullptr, &kLevel, nullptr, ChainProc, 0); });
  // The innermost timer is set in real time; only then may virtual time run for it.
  EXPECT_TRUE(WaitUntil([&] { return chain.depth.load() == 3; }));
  // The timer needs 100 ms of virtual time; 5000 is the limit for giving up.
  EXPECT_TRUE(clock.AdvanceUntil([&] { return chain.timerFired.load(); }, 5000));
  // The results are complete only after the outermost call has returned, and both g_chain and the
  // local Chain must last until then.
  worker.join();
  g_chain = nullptr;
  EXPECT_TRUE(chain.ownersDisabledAtTimer);
  // The innermost ends with 30 and each level outwards adds one, giving 31 and 32. This shows that
  // the results passed through the loops in order.
  EXPECT_EQ(chain.results[2], 30);
  EXPECT_EQ(chain.results[1], 31);
  EXPECT_EQ(chain.results[0], 32);
  for (HWND h : chain.dialogs) EXPECT_FALSE(IsWindow(h));
}

INT_PTR CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_INITDIALOG) {
    // A creation parameter of 1 ends the dialog before it is shown. Its result 5 differs from 100
    // for OK and 200 for Cancel, so a test can tell which way the dialog ended.
    if (l == 1) EndDialog(h, 5);
    return TRUE;
  }
  if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    EndDialog(h, LOWORD(w) == IDOK ? 100 : 200);
    return TRUE;
  }
  return FALSE;
}

TEST_F(DialogTest, ModalDialogOnAWorkerEndedFromTheUiThread) {
  DialogTemplate t = kLevel;
  t.caption = "Loading";
  // Starts at a value that is neither the expected 1 nor the -1 of a failed creation.
  std::atomic<INT_PTR> result{-7};
  std::thread worker([&] { result = DialogBoxIndirectParamA(nullptr, &t, nullptr, PlainProc, 0); });
  HWND d = ui_.WaitForCaption("Loading");
  ASSERT_TRUE(d);
  // The caption can be found before the dialog is shown, so visibility is waited for separately.
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(d) != FALSE; }));
  EXPECT_TRUE(EndDialog(d, 1));
  // This returns only if EndDialog, called from here, has also woken the worker's modal loop.
  worker.join();
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(IsWindow(d));
}

// A worker's parentless dialog takes the foreground; when it ends, the worker having no
// other window, the foreground goes to the next window in z-order, the UI thread's active
// one, and typing reaches its focus again.
TEST_F(DialogTest, TheForegroundPassesOnWhenAWorkersDialogEndsAndComesBackOnRequest) {
  HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // A real Edit and not the test control, because the typed characters must end up as text.
  HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 5, 5, 100, 20, frame, nullptr, nullptr, nullptr);
  UiDriver::Foreground(frame);
  SetFocus(edit);
  DialogTemplate t = kLevel;
  t.caption = "Loading";
  std::thread worker([&] { DialogBoxIndirectParamA(nullptr, &t, nullptr, PlainProc, 0); });
  HWND d = ui_.WaitForCaption("Loading");
  ASSERT_TRUE(d);
  // The dialog must really hold the foreground first, or its end would have nothing to pass on.
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == d; }));
  EXPECT_TRUE(EndDialog(d, 1));
  worker.join();
  EXPECT_EQ(GetForegroundWindow(), frame);
  // The active window is kept for each thread, so this asks about the UI thread alone.
  EXPECT_EQ(GetActiveWindow(), frame);
  ui_.Type("ab");
  UiDriver::RunUntilIdle();
  EXPECT_EQ(UiDriver::Text(edit), "ab");

  // A window of another thread takes the foreground; the UI thread's active window, asked
  // for, gets it back.
  std::atomic<HWND> popup{nullptr};
  // Keeps the other thread, and with it the popup, alive until the test has looked at the
  // foreground. A window does not outlast the thread that made it.
  std::atomic<bool> done{false};
  std::thread other([&] {
    HWND p = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(p);
    // Published after the foreground request, so a non-null popup means that the request has
    // already been made.
    popup = p;
    while (!done) std::this_thread::yield();
    DestroyWindow(p);
  });
  EXPECT_TRUE(WaitUntil([&] { return popup.load() != nullptr; }));
  EXPECT_EQ(GetForegroundWindow(), popup.load());
  // Losing the foreground to another thread does not change this thread's active window.
  EXPECT_EQ(GetActiveWindow(), frame);
  SetForegroundWindow(frame);
  // Read while the popup still exists. After it is destroyed the foreground might pass to the
  // frame anyway, which would prove nothing about the request.
  const HWND foreground = GetForegroundWindow();
  done = true;
  other.join();
  EXPECT_EQ(foreground, frame);
  EXPECT_EQ(GetForegroundWindow(), frame);
}

TEST_F(DialogTest, ModalDialogDisablesItsOwnerAndAnswersKeys) {
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  const DialogItem items[] = {Control(kButton, "OK", IDOK, {5, 5, 40, 14}, WS_TABSTOP | BS_DEFPUSHBUTTON),
                              Control(kButton, "Cancel", IDCANCEL, {50, 5, 40, 14}, WS_TABSTOP)};
  DialogTemplate t{.style = kDialogStyle, .rect = {0, 0, 100, 30}, .caption = "Ask", .items = items};
  bool ownerDisabled = false;
  // Registered beforehand because the modal call below blocks this thread. The callback runs while
  // the dialog is up, and the modal loop handles the key pressed there.
  ui_.WhenShown("Ask", [&](HWND d) {
    ownerDisabled = !IsWindowEnabled(owner);
    UiDriver::Foreground(d);
    ui_.Press(VK_ESCAPE);
  });
  // Escape becomes IDCANCEL, which PlainProc turns into 200; Enter in the second round clicks the
  // default OK and gives 100.
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &t, owner, PlainProc, 0), 200);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  ui_.WhenShown("Ask", [&](HWND d) {
    UiDriver::Foreground(d);
    ui_.Press(VK_RETURN);
  });
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &t, owner, PlainProc, 0), 100);
  // Ended inside WM_INITDIALOG: never shown, the owner enabled again.
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &t, owner, PlainProc, 1), 5);
  EXPECT_TRUE(IsWindowEnabled(owner));
  // The search by caption finds nothing, so no dialog of the three rounds was left behind.
  EXPECT_EQ(FindWindowA(nullptr, "Ask"), nullptr);
}

}  // namespace
}  // namespace usertest
