// The drawing and menu wrappers: painting through CPaintDC and the object classes as the
// gdi records it, typed temporary objects, off-screen layers, point fonts; menus built and
// updated through CMenu and the command UI, and a popup chosen by the user.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/surface.h"
#include "testing/ui_driver.h"
#include "user/driver.h"

namespace {

using krt::testing::UiDriver;

// Paints three segments with a 2-pixel black pen and a red box, as the pin view does.
class CPaintedWnd : public CWnd {
 public:
  // Used after the paint as a plain value to pick this paint's records out of the display list;
  // the DC itself is released when OnPaint returns.
  HDC paintDC = nullptr;
  // The handle is copied out because the CPen that SelectObject returns may be a temporary object,
  // which does not outlive idle time.
  HGDIOBJ firstPen = nullptr;
  bool gotOursBack = false;
  afx_msg void OnPaint() {
    // The constructor begins the paint and the destructor ends it, which validates the window.
    // Without that pair WM_PAINT would keep coming back.
    CPaintDC dc(this);
    paintDC = dc.m_hDC;
    CPen pen(PS_SOLID, 2, RGB(0, 0, 0));
    CPen* old = dc.SelectObject(&pen);
    firstPen = old->m_hObject;
    // Three points give two segments, (10,10) to (40,10) and on to (40,30). Polyline neither uses
    // nor moves the current position, so the separate line below needs its own MoveTo.
    const POINT line[] = {{10, 10}, {40, 10}, {40, 30}};
    dc.Polyline(line, 3);
    dc.MoveTo(5, 50);
    dc.LineTo(60, 50);
    CBrush red(RGB(255, 0, 0));
    RECT box{70, 10, 90, 30};
    dc.FillRect(&box, &red);
    dc.SetTextColor(RGB(0, 0, 255));
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(10, 60, CString("Pins"));
    // The pen is declared after dc and so is destroyed first. Selecting the old pen back takes
    // ours out of the DC before that, and the return value shows that it was still the selected
    // one.
    gotOursBack = dc.SelectObject(old)->m_hObject == pen.m_hObject;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintedWnd, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

class CMenuTarget : public CCmdTarget {
 public:
  afx_msg void OnOpen() {}
  // Disables the item although OnOpen handles its command, so a greyed Open item can come only
  // from this update handler.
  afx_msg void OnUpdateOpen(CCmdUI* ui) { ui->Enable(FALSE); }
  afx_msg void OnUpdateView(CCmdUI* ui) {
    ui->SetCheck(1);
    ui->SetText("&Hide");
  }
  afx_msg void OnDelete() {}
  DECLARE_MESSAGE_MAP()
};

// Values run on from 40001, so ID_SUB is 40005. ID_UNHANDLED and ID_SUB have no entry in the map
// below, and ID_VIEW has an update entry but no command entry.
enum : UINT { ID_OPEN = 40001, ID_VIEW, ID_DELETE, ID_UNHANDLED, ID_SUB };

BEGIN_MESSAGE_MAP(CMenuTarget, CCmdTarget)
  ON_COMMAND(ID_OPEN, OnOpen)
  ON_UPDATE_COMMAND_UI(ID_OPEN, OnUpdateOpen)
  ON_UPDATE_COMMAND_UI(ID_VIEW, OnUpdateView)
  ON_COMMAND(ID_DELETE, OnDelete)
END_MESSAGE_MAP()

class Wrappers : public ::testing::Test {
 protected:
  // Declared first, so the application object is built before ui_ and outlives it, along with the
  // windows and menus local to a test body.
  CWinApp app_{"Wrapper test"};
  UiDriver ui_;
};

TEST_F(Wrappers, PaintingThroughTheWrappersIsWhatTheGdiDraws) {
  CPaintedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "Paint", WS_POPUP | WS_VISIBLE, 0, 0, 120, 90, nullptr,
                           nullptr));
  // Sends WM_PAINT directly instead of waiting for a message loop, so OnPaint has run by the next
  // line.
  wnd.UpdateWindow();
  ASSERT_TRUE(wnd.paintDC);
  auto surface = user::WindowSurface(wnd.m_hWnd);
  ASSERT_TRUE(surface);
  std::vector<gdi::DrawRecord> ours;
  // The surface can hold records of drawing through other DCs, so the list is narrowed to the one
  // OnPaint used.
  for (const auto& r : surface->DisplayList())
    if (r.dc == wnd.paintDC) ours.push_back(r);
  std::vector<std::string> ops;
  for (const auto& r : ours) ops.push_back(r.op);
  // Selecting objects, MoveTo and setting the text colour or mode leave no records of their own;
  // they show up in the colours and points of the four drawing calls. A wrong count must stop the
  // test here, as the lines below index ours.
  ASSERT_EQ(ops, (std::vector<std::string>{"Polyline", "LineTo", "FillRect", "TextOut"}));
  EXPECT_EQ(ours[0].args, (std::vector<LONG>{10, 10, 40, 10, 40, 30}));
  EXPECT_EQ(ours[0].color, RGB(0, 0, 0));
  EXPECT_EQ(ours[2].color, RGB(255, 0, 0));
  EXPECT_EQ(ours[3].text, "Pins");
  EXPECT_EQ(ours[3].color, RGB(0, 0, 255));
  // (80,20) lies inside the box from (70,10) to (90,30), and (20,10) lies on the first polyline
  // segment.
  EXPECT_EQ(surface->PixelColor(80, 20), RGB(255, 0, 0));
  EXPECT_EQ(surface->PixelColor(20, 10), RGB(0, 0, 0));
  // SelectObject gives back what was selected, as a temporary pen object.
  EXPECT_EQ(wnd.firstPen, ::GetStockObject(BLACK_PEN));
  EXPECT_TRUE(wnd.gotOursBack);
  wnd.DestroyWindow();
}

TEST_F(Wrappers, TemporaryObjectsLayersAndFonts) {
  // One temporary object per handle and class, gone at idle; the handle stays.
  HGDIOBJ stock = ::GetStockObject(WHITE_BRUSH);
  CBrush* b = CBrush::FromHandle(static_cast<HBRUSH>(stock));
  EXPECT_EQ(CBrush::FromHandle(static_cast<HBRUSH>(stock)), b);
  EXPECT_TRUE(b->IsKindOf(RUNTIME_CLASS(CBrush)));
  CGdiObject* plain = CGdiObject::FromHandle(stock);
  EXPECT_EQ(plain, b);  // a brush is a gdi object too
  CPen* pen = CPen::FromHandle(static_cast<HPEN>(::GetStockObject(BLACK_PEN)));
  EXPECT_TRUE(pen->IsKindOf(RUNTIME_CLASS(CPen)));
  // Does by hand what idle time does. Pointers got from FromHandle must not be used after this, so
  // the check that follows goes back to the raw handle.
  CGdiObject::DeleteTempMap();
  EXPECT_EQ(::GetObjectType(stock), DWORD(OBJ_BRUSH));

  // An off-screen layer: a memory DC with a compatible bitmap, copied out with BitBlt.
  CClientDC screen(nullptr);
  CDC layer;
  ASSERT_TRUE(layer.CreateCompatibleDC(&screen));
  CBitmap bits;
  // Made compatible with the screen, not with layer: a new memory DC holds a monochrome bitmap,
  // and a bitmap modelled on it would be monochrome too.
  ASSERT_TRUE(bits.CreateCompatibleBitmap(&screen, 16, 8));
  // Kept so that bits can be taken out of the DC again at the end; bits is declared after layer
  // and is destroyed before it.
  CBitmap* previous = layer.SelectObject(&bits);
  ASSERT_TRUE(previous);
  layer.FillSolidRect(0, 0, 16, 8, RGB(0, 0, 0));
  layer.SetPixel(3, 2, RGB(255, 255, 255));
  CDC copy;
  ASSERT_TRUE(copy.CreateCompatibleDC(&screen));
  CBitmap target;
  ASSERT_TRUE(target.CreateCompatibleBitmap(&screen, 16, 8));
  copy.SelectObject(&target);
  ASSERT_TRUE(copy.BitBlt(0, 0, 16, 8, &layer, 0, 0, SRCCOPY));
  // The one white pixel arrives at the same place and its neighbour stays black, so the copy is
  // neither shifted nor a plain fill.
  EXPECT_EQ(copy.GetPixel(3, 2), RGB(255, 255, 255));
  EXPECT_EQ(copy.GetPixel(4, 2), RGB(0, 0, 0));
  BITMAP info{};
  ASSERT_TRUE(target.GetBitmap(&info));
  EXPECT_EQ(info.bmWidth, 16);
  layer.SelectObject(previous);

  // Point fonts in tenths of a point at the screen's 96 dots an inch.
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(200, "Arial"));
  LOGFONT lf{};
  ASSERT_TRUE(font.GetLogFont(&lf));
  // 200 tenths are 20 points, and 20 * 96 / 72 is 26.67, of which the whole part is expected. A
  // negative height asks for character height instead of cell height.
  EXPECT_EQ(lf.lfHeight, -26);
  EXPECT_STREQ(lf.lfFaceName, "Arial");

