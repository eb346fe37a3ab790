// The tree view: items and navigation, the notifications of messages, keys and the mouse
// in Windows' order, deletion, scrolling, the UI driver on a tree of three levels, and
// its classic look against its display list.
#include <cstdio>
#include <memory>
#include <string>

#include "cc_fixture.h"
#include "gdi/surface.h"
#include "testing/ui_driver.h"
#include "user/spy.h"
#include "user/test_driver.h"

namespace usertest {
namespace {

constexpr int kTreeId = 4101;

class TreeTest : public CcTest {
 protected:
  HWND Tree(DWORD style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, int w = 200, int h = 150) {
    HWND t = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, parent_,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(kTreeId)), nullptr, nullptr);
    EXPECT_NE(t, nullptr);
    return t;
  }
  static HTREEITEM Add(HWND tree, HTREEITEM parent, const char* text, LPARAM value = 0, HTREEITEM after = TVI_LAST,
                       int image = 0) {
    TVINSERTSTRUCTA is{};
    is.hParent = parent;
    is.hInsertAfter = after;
    is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    is.item.pszText = const_cast<LPSTR>(text);
    is.item.lParam = value;
    is.item.iImage = image;
    is.item.iSelectedImage = image;
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&is)));
  }
  static HTREEITEM Next(HWND tree, UINT code, HTREEITEM item = nullptr) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  static std::string Text(HWND tree, HTREEITEM item) {
    if (!item) return "(none)";
    char buf[256] = "";
    TVITEMA tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = buf;
    tv.cchTextMax = sizeof buf;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    return buf;
  }
  static UINT State(HWND tree, HTREEITEM item) {
    return static_cast<UINT>(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), 0xFFFF));
  }

  // Board > Module 1 > Channel A, Channel B; Board > Module 2; Other.
  void Fill(HWND tree) {
    board_ = Add(tree, TVI_ROOT, "Board", 1);
    module1_ = Add(tree, board_, "Module 1", 2);
    channelA_ = Add(tree, module1_, "Channel A", 3);
    channelB_ = Add(tree, module1_, "Channel B", 4);
    module2_ = Add(tree, board_, "Module 2", 5);
    other_ = Add(tree, TVI_ROOT, "Other", 6);
  }

  HTREEITEM board_{}, module1_{}, channelA_{}, channelB_{}, module2_{}, other_{};
};

