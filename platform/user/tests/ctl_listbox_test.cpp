// The ListBox control: Windows' answers to its requests, which input notifies and which
// requests do not, sorted insertion, multiple and extended selection by keys and mouse,
// keyboard input for the owner, owner-drawn items and the classic look.
#include <string>
#include <vector>

#include "fixture.h"
#include "gdi/surface.h"
#include "user/controls.h"
#include "user/driver.h"
#include "user/spy.h"
#include "user/test_driver.h"
#include "user/window.h"

namespace usertest {
namespace {

// Tests a ListBox by sending it messages and checking its answers, the messages it causes and the
// pixels it paints. Most tests build a child list on a shared parent, drive it with requests,
// clicks or keys, then read its state back through further requests. Where notifications matter,
// the list is subclassed after it is filled, so the log starts with the first tested message, and
// the log is compared with a zero-terminated table of expected entries. Owner-drawn items use a
// separate parent procedure that writes to a log reached through a global pointer, which must be
// set while that window lives.
constexpr int kId = 100;

// The procedure RecordingList hands each message on to; SetUp passes it to SetUpControl before a
// list is made.
WNDPROC g_listProc = nullptr;

// Records first and calls on afterwards, so a WM_COMMAND the list sends while handling a message
// is logged after the message that caused it.
LRESULT CALLBACK RecordingList(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  RecordMessage(hwnd, msg, wParam, lParam);
  return CallDefRecorded(g_listProc, hwnd, msg, wParam, lParam);
}

class ListBoxTest : public ControlTest {
 protected:
  void SetUp() override {
    SetUpControl("ListBox", g_listProc, WS_OVERLAPPEDWINDOW | WS_VISIBLE, {});
    MoveWindow(parent_, 0, 0, 400, 400, TRUE);
    // LB_GETITEMRECT and LB_GETCURSEL are ignored because At() and the checks send them to a list
    // that is being recorded. A query not named here, such as LB_GETCARETINDEX or those made by
    // Selected(), must wait until Matches has run or be listed in the expected table.
    for (UINT m : {WM_PAINT, WM_ERASEBKGND, WM_NCPAINT, WM_GETFONT, WM_CTLCOLORLISTBOX, WM_GETTEXT, WM_NCHITTEST,
                   WM_SETCURSOR, WM_MOUSEMOVE, WM_CAPTURECHANGED, WM_GETDLGCODE, LB_GETITEMRECT, LB_GETCURSEL})
      Log().Ignore(m);
  }

  // Items go in through LB_ADDSTRING one by one, so LBS_SORT in the style decides their final
  // places. An empty vector gives an empty list.
  HWND List(DWORD style, std::vector<const char*> items = {"one", "two", "three", "four"}, int height = 100) {
    HWND h = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | style, 10, 10, 120, height, parent_,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(kId)), nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    for (const char* it : items) SendMessageA(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(it));
    return h;
  }
  void Record(HWND list) { RecordThrough(list, RecordingList); }
  // A point 5 pixels right of and 2 below the item's top left corner, in client coordinates. The
  // rectangle is asked for at each call, so the point follows scrolling.
  static LPARAM At(HWND list, int index) {
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return MAKELPARAM(r.left + 5, r.top + 2);
  }
  // Both halves are needed: the press moves the focus, but the selection notification comes with
  // the release. The modifier keys travel in wParam, not in the keyboard state.
  static void Click(HWND list, int index, WPARAM keys = 0) {
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, At(list, index));
    SendMessageA(list, WM_LBUTTONUP, keys, At(list, index));
  }
  // The buffer has room for the whole list, the largest possible selection. A single-selection
  // list answers LB_ERR here, which comes back as an empty vector, just like a list with nothing
  // selected.
  static std::vector<int> Selected(HWND list) {
    std::vector<int> out(static_cast<size_t>(SendMessageA(list, LB_GETCOUNT, 0, 0)));
    LRESULT n = SendMessageA(list, LB_GETSELITEMS, out.size(), reinterpret_cast<LPARAM>(out.data()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
  }
  // LB_GETTEXT takes no buffer size, so item texts must fit 64 bytes with their terminator. If the
  // request fails, the zeroed buffer gives an empty string.
  static std::string Text(HWND list, int index) {
    char buf[64] = {};
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf));
    return buf;
  }
  // The wParam of a WM_COMMAND from the list: control id in the low word, notification code in the
  // high word. LBN_SELCHANGE, which is 1, gives 0x00010064.
  static constexpr WPARAM Cmd(int code) { return MAKEWPARAM(kId, static_cast<WORD>(code)); }

};

