// The ComboBox control: its answers, the notifications of requests (none) and of input
// (in Windows' order), the drop-down list as a popup of ours chosen from by mouse and by
// keys, the child edit of a drop-down combo box typed into, and the simple style.
#include <string>
#include <vector>

#include "fixture.h"
#include "testing/ui_driver.h"
#include "user/controls.h"
#include "user/dialog.h"
#include "user/driver.h"
#include "user/test_driver.h"
#include "gdi/surface.h"
#include "user/resource.h"
#include "user/spy.h"
#include "user/window.h"

namespace usertest {
namespace {

// Exercises ComboBox controls and checks what their parent is told about it. The fixture makes a
// parent, fills a combo box under it, and narrows the log to the parent's messages, so the
// expected tables consist of WM_COMMAND entries. Most tests send messages straight to the field or
// to its list, while the later ones use UiDriver, which goes through the input queue. Setup that
// sends notifications of its own, such as setting the focus, has to come before Record, and steps
// within a test build on the selection left by earlier ones.
constexpr int kId = 200;

class ComboTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    parent_ = Make(WS_POPUP | WS_VISIBLE);
    MoveWindow(parent_, 50, 50, 300, 300, TRUE);
    // Focus, activation, mouse and painting traffic is dropped from the log. What remains for the
    // parent is mainly its WM_COMMAND notifications, so a table can list those without noise
    // between them.
    for (UINT m : {WM_PAINT, WM_ERASEBKGND, WM_NCPAINT, WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX, WM_CTLCOLORSTATIC,
                   WM_GETTEXT, WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE, WM_PARENTNOTIFY, WM_MOUSEACTIVATE,
                   WM_ACTIVATE, WM_NCACTIVATE, WM_ACTIVATEAPP, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED,
                   WM_KILLFOCUS, WM_SETFOCUS, WM_GETDLGCODE, WM_CAPTURECHANGED, WM_LBUTTONDOWN, WM_LBUTTONUP})
      Log().Ignore(m);
  }

  // Items go in through CB_ADDSTRING, so the style decides their order. Without CBS_SORT the
  // defaults are red 0, green 1, blue 2, cyan 3; with it they are blue 0, cyan 1, green 2, red 3.
  HWND Combo(DWORD style, std::vector<const char*> items = {"red", "green", "blue", "cyan"}) {
    HWND h = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, 10, 10, 150, 120, parent_,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(kId)), nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    for (const char* it : items) SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(it));
    return h;
  }
  // Records only what the parent is told, from a quiet state.
  void Record() {
    // Pumping first lets messages left over from creating the control arrive before the log is
    // cleared, not after.
    Pump();
    Log().Clear();
    Log().Watch(parent_);
    Log().SetParentWindow(parent_);
  }
  // Asks the control for its list window, because the list of a drop-down style is a popup and
  // cannot be found among the combo box's children. It works for the simple style as well.
  static HWND ListOf(HWND combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    EXPECT_TRUE(GetComboBoxInfo(combo, &info));
    return info.hwndList;
  }
  // Gives a point just inside an item, in the list's client coordinates, packed as a mouse message
  // expects it. The item has to be in view, otherwise the point falls outside the list.
  static LPARAM At(HWND list, int index) {
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return MAKELPARAM(r.left + 5, r.top + 2);
  }
  static std::string Text(HWND h) {
    char buf[64] = {};
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
  }
  // The id goes in the low word and the code in the high word. CBN_SELCHANGE is 1, so it becomes
  // 0x100C8.
  static constexpr WPARAM Cmd(int code) { return MAKEWPARAM(kId, static_cast<WORD>(code)); }

  HWND parent_ = nullptr;
};