TEST_F(TreeTest, ItemsNavigationAndSorting) {
  HWND tree = Tree();
  Fill(tree);
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 6);
  struct Case {
    UINT code;
    HTREEITEM from;
    HTREEITEM want;
  } cases[] = {
      {TVGN_ROOT, nullptr, board_},        {TVGN_NEXT, board_, other_},
      {TVGN_PREVIOUS, other_, board_},     {TVGN_PREVIOUS, board_, nullptr},
      {TVGN_PARENT, channelB_, module1_},  {TVGN_PARENT, board_, nullptr},
      {TVGN_CHILD, module1_, channelA_},   {TVGN_CHILD, channelA_, nullptr},
      {TVGN_CHILD, nullptr, board_},       {TVGN_FIRSTVISIBLE, nullptr, board_},
      {TVGN_NEXTVISIBLE, board_, other_},  {TVGN_PREVIOUSVISIBLE, other_, board_},
      {TVGN_LASTVISIBLE, nullptr, other_}, {TVGN_CARET, nullptr, nullptr},
      {TVGN_DROPHILITE, nullptr, nullptr}, {TVGN_NEXTVISIBLE, channelA_, nullptr},  // hidden
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " from " << Text(tree, c.from));
    EXPECT_EQ(Next(tree, c.code, c.from), c.want);
  }
  // Expanded, the children are rows too.
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(board_));
  EXPECT_EQ(Next(tree, TVGN_NEXTVISIBLE, board_), module1_);
  EXPECT_EQ(Next(tree, TVGN_NEXTVISIBLE, module1_), module2_);
  EXPECT_EQ(Next(tree, TVGN_LASTVISIBLE), other_);

  // Item data, children and states read back; unknown handles fail.
  TVITEMA tv{};
  tv.mask = TVIF_PARAM | TVIF_CHILDREN | TVIF_STATE | TVIF_HANDLE;
  tv.hItem = module1_;
  tv.stateMask = TVIS_EXPANDED;
  ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv)));
  EXPECT_EQ(tv.lParam, 2);
  EXPECT_EQ(tv.cChildren, 1);
  EXPECT_EQ(tv.state, 0u);
  tv.hItem = reinterpret_cast<HTREEITEM>(0x1234);
  EXPECT_FALSE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv)));
  TVITEMA set{};
  set.mask = TVIF_TEXT | TVIF_IMAGE;
  set.hItem = other_;
  set.pszText = const_cast<LPSTR>("Renamed");
  set.iImage = 3;
  ASSERT_TRUE(SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&set)));
  EXPECT_EQ(Text(tree, other_), "Renamed");
  // A short buffer gets a terminated prefix.
  char small[4];
  tv = TVITEMA{};
  tv.mask = TVIF_TEXT;
  tv.hItem = module2_;
  tv.pszText = small;
  tv.cchTextMax = sizeof small;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
  EXPECT_STREQ(small, "Mod");

  // TVI_FIRST and TVI_SORT (case-blind) place new items; TVM_SORTCHILDREN sorts by text and
  // TVM_SORTCHILDRENCB by the callback's order of the values.
  HTREEITEM sorted = Add(tree, board_, "module 15", 10, TVI_SORT);
  EXPECT_EQ(Next(tree, TVGN_PREVIOUS, sorted), module1_);
  HTREEITEM first = Add(tree, board_, "Zeta", 9, TVI_FIRST);
  EXPECT_EQ(Next(tree, TVGN_CHILD, board_), first);
  EXPECT_TRUE(SendMessageA(tree, TVM_SORTCHILDREN, FALSE, reinterpret_cast<LPARAM>(board_)));
  std::string order;
  for (HTREEITEM i = Next(tree, TVGN_CHILD, board_); i; i = Next(tree, TVGN_NEXT, i)) order += Text(tree, i) + ";";
  EXPECT_EQ(order, "Module 1;module 15;Module 2;Zeta;");
  TVSORTCB cb{};
  cb.hParent = board_;
  cb.lpfnCompare = [](LPARAM a, LPARAM b, LPARAM) { return a > b ? -1 : a < b ? 1 : 0; };
  EXPECT_TRUE(SendMessageA(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&cb)));
  EXPECT_EQ(Next(tree, TVGN_CHILD, board_), sorted);  // value 10 first

  // LPSTR_TEXTCALLBACK: the parent supplies the text when it is read or drawn.
  OnNotify() = [](const NMHDR* hdr) {
    if (hdr->code != TVN_GETDISPINFOA) return;
    auto* di = const_cast<NMTVDISPINFOA*>(reinterpret_cast<const NMTVDISPINFOA*>(hdr));
    if (di->item.mask & TVIF_TEXT)
      std::snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "Value %d",
                    static_cast<int>(di->item.lParam));
  };
  TVINSERTSTRUCTA is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_PARAM;
  is.item.pszText = LPSTR_TEXTCALLBACKA;
  is.item.lParam = 42;
  HTREEITEM dynamic =
      reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&is)));
  EXPECT_EQ(Text(tree, dynamic), "Value 42");
}