  // Regions combine, and a window redraws just one.
  CRgn a, both;
  ASSERT_TRUE(a.CreateRectRgn(0, 0, 10, 10));
  // CombineRgn needs a destination region that already exists, so an empty one is made first.
  ASSERT_TRUE(both.CreateRectRgn(0, 0, 0, 0));
  CRgn bRgn;
  ASSERT_TRUE(bRgn.CreateRectRgn(20, 0, 30, 10));
  // The two squares leave a gap from x = 10 to x = 20, so the union cannot be a single rectangle.
  // The point (15,5) below falls in that gap.
  EXPECT_EQ(both.CombineRgn(&a, &bRgn, RGN_OR), COMPLEXREGION);
  EXPECT_TRUE(both.PtInRegion(25, 5));
  EXPECT_FALSE(both.PtInRegion(15, 5));
  CPaintedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "Paint", WS_POPUP | WS_VISIBLE, 0, 0, 120, 90, nullptr,
                           nullptr));
  wnd.UpdateWindow();
  // Clears whatever is still pending, so that the update area measured next comes from
  // InvalidateRgn alone.
  wnd.ValidateRect(nullptr);
  wnd.InvalidateRgn(&both, FALSE);
  RECT update{};
  ASSERT_TRUE(wnd.GetUpdateRect(&update));
  EXPECT_EQ(update.left, 0);
  // The update rectangle is the bounding box, 0 to 30 across the gap, while the update region
  // fetched below keeps its two parts.
  EXPECT_EQ(update.right, 30);
  CRgn pending;
  pending.CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(wnd.GetUpdateRgn(&pending), COMPLEXREGION);
  EXPECT_TRUE(wnd.RedrawWindow(nullptr, &both, RDW_UPDATENOW));
  wnd.DestroyWindow();
}