TEST_F(ComboTest, RequestsAnswerAndNotifyNobody) {
  HWND c = Combo(CBS_DROPDOWNLIST | CBS_SORT);
  Record();
  // The rows run in order against one control, and later results depend on earlier rows. For
  // example, "amber" sorts to index 0 and makes five items, so deleting index 0 leaves 4, and
  // "zinc" is then appended at index 4.
  struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
  } cases[] = {
      {CB_GETCOUNT, 0, 0, 4},
      {CB_GETCURSEL, 0, 0, CB_ERR},
      {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("GREEN"), 2},  // sorted: blue cyan green red
      {CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("c"), 1},
      {CB_GETLBTEXTLEN, 3, 0, 3},
      {CB_GETLBTEXTLEN, 4, 0, CB_ERR},
      {CB_SETCURSEL, 2, 0, 2},
      {CB_GETCURSEL, 0, 0, 2},
      {CB_SETITEMDATA, 2, 77, TRUE},
      {CB_GETITEMDATA, 2, 0, 77},
      {CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("bl"), 0},
      {CB_SETCURSEL, 9, 0, CB_ERR},
      {CB_GETCURSEL, 0, 0, CB_ERR},  // an index past the items clears the selection, as -1 does
      {CB_SETCURSEL, 0, 0, 0},
      {CB_GETEDITSEL, 0, 0, CB_ERR},  // a drop-down list has no edit
      {CB_GETDROPPEDSTATE, 0, 0, FALSE},
      {CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("amber"), 0},
      {CB_DELETESTRING, 9, 0, CB_ERR},
      {CB_DELETESTRING, 0, 0, 4},
      {CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("zinc"), 4},
  };
  for (const Case& k : cases) {
    // Several rows repeat a message with different arguments, so a failure is labelled with the
    // message name and its wParam.
    SCOPED_TRACE(MessageName(k.msg) + " " + std::to_string(k.wParam));
    EXPECT_EQ(SendMessageA(c, k.msg, k.wParam, k.lParam), k.result);
  }
  EXPECT_EQ(Text(c), "blue");  // the window text is the selected item's
  // A table holding just the terminator expects an empty log: not one of the requests above
  // notified the parent.
  static const Msg kNothing[] = {{0}};
  EXPECT_TRUE(Log().Matches(kNothing, "requests"));
  // WM_SETTEXT on a drop-down list selects the item of that text.
  EXPECT_EQ(SendMessageA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("red")), TRUE);
  // The items are now blue, cyan, green, red, zinc, which puts "red" at index 3.
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(SendMessageA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("none")), CB_ERR);
  SendMessageA(c, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(Text(c), "");
  EXPECT_EQ(SendMessageA(c, CB_GETCOUNT, 0, 0), 0);
}

// A drop-down combo box is as tall as its field; the height it was given is the field
// and the list together.
TEST_F(ComboTest, DropDownHeightAndList) {
  HWND c = Combo(CBS_DROPDOWNLIST);
  RECT wr;
  GetWindowRect(c, &wr);
  // A loose limit, since the exact height of the field depends on the font. It is enough to show
  // that the 120 pixels given at creation were not used for the field.
  EXPECT_LT(wr.bottom - wr.top, 40);
  RECT dropped{};
  SendMessageA(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  // The full height given at creation comes back here, as the field and the dropped list together.
  EXPECT_EQ(dropped.bottom - dropped.top, 120);
  // WS_VSCROLL is the list's; the field has no scroll bar of its own.
  EXPECT_FALSE(GetWindowLongPtrA(c, GWL_STYLE) & WS_VSCROLL);
  HWND list = ListOf(c);
  char cls[16] = {};
  GetClassNameA(list, cls, sizeof cls);
  EXPECT_STREQ(cls, "ComboLBox");
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0), TRUE);
  EXPECT_TRUE(IsWindowVisible(list));
  RECT lr;
  GetWindowRect(list, &lr);
  // Both rectangles are in screen coordinates, so this says that the list hangs directly below the
  // field and lines up with its left edge.
  EXPECT_EQ(lr.top, wr.bottom);
  EXPECT_EQ(lr.left, wr.left);
  // With the capture the list also receives presses outside itself, and that is how such a press
  // can cancel it.
  EXPECT_EQ(GetCapture(), list);
  SendMessageA(c, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ComboTest, DropDownListByMouse) {
  HWND c = Combo(CBS_DROPDOWNLIST);
  HWND list = ListOf(c);
  Record();
  // The focus arrives before the list drops, so a parent hears CBN_SETFOCUS ahead of CBN_DROPDOWN.
  static const Msg kOpen[] = {{WM_COMMAND, sent | wparam | parent, Cmd(CBN_SETFOCUS)},
                              {WM_COMMAND, sent | wparam | parent, Cmd(CBN_DROPDOWN)},
                              {0}};
  SendMessageA(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
  // The list has the capture by now, so the release goes to it and not to the field. At y = -5 it
  // lies above the items, and the list must stay open.
  SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(10, -5));  // the release of that click, outside the list
  EXPECT_TRUE(Log().Matches(kOpen, "open"));
  EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));

  // Pointing moves the list's highlight only; the release on an item chooses it.
  static const Msg kChoose[] = {{WM_COMMAND, sent | wparam | parent, Cmd(CBN_SELCHANGE)},
                                {WM_COMMAND, sent | wparam | parent, Cmd(CBN_SELENDOK)},
                                {WM_COMMAND, sent | wparam | parent, Cmd(CBN_CLOSEUP)},
                                {0}};
  SendMessageA(list, WM_MOUSEMOVE, 0, At(list, 1));
  // The highlight has moved, yet kChoose holds a single CBN_SELCHANGE, so moving over items 1 and
  // 2 reported nothing.
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
  SendMessageA(list, WM_MOUSEMOVE, 0, At(list, 2));
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, At(list, 2));
  SendMessageA(list, WM_LBUTTONUP, 0, At(list, 2));
  EXPECT_TRUE(Log().Matches(kChoose, "choose"));
  // Index 2 is "blue", because the items were added without sorting.
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Text(c), "blue");
  EXPECT_FALSE(IsWindowVisible(list));

  // A press outside the dropped list cancels, giving up the item only pointed at.
  static const Msg kCancel[] = {{WM_COMMAND, sent | wparam | parent, Cmd(CBN_DROPDOWN)},
                                {WM_COMMAND, sent | wparam | parent, Cmd(CBN_SELENDCANCEL)},
                                {WM_COMMAND, sent | wparam | parent, Cmd(CBN_CLOSEUP)},
                                {0}};
  // Opening by request still sends CBN_DROPDOWN. CBN_SETFOCUS is absent because the combo box has
  // had the focus since the first press.
  SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
  SendMessageA(list, WM_MOUSEMOVE, 0, At(list, 0));
  // Negative client coordinates lie above and to the left of the list. The combo box then returns
  // to item 2, although item 0 was highlighted.
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-20, -20));
  EXPECT_TRUE(Log().Matches(kCancel, "cancel"));
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);
}