TEST_F(TreeTest, MessagesNotifyAsWindowsDoes) {
  HWND tree = Tree();
  Fill(tree);
  Record();
  // TVM_SELECTITEM notifies with TVC_UNKNOWN; selecting the selected item again does not.
  static const Msg kSelect[] = {Note(TVN_SELCHANGINGA, TVC_UNKNOWN), Note(TVN_SELCHANGEDA, TVC_UNKNOWN), {0}};
  EXPECT_TRUE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(board_)));
  EXPECT_TRUE(Log().Matches(kSelect, "TVM_SELECTITEM"));
  EXPECT_EQ(Next(tree, TVGN_CARET), board_);
  EXPECT_EQ(State(tree, board_) & TVIS_SELECTED, static_cast<UINT>(TVIS_SELECTED));
  static const Msg kNothing[] = {{0}};
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(board_));
  EXPECT_TRUE(Log().Matches(kNothing, "same item again"));

  // A parent that refuses TVN_SELCHANGING keeps the selection where it is.
  Refuse().insert(TVN_SELCHANGINGA);
  static const Msg kRefused[] = {Note(TVN_SELCHANGINGA, TVC_UNKNOWN), {0}};
  EXPECT_FALSE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(other_)));
  EXPECT_TRUE(Log().Matches(kRefused, "refused"));
  EXPECT_EQ(Next(tree, TVGN_CARET), board_);
  Refuse().clear();

  // TVM_EXPAND notifies an item's first expansion only; later expansions and every collapse
  // by message are silent. A leaf does not expand.
  static const Msg kFirstExpand[] = {Note(TVN_ITEMEXPANDINGA, TVE_EXPAND), Note(TVN_ITEMEXPANDEDA, TVE_EXPAND), {0}};
  EXPECT_TRUE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(board_)));
  EXPECT_TRUE(Log().Matches(kFirstExpand, "first TVM_EXPAND"));
  EXPECT_FALSE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(board_)));
  EXPECT_TRUE(SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(board_)));
  EXPECT_FALSE(SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(board_)));
  EXPECT_TRUE(SendMessageA(tree, TVM_EXPAND, TVE_TOGGLE, reinterpret_cast<LPARAM>(board_)));
  EXPECT_FALSE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(other_)));
  EXPECT_TRUE(Log().Matches(kNothing, "later TVM_EXPANDs"));
  EXPECT_EQ(State(tree, board_) & (TVIS_EXPANDED | TVIS_EXPANDEDONCE),
            static_cast<UINT>(TVIS_EXPANDED | TVIS_EXPANDEDONCE));

  // Selecting a hidden item expands its parents silently; TVM_GETITEMRECT then finds it.
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(channelB_));
  EXPECT_TRUE(Log().Matches(kSelect, "select a hidden item"));
  EXPECT_TRUE(State(tree, module1_) & TVIS_EXPANDED);
  RECT rc{};
  *reinterpret_cast<HTREEITEM*>(&rc) = channelB_;
  EXPECT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rc)));
  TVHITTESTINFO ht{};
  ht.pt = POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht))), channelB_);
  EXPECT_EQ(ht.flags, static_cast<UINT>(TVHT_ONITEMLABEL));
  // Collapsing an ancestor of the selection moves it to that ancestor.
  static const Msg kCollapse[] = {Note(TVN_SELCHANGINGA, TVC_UNKNOWN), Note(TVN_SELCHANGEDA, TVC_UNKNOWN), {0}};
  SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(module1_));
  EXPECT_TRUE(Log().Matches(kCollapse, "collapse around the selection"));
  EXPECT_EQ(Next(tree, TVGN_CARET), module1_);
}

