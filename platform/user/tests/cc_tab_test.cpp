// The tab control: items, the notifications of a selection by mouse and keys (and none
// for TCM_SETCURSEL), a refused change, stacked rows and the scrolling single row,
// TCM_ADJUSTRECT, the pixels of the drawn tabs against the display list; and the UI
// driver clicking tabs and reading the common controls.
#include "cc_misc_fixture.h"
#include "testing/ui_driver.h"

namespace usertest {
namespace {

constexpr int kId = 100;

class TabTest : public MiscCcTest {
 protected:
  HWND Tabs(DWORD style, RECT r, std::initializer_list<const char*> texts) {
    HWND t = Control(WC_TABCONTROLA, style, r, kId);
    int i = 0;
    for (const char* text : texts) {
      TCITEMA item{};
      item.mask = TCIF_TEXT | TCIF_PARAM;
      item.pszText = const_cast<char*>(text);
      item.lParam = 1000 + i;
      EXPECT_EQ(SendMessageA(t, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)), i);
      ++i;
    }
    return t;
  }
  static RECT ItemRect(HWND t, int i) {
    RECT r{};
    SendMessageA(t, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  static LPARAM Centre(const RECT& r) { return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
};

TEST_F(TabTest, SelectionByMouseAndKeysNotifiesAndSetCurSelDoesNot) {
  HWND t = Tabs(0, {10, 10, 390, 200}, {"General", "EEPROM", "Flash"});
  EXPECT_EQ(SendMessageA(t, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 0);  // the first tab inserted is selected
  Quiet();
  EXPECT_EQ(SendMessageA(t, TCM_SETCURSEL, 2, 0), 0);
  EXPECT_EQ(SendMessageA(t, TCM_SETCURSEL, 7, 0), -1);
  static const Msg kNothing[] = {{0}};
  EXPECT_TRUE(Log().Matches(kNothing, "TCM_SETCURSEL"));

  static const Msg kClick[] = {{WM_NOTIFY, sent | parent | wparam | lparam, TCN_SELCHANGING, kId},
                               {WM_NOTIFY, sent | parent | wparam | lparam, TCN_SELCHANGE, kId},
                               {WM_NOTIFY, sent | parent | wparam, NM_CLICK},
                               {0}};
  SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, Centre(ItemRect(t, 1)));
  SendMessageA(t, WM_LBUTTONUP, 0, Centre(ItemRect(t, 1)));
  EXPECT_TRUE(Log().Matches(kClick, "click on a tab"));
  EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 1);

  // Clicking the selected tab changes nothing.
  SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, Centre(ItemRect(t, 1)));
  static const Msg kSame[] = {{0}};
  EXPECT_TRUE(Log().Matches(kSame, "click on the selected tab"));

  static const Msg kKey[] = {{WM_NOTIFY, sent | parent | wparam, TCN_KEYDOWN},
                             {WM_NOTIFY, sent | parent | wparam, TCN_SELCHANGING},
                             {WM_NOTIFY, sent | parent | wparam, TCN_SELCHANGE},
                             {0}};
  SendMessageA(t, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_TRUE(Log().Matches(kKey, "Right key"));
  EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 2);

  // The parent may refuse: only TCN_SELCHANGING, and the selection stays.
  g_miscVeto = TRUE;
  SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, Centre(ItemRect(t, 0)));
  static const Msg kRefused[] = {{WM_NOTIFY, sent | parent | wparam, TCN_SELCHANGING}, {0}};
  EXPECT_TRUE(Log().Matches(kRefused, "refused change"));
  EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_NE(SpyLine(t).find("items=\"General\",\"EEPROM\",\"Flash\" sel=2"), std::string::npos) << SpyLine(t);
}

TEST_F(TabTest, ItemsHitTestAndDeletion) {
  HWND t = Tabs(0, {10, 10, 390, 200}, {"One", "Two", "Three"});
  char buf[16] = {};
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = buf;
  item.cchTextMax = 3;  // cut to fit, terminated
  ASSERT_TRUE(SendMessageA(t, TCM_GETITEMA, 2, reinterpret_cast<LPARAM>(&item)));
  EXPECT_STREQ(buf, "Th");
  EXPECT_EQ(item.lParam, 1002);
  EXPECT_FALSE(SendMessageA(t, TCM_GETITEMA, 3, reinterpret_cast<LPARAM>(&item)));
  // Tabs lie side by side in one row.
  RECT a = ItemRect(t, 0), b = ItemRect(t, 1);
  EXPECT_EQ(a.right, b.left);
  EXPECT_EQ(a.top, b.top);
  TCHITTESTINFO hit{{(b.left + b.right) / 2, (b.top + b.bottom) / 2}, 0};
  EXPECT_EQ(SendMessageA(t, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
  EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_ONITEMLABEL));
  hit.pt = POINT{300, 150};
  EXPECT_EQ(SendMessageA(t, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
  EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_NOWHERE));
  // Inserting before the selection moves it along; deleting the selected tab leaves none.
  SendMessageA(t, TCM_SETCURSEL, 1, 0);
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>("Zero");
  EXPECT_EQ(SendMessageA(t, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), 0);
  EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(SendMessageA(t, TCM_DELETEITEM, 2, 0));
  EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), -1);
  EXPECT_FALSE(SendMessageA(t, TCM_DELETEITEM, 9, 0));
  EXPECT_TRUE(SendMessageA(t, TCM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessageA(t, TCM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(TabTest, AdjustRectAndRows) {
  HWND single = Tabs(0, {0, 0, 300, 200}, {"A", "B"});
  RECT one = ItemRect(single, 0);
  int height = one.bottom - one.top;
  EXPECT_EQ(one.top, 2);
  // The display area: inside the frame's edge and padding, below the row of tabs.
  RECT r{0, 0, 300, 200};
  EXPECT_EQ(SendMessageA(single, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r)), 0);
  EXPECT_EQ(r.left, 4);
  EXPECT_EQ(r.top, 2 + height + 4);
  EXPECT_EQ(r.right, 296);
  EXPECT_EQ(r.bottom, 196);
  SendMessageA(single, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 200);
  EXPECT_EQ(SendMessageA(single, TCM_ADJUSTRECT, FALSE, 0), -1);

  // Stacked: narrow tabs wrap into rows, the selected tab's row next to the display area.
  HWND stacked = Tabs(TCS_MULTILINE, {0, 0, 120, 200}, {"First tab", "Second tab", "Third tab", "Fourth tab"});
  int rows = static_cast<int>(SendMessageA(stacked, TCM_GETROWCOUNT, 0, 0));
  ASSERT_GE(rows, 2);
  RECT display{0, 0, 120, 200};
  SendMessageA(stacked, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  EXPECT_EQ(display.top, 2 + rows * height + 4);
  RECT sel = ItemRect(stacked, 0);
  EXPECT_EQ(sel.bottom, 2 + rows * height);  // selected: the lowest row
  SendMessageA(stacked, TCM_SETCURSEL, 3, 0);
  EXPECT_EQ(ItemRect(stacked, 3).bottom, 2 + rows * height);
  EXPECT_LT(ItemRect(stacked, 0).top, ItemRect(stacked, 3).top);
  // Full rows are stretched to the width.
  RECT first = ItemRect(stacked, 0);
  EXPECT_EQ(first.left, 2);

  // One row that does not fit scrolls with arrows (an up-down child).
  HWND row = Tabs(0, {0, 0, 150, 100}, {"Channel 0", "Channel 1", "Channel 2", "Channel 3", "Channel 4"});
  HWND arrows = FindWindowExA(row, nullptr, UPDOWN_CLASSA, nullptr);
  ASSERT_NE(arrows, nullptr);
  EXPECT_TRUE(IsWindowVisible(arrows));
  EXPECT_EQ(SendMessageA(row, TCM_GETROWCOUNT, 0, 0), 1);
  int before = ItemRect(row, 1).left;
  SendMessageA(row, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1), reinterpret_cast<LPARAM>(arrows));
  EXPECT_EQ(ItemRect(row, 1).left, 2);
  EXPECT_LT(ItemRect(row, 0).right, before);
  // Selecting a tab out of sight scrolls it in: the first tab back at the start, the last
  // one ending before the arrows.
  SendMessageA(row, TCM_SETCURSEL, 4, 0);
  RECT arrowsRect;
  GetWindowRect(arrows, &arrowsRect);
  MapWindowPoints(nullptr, row, reinterpret_cast<POINT*>(&arrowsRect), 2);
  EXPECT_LE(ItemRect(row, 4).right, arrowsRect.left);
  EXPECT_GT(ItemRect(row, 4).left, 0);
  SendMessageA(row, TCM_SETCURSEL, 0, 0);
  EXPECT_EQ(ItemRect(row, 0).left, 2);
}

TEST_F(TabTest, ClassicLook) {
  UseTestDisplay();
  HWND t = Tabs(0, {10, 10, 310, 160}, {"General", "Flash"});
  SendMessageA(t, TCM_SETCURSEL, 1, 0);
  UpdateWindow(parent_);
  auto surface = user::WindowSurface(parent_);
  ASSERT_TRUE(surface);
  RECT general = ItemRect(t, 0), flash = ItemRect(t, 1);
  OffsetRect(&general, 10, 10);
  OffsetRect(&flash, 10, 10);
  // Each text is drawn inside its tab; the selected one raised by a pixel.
  int texts = 0;
  for (const gdi::DrawRecord& r : Drawn(parent_, "DrawText")) {
    const RECT& tab = r.text == "General" ? general : flash;
    if (r.text != "General" && r.text != "Flash") continue;
    ++texts;
    EXPECT_GE(r.bounds.left, tab.left) << r.text;
    EXPECT_LE(r.bounds.right, tab.right) << r.text;
    EXPECT_GE(r.bounds.top, tab.top - 1) << r.text;
  }
  EXPECT_EQ(texts, 2);
  // The selected tab is drawn larger: its raised top edge lies above the other tab's.
  COLORREF face = GetSysColor(COLOR_3DFACE);
  int gx = (general.left + general.right) / 2, fx = (flash.left + flash.right) / 2;
  EXPECT_NE(surface->PixelColor(fx, flash.top - 2), face);
  EXPECT_EQ(surface->PixelColor(gx, general.top - 2), face);
  EXPECT_NE(surface->PixelColor(gx, general.top), face);
  // The selected tab opens into the display area: the frame's top edge stops beside it.
  int frameTop = flash.bottom;
  EXPECT_NE(surface->PixelColor(gx, frameTop), face);
  EXPECT_EQ(surface->PixelColor(fx, frameTop), face);
}

TEST_F(TabTest, DriverClicksTabsAndReadsControls) {
  krt::testing::UiDriver ui;
  ui.Foreground(parent_);
  HWND t = Tabs(0, {10, 10, 390, 120}, {"General", "EEPROM", "Flash"});
  Quiet();
  ui.ClickTab(t, 2);
  ui.RunUntilIdle();
  EXPECT_EQ(krt::testing::UiDriver::TabSelection(t), 2);
  EXPECT_EQ(krt::testing::UiDriver::TabItems(t), (std::vector<std::string>{"General", "EEPROM", "Flash"}));
  bool changed = false;
  for (const Recorded& r : Log().Entries())
    if (r.message == WM_NOTIFY && r.wParam == static_cast<WPARAM>(TCN_SELCHANGE)) changed = true;
  EXPECT_TRUE(changed);

  // A trackbar moved by keys through the queue, and what the driver reads of the others.
  HWND bar = Control(TRACKBAR_CLASSA, 0, {10, 130, 200, 160}, 101);
  SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELONG(-10, 10));
  SetFocus(bar);
  ui.Press(VK_LEFT);
  ui.Press(VK_LEFT);
  ui.RunUntilIdle();
  EXPECT_EQ(krt::testing::UiDriver::Position(bar), -2);
  HWND status = Control(STATUSCLASSNAMEA, 0, {0, 0, 0, 0}, 102, "Ready");
  EXPECT_EQ(krt::testing::UiDriver::StatusText(status, 0), "Ready");
  HWND ip = Control(WC_IPADDRESSA, 0, {210, 130, 370, 152}, 103);
  SendMessageA(ip, IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 1, 2, 3));
  EXPECT_EQ(krt::testing::UiDriver::IpAddress(ip), static_cast<DWORD>(MAKEIPADDRESS(10, 1, 2, 3)));
  HWND picker = Control(DATETIMEPICK_CLASSA, 0, {210, 160, 370, 182}, 104);
  SYSTEMTIME st{};
  st.wYear = 2027;
  st.wMonth = 1;
  st.wDay = 2;
  SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  EXPECT_EQ(krt::testing::UiDriver::DateTime(picker).wYear, 2027);
}

}  // namespace
}  // namespace usertest