TEST_F(ComboTest, DropDownListByKeys) {
  HWND c = Combo(CBS_DROPDOWNLIST);
  // Taking the focus before Record keeps CBN_SETFOCUS out of the tables below.
  SetFocus(c);
  Record();
  // Closed: arrows and letters change the selection with CBN_SELCHANGE alone.
  static const Msg kClosed[] = {{WM_COMMAND, sent | wparam | parent, Cmd(CBN_SELCHANGE)},
                                {WM_COMMAND, sent | wparam | parent, Cmd(CBN_SELCHANGE)},
                                {WM_COMMAND, sent | wparam | parent, Cmd(CBN_SELCHANGE)},
                                {0}};
  // Nothing is selected at first, so the two presses go to index 0 and then 1. The letter c then
  // finds "cyan" at index 3, which makes three changes.
  SendMessageA(c, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(c, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(c, WM_CHAR, 'c', 0);
  EXPECT_TRUE(Log().Matches(kClosed, "closed"));
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(Text(c), "cyan");

  // F4 opens, arrows move, Enter takes it; Alt+Down opens, Escape closes.
  static const Msg kOpen[] = {{WM_COMMAND, sent | wparam | parent, Cmd(CBN_DROPDOWN)},
                              {WM_COMMAND, sent | wparam | parent, Cmd(CBN_SELCHANGE)},
                              {WM_COMMAND, sent | wparam | parent, Cmd(CBN_SELENDOK)},
                              {WM_COMMAND, sent | wparam | parent, Cmd(CBN_CLOSEUP)},
                              {WM_COMMAND, sent | wparam | parent, Cmd(CBN_DROPDOWN)},
                              {WM_COMMAND, sent | wparam | parent, Cmd(CBN_SELENDCANCEL)},
                              {WM_COMMAND, sent | wparam | parent, Cmd(CBN_CLOSEUP)},
                              {0}};
  SendMessageA(c, WM_KEYDOWN, VK_F4, 0);
  // While the list is open the control claims the arrow keys, so that a dialog does not use them
  // to move between controls. Other flags in the answer are masked off.
  EXPECT_EQ(SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
  // Unlike pointing with the mouse, an arrow key in the open list reports CBN_SELCHANGE at once.
  // The selection goes from 3 to 2, and Enter adds just CBN_SELENDOK and CBN_CLOSEUP.
  SendMessageA(c, WM_KEYDOWN, VK_UP, 0);
  SendMessageA(c, WM_KEYDOWN, VK_RETURN, 0);
  // A key pressed with Alt arrives as WM_SYSKEYDOWN with bit 29 of lParam set.
  SendMessageA(c, WM_SYSKEYDOWN, VK_DOWN, 1 << 29);
  SendMessageA(c, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(Log().Matches(kOpen, "open"));
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);

  // The list is already closed, so losing the focus brings neither CBN_SELENDCANCEL nor
  // CBN_CLOSEUP.
  static const Msg kKill[] = {{WM_COMMAND, sent | wparam | parent, Cmd(CBN_KILLFOCUS)}, {0}};
  SetFocus(parent_);
  EXPECT_TRUE(Log().Matches(kKill, "focus lost"));
}

TEST_F(ComboTest, SimpleComboShowsItsList) {
  HWND c = Combo(CBS_SIMPLE);
  // The edit child is looked up by its control id. The drop-down test below uses the same id and
  // confirms the window's class.
  HWND edit = GetDlgItem(c, 1001);
  HWND list = ListOf(c);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(IsWindowVisible(list));
  // In the simple style the list is a true child of the combo box, not a popup, and is visible
  // from the start.
  EXPECT_EQ(GetParent(list), c);
  Record();
  // With nothing to drop or close, a click gives CBN_SELCHANGE without CBN_SELENDOK or
  // CBN_CLOSEUP. The focus notification comes first because the press moves the focus to the edit.
  static const Msg kClick[] = {{WM_COMMAND, sent | wparam | parent, Cmd(CBN_SETFOCUS)},
                               {WM_COMMAND, sent | wparam | parent, Cmd(CBN_SELCHANGE)},
                               {WM_COMMAND, sent | wparam | parent, Cmd(CBN_DBLCLK)},
                               {0}};
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, At(list, 1));
  SendMessageA(list, WM_LBUTTONUP, 0, At(list, 1));
  SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, At(list, 1));
  EXPECT_TRUE(Log().Matches(kClick, "click"));
  EXPECT_EQ(Text(edit), "green");
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0), TRUE);
  // The request to drop is answered with TRUE, yet the state stays not dropped, even though the
  // list can be seen.
  EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
}