TEST_F(TreeTest, KeysSelectAndExpandWithTheirNotifications) {
  HWND tree = Tree();
  Fill(tree);
  Record();
  // Gaining the focus with nothing selected selects the first item shown.
  static const Msg kFocus[] = {
      Note(TVN_SELCHANGINGA, TVC_UNKNOWN), Note(TVN_SELCHANGEDA, TVC_UNKNOWN), Note(NM_SETFOCUS), {0}};
  SetFocus(tree);
  EXPECT_TRUE(Log().Matches(kFocus, "focus"));
  EXPECT_EQ(Next(tree, TVGN_CARET), board_);

  static const Msg kExpand[] = {
      Note(TVN_KEYDOWN, VK_RIGHT), Note(TVN_ITEMEXPANDINGA, TVE_EXPAND), Note(TVN_ITEMEXPANDEDA, TVE_EXPAND), {0}};
  static const Msg kCollapse[] = {
      Note(TVN_KEYDOWN, VK_LEFT), Note(TVN_ITEMEXPANDINGA, TVE_COLLAPSE), Note(TVN_ITEMEXPANDEDA, TVE_COLLAPSE), {0}};
  struct Case {
    UINT vk;
    const char* selected;  // afterwards
    const Msg* seq;        // null: a keyboard selection change
  } cases[] = {
      {VK_RIGHT, "Board", kExpand},                                       // expands
      {VK_RIGHT, "Module 1", nullptr},                                    // goes to the first child
      {VK_DOWN, "Module 2", nullptr},                                     // Module 1 is collapsed
      {VK_UP, "Module 1", nullptr},     {VK_RIGHT, "Module 1", nullptr},  // expands (checked below)
      {VK_END, "Other", nullptr},       {VK_HOME, "Board", nullptr},
      {VK_LEFT, "Board", kCollapse},    {VK_MULTIPLY, "Board", nullptr},  // expands the subtree
      {VK_DOWN, "Module 1", nullptr},   {VK_DOWN, "Channel A", nullptr},
      {VK_BACK, "Module 1", nullptr},                                 // to the parent
      {VK_LEFT, "Module 1", kCollapse}, {VK_LEFT, "Board", nullptr},  // collapsed: to the parent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.vk << " to " << c.selected);
    std::string before = Text(tree, Next(tree, TVGN_CARET));
    Log().Clear();
    SendMessageA(tree, WM_KEYDOWN, c.vk, 0);
    EXPECT_EQ(Text(tree, Next(tree, TVGN_CARET)), c.selected);
    if (c.seq) {
      EXPECT_TRUE(Log().Matches(c.seq, "key"));
    } else if (before != c.selected) {
      const Msg seq[] = {Note(TVN_KEYDOWN, static_cast<LPARAM>(c.vk)),
                         Note(TVN_SELCHANGINGA, TVC_BYKEYBOARD),
                         Note(TVN_SELCHANGEDA, TVC_BYKEYBOARD),
                         {0}};
      EXPECT_TRUE(Log().Matches(seq, "key"));
    }
  }
  // '*' expanded everything under Board.
  EXPECT_TRUE(State(tree, board_) & TVIS_EXPANDED);
  static const Msg kReturn[] = {Note(TVN_KEYDOWN, VK_RETURN), Note(NM_RETURN), {0}};
  Log().Clear();
  SendMessageA(tree, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(Log().Matches(kReturn, "Enter"));
  static const Msg kKill[] = {Note(NM_KILLFOCUS), {0}};
  SetFocus(parent_);
  EXPECT_TRUE(Log().Matches(kKill, "focus lost"));
  EXPECT_EQ(SendMessageA(tree, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(TreeTest, DeletionNotifiesChildrenFirstAndMovesTheSelection) {
  HWND tree = Tree();
  Fill(tree);
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(channelA_));
  Record();
  // The selection moves on (to the next sibling) before the subtree goes, children first.
  static const Msg kDelete[] = {Note(TVN_SELCHANGINGA, TVC_UNKNOWN),
                                Note(TVN_SELCHANGEDA, TVC_UNKNOWN),
                                Note(TVN_DELETEITEMA, 3),
                                Note(TVN_DELETEITEMA, 4),
                                Note(TVN_DELETEITEMA, 2),
                                {0}};
  EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(module1_)));
  EXPECT_TRUE(Log().Matches(kDelete, "delete Module 1"));
  EXPECT_EQ(Next(tree, TVGN_CARET), module2_);
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 3);
  EXPECT_FALSE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(module1_)));  // gone
  // TVI_ROOT deletes everything without selection notifications.
  static const Msg kAll[] = {Note(TVN_DELETEITEMA, 5), Note(TVN_DELETEITEMA, 1), Note(TVN_DELETEITEMA, 6), {0}};
  EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  EXPECT_TRUE(Log().Matches(kAll, "delete all"));
  EXPECT_EQ(Next(tree, TVGN_CARET), nullptr);
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 0);
  // Destroying the window deletes the items left, each notified.
  Add(tree, TVI_ROOT, "Last", 7);
  static const Msg kDestroy[] = {Note(TVN_DELETEITEMA, 7), {0}};
  DestroyWindow(tree);
  EXPECT_TRUE(Log().Matches(kDestroy, "destroy"));
}