TEST_F(ListBoxTest, RequestsAnswerAsWindowsDoes) {
  HWND l = List(LBS_NOTIFY, {});
  struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
  } empty[] = {
      {LB_GETCOUNT, 0, 0, 0},
      {LB_GETCURSEL, 0, 0, LB_ERR},
      {LB_GETTEXTLEN, 0, 0, LB_ERR},
      {LB_DELETESTRING, 0, 0, LB_ERR},
      {LB_GETITEMDATA, 0, 0, LB_ERR},
      {LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("x"), LB_ERR},
      {LB_SETCURSEL, 0, 0, LB_ERR},
      {LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("x"), LB_ERR},  // past the end
      {LB_GETSELCOUNT, 0, 0, LB_ERR},                                 // single selection
      {LB_SETSEL, TRUE, 0, LB_ERR},
      {LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 5), MAKELONG(0xFFFF, 1)},
      {LB_SETTABSTOPS, 0, 0, FALSE},  // without LBS_USETABSTOPS
      {LB_INITSTORAGE, 3000, 65000, 3000},
  };
  // These rows must leave the list empty: the refused insertion at index 1 may not add its item,
  // or the LB_ADDSTRING after the loop would not answer 0.
  for (const Case& c : empty) {
    SCOPED_TRACE(MessageName(c.msg));
    EXPECT_EQ(SendMessageA(l, c.msg, c.wParam, c.lParam), c.result);
  }
  EXPECT_EQ(SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Alpha")), 0);
  EXPECT_EQ(SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("beta")), 1);
  EXPECT_EQ(SendMessageA(l, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("gamma")), 0);
  // Index -1 appends. The list now reads gamma, Alpha, beta, alphabet, and the next table's
  // indexes refer to that order.
  EXPECT_EQ(SendMessageA(l, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("alphabet")), 3);
  // Rows run in order and build on each other. The data set on item 2 ("beta") is read at index 1
  // in the last row, because deleting "gamma" moved everything up by one; the deletion itself
  // answers the 3 items left. A search from 3 wraps past "gamma" and finds "Alpha" at 1.
  Case filled[] = {
      {LB_GETCOUNT, 0, 0, 4},
      {LB_GETTEXTLEN, 1, 0, 5},
      {LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ALPH"), 1},
      {LB_FINDSTRING, 1, reinterpret_cast<LPARAM>("alph"), 3},  // searches on after the start, wrapping
      {LB_FINDSTRING, 3, reinterpret_cast<LPARAM>("alph"), 1},
      {LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ALPHA"), 1},
      {LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("alp"), LB_ERR},
      {LB_SETITEMDATA, 2, 0x1234, TRUE},
      {LB_GETITEMDATA, 2, 0, 0x1234},
      {LB_SETITEMDATA, 9, 1, LB_ERR},
      {LB_SETCURSEL, 2, 0, 2},
      {LB_GETCURSEL, 0, 0, 2},
      {LB_GETSEL, 2, 0, 1},
      {LB_GETSEL, 9, 0, LB_ERR},
      {LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("gam"), 0},
      {LB_GETCURSEL, 0, 0, 0},
      {LB_SETCURSEL, static_cast<WPARAM>(-1), 0, LB_ERR},  // clears, and answers LB_ERR
      {LB_GETCURSEL, 0, 0, LB_ERR},
      {LB_SETCURSEL, 4, 0, LB_ERR},
      {LB_SETTOPINDEX, 9, 0, LB_ERR},
      {LB_DELETESTRING, 0, 0, 3},
      {LB_GETITEMDATA, 1, 0, 0x1234},
  };
  for (const Case& c : filled) {
    // The index tells apart rows that send the same message; -1 shows up as a huge unsigned
    // number.
    SCOPED_TRACE(MessageName(c.msg) + " " + std::to_string(c.wParam));
    EXPECT_EQ(SendMessageA(l, c.msg, c.wParam, c.lParam), c.result);
  }
  EXPECT_EQ(Text(l, 0), "Alpha");
  char buf[16] = {};
  // Index 7 is past the three items left, so the request is refused.
  EXPECT_EQ(SendMessageA(l, LB_GETTEXT, 7, reinterpret_cast<LPARAM>(buf)), LB_ERR);
}

TEST_F(ListBoxTest, SortedInsertionIgnoresCaseAndKeepsEqualItemsInOrder) {
  // "Bravo" is added before "bravo" so that their order in the result shows where an equal item
  // goes.
  HWND l = List(LBS_SORT, {"delta", "Bravo", "alpha", "charlie", "bravo"});
  std::vector<std::string> got;
  for (int i = 0; i < 5; ++i) got.push_back(Text(l, i));
  // Ordering by character code would put "Bravo" ahead of "alpha". The two spellings of bravo
  // compare equal, and the later one lands behind the earlier.
  EXPECT_EQ(got, (std::vector<std::string>{"alpha", "Bravo", "bravo", "charlie", "delta"}));
  // LB_ADDSTRING answers where the item went; LB_INSERTSTRING does not sort.
  EXPECT_EQ(SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Charlie2")), 4);
  // The given index wins over LBS_SORT, which leaves "zulu" ahead of "alpha".
  EXPECT_EQ(SendMessageA(l, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zulu")), 0);
  EXPECT_EQ(Text(l, 0), "zulu");
}

// Requests notify nobody; the mouse and keys send LBN_SELCHANGE (with LBS_NOTIFY), a
// double click LBN_DBLCLK, focus LBN_SETFOCUS/LBN_KILLFOCUS.
TEST_F(ListBoxTest, NotificationsProgrammaticAndByInput) {
  HWND l = List(LBS_NOTIFY);
  Record(l);
  // The flags say what is compared: with wparam the value must match too, with sent alone just the
  // message. A WM_COMMAND among these entries would break the match.
  static const Msg kQuiet[] = {{LB_SETCURSEL, sent | wparam, 1},
                               {LB_SELECTSTRING, sent},
                               {LB_DELETESTRING, sent | wparam, 3},
                               {LB_ADDSTRING, sent},
                               {0}};
  SendMessageA(l, LB_SETCURSEL, 1, 0);
  SendMessageA(l, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("thr"));
  // Deleting "four" and adding it again leaves the same four items for the input below, with
  // "three" (2) selected, so the click on item 0 is a real change.
  SendMessageA(l, LB_DELETESTRING, 3, 0);
  SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("four"));
  EXPECT_TRUE(Log().Matches(kQuiet, "requests"));

  // Focus is taken during the press, so LBN_SETFOCUS comes before the release and LBN_SELCHANGE
  // after it. The parent's WM_KILLFOCUS is optional, so the match holds whether or not the parent
  // had the focus.
  static const Msg kClick[] = {{WM_LBUTTONDOWN, sent},
                               {WM_KILLFOCUS, sent | parent | defwinproc | optional},
                               {WM_SETFOCUS, sent | defwinproc},
                               {WM_COMMAND, sent | parent | wparam | defwinproc, Cmd(LBN_SETFOCUS)},
                               {WM_LBUTTONUP, sent},
                               {WM_COMMAND, sent | parent | wparam | defwinproc, Cmd(LBN_SELCHANGE)},
                               {0}};
  Click(l, 0);
  EXPECT_TRUE(Log().Matches(kClick, "click"));
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(GetFocus(), l);

  // From item 0, Down goes to 1, Up back to 0, and the second Up has nowhere to go and so brings
  // no WM_COMMAND. The letter then searches from the item after the current one.
  static const Msg kKeys[] = {{WM_KEYDOWN, sent | wparam, VK_DOWN},
                              {WM_COMMAND, sent | parent | wparam | defwinproc, Cmd(LBN_SELCHANGE)},
                              {WM_KEYDOWN, sent | wparam, VK_UP},
                              {WM_COMMAND, sent | parent | wparam | defwinproc, Cmd(LBN_SELCHANGE)},
                              {WM_KEYDOWN, sent | wparam, VK_UP},  // already at the top: nothing changes
                              {WM_CHAR, sent | wparam, 't'},
                              {WM_COMMAND, sent | parent | wparam | defwinproc, Cmd(LBN_SELCHANGE)},
                              {0}};
  SendMessageA(l, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(l, WM_KEYDOWN, VK_UP, 0);
  SendMessageA(l, WM_KEYDOWN, VK_UP, 0);
  // A sent WM_KEYDOWN does not pass through TranslateMessage, so the character has to be sent
  // separately.
  SendMessageA(l, WM_CHAR, 't', 0);
  EXPECT_TRUE(Log().Matches(kKeys, "keys"));
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 1);  // "two", the next item beginning with t

  // The double click brings LBN_DBLCLK alone: the list already has the focus and item 1 is already
  // current.
  static const Msg kDouble[] = {{WM_LBUTTONDBLCLK, sent},
                                {WM_COMMAND, sent | parent | wparam | defwinproc, Cmd(LBN_DBLCLK)},
                                {0}};
  SendMessageA(l, WM_LBUTTONDBLCLK, MK_LBUTTON, At(l, 1));
  EXPECT_TRUE(Log().Matches(kDouble, "double click"));

  // The list tells its parent about the lost focus before the parent gets its own WM_SETFOCUS.
  static const Msg kKill[] = {{WM_KILLFOCUS, sent},
                              {WM_COMMAND, sent | parent | wparam | defwinproc, Cmd(LBN_KILLFOCUS)},
                              {WM_SETFOCUS, sent | parent},
                              {0}};
  SetFocus(parent_);
  EXPECT_TRUE(Log().Matches(kKill, "focus lost"));

  // Without LBS_NOTIFY only the focus is told.
  HWND quiet = List(0);
  Record(quiet);
  // The click, the End key and the double click all reach the list, yet LBN_SETFOCUS is the one
  // notification expected.
  static const Msg kNoNotify[] = {{WM_LBUTTONDOWN, sent},
                                  {WM_KILLFOCUS, sent | parent | defwinproc | optional},
                                  {WM_SETFOCUS, sent | defwinproc},
                                  {WM_COMMAND, sent | parent | wparam | defwinproc, Cmd(LBN_SETFOCUS)},
                                  {WM_LBUTTONUP, sent},
                                  {WM_KEYDOWN, sent | wparam, VK_END},
                                  {WM_LBUTTONDBLCLK, sent},
                                  {0}};
  Click(quiet, 2);
  SendMessageA(quiet, WM_KEYDOWN, VK_END, 0);
  SendMessageA(quiet, WM_LBUTTONDBLCLK, MK_LBUTTON, At(quiet, 1));
  EXPECT_TRUE(Log().Matches(kNoNotify, "no LBS_NOTIFY"));
  // The click selected 2 and End moved to 3. The double-click message over item 1 did not move the
  // selection.
  EXPECT_EQ(SendMessageA(quiet, LB_GETCURSEL, 0, 0), 3);
}

TEST_F(ListBoxTest, MultipleSelectionToggles) {
  HWND l = List(LBS_MULTIPLESEL | LBS_NOTIFY);
  // LB_SETCURSEL is for single selection and is refused here; the anchor stays at -1 until
  // something sets it.
  EXPECT_EQ(SendMessageA(l, LB_SETCURSEL, 1, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(l, LB_GETANCHORINDEX, 0, 0), -1);
  // Plain clicks toggle one item each, so the second does not clear the first.
  Click(l, 1);
  Click(l, 3);
  EXPECT_EQ(Selected(l), (std::vector<int>{1, 3}));
  // Taking an item out of the selection by input is a cancel.
  Record(l);
  // No focus messages are expected, since the earlier clicks already gave the list the focus.
  static const Msg kToggleOff[] = {{WM_LBUTTONDOWN, sent},
                                   {WM_LBUTTONUP, sent},
                                   {WM_COMMAND, sent | parent | wparam | defwinproc, Cmd(LBN_SELCANCEL)},
                                   {0}};
  Click(l, 1);
  EXPECT_TRUE(Log().Matches(kToggleOff, "toggled off"));
  EXPECT_EQ(Selected(l), (std::vector<int>{3}));
  // Arrows move only the caret; space toggles the caret item.
  SendMessageA(l, WM_KEYDOWN, VK_UP, 0);
  // The last click left the caret at 1, so the first Up reaches 0 and this one stays there.
  SendMessageA(l, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(SendMessageA(l, LB_GETCARETINDEX, 0, 0), 0);
  EXPECT_EQ(Selected(l), (std::vector<int>{3}));
  SendMessageA(l, WM_CHAR, ' ', 0);
  EXPECT_EQ(Selected(l), (std::vector<int>{0, 3}));
  EXPECT_EQ(SendMessageA(l, LB_GETSELCOUNT, 0, 0), 2);
  // Requests: LB_SETSEL moves anchor and caret, -1 applies to all; LB_SELITEMRANGE clamps.
  EXPECT_EQ(SendMessageA(l, LB_SETSEL, FALSE, -1), LB_OKAY);
  // The line before cleared everything, so the result shows this range alone: first 2, last
  // 0xFFFF, cut down to the last item, 3.
  EXPECT_EQ(SendMessageA(l, LB_SELITEMRANGE, TRUE, MAKELPARAM(2, 0xFFFF)), LB_OKAY);
  EXPECT_EQ(Selected(l), (std::vector<int>{2, 3}));
  EXPECT_EQ(SendMessageA(l, LB_SETSEL, TRUE, 0), LB_OKAY);
  EXPECT_EQ(SendMessageA(l, LB_GETANCHORINDEX, 0, 0), 0);
  EXPECT_EQ(SendMessageA(l, LB_GETCARETINDEX, 0, 0), 0);
  EXPECT_EQ(SendMessageA(l, LB_SETSEL, TRUE, 7), LB_ERR);
}

// LBS_NOSEL: input moves through the items without selecting; requests still select.
TEST_F(ListBoxTest, NoSelectionStyle) {
  HWND l = List(LBS_NOSEL | LBS_NOTIFY);
  Record(l);
  Click(l, 1);
  SendMessageA(l, WM_KEYDOWN, VK_DOWN, 0);
  // This query may come before the log is compared because SetUp ignores LB_GETCURSEL; the caret
  // query below has to come after.
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), LB_ERR);
  // Neither the release nor the Down key is followed by LBN_SELCHANGE, as no selection changed.
  static const Msg kNoSel[] = {{WM_LBUTTONDOWN, sent},
                               {WM_KILLFOCUS, sent | parent | defwinproc | optional},
                               {WM_SETFOCUS, sent | defwinproc},
                               {WM_COMMAND, sent | parent | wparam | defwinproc, Cmd(LBN_SETFOCUS)},
                               {WM_LBUTTONUP, sent},
                               {WM_KEYDOWN, sent | wparam, VK_DOWN},
                               {0}};
  EXPECT_TRUE(Log().Matches(kNoSel, "no selection"));
  // The click put the caret on 1 and Down moved it to 2, although nothing was selected.
  EXPECT_EQ(SendMessageA(l, LB_GETCARETINDEX, 0, 0), 2);
  EXPECT_EQ(SendMessageA(l, LB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(SendMessageA(l, LB_GETSEL, 2, 0), 1);
}

TEST_F(ListBoxTest, ExtendedSelectionByShiftAndControl) {
  HWND l = List(LBS_EXTENDEDSEL | LBS_NOTIFY, {"a", "b", "c", "d", "e", "f"});
  Click(l, 1);
  EXPECT_EQ(Selected(l), (std::vector<int>{1}));
  // The plain click on 1 set the anchor, so Shift selects 1 to 3. The Control clicks then toggle 5
  // on and 2 off without touching the rest, and the last plain click replaces everything.
  Click(l, 3, MK_SHIFT);
  EXPECT_EQ(Selected(l), (std::vector<int>{1, 2, 3}));
  Click(l, 5, MK_CONTROL);
  EXPECT_EQ(Selected(l), (std::vector<int>{1, 2, 3, 5}));
  Click(l, 2, MK_CONTROL);
  EXPECT_EQ(Selected(l), (std::vector<int>{1, 3, 5}));
  Click(l, 4);
  EXPECT_EQ(Selected(l), (std::vector<int>{4}));

  // Keys read the Shift and Control state of the message being handled.
  struct KeyCase {
    UINT vk;
    bool shift, control;
    // Selection and caret expected after the key. Each row starts from what the row before left,
    // and the first from the click on item 4, so rows cannot be reordered on their own.
    std::vector<int> selected;
    int caret;
  } keys[] = {
      {VK_DOWN, false, false, {5}, 5},
      {VK_UP, true, false, {4, 5}, 4},        // Shift extends from the anchor (5)
      {VK_UP, true, false, {3, 4, 5}, 3},
      {VK_HOME, false, true, {3, 4, 5}, 0},   // Control moves the caret alone
      {VK_END, true, false, {5}, 5},          // anchor 5 .. caret 5
      {VK_HOME, true, false, {0, 1, 2, 3, 4, 5}, 0},
      {VK_END, false, false, {5}, 5},
  };
  // Injected keys go to the focus window of the foreground thread, so the parent is brought
  // forward and the list focused first; the assertion stops the test if that did not work.
  SetForegroundWindow(parent_);
  Pump();
  SetFocus(l);
  Pump();
  ASSERT_EQ(GetFocus(), l);
  for (const KeyCase& k : keys) {
    SCOPED_TRACE(k.vk);
    // Modifiers go down before the key and up after it, and Pump runs when all are released again.
    // The list therefore has to use the state that belonged to the key message, not the state at
    // the end of the injection.
    if (k.shift) user::InjectKey(VK_SHIFT, true);
    if (k.control) user::InjectKey(VK_CONTROL, true);
    user::InjectKey(k.vk, true);
    user::InjectKey(k.vk, false);
    if (k.control) user::InjectKey(VK_CONTROL, false);
    if (k.shift) user::InjectKey(VK_SHIFT, false);
    Pump();
    EXPECT_EQ(Selected(l), k.selected);
    EXPECT_EQ(SendMessageA(l, LB_GETCARETINDEX, 0, 0), k.caret);
  }
}

// The owner sees every key first with LBS_WANTKEYBOARDINPUT and can take it (-2), let the
// list act (-1) or name the item to act from.
TEST_F(ListBoxTest, WantKeyboardInputAsksTheOwner) {
  HWND l = List(LBS_WANTKEYBOARDINPUT | LBS_NOTIFY);
  SendMessageA(l, LB_SETCURSEL, 0, 0);
  Record(l);
  // WM_VKEYTOITEM carries the key in its low word and the caret index, 0 here, in its high word.
  // It is sent before the list acts, so the selection change follows it.
  static const Msg kAsk[] = {{WM_KEYDOWN, sent | wparam, VK_DOWN},
                             {WM_VKEYTOITEM, sent | parent | wparam | defwinproc, MAKEWPARAM(VK_DOWN, 0)},
                             {WM_COMMAND, sent | parent | wparam | defwinproc, Cmd(LBN_SELCHANGE)},
                             {0}};
  SendMessageA(l, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_TRUE(Log().Matches(kAsk, "WM_VKEYTOITEM"));
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 1);  // the recording parent answered 0: act from item 0
}

TEST_F(ListBoxTest, ScrollsAndMapsPoints) {
  std::vector<const char*> many;
  static std::vector<std::string> names;
  names.clear();
  // All strings are stored before any pointer is taken, because a growing vector moves its strings
  // and would leave earlier c_str() pointers dangling. The vector is static, so it is cleared in
  // case the test runs again in the same process.
  for (int i = 0; i < 30; ++i) names.push_back("item " + std::to_string(i));
  for (const std::string& n : names) many.push_back(n.c_str());
  HWND l = List(WS_VSCROLL | LBS_NOINTEGRALHEIGHT, many, 100);
  int h = static_cast<int>(SendMessageA(l, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(h, 0);
  RECT rc;
  GetClientRect(l, &rc);
  // Counts whole items; a partly visible last line is left out. A client height of 98 with items
  // of 13 would give 7.
  int page = rc.bottom / h;
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(l, SB_VERT, &si));
  // The range ends at the last index, not at the count.
  EXPECT_EQ(si.nMax, 29);
  EXPECT_EQ(si.nPage, static_cast<UINT>(page));
  // LB_SETCURSEL scrolls the item into view; LB_SETTOPINDEX keeps the last page full.
  SendMessageA(l, LB_SETCURSEL, 20, 0);
  // The item becomes the last whole line. With a page of 7 the top is 14, showing 14 to 20.
  EXPECT_EQ(SendMessageA(l, LB_GETTOPINDEX, 0, 0), 20 - page + 1);
  SendMessageA(l, LB_SETTOPINDEX, 29, 0);
  // Item 29 cannot be the top without leaving empty lines. With a page of 7 the top stops at 23,
  // showing 23 to 29.
  EXPECT_EQ(SendMessageA(l, LB_GETTOPINDEX, 0, 0), 30 - page);
  SendMessageA(l, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessageA(l, LB_GETTOPINDEX, 0, 0), 0);
  SendMessageA(l, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(GetScrollPos(l, SB_VERT), 1);
  RECT r{};
  EXPECT_EQ(SendMessageA(l, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)), 0);  // above the top
  // The rectangle is filled in even for an item out of view; the answer 0 says that it is not
  // visible. With item 1 at the top, item 0 lies one height above and item 2 one height below.
  EXPECT_EQ(r.top, -h);
  EXPECT_EQ(SendMessageA(l, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)), 1);
  EXPECT_EQ(r.top, h);
  EXPECT_EQ(SendMessageA(l, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, h + 1)), 2);
  // The high word 1 says the point is outside the client area; the low word is the nearest item,
  // here the top one, 1.
  EXPECT_EQ(SendMessageA(l, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, -5)), MAKELONG(1, 1));
  // Page Down moves to the bottom of the page, then a page on.
  SendMessageA(l, LB_SETCURSEL, 1, 0);
  SendMessageA(l, WM_KEYDOWN, VK_NEXT, 0);
  // The top is 1, so the last whole line is 1 + page - 1. The second Page Down makes that item the
  // top and goes to page + page - 1; with a page of 7 these are 7 and 13.
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), page);
  SendMessageA(l, WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 2 * page - 1);

  // A few items need no bar; without LBS_NOINTEGRALHEIGHT the height is whole items.
  HWND small = List(WS_VSCROLL, {"a", "b"}, 100);
  EXPECT_FALSE(GetWindowLongA(small, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(small, &rc);
  // The height measured on the first list serves here too, as both lists use the same default
  // font.
  EXPECT_EQ(rc.bottom % h, 0);
}

// What OwnerProc was asked, in order of arrival. Repeated draws are kept, so an item painted twice
// would show.
struct OwnerDrawLog {
  std::vector<UINT> drawn;
  std::vector<ULONG_PTR> deleted;
  // Starts at a value that differs from the expected 0, so a list that did not ask would be
  // noticed.
  UINT measuredId = 0xFFFF;
};
// Points at a local of the running test. OwnerProc uses it without checking, so it is set before
// the owner window is created and cleared after that window is destroyed.
OwnerDrawLog* g_owner = nullptr;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      g_owner->measuredId = mis->itemID;
      // The test reads this height back through LB_GETITEMHEIGHT.
      mis->itemHeight = 25;
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (dis->CtlType == ODT_LISTBOX) g_owner->drawn.push_back(dis->itemID);
      FillRect(dis->hDC, &dis->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      return TRUE;
    }
    case WM_DELETEITEM:
      g_owner->deleted.push_back(reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->itemData);
      return TRUE;
    case WM_COMPAREITEM: {
      auto* cis = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
      // Compares the data as unsigned numbers and answers -1, 0 or 1; this alone decides the order
      // of the sorted list.
      return cis->itemData1 < cis->itemData2 ? -1 : cis->itemData1 > cis->itemData2 ? 1 : 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

TEST_F(ListBoxTest, OwnerDrawFixedAsksTheOwner) {
  OwnerDrawLog log;
  g_owner = &log;
  WNDCLASSA wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.lpszClassName = "ListBoxTestOwner";
  RegisterClassA(&wc);
  HWND owner = CreateWindowExA(0, "ListBoxTestOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                               nullptr, nullptr);
  created_.push_back(owner);
  HWND l = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_SORT, 0, 0, 100, 100,
                           owner, reinterpret_cast<HMENU>(static_cast<intptr_t>(kId)), nullptr, nullptr);
  ASSERT_NE(l, nullptr);
  // The owner is asked during creation, while the list is still empty, and for item 0.
  EXPECT_EQ(log.measuredId, 0u);
  EXPECT_EQ(SendMessageA(l, LB_GETITEMHEIGHT, 0, 0), 25);
  // Without LBS_HASSTRINGS the "string" is the item's data, sorted through WM_COMPAREITEM.
  SendMessageA(l, LB_ADDSTRING, 0, 30);
  SendMessageA(l, LB_ADDSTRING, 0, 10);
  SendMessageA(l, LB_ADDSTRING, 0, 20);
  EXPECT_EQ(SendMessageA(l, LB_GETITEMDATA, 0, 0), 10);
  EXPECT_EQ(SendMessageA(l, LB_GETITEMDATA, 2, 0), 30);
  // Searching for the value 20 finds the item at index 1, between 10 and 30.
  EXPECT_EQ(SendMessageA(l, LB_FINDSTRING, static_cast<WPARAM>(-1), 20), 1);
  SendMessageA(l, LB_SETCURSEL, 1, 0);
  UpdateWindow(owner);
  // Adding items and moving the selection only marked areas for painting; the single update then
  // draws each item once, from the top down.
  EXPECT_EQ(log.drawn, (std::vector<UINT>{0, 1, 2}));
  SendMessageA(l, LB_DELETESTRING, 0, 0);
  SendMessageA(l, LB_RESETCONTENT, 0, 0);
  // The deletion reports 10, then the reset reports the remaining items in index order.
  EXPECT_EQ(log.deleted, (std::vector<ULONG_PTR>{10, 20, 30}));
  DestroyWindow(owner);
  g_owner = nullptr;
}

// WM_SETREDRAW FALSE holds painting and the bar back until it is switched on again.
TEST_F(ListBoxTest, SetRedrawHoldsPainting) {
  HWND l = List(WS_VSCROLL | LBS_NOINTEGRALHEIGHT, {});
  // Paints what creation left pending, so the update region checked below can come only from the
  // added items.
  UpdateWindow(parent_);
  SendMessageA(l, WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i < 40; ++i) SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
  RECT upd{};
  EXPECT_FALSE(GetUpdateRect(l, &upd, FALSE));
  EXPECT_FALSE(GetWindowLongA(l, GWL_STYLE) & WS_VSCROLL);
  // Forty items overflow a list 100 pixels high, so switching drawing back on brings both the
  // pending paint and the bar.
  SendMessageA(l, WM_SETREDRAW, TRUE, 0);
  EXPECT_TRUE(GetUpdateRect(l, &upd, FALSE));
  EXPECT_TRUE(GetWindowLongA(l, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(ListBoxTest, PaintsSelectionAndTabStopsAndShowsInTheSpy) {
  // Installed before the window is created, so the window's surface comes from this driver; the
  // previous driver returns after the window is destroyed.
  auto driver = std::make_shared<user::TestDriver>();
  auto previous = user::SetDisplayDriver(driver);
  HWND top = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr, nullptr,
                             nullptr);
  created_.push_back(top);
  HWND l = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT, 10, 10,
                           120, 100, top, reinterpret_cast<HMENU>(static_cast<intptr_t>(kId)), nullptr, nullptr);
  SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a\tb"));
  SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("second"));
  int tabs[] = {40};
  // Succeeds because the list has LBS_USETABSTOPS; without that style the request answers FALSE.
  EXPECT_TRUE(SendMessageA(l, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(tabs)));
  SendMessageA(l, LB_SETCURSEL, 1, 0);
  UpdateWindow(top);
  auto surface = user::WindowSurface(top);
  ASSERT_TRUE(surface);
  RECT r{};
  SendMessageA(l, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  // The surface belongs to the borderless top window, so the list's offset of 10 is added to its
  // client coordinates. The point is near the right edge, clear of the text; the next one lies
  // just below the last item, where the plain background shows.
  EXPECT_EQ(surface->PixelColor(10 + r.right - 3, 10 + r.top + 1), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(surface->PixelColor(10 + r.right - 3, 10 + r.bottom + 1), GetSysColor(COLOR_WINDOW));

  std::string dump = user::SpyDump();
  RECT s0{};
  SendMessageA(l, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&s0));
  // A RECT is treated as two points, hence the 2; a null target window means screen coordinates,
  // which is what the dump prints.
  MapWindowPoints(l, nullptr, reinterpret_cast<POINT*>(&s0), 2);
  // The dump writes the tab as a backslash and a t, so the expected text escapes the backslash.
  std::string item0 = "item[0]=\"a\\tb\"@" + std::to_string(s0.left) + "," + std::to_string(s0.top) + "," +
                      std::to_string(s0.right) + "," + std::to_string(s0.bottom);
  EXPECT_NE(dump.find(" count=2 sel=1 top=0 " + item0 + " item[1]=\"second\"@"), std::string::npos) << dump;
  DestroyWindow(top);
  user::SetDisplayDriver(previous);
}

}  // namespace
}  // namespace usertest