// The whole path of input: a drop-down combo box's edit typed into through the queue, its
// list opened and chosen from with the mouse and with keys.
TEST_F(ComboTest, DropDownEditTypedIntoAndChosenFrom) {
  UiDriver ui;
  HWND c = Combo(CBS_DROPDOWN | CBS_AUTOHSCROLL);
  HWND edit = GetDlgItem(c, 1001);
  ASSERT_NE(edit, nullptr);
  char cls[16] = {};
  GetClassNameA(edit, cls, sizeof cls);
  EXPECT_STREQ(cls, "Edit");
  // The driver's input travels through the queue, so the parent has to be in the foreground for
  // the keys to reach the edit. The messages this causes are pumped away before recording starts.
  UiDriver::Foreground(parent_);
  Pump();
  Record();
  ui.TypeInto(edit, "gr");
  // The typed keys have to be processed before the log is compared.
  UiDriver::RunUntilIdle();
  // Each character yields CBN_EDITUPDATE and then CBN_EDITCHANGE, so "gr" gives two pairs after
  // the focus notification.
  static const Msg kTyped[] = {{WM_COMMAND, sent | wparam | parent, Cmd(CBN_SETFOCUS)},
                               {WM_COMMAND, sent | wparam | parent, Cmd(CBN_EDITUPDATE)},
                               {WM_COMMAND, sent | wparam | parent, Cmd(CBN_EDITCHANGE)},
                               {WM_COMMAND, sent | wparam | parent, Cmd(CBN_EDITUPDATE)},
                               {WM_COMMAND, sent | wparam | parent, Cmd(CBN_EDITCHANGE)},
                               {0}};
  EXPECT_TRUE(Log().Matches(kTyped, "typed"));
  EXPECT_EQ(Text(c), "gr");
  // Typing does not select, although "gr" is the beginning of "green".
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), CB_ERR);

  // The mouse: the drop button, then the item.
  EXPECT_TRUE(ui.ChooseInCombo(c, "cyan"));
  // Choosing an item rewrites the edit's text without CBN_EDITUPDATE or CBN_EDITCHANGE, which are
  // left for the user's own typing.
  static const Msg kChosen[] = {{WM_COMMAND, sent | wparam | parent, Cmd(CBN_DROPDOWN)},
                                {WM_COMMAND, sent | wparam | parent, Cmd(CBN_SELCHANGE)},
                                {WM_COMMAND, sent | wparam | parent, Cmd(CBN_SELENDOK)},
                                {WM_COMMAND, sent | wparam | parent, Cmd(CBN_CLOSEUP)},
                                {0}};
  EXPECT_TRUE(Log().Matches(kChosen, "by mouse"));
  EXPECT_EQ(Text(edit), "cyan");
  // The range runs from 0 to 4, the whole of "cyan", so that typing next would replace it.
  EXPECT_EQ(UiDriver::Selection(edit), std::make_pair(0, 4));
  EXPECT_EQ(GetFocus(), edit);

  // Keys: Alt+Down opens the list at the edit's item, Up moves, Enter chooses.
  ui.Press(VK_DOWN, UiDriver::kAlt);
  // The list opened at "cyan", index 3, so one step up reaches "blue" at index 2.
  ui.Press(VK_UP);
  ui.Press(VK_RETURN);
  UiDriver::RunUntilIdle();
  static const Msg kKeys[] = {{WM_COMMAND, sent | wparam | parent, Cmd(CBN_DROPDOWN)},
                              {WM_COMMAND, sent | wparam | parent, Cmd(CBN_SELCHANGE)},
                              {WM_COMMAND, sent | wparam | parent, Cmd(CBN_SELENDOK)},
                              {WM_COMMAND, sent | wparam | parent, Cmd(CBN_CLOSEUP)},
                              {0}};
  EXPECT_TRUE(Log().Matches(kKeys, "by keys"));
  EXPECT_EQ(Text(edit), "blue");
  EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));

  // A programmatic selection sets the edit's text without edit notifications.
  SendMessageA(c, CB_SETCURSEL, 0, 0);
  // The earlier Matches call left the log empty, so a notification caused by CB_SETCURSEL would
  // show up here.
  static const Msg kNothing[] = {{0}};
  EXPECT_TRUE(Log().Matches(kNothing, "CB_SETCURSEL"));
  EXPECT_EQ(Text(c), "red");
  EXPECT_EQ(UiDriver::Items(c), (std::vector<std::string>{"red", "green", "blue", "cyan"}));

  std::string dump = user::SpyDump();
  // The dump is taken after "red" was selected and the list closed, so it must show that text
  // together with selection 0 and a dropped state of 0.
  EXPECT_NE(dump.find("\"red\" style="), std::string::npos) << dump;
  EXPECT_NE(dump.find("cursel=0 dropped=0"), std::string::npos) << dump;
}

