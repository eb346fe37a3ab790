// The list view: columns, items and subitems; state changes and their notifications
// whether by message or by input; sorting by a callback and selecting by keys; the mouse
// through the UI driver (items, extended selections, header clicks); list mode; and the
// classic look against its display list.
#include <memory>
#include <string>

#include "cc_fixture.h"
#include "gdi/surface.h"
#include "testing/ui_driver.h"
#include "user/spy.h"
#include "user/test_driver.h"

namespace usertest {
namespace {

// The id goes through CreateWindowExA's HMENU parameter, which for a child window holds its
// control id.
constexpr int kListId = 7022;

// Static helpers each wrap one LVM_ message, so they work on a list made by List() as well as on
// one a test creates itself. Lists are children of parent_ unless a test makes its own top window,
// so their notifications arrive in ParentProc and can be compared as Note() entries.
class ListTest : public CcTest {
 protected:
  // A failed creation is reported with EXPECT_NE rather than ASSERT_NE, since the fatal form needs
  // a function returning void.
  HWND List(DWORD style = LVS_REPORT, int w = 360, int h = 200) {
    HWND l = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, parent_,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(kListId)), nullptr, nullptr);
    EXPECT_NE(l, nullptr);
    return l;
  }
  // Returns the index the control chose, which may differ from the one asked for: index 5 on a
  // list with one column gives 1.
  static int AddColumn(HWND list, int index, const char* text, int width, int fmt = LVCFMT_LEFT) {
    LVCOLUMNA c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    c.pszText = const_cast<LPSTR>(text);
    c.cx = width;
    c.fmt = fmt;
    return static_cast<int>(
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&c)));
  }
  // Returns the row the item landed on, or a negative value on failure. The insert message carries
  // only the item's own text and value, so the text for column 1 needs a second message.
  static int AddItem(HWND list, int index, const char* text, LPARAM value, const char* sub = nullptr) {
    LVITEMA it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = index;
    it.pszText = const_cast<LPSTR>(text);
    it.lParam = value;
    int at = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)));
    // The subitem text goes to the returned row, not to the requested one: an insert at 99 into
    // two rows lands at 2, and row 99 would not exist.
    if (sub && at >= 0) {
      LVITEMA s{};
      s.iSubItem = 1;
      s.pszText = const_cast<LPSTR>(sub);
      SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&s));
    }
    return at;
  }
  // The buffer starts empty, so a request that writes nothing reads as "". Longer texts are cut at
  // 255 characters.
  static std::string Text(HWND list, int index, int sub = 0) {
    char buf[256] = "";
    LVITEMA it{};
    it.iSubItem = sub;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it));
    return buf;
  }
  // The 0xFFFF mask asks for every state bit, so a result of 0 means neither selected nor focused.
  static UINT State(HWND list, int index) {
    return static_cast<UINT>(SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(index), 0xFFFF));
  }
  // Only bits set in mask change: state 0 with mask LVIS_SELECTED deselects and leaves the focus
  // alone. Index -1 addresses all items.
  static BOOL SetState(HWND list, int index, UINT state, UINT mask) {
    LVITEMA it{};
    it.state = state;
    it.stateMask = mask;
    return static_cast<BOOL>(
        SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it)));
  }
  // Joins the texts of the selected rows in index order, each ended by ';', so one string
  // comparison checks both which rows are selected and how many.
  static std::string Selected(HWND list) {
    std::string out;
    // LVM_GETNEXTITEM searches after the given index, so starting at -1 includes row 0. The
    // condition itself advances i, and the -1 for "no more" ends the loop.
    for (int i = -1;
         (i = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
      out += Text(list, i) + ";";
    return out;
  }
  // Returns -1 when no item has the focus.
  static int Focused(HWND list) {
    return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  }
  // Channels 0..n-1 with their words in column 1.
  void Fill(HWND list, int n) {
    // Columns come before items because a subitem text needs its column to exist.
    AddColumn(list, 0, "Channel", 200);
    AddColumn(list, 1, "Word", 150);
    // The word is i * 11 in decimal digits after "0x": row 3 gets value 103 and word "0x33". Value
    // and word both identify the row, so a sort that separated them would show.
    for (int i = 0; i < n; ++i)
      AddItem(list, i, ("Ch " + std::to_string(i)).c_str(), 100 + i, ("0x" + std::to_string(i * 11)).c_str());
  }
};

TEST_F(ListTest, ColumnsItemsAndSubitems) {
  HWND list = List();
  EXPECT_EQ(AddColumn(list, 0, "Name", 200), 0);
  EXPECT_EQ(AddColumn(list, 5, "Value", 150, LVCFMT_CENTER), 1);  // past the end: appended
  // The header is a window of its own. Reading column 1 back from it shows that text, width and
  // alignment were passed on, with LVCFMT_CENTER turning up as HDF_CENTER.
  HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(IsWindowVisible(header));
  EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 2);
  char caption[32] = "";
  HDITEMA hd{};
  hd.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
  hd.pszText = caption;
  hd.cchTextMax = sizeof caption;
  ASSERT_TRUE(SendMessageA(header, HDM_GETITEMA, 1, reinterpret_cast<LPARAM>(&hd)));
  EXPECT_STREQ(caption, "Value");
  EXPECT_EQ(hd.cxy, 150);
  EXPECT_EQ(hd.fmt & HDF_JUSTIFYMASK, HDF_CENTER);

  // The newest-first log: each line inserted at 0.
  EXPECT_EQ(AddItem(list, 0, "first", 1, "a"), 0);
  EXPECT_EQ(AddItem(list, 0, "second", 2, "b"), 0);
  EXPECT_EQ(AddItem(list, 99, "third", 3, "c"), 2);  // past the end: appended
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(Text(list, 0), "second");
  // The second insert at 0 pushed "first" down to row 1, and its subitem text moved with it.
  EXPECT_EQ(Text(list, 1, 1), "a");
  EXPECT_EQ(Text(list, 2, 1), "c");
  LVITEMA it{};
  it.mask = LVIF_PARAM;
  it.iItem = 1;
  ASSERT_TRUE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it)));
  EXPECT_EQ(it.lParam, 1);
  it.lParam = 77;
  ASSERT_TRUE(SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it)));
  // Cleared so that the next read has to fill it in; a leftover 77 would pass even if nothing was
  // stored.
  it.lParam = 0;
  SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_EQ(it.lParam, 77);
  // Out of range items and subitems fail; a short buffer gets a terminated prefix.
  it.iItem = 3;
  // Three items make 0 to 2 valid, so 3 is the first index out of range.
  EXPECT_FALSE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it)));
  it.iItem = 0;
  it.iSubItem = 2;
  it.mask = LVIF_TEXT;
  // Two columns make subitems 0 and 1 valid; 2 is one past them.
  EXPECT_FALSE(SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it)));
  char small[4];
  LVITEMA t{};
  t.pszText = small;
  t.cchTextMax = sizeof small;
  // Four bytes hold three characters and the terminator, so "second" becomes "sec". The returned
  // length leaves the terminator out.
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&t)), 3);
  EXPECT_STREQ(small, "sec");

  // Widths: set, autosized to the texts, and through the header's own divider change.
  EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(80, 0)));
  EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 80);
  // LVSCW_AUTOSIZE is negative and MAKELPARAM keeps just its low 16 bits, so the control must read
  // that word as signed.
  EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE, 0)));
  int autoWidth = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0));
  // The exact width depends on the font, so only limits are checked: wide enough for some text,
  // yet narrower than the 200 the column was created with.
  EXPECT_GT(autoWidth, 20);
  EXPECT_LT(autoWidth, 200);
  HDITEMA w{};
  w.mask = HDI_WIDTH;
  w.cxy = 120;
  SendMessageA(header, HDM_SETITEMA, 1, reinterpret_cast<LPARAM>(&w));
  EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 120);
  RECT sub{};
  // The rectangle is input as well as output: top names the subitem and left the part wanted, and
  // the reply overwrites both.
  sub.top = 1;
  sub.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageA(list, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&sub)));
  // Column 1 starts where column 0 ends, and its right edge uses the 120 set through the header,
  // so the layout follows that change too.
  EXPECT_EQ(sub.left, autoWidth);
  EXPECT_EQ(sub.right, autoWidth + 120);

  // The message returns the previous extended style, which is 0 on a new list.
  EXPECT_EQ(SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT), 0);
  EXPECT_EQ(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT);
  EXPECT_TRUE(SendMessageA(list, LVM_DELETECOLUMN, 1, 0));
  EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_EQ(Text(list, 0), "second");
}