TEST_F(Wrappers, MenusBuiltAndUpdatedThroughTheCommandUi) {
  CMenu popup;
  ASSERT_TRUE(popup.CreatePopupMenu());
  popup.AppendMenu(MF_STRING, ID_OPEN, "&Open");
  popup.AppendMenu(MF_STRING, ID_VIEW, "&Show");
  popup.AppendMenu(MF_SEPARATOR);
  popup.AppendMenu(MF_STRING, ID_DELETE, "&Delete");
  popup.AppendMenu(MF_STRING, ID_UNHANDLED, "&Other");
  CMenu sub;
  ASSERT_TRUE(sub.CreatePopupMenu());
  sub.AppendMenu(MF_STRING, ID_SUB, "&Inner");
  // Detach hands the handle over to popup, which destroys its submenus along with itself. If sub
  // kept the handle, both objects would destroy the same menu.
  popup.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), "&More");
  EXPECT_EQ(popup.GetMenuItemCount(), 6u);
  // Positions count from 0 and include the separator, so the sixth item is at 5.
  CMenu* inner = popup.GetSubMenu(5);
  ASSERT_TRUE(inner);
  EXPECT_EQ(CMenu::FromHandle(inner->m_hMenu), inner);
  EXPECT_EQ(inner->GetMenuItemID(0), ID_SUB);

  CMenuTarget target;
  // TRUE asks for items without a command handler to be disabled; the target's map is searched for
  // both update and command entries.
  AfxUpdateMenuCmdUI(&popup, &target, TRUE);
  EXPECT_TRUE(popup.GetMenuState(ID_OPEN, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(popup.GetMenuState(ID_VIEW, MF_BYCOMMAND) & MF_CHECKED);
  CString text;
  popup.GetMenuString(ID_VIEW, text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Hide");
  EXPECT_FALSE(popup.GetMenuState(ID_DELETE, MF_BYCOMMAND) & MF_GRAYED);    // has a handler
  EXPECT_TRUE(popup.GetMenuState(ID_UNHANDLED, MF_BYCOMMAND) & MF_GRAYED);  // has none
  EXPECT_FALSE(popup.GetMenuState(5, MF_BYPOSITION) & MF_GRAYED);           // submenus stay

  EXPECT_TRUE(popup.DeleteMenu(ID_UNHANDLED, MF_BYCOMMAND));
  EXPECT_TRUE(popup.InsertMenu(ID_DELETE, MF_BYCOMMAND | MF_STRING, ID_UNHANDLED, "&New"));
  // With the old item deleted, Delete stands at position 3 after Open, Show and the separator.
  // Inserting before it puts the new item at 3.
  EXPECT_EQ(popup.GetMenuItemID(3), ID_UNHANDLED);
  // inner is a temporary object and is not used after this; popup owns its handle and keeps it.
  CMenu::DeleteTempMap();
  EXPECT_TRUE(::IsMenu(popup.m_hMenu));
}

TEST_F(Wrappers, PopupMenuChosenByTheUser) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr,
                             nullptr));
  UiDriver::Foreground(owner.m_hWnd);
  CMenu popup;
  ASSERT_TRUE(popup.CreatePopupMenu());
  popup.AppendMenu(MF_STRING, ID_OPEN, "&Open");
  popup.AppendMenu(MF_STRING, ID_DELETE, "&Delete");
  // Has to be set up first, because TrackPopupMenu does not return until the menu closes. The
  // letter d is the mnemonic of "&Delete".
  ui_.When([] { return ::FindWindowA(WC_MENU_POPUP, nullptr) != nullptr; }, [&] { ui_.Type("d"); });
  // With TPM_RETURNCMD the chosen ID comes back as the result instead of being posted to owner as
  // WM_COMMAND; 0 would mean nothing was chosen.
  const BOOL chosen = popup.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 20, 20, &owner);
  EXPECT_EQ(UINT(chosen), ID_DELETE);
  owner.DestroyWindow();
}

}  // namespace