TEST_F(TreeTest, ScrollBarsFollowTheRows) {
  HWND tree = Tree(TVS_HASLINES, 150, 100);
  for (int i = 0; i < 30; ++i) Add(tree, TVI_ROOT, ("Item " + std::to_string(i)).c_str(), i);
  EXPECT_TRUE(GetWindowLongA(tree, GWL_STYLE) & WS_VSCROLL);
  int page = static_cast<int>(SendMessageA(tree, TVM_GETVISIBLECOUNT, 0, 0));
  ASSERT_GT(page, 0);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(tree, SB_VERT, &si));
  EXPECT_EQ(si.nMax, 29);
  EXPECT_EQ(si.nPage, static_cast<UINT>(page));
  SendMessageA(tree, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(Text(tree, Next(tree, TVGN_FIRSTVISIBLE)), "Item " + std::to_string(page));
  EXPECT_EQ(GetScrollPos(tree, SB_VERT), page);
  // Selecting the last item scrolls it into view at the bottom.
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Next(tree, TVGN_LASTVISIBLE)));
  EXPECT_EQ(Text(tree, Next(tree, TVGN_FIRSTVISIBLE)), "Item " + std::to_string(30 - page));
  SendMessageA(tree, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(Text(tree, Next(tree, TVGN_FIRSTVISIBLE)), "Item 0");
  // TVM_ENSUREVISIBLE answers nonzero only when it scrolled without expanding.
  HTREEITEM item20 = Next(tree, TVGN_LASTVISIBLE);
  for (int i = 29; i > 20; --i) item20 = Next(tree, TVGN_PREVIOUS, item20);
  EXPECT_TRUE(SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item20)));
  EXPECT_FALSE(SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item20)));  // already shown
  HTREEITEM child = Add(tree, item20, "Child", 99);
  SendMessageA(tree, WM_VSCROLL, SB_TOP, 0);
  EXPECT_FALSE(SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(child)));  // expanded Item 20
  EXPECT_TRUE(State(tree, item20) & TVIS_EXPANDED);
  // Emptied, the bar goes away.
  SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  EXPECT_FALSE(GetWindowLongA(tree, GWL_STYLE) & WS_VSCROLL);
}