TEST_F(ListTest, StateChangesNotifyByMessageAsByInput) {
  HWND list = List();
  // Filled before Record(), so the notifications of these inserts stay out of the log.
  Fill(list, 4);
  Record();
  static const Msg kSelect[] = {Note(LVN_ITEMCHANGING, 1), Note(LVN_ITEMCHANGED, 1), {0}};
  EXPECT_TRUE(SetState(list, 1, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_TRUE(Log().Matches(kSelect, "LVM_SETITEMSTATE"));
  // Setting a state the item already has succeeds but announces nothing.
  static const Msg kNothing[] = {{0}};
  EXPECT_TRUE(SetState(list, 1, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_TRUE(Log().Matches(kNothing, "no change"));
  // Multiple selection keeps both; focus is unique: moving it unfocuses the old item first.
  SetState(list, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  Log().Clear();
  // The old item's pair is nested in the new item's: 3 is asked first, then 2 loses the focus
  // completely, and only then is 3 reported as changed.
  static const Msg kFocus[] = {
      Note(LVN_ITEMCHANGING, 3), Note(LVN_ITEMCHANGING, 2), Note(LVN_ITEMCHANGED, 2), Note(LVN_ITEMCHANGED, 3), {0}};
  SetState(list, 3, LVIS_FOCUSED, LVIS_FOCUSED);
  EXPECT_TRUE(Log().Matches(kFocus, "focus moves"));
  EXPECT_EQ(Focused(list), 3);
  // Selection does not follow the focus: rows 1 and 2 stay selected while row 3 has the focus.
  EXPECT_EQ(Selected(list), "Ch 1;Ch 2;");
  EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 2);
  // A parent refusing LVN_ITEMCHANGING keeps the state.
  Refuse().insert(LVN_ITEMCHANGING);
  EXPECT_FALSE(SetState(list, 0, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(State(list, 0), 0u);
  // The set is static and outlives this step; left filled, it would refuse the state changes that
  // follow.
  Refuse().clear();
  // Index -1 changes every item.
  EXPECT_TRUE(SetState(list, -1, 0, LVIS_SELECTED));
  EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  // The item's own value and text announce their change; subitem texts do not.
  Log().Clear();
  LVITEMA it{};
  it.mask = LVIF_PARAM;
  it.iItem = 0;
  it.lParam = 5;
  SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  LVITEMA sub{};
  sub.iSubItem = 1;
  sub.pszText = const_cast<LPSTR>("0xFF");
  SendMessageA(list, LVM_SETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&sub));
  // One pair only, from the LVM_SETITEMA that changed the value; the subitem text set after it
  // adds nothing.
  static const Msg kValue[] = {Note(LVN_ITEMCHANGING, 0), Note(LVN_ITEMCHANGED, 0), {0}};
  EXPECT_TRUE(Log().Matches(kValue, "value and subitem"));

  // Insertion and deletion.
  static const Msg kInsert[] = {Note(LVN_INSERTITEM, 4), {0}};
  AddItem(list, 4, "Ch 4", 104);
  EXPECT_TRUE(Log().Matches(kInsert, "insert"));
  static const Msg kDelete[] = {Note(LVN_DELETEITEM, 1), {0}};
  EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 1, 0));
  EXPECT_TRUE(Log().Matches(kDelete, "delete"));
  EXPECT_EQ(Focused(list), 2);  // the focus item moved up with its row
  // The parent answers LVN_DELETEALLITEMS with FALSE, so each item is announced as well, from the
  // last to the first. Five items less the one deleted above leave indexes 3 to 0.
  static const Msg kDeleteAll[] = {Note(LVN_DELETEALLITEMS, -1), Note(LVN_DELETEITEM, 3), Note(LVN_DELETEITEM, 2),
                                   Note(LVN_DELETEITEM, 1),      Note(LVN_DELETEITEM, 0), {0}};
  EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_TRUE(Log().Matches(kDeleteAll, "delete all"));
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);

  // A single-selection list deselects the old item as the new one is selected.
  HWND single = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 0, 0, 200, 100,
                                parent_, reinterpret_cast<HMENU>(2), nullptr, nullptr);
  Fill(single, 3);
  SetState(single, 0, LVIS_SELECTED, LVIS_SELECTED);
  Log().Clear();
  // The same nesting as for the focus: 2 is asked, 0 is deselected with its own pair, then 2 is
  // reported.
  static const Msg kSingle[] = {
      Note(LVN_ITEMCHANGING, 2), Note(LVN_ITEMCHANGING, 0), Note(LVN_ITEMCHANGED, 0), Note(LVN_ITEMCHANGED, 2), {0}};
  SetState(single, 2, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_TRUE(Log().Matches(kSingle, "single selection"));
  EXPECT_EQ(Selected(single), "Ch 2;");
}

// Sorted by a callback over the item values, then selected by keys through the queue.
TEST_F(ListTest, SortedByCallbackAndSelectedByKeys) {
  krt::testing::UiDriver ui;
  HWND list = List(LVS_REPORT | LVS_SHOWSELALWAYS);
  Fill(list, 6);
  // The WPARAM is handed to the callback as dir. With -1, values 105 and 100 compare as -1 * (105
  // - 100) = -5, so 105 comes first and the order is descending. The unary plus turns the lambda
  // into a plain function pointer, which the cast needs.
  ASSERT_TRUE(SendMessageA(
      list, LVM_SORTITEMS, static_cast<WPARAM>(-1),
      reinterpret_cast<LPARAM>(+[](LPARAM a, LPARAM b, LPARAM dir) { return static_cast<int>(dir * (a - b)); })));
  std::string order;
  for (const auto& item : krt::testing::UiDriver::ListItems(list)) order += item.texts[0] + "=" + item.texts[1] + ";";
  EXPECT_EQ(order, "Ch 5=0x55;Ch 4=0x44;Ch 3=0x33;Ch 2=0x22;Ch 1=0x11;Ch 0=0x0;");
  EXPECT_EQ(SendMessageA(list, LVM_SORTITEMS, 0, 0), FALSE);  // no callback

  // Keys from the queue go to the window with the focus, so the parent is activated and the list
  // focused before the first press. Recording starts afterwards, which keeps the focus change out
  // of the log.
  krt::testing::UiDriver::Foreground(parent_);
  SetFocus(list);
  Record();
  // The cases run in order on one list, each starting from the selection and focus the last one
  // left, so they cannot be reordered. After the sort row 0 is "Ch 5" and row 5 is "Ch 0":
  // Shift+End from anchor row 1 selects "Ch 4" to "Ch 0", and Ctrl+Space on row 4 then drops "Ch
  // 1".
  struct Case {
    UINT vk;
    unsigned mods;
    const char* selected;
    int focus;
  } cases[] = {
      {VK_DOWN, 0, "Ch 5;", 0},  // nothing focused: the first item
      {VK_DOWN, 0, "Ch 4;", 1},
      {VK_DOWN, krt::testing::UiDriver::kShift, "Ch 4;Ch 3;", 2},
      {VK_END, krt::testing::UiDriver::kShift, "Ch 4;Ch 3;Ch 2;Ch 1;Ch 0;", 5},
      {VK_UP, krt::testing::UiDriver::kControl, "Ch 4;Ch 3;Ch 2;Ch 1;Ch 0;", 4},  // the focus alone moves
      {VK_SPACE, krt::testing::UiDriver::kControl, "Ch 4;Ch 3;Ch 2;Ch 0;", 4},    // toggles the focus item
      {VK_HOME, 0, "Ch 5;", 0},
      {VK_NEXT, 0, "Ch 0;", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.vk << " mods " << c.mods);
    Log().Clear();
    ui.Press(c.vk, c.mods);
    Pump();
    EXPECT_EQ(Selected(list), c.selected);
    EXPECT_EQ(Focused(list), c.focus);
    // LVN_KEYDOWN (sent for the modifier keys too) comes before any change the key makes.
    bool keySeen = false;
    // The entries are walked in the order they arrived. The key code is compared too, so the
    // LVN_KEYDOWN of Shift or Control does not count as the case's own key.
    for (const Recorded& r : Log().Entries()) {
      if (r.wParam == static_cast<WPARAM>(LVN_KEYDOWN) && r.lParam == static_cast<LPARAM>(c.vk)) keySeen = true;
      if (r.wParam == static_cast<WPARAM>(LVN_ITEMCHANGING)) {
        EXPECT_TRUE(keySeen);
      }
    }
    // Catches a key that never arrived, which the check inside the loop would miss if nothing
    // changed.
    EXPECT_TRUE(keySeen);
  }
  // The driver and the spy read the rows back.
  auto items = krt::testing::UiDriver::ListItems(list);
  ASSERT_EQ(items.size(), 6u);
  EXPECT_TRUE(items[5].state & LVIS_SELECTED);
  // Descending order puts "Ch 5" and "Ch 4" before it, hence row 2.
  EXPECT_EQ(krt::testing::UiDriver::FindListItem(list, "Ch 3"), 2);
  std::string dump = user::SpyDump();
  EXPECT_NE(dump.find("col[\"Channel\" 200] col[\"Word\" 150]"), std::string::npos) << dump;
  // State and rectangle depend on screen metrics, so the expected text is built from what the
  // driver read; the spy and the driver must agree on the row.
  char want[128];
  std::snprintf(want, sizeof want, "[5 \"Ch 0\" \"0x0\" state=%04X rect=%d,%d,%d,%d]", items[5].state,
                static_cast<int>(items[5].screen.left), static_cast<int>(items[5].screen.top),
                static_cast<int>(items[5].screen.right), static_cast<int>(items[5].screen.bottom));
  EXPECT_NE(dump.find(want), std::string::npos) << want << "\n" << dump;
}

// The spy's copy of a large list follows its changes once the spy is asked; a destroyed
// list leaves none behind.
TEST_F(ListTest, SpyTextFollowsALargeListWhenItIsWanted) {
  HWND list = List();
  AddColumn(list, 0, "Channel", 200);
  for (int i = 0; i < 300; ++i) AddItem(list, i, ("Row " + std::to_string(i)).c_str(), i);
  std::string dump = user::SpyDump();
  // The space after the number keeps a longer count such as 3000 from matching.
  EXPECT_NE(dump.find("items=300 "), std::string::npos) << dump.substr(0, 300);
  // No subitem text was set, so the state follows the item's text directly. Finding the last row
  // shows that the copy is not cut short.
  EXPECT_NE(dump.find("[299 \"Row 299\" state="), std::string::npos);
  DestroyWindow(list);
  EXPECT_EQ(user::SpyDump().find("\"Row 299\""), std::string::npos);
}

TEST_F(ListTest, MouseSelectsActivatesAndClicksColumns) {
  krt::testing::UiDriver ui;
  HWND list = List();
  Fill(list, 6);
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  krt::testing::UiDriver::Foreground(parent_);
  Record();
  ASSERT_TRUE(ui.ClickListItem(list, 1));
  Pump();
  // Foreground() activated only the parent, so the click first brings the focus to the list. Row 1
  // gains selection and focus in a single pair, and NM_CLICK comes last.
  static const Msg kClick[] = {
      Note(NM_SETFOCUS), Note(LVN_ITEMCHANGING, 1), Note(LVN_ITEMCHANGED, 1), Note(NM_CLICK, 1), {0}};
  EXPECT_TRUE(Log().Matches(kClick, "click"));
  EXPECT_EQ(Selected(list), "Ch 1;");
  ASSERT_TRUE(ui.ClickListItem(list, 3, krt::testing::UiDriver::kControl));
  // Ctrl+click made row 3 the anchor, so Shift+click on 5 selects 3 to 5 and drops row 1, which
  // lies outside that range.
  ASSERT_TRUE(ui.ClickListItem(list, 5, krt::testing::UiDriver::kShift));
  Pump();
  EXPECT_EQ(Selected(list), "Ch 3;Ch 4;Ch 5;");
  ASSERT_TRUE(ui.ClickListItem(list, 0, krt::testing::UiDriver::kControl));
  Pump();
  EXPECT_EQ(Selected(list), "Ch 0;Ch 3;Ch 4;Ch 5;");

  // A double click names the item hit; on empty space, -1 (the selection is dropped by the
  // first click).
  Log().Clear();
  ASSERT_TRUE(ui.DoubleClickListItem(list, 2));
  Pump();
  std::vector<Recorded> got = Log().Entries();
  // Guards the size() - 2 index below. Only the last two entries are compared, since the first
  // click leaves its own notifications before them.
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[got.size() - 2].wParam, static_cast<WPARAM>(NM_DBLCLK));
  EXPECT_EQ(got[got.size() - 2].lParam, 2);
  EXPECT_EQ(got.back().wParam, static_cast<WPARAM>(LVN_ITEMACTIVATE));
  Log().Clear();
  RECT client;
  GetClientRect(list, &client);
  ui.DoubleClick(list, POINT{client.right - 5, client.bottom - 5});
  Pump();
  got = Log().Entries();
  ASSERT_FALSE(got.empty());
  // On empty space NM_DBLCLK is the last entry: with no item hit, no LVN_ITEMACTIVATE follows it.
  EXPECT_EQ(got.back().wParam, static_cast<WPARAM>(NM_DBLCLK));
  EXPECT_EQ(got.back().lParam, -1);
  EXPECT_EQ(Selected(list), "");

  // A right click selects the item under it and reaches the parent, then the context menu.
  Log().Clear();
  ASSERT_TRUE(ui.RightClickListItem(list, 4));
  Pump();
  EXPECT_EQ(Selected(list), "Ch 4;");
  got = Log().Entries();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[got.size() - 2].wParam, static_cast<WPARAM>(NM_RCLICK));
  EXPECT_EQ(got[got.size() - 2].lParam, 4);
  EXPECT_EQ(got.back().message, static_cast<UINT>(WM_CONTEXTMENU));

  // Dragging the divider right of column 0 resizes it (HDN_BEGINTRACK ... HDN_ENDTRACK
  // inside the list view, which follows the header's width).
  HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  RECT cap{};
  SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&cap));
  int y = (cap.top + cap.bottom) / 2;
  // Positions are in the header's client area. Pressing at right - 1 and releasing at right + 29
  // moves the divider by 30, so the width goes from 200 to 230.
  SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cap.right - 1, y));
  // The header holds the capture while dragging, so moves keep reaching it outside its own area;
  // releasing the button must give it up.
  EXPECT_EQ(GetCapture(), header);
  SendMessageA(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(cap.right + 29, y));
  SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(cap.right + 29, y));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 230);

  // A click on a column's caption is LVN_COLUMNCLICK with the column.
  static const Msg kColumn[] = {Note(LVN_COLUMNCLICK, 1), {0}};
  Log().Clear();
  ASSERT_TRUE(ui.ClickListColumn(list, 1));
  Pump();
  EXPECT_TRUE(Log().Matches(kColumn, "column click"));
}