// The classic look: a sunken field, the drop button, the focused selection highlighted.
TEST_F(ComboTest, ClassicLook) {
  auto driver = std::make_shared<user::TestDriver>();
  // The driver applies to the whole process, so the old one is held for the end of the test.
  auto previous = user::SetDisplayDriver(driver);
  HWND top = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                             nullptr);
  created_.push_back(top);
  HWND c = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 150, 100, top,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(kId)), nullptr, nullptr);
  SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("item"));
  SendMessageA(c, CB_SETCURSEL, 0, 0);
  // The field is drawn highlighted when the control has the focus, and the second pixel test
  // depends on it.
  SetFocus(c);
  UpdateWindow(top);
  auto surface = user::WindowSurface(top);
  ASSERT_TRUE(surface);
  // The item and button rectangles are read from the control, not fixed in the test. They are
  // client coordinates, hence the 10 added below for the control's position in its parent.
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(c, &info));
  EXPECT_EQ(surface->PixelColor(10, 10), GetSysColor(COLOR_BTNSHADOW));  // the sunken edge
  // The sample lies three pixels in from the right end of the item area, away from the short text
  // at the left, so it meets the background of the highlight.
  EXPECT_EQ(surface->PixelColor(10 + info.rcItem.right - 3, 10 + info.rcItem.top + 2), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(surface->PixelColor(10 + info.rcButton.left + 3, 10 + info.rcButton.top + 3), GetSysColor(COLOR_BTNFACE));
  // The window goes while the driver it was drawn with is still installed; the old driver comes
  // back after that.
  DestroyWindow(top);
  user::SetDisplayDriver(previous);
}