// Through the UI driver, by mouse only: the button expands, a double click selects and
// expands, a right click reaches the parent, which finds the item under the cursor.
TEST_F(TreeTest, DriverExpandsSelectsAndDoubleClicksThreeLevels) {
  krt::testing::UiDriver ui;
  HWND tree = Tree();
  Fill(tree);
  krt::testing::UiDriver::Foreground(parent_);
  Record();
  ASSERT_FALSE(ui.ClickTreeItem(tree, "Module 1"));  // not shown yet
  ASSERT_TRUE(ui.ClickTreeButton(tree, "Board"));
  Pump();
  // The click, the button's expansion, then the focus (which selects the first item).
  static const Msg kButton[] = {Note(NM_CLICK),
                                Note(TVN_ITEMEXPANDINGA, TVE_EXPAND),
                                Note(TVN_ITEMEXPANDEDA, TVE_EXPAND),
                                Note(TVN_SELCHANGINGA, TVC_UNKNOWN),
                                Note(TVN_SELCHANGEDA, TVC_UNKNOWN),
                                Note(NM_SETFOCUS),
                                {0}};
  EXPECT_TRUE(Log().Matches(kButton, "button click"));

  ASSERT_TRUE(ui.DoubleClickTreeItem(tree, "Board\\Module 1"));
  Pump();
  static const Msg kDouble[] = {Note(NM_CLICK),
                                Note(TVN_SELCHANGINGA, TVC_BYMOUSE),
                                Note(TVN_SELCHANGEDA, TVC_BYMOUSE),
                                Note(NM_DBLCLK),
                                Note(TVN_ITEMEXPANDINGA, TVE_EXPAND),
                                Note(TVN_ITEMEXPANDEDA, TVE_EXPAND),
                                {0}};
  EXPECT_TRUE(Log().Matches(kDouble, "double click"));
  EXPECT_EQ(Next(tree, TVGN_CARET), module1_);

  ASSERT_TRUE(ui.ClickTreeItem(tree, "Board\\Module 1\\Channel B"));
  Pump();
  EXPECT_EQ(Next(tree, TVGN_CARET), channelB_);

  // A parent's usual answer to NM_RCLICK: hit-test at the cursor; the selection stays.
  HTREEITEM hit = nullptr;
  OnNotify() = [&](const NMHDR* hdr) {
    if (hdr->code != NM_RCLICK) return;
    TVHITTESTINFO ht{};
    GetCursorPos(&ht.pt);
    ScreenToClient(tree, &ht.pt);
    hit = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)));
  };
  Log().Clear();
  ASSERT_TRUE(ui.RightClickTreeItem(tree, "Channel A"));
  Pump();
  const Msg kRight[] = {
      Note(NM_RCLICK), {WM_CONTEXTMENU, sent | parent | wparam, reinterpret_cast<WPARAM>(tree)}, {0}};
  EXPECT_TRUE(Log().Matches(kRight, "right click"));
  EXPECT_EQ(hit, channelA_);
  EXPECT_EQ(Next(tree, TVGN_CARET), channelB_);

  // The driver and the spy see the items with their states and screen rectangles.
  auto items = krt::testing::UiDriver::TreeItems(tree);
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[3].text, "Channel B");
  EXPECT_EQ(items[3].level, 2);
  EXPECT_TRUE(items[3].shown);
  EXPECT_TRUE(items[3].state & TVIS_SELECTED);
  EXPECT_EQ(items[5].text, "Other");
  std::string dump = user::SpyDump();
  char want[128];
  std::snprintf(want, sizeof want, "[2 \"Channel B\" state=%04X rect=%d,%d,%d,%d]", items[3].state,
                static_cast<int>(items[3].screen.left), static_cast<int>(items[3].screen.top),
                static_cast<int>(items[3].screen.right), static_cast<int>(items[3].screen.bottom));
  EXPECT_NE(dump.find(want), std::string::npos) << want << "\n" << dump;
}

// The spy's copy of the items is made when the thread dumps the spy or waits, once for any
// number of changes, large trees included; a tree destroyed in between leaves nothing behind.
TEST_F(TreeTest, SpyTextFollowsEveryChangeWhenItIsWanted) {
  HWND tree = Tree();
  Fill(tree);
  EXPECT_NE(user::SpyDump().find("items=6 [0 \"Board\""), std::string::npos);
  for (int i = 0; i < 300; ++i) Add(tree, other_, ("Item " + std::to_string(i)).c_str());
  std::string dump = user::SpyDump();
  EXPECT_NE(dump.find("items=306 "), std::string::npos) << dump.substr(0, 300);
  EXPECT_NE(dump.find("[1 \"Item 299\" state="), std::string::npos);
  TVITEMA set{};
  set.mask = TVIF_TEXT;
  set.hItem = board_;
  set.pszText = const_cast<LPSTR>("Carrier");
  SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&set));
  Pump();  // the queue goes idle
  EXPECT_NE(user::SpyDump().find("items=306 [0 \"Carrier\""), std::string::npos);

  HWND gone = Tree();
  Add(gone, TVI_ROOT, "Gone");
  DestroyWindow(gone);
  EXPECT_EQ(user::SpyDump().find("\"Gone\""), std::string::npos);
}