TEST_F(ListTest, ListModeRunsDownColumnsAndScrollsSideways) {
  HWND list = List(LVS_LIST, 200, 100);
  for (int i = 0; i < 40; ++i) AddItem(list, i, ("Item " + std::to_string(i)).c_str(), i);
  // Holds for a hidden header and for none at all, since a null window is not visible either.
  EXPECT_FALSE(IsWindowVisible(reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0))));
  // In list mode the columns share one width, so this sets the step between them to 60.
  SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(60, 0));
  auto bounds = [&](int i) {
    RECT rc{};
    rc.left = LVIR_BOUNDS;
    SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rc));
    return rc;
  };
  // Rows per column are the whole item heights that fit the client area. A horizontal scroll bar
  // takes part of that height, hence the second count: with 16-pixel rows and a 16-pixel bar, 100
  // / 16 = 6 becomes 84 / 16 = 5.
  int rows = static_cast<int>(100 / (bounds(0).bottom - bounds(0).top));
  if (GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL) {
    RECT client;
    GetClientRect(list, &client);
    rows = static_cast<int>(client.bottom / (bounds(0).bottom - bounds(0).top));
  }
  // With a single row per column, item 1 would start the next column and the checks below would
  // not apply.
  ASSERT_GT(rows, 1);
  EXPECT_EQ(bounds(1).left, bounds(0).left);
  EXPECT_EQ(bounds(1).top, bounds(0).bottom);
  // The item numbered rows is the first that no longer fits the first column, so it sits at the
  // top of the second.
  EXPECT_EQ(bounds(rows).left, 60);
  EXPECT_EQ(bounds(rows).top, 0);
  EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL);
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, 0, LVNI_TORIGHT), rows);
  // Keys move across columns; the view follows.
  SetState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // Sent straight to the list, so the key is handled by the time the call returns and no Pump() is
  // needed.
  SendMessageA(list, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(Focused(list), rows);
  SendMessageA(list, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(Focused(list), 39);
  EXPECT_GT(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 0);
  // Read after VK_END, because scrolling shifts the rectangles. The centre of this one must then
  // hit item 39 again.
  RECT last = bounds(39);
  RECT client;
  GetClientRect(list, &client);
  EXPECT_LE(last.right, client.right);
  LVHITTESTINFO ht{};
  ht.pt = POINT{(last.left + last.right) / 2, (last.top + last.bottom) / 2};
  EXPECT_EQ(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)), 39);
}