// Starts at -1 so that a dialog procedure which never saw WM_INITDIALOG can be told from one that
// found an empty combo box.
int g_itemsAtInit = -1;
INT_PTR CALLBACK InitCountProc(HWND dialog, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) g_itemsAtInit = static_cast<int>(SendDlgItemMessageA(dialog, 300, CB_GETCOUNT, 0, 0));
  // For WM_INITDIALOG, FALSE means that the system should not set the default focus; for other
  // messages it leaves them to the dialog's default handling.
  return FALSE;
}

// A dialog's combo boxes hold their template strings by the time it is initialised.
TEST_F(ComboTest, DialogTemplateStringsBeforeInitDialog) {
  using namespace user;
  static const DialogItem kItems[] = {dlg::ComboBox(300, {5, 5, 80, 60}, CBS_DROPDOWNLIST | WS_VSCROLL)};
  // Each entry names its control by id. The combo box lacks CBS_SORT, so the strings must keep
  // this order; sorted as text, "115200" would come first.
  static const DialogInitEntry kInit[] = {{300, "9600"}, {300, "19200"}, {300, "115200"}};
  static const DialogTemplate kDialog{.style = WS_POPUP | WS_CAPTION | DS_SETFONT,
                                      .rect = {0, 0, 100, 80},
                                      .caption = "Ports",
                                      .font = {8, 0, 0, 1, "MS Sans Serif"},
                                      .items = kItems,
                                      .init = kInit};
  // WM_INITDIALOG is sent before this call returns, so the count is ready to be checked right
  // after it.
  HWND d = CreateDialogIndirectParamA(nullptr, &kDialog, nullptr, InitCountProc, 0);
  ASSERT_NE(d, nullptr);
  created_.push_back(d);
  EXPECT_EQ(g_itemsAtInit, 3);
  EXPECT_EQ(UiDriver::Items(GetDlgItem(d, 300)), (std::vector<std::string>{"9600", "19200", "115200"}));
}

TEST_F(ComboTest, UiDriverClicksListItems) {
  UiDriver ui;
  // Twenty items do not fit in a height of 60 pixels, which leaves item 15 out of view until the
  // list scrolls. LBS_EXTENDEDSEL is what lets the click with Shift select a range.
  HWND l = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOTIFY, 10,
                           10, 120, 60, parent_, reinterpret_cast<HMENU>(static_cast<intptr_t>(kId)), nullptr, nullptr);
  for (int i = 0; i < 20; ++i) SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
  UiDriver::Foreground(parent_);
  Pump();
  ui.ClickItem(l, 2);
  ui.ClickItem(l, 15, UiDriver::kShift);  // out of view: scrolled to first
  UiDriver::RunUntilIdle();
  std::vector<int> want;
  // Both ends belong to the range: the plain click sets the anchor at 2, and the click with Shift
  // extends it through 15, fourteen items in all.
  for (int i = 2; i <= 15; ++i) want.push_back(i);
  EXPECT_EQ(UiDriver::SelectedItems(l), want);
  RECT r = UiDriver::ItemScreenRect(l, 15);
  EXPECT_FALSE(IsRectEmpty(&r));
  // Scrolling to item 15 pushed item 0 out of view, and such an item gives an empty rectangle.
  // Assigning to r first provides an object whose address can be taken.
  EXPECT_TRUE(IsRectEmpty(&(r = UiDriver::ItemScreenRect(l, 0))));
  // Recording starts after the range selection, so its notifications are not counted with those of
  // the double click.
  Record();
  ui.DoubleClickItem(l, 16);
  UiDriver::RunUntilIdle();
  // The first press of the double click selects item 16 and reports the change. The second reports
  // LBN_DBLCLK without another LBN_SELCHANGE.
  static const Msg kDouble[] = {{WM_COMMAND, sent | wparam | parent, Cmd(LBN_SELCHANGE)},
                                {WM_COMMAND, sent | wparam | parent, Cmd(LBN_DBLCLK)},
                                {0}};
  EXPECT_TRUE(Log().Matches(kDouble, "double click"));
  EXPECT_EQ(UiDriver::CurrentItem(l), 16);
}

}  // namespace
}  // namespace usertest