// The classic look: the highlighted label of the focused selection, the boxed button with
// its sign, dotted lines and the images, each where the display list says it drew them.
TEST_F(TreeTest, PaintingMatchesItsDisplayList) {
  auto driver = std::make_shared<user::TestDriver>();
  auto previous = user::SetDisplayDriver(driver);
  HWND top =
      CreateWindowExA(0, kCcParentClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 220, 160, nullptr, nullptr, nullptr, nullptr);
  created_.push_back(top);
  HWND tree =
      CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0,
                      0, 220, 160, top, reinterpret_cast<HMENU>(1), nullptr, nullptr);
  // Two 16x16 images: solid red and solid blue.
  HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP strip = CreateCompatibleBitmap(screen, 32, 16);
  HGDIOBJ old = SelectObject(mem, strip);
  RECT red{0, 0, 16, 16}, blue{16, 0, 32, 16};
  HBRUSH r = CreateSolidBrush(RGB(255, 0, 0)), b = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(mem, &red, r);
  FillRect(mem, &blue, b);
  SelectObject(mem, old);
  DeleteObject(r);
  DeleteObject(b);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  ASSERT_EQ(ImageList_Add(il, strip, nullptr), 0);
  DeleteObject(strip);
  SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(il));
  Fill(tree);
  TVITEMA img{};
  img.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  img.hItem = module1_;
  img.iImage = img.iSelectedImage = 1;
  SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&img));
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(board_));
  SetFocus(tree);
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(module1_));
  auto surface = user::WindowSurface(top);
  ASSERT_TRUE(surface);
  surface->ClearDisplayList();
  UpdateWindow(top);
  std::vector<gdi::DrawRecord> list = surface->DisplayList();

  auto rectOf = [&](HTREEITEM item, bool label) {
    RECT rc{};
    *reinterpret_cast<HTREEITEM*>(&rc) = item;
    EXPECT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, label, reinterpret_cast<LPARAM>(&rc)));
    return rc;
  };
  // Each label's text was drawn inside its label rectangle.
  for (HTREEITEM item : {board_, module1_, module2_, other_}) {
    RECT label = rectOf(item, true);
    bool found = false;
    for (const gdi::DrawRecord& rec : list)
      if (rec.op == "DrawText" && rec.text == Text(tree, item) && rec.bounds.left >= label.left &&
          rec.bounds.right <= label.right && rec.bounds.top >= label.top && rec.bounds.bottom <= label.bottom)
        found = true;
    EXPECT_TRUE(found) << Text(tree, item);
  }
  RECT sel = rectOf(module1_, true);
  // The focused selection: highlight fill (inside the focus rectangle's dots).
  EXPECT_EQ(surface->PixelColor(sel.right - 3, (sel.top + sel.bottom) / 2), GetSysColor(COLOR_HIGHLIGHT));
  RECT plain = rectOf(module2_, true);
  EXPECT_EQ(surface->PixelColor(plain.right - 2, plain.top + 1), GetSysColor(COLOR_WINDOW));
  // Images left of the labels: Board red, Module 1 blue.
  RECT boardLabel = rectOf(board_, true);
  int mid = (boardLabel.top + boardLabel.bottom) / 2;
  EXPECT_EQ(surface->PixelColor(boardLabel.left - 9, mid), RGB(255, 0, 0));
  EXPECT_EQ(surface->PixelColor(sel.left - 9, (sel.top + sel.bottom) / 2), RGB(0, 0, 255));
  // Board's button: a 9x9 box in the indent cell, with a minus (expanded); Module 1 a plus.
  int indent = static_cast<int>(SendMessageA(tree, TVM_GETINDENT, 0, 0));
  int cx = boardLabel.left - 17 - indent / 2 - 1;
  EXPECT_EQ(surface->PixelColor(cx - 4, mid - 4), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(surface->PixelColor(cx + 4, mid + 4), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(surface->PixelColor(cx, mid), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(surface->PixelColor(cx, mid - 2), GetSysColor(COLOR_WINDOW));  // no vertical stroke
  int mid1 = (sel.top + sel.bottom) / 2;
  int cx1 = cx + indent;
  EXPECT_EQ(surface->PixelColor(cx1, mid1 - 2), GetSysColor(COLOR_WINDOWTEXT));
  // A dotted vertical line runs from Board down to Other at the root cell: alternate pixels.
  RECT otherLabel = rectOf(other_, true);
  int y = (boardLabel.bottom + otherLabel.top) / 2;
  COLORREF a = surface->PixelColor(cx, y), c = surface->PixelColor(cx, y + 1);
  EXPECT_NE(a, c);
  EXPECT_TRUE(a == GetSysColor(COLOR_GRAYTEXT) || c == GetSysColor(COLOR_GRAYTEXT));
  DestroyWindow(tree);
  ImageList_Destroy(il);
  user::SetDisplayDriver(previous);
}

}  // namespace
}  // namespace usertest