// Report mode with full-row selection and grid lines: the header's captions, the selected
// row's highlight across every column, subitem texts in their cells, and the grid.
TEST_F(ListTest, PaintingMatchesItsDisplayList) {
  auto driver = std::make_shared<user::TestDriver>();
  // The test driver is installed before the windows are created; the old one is kept so that it
  // can be put back at the end.
  auto previous = user::SetDisplayDriver(driver);
  // A popup without a frame, with the list at its origin: list coordinates equal those of the
  // surface, so item rectangles can be used on it unconverted.
  HWND top =
      CreateWindowExA(0, kCcParentClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 150, nullptr, nullptr, nullptr, nullptr);
  created_.push_back(top);
  HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 300,
                              150, top, reinterpret_cast<HMENU>(1), nullptr, nullptr);
  AddColumn(list, 0, "Channel", 120);
  AddColumn(list, 1, "Word", 100, LVCFMT_RIGHT);
  for (int i = 0; i < 3; ++i)
    AddItem(list, i, ("Ch " + std::to_string(i)).c_str(), i, ("W" + std::to_string(i)).c_str());
  // A mask of 0 means that all extended styles are set as given.
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  SetFocus(list);
  SetState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  auto surface = user::WindowSurface(top);
  ASSERT_TRUE(surface);
  // Emptied just before the update, so the records looked at below come from that paint alone.
  surface->ClearDisplayList();
  UpdateWindow(top);
  std::vector<gdi::DrawRecord> listRecords = surface->DisplayList();
  // The text's whole bounds must lie inside the area, so text spilling into a neighbouring cell
  // does not count.
  auto drawnIn = [&](const std::string& text, const RECT& area) {
    for (const gdi::DrawRecord& rec : listRecords)
      if (rec.op == "DrawText" && rec.text == text && rec.bounds.left >= area.left && rec.bounds.right <= area.right &&
          rec.bounds.top >= area.top && rec.bounds.bottom <= area.bottom)
        return true;
    return false;
  };
  HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  RECT cap{};
  SendMessageA(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&cap));
  // The header has its own origin, so its rectangle is converted to the top window, as two points.
  MapWindowPoints(header, top, reinterpret_cast<POINT*>(&cap), 2);
  EXPECT_TRUE(drawnIn("Word", cap));
  for (int i = 0; i < 3; ++i) {
    RECT cell{};
    cell.top = 1;
    cell.left = LVIR_BOUNDS;
    SendMessageA(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&cell));
    EXPECT_TRUE(drawnIn("W" + std::to_string(i), cell)) << i;
  }
  RECT row{};
  row.left = LVIR_BOUNDS;
  SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  int mid = (row.top + row.bottom) / 2;
  // Highlighted across both columns (inside the focus rectangle's dots); not beyond them.
  EXPECT_EQ(surface->PixelColor(60, mid), GetSysColor(COLOR_HIGHLIGHT));
  // Column 0 spans 0 to 120 and column 1 spans 120 to 220, so 60 and 130 fall in one each and 250
  // lies past both.
  EXPECT_EQ(surface->PixelColor(130, mid), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(surface->PixelColor(250, mid), GetSysColor(COLOR_WINDOW));
  RECT row0{};
  row0.left = LVIR_BOUNDS;
  SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row0));
  EXPECT_EQ(surface->PixelColor(60, (row0.top + row0.bottom) / 2), GetSysColor(COLOR_WINDOW));
  // Grid lines: below each row and right of each column.
  EXPECT_EQ(surface->PixelColor(250, row0.bottom - 1), GetSysColor(COLOR_BTNFACE));
  // 119 is the last pixel of the 120-wide column 0.
  EXPECT_EQ(surface->PixelColor(119, (row0.top + row0.bottom) / 2), GetSysColor(COLOR_BTNFACE));
  // The header's captions are raised buttons on the face colour.
  EXPECT_EQ(surface->PixelColor(cap.left + 3, cap.top + 3), GetSysColor(COLOR_BTNFACE));
  DestroyWindow(list);
  // The driver setting outlasts this test, so the previous one is restored for those that follow.
  user::SetDisplayDriver(previous);
}

}  // namespace
}  // namespace usertest
