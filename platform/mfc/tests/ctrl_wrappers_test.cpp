// The common-control classes over real controls: a tree filled and walked, a report
// list's columns and items, the ranges of the bars and buttons, the image list's
// ownership.
#include <afxcmn.h>
#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The values after IDC_LIST count up from 4103, so IDC_TAB is 4107. They are the child window ids,
// and the message map below picks out the tree by its id.
enum : UINT { IDC_TREE = 4101, IDC_LIST = 4102, IDC_SLIDER, IDC_PROGRESS, IDC_SPIN, IDC_IP, IDC_TAB };

class CParentWnd : public CWnd {
 public:
  // One entry per selection change, holding the new item's lParam in decimal.
  std::vector<std::string> selections;
  afx_msg void OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    // NMHDR is the first member of NMTREEVIEW, so the pointer can be cast for this notification
    // code. A handler for another code would need that code's own structure.
    auto* tv = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    selections.push_back(std::to_string(tv->itemNew.lParam));
    *pResult = 0;
  }
  DECLARE_MESSAGE_MAP()
};

// TVN_SELCHANGED reaches the handler just from the control with id IDC_TREE. Without this entry
// the selections vector would stay empty.
BEGIN_MESSAGE_MAP(CParentWnd, CWnd)
  ON_NOTIFY(TVN_SELCHANGED, IDC_TREE, OnTreeSelChanged)
END_MESSAGE_MAP()

class CtrlWrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The controls need a live parent window. A failed assertion here makes the framework skip the
    // test body.
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "Controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 CRect(0, 0, 400, 300), nullptr, 0));
  }
  // Runs after the locals of the test body are gone, so the control wrappers have already let go
  // of their windows when the parent is destroyed.
  void TearDown() override { parent_.DestroyWindow(); }
  static constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  CParentWnd parent_;
};

// Builds a 16 by 16 icon that the caller must destroy. CreateIconIndirect copies both bitmaps, so
// they are deleted here whether or not it succeeds.
HICON MakeIcon() {
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateCompatibleBitmap(screen, 16, 16);
  HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
  ReleaseDC(nullptr, screen);
  ICONINFO ii{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(color);
  DeleteObject(mask);
  return icon;
}

TEST_F(CtrlWrappers, TreeFilledWalkedAndSelected) {
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(kChild | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_DISABLEDRAGDROP,
                          CRect(2, 2, 200, 200), &parent_, IDC_TREE));
  CImageList images;
  ASSERT_TRUE(images.Create(16, 16, ILC_COLOR | ILC_MASK, 0, 50));
  HICON icon = MakeIcon();
  // The image list copies the picture, so one icon can be added three times and still belongs to
  // the test. Add returns the new index, 0 to 2.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(images.Add(icon), i);
  EXPECT_EQ(images.Replace(1, icon), 1);
  EXPECT_EQ(images.GetImageCount(), 3);
  EXPECT_EQ(tree.SetImageList(&images, TVSIL_NORMAL), nullptr);  // there was none
  EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL)->GetSafeHandle(), images.GetSafeHandle());

  // The mask says which arguments count. The items below leave out the image flags, so the zeros
  // passed for their images are ignored.
  HTREEITEM root = tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, "Board", 0, 0, 0, 0,
                                   0x8000, TVI_ROOT, TVI_LAST);
  HTREEITEM hw = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, "Hardware", 0, 0, 0, 0, 0x8100, root, TVI_LAST);
  tree.InsertItem(TVIF_TEXT | TVIF_PARAM, "Slot 1", 0, 0, 0, 0, 0x8101, hw, TVI_LAST);
  tree.InsertItem(TVIF_TEXT | TVIF_PARAM, "Slot 2", 0, 0, 0, 0, 0x8102, hw, TVI_LAST);
  // The short form takes the text, the two image indexes and the parent but no lParam, which is
  // why the item data is set separately.
  HTREEITEM sw = tree.InsertItem("Software", 2, 2, root);
  ASSERT_TRUE(root && hw && sw);
  EXPECT_TRUE(tree.SetItemData(sw, 0x8200));
  EXPECT_TRUE(tree.Expand(root, TVE_EXPAND));
  EXPECT_EQ(tree.GetCount(), 5u);

  // Depth first through the wrapper's walk members.
  std::vector<std::string> walked;
  // A lambda cannot name itself, so it receives itself as its first argument. The loop follows
  // siblings and the recursion goes down to the children. A null handle ends both, and the level
  // becomes the indentation.
  auto walk = [&](auto&& self, HTREEITEM item, int level) -> void {
    for (; item; item = tree.GetNextSiblingItem(item)) {
      walked.push_back(std::string(size_t(level), ' ') + std::string(tree.GetItemText(item)) + "=" +
                       std::to_string(tree.GetItemData(item)));
      self(self, tree.GetChildItem(item), level + 1);
    }
  };
  walk(walk, tree.GetRootItem(), 0);
  // The data values are decimal here: 0x8000 is 32768 and 0x8101 is 33025.
  EXPECT_EQ(walked, (std::vector<std::string>{"Board=32768", " Hardware=33024", "  Slot 1=33025", "  Slot 2=33026",
                                               " Software=33280"}));
  EXPECT_EQ(tree.GetParentItem(sw), root);
  EXPECT_TRUE(tree.ItemHasChildren(hw));
  int image = -1, selected = -1;
  EXPECT_TRUE(tree.GetItemImage(sw, image, selected));
  EXPECT_EQ(image, 2);
  EXPECT_TRUE(tree.SetItemText(sw, "Software items"));
  EXPECT_STREQ(tree.GetItemText(sw), "Software items");

  // Selecting tells the parent; hit testing finds the item under its own rectangle.
  EXPECT_TRUE(tree.SelectItem(sw));
  EXPECT_EQ(tree.GetSelectedItem(), sw);
  // The notification is sent during SelectItem, so no messages need to be pumped before this
  // check. 0x8200 is 33280.
  EXPECT_EQ(parent_.selections, (std::vector<std::string>{"33280"}));
  CRect label;
  // TRUE asks for the rectangle of the text alone, so its center hits the label. The call fails
  // for an item that is not visible, so it relies on the root having been expanded.
  ASSERT_TRUE(tree.GetItemRect(hw, &label, TRUE));
  UINT flags = 0;
  EXPECT_EQ(tree.HitTest(label.CenterPoint(), &flags), hw);
  EXPECT_TRUE(flags & TVHT_ONITEMLABEL);

  EXPECT_TRUE(tree.DeleteAllItems());
  EXPECT_EQ(tree.GetCount(), 0u);
  EXPECT_EQ(tree.GetSelectedItem(), nullptr);
  // The image list is declared after the tree and is destroyed first, so the tree gives up the
  // handle before that happens.
  tree.SetImageList(nullptr, TVSIL_NORMAL);
  DestroyIcon(icon);
}

TEST_F(CtrlWrappers, ReportListColumnsItemsAndSelection) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(kChild | LVS_REPORT, CRect(0, 0, 380, 200), &parent_, IDC_LIST));
  EXPECT_EQ(list.InsertColumn(0, "Word", LVCFMT_LEFT, 200), 0);
  EXPECT_EQ(list.InsertColumn(1, "Value", LVCFMT_CENTER, 150), 1);
  EXPECT_EQ(list.GetColumnWidth(1), 150);
  // The current style is read first so that its other bits survive the call.
  list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  EXPECT_TRUE(list.GetExtendedStyle() & LVS_EX_FULLROWSELECT);

  // Newest first, as the logs insert their lines.
  for (int i = 0; i < 3; ++i) {
    // Inserting at row 0 pushes the older rows down. Afterwards the rows are Word 2, Word 1, Word
    // 0, with data 102, 101, 100.
    int item = list.InsertItem(0, ("Word " + std::to_string(i)).c_str());
    EXPECT_EQ(item, 0);
    EXPECT_TRUE(list.SetItemText(item, 1, ("0x" + std::to_string(i)).c_str()));
    EXPECT_TRUE(list.SetItemData(item, DWORD_PTR(100 + i)));
  }
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_STREQ(list.GetItemText(0, 0), "Word 2");
  EXPECT_STREQ(list.GetItemText(2, 1), "0x0");
  EXPECT_EQ(list.GetItemData(1), 101u);

  EXPECT_EQ(list.GetFirstSelectedItemPosition(), nullptr);
  EXPECT_TRUE(list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_TRUE(list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED));
  std::vector<int> chosen;
  // GetNextSelectedItem returns the row at pos and moves pos on to the next selected row, or to
  // null after the last.
  for (POSITION pos = list.GetFirstSelectedItemPosition(); pos;) chosen.push_back(list.GetNextSelectedItem(pos));
  EXPECT_EQ(chosen, (std::vector<int>{0, 2}));
  // A start of -1 puts the search before the first row, so row 0 itself can be found.
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);

  CRect row;
  ASSERT_TRUE(list.GetItemRect(1, &row, LVIR_BOUNDS));
  EXPECT_EQ(list.HitTest(row.CenterPoint()), 1);
  EXPECT_EQ(list.HitTest(CPoint(row.left + 2, 199)), -1);  // below the rows

  EXPECT_TRUE(list.DeleteItem(1));
  // Word 0 moves up from row 2 once the middle row is gone.
  EXPECT_STREQ(list.GetItemText(1, 0), "Word 0");
  EXPECT_TRUE(list.DeleteAllItems());
  EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(CtrlWrappers, RangesPositionsAndAddresses) {
  CSliderCtrl slider;
  ASSERT_TRUE(slider.Create(kChild | TBS_NOTICKS, CRect(0, 0, 200, 30), &parent_, IDC_SLIDER));
  struct Range {
    int min, max, pos, expect;
  };
  // A position outside the range is clamped: 5000 becomes 4095 and -40000 becomes -32768, while
  // -100 lies inside its range and stays.
  for (const Range& r : {Range{0, 4095, 5000, 4095}, Range{-2048, 2047, -100, -100}, Range{-32768, 32767, -40000, -32768}}) {
    slider.SetRange(r.min, r.max, TRUE);
    int lo = 0, hi = 0;
    slider.GetRange(lo, hi);
    EXPECT_EQ(lo, r.min);
    EXPECT_EQ(hi, r.max);
    slider.SetPos(r.pos);
    EXPECT_EQ(slider.GetPos(), r.expect) << r.min << ".." << r.max;
  }

  CProgressCtrl progress;
  ASSERT_TRUE(progress.Create(kChild, CRect(0, 40, 200, 60), &parent_, IDC_PROGRESS));
  int lo = -1, hi = -1;
  progress.GetRange(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);  // never set: 0..100, step 10
  progress.StepIt();
  EXPECT_EQ(progress.GetPos(), 10);
  progress.SetRange(0, 99);
  progress.SetStep(5);
  progress.SetPos(97);
  EXPECT_EQ(progress.StepIt(), 97);  // the previous position
  // 100000 does not fit in 16 bits, so the 32-bit call is needed, and 70000 must come back uncut.
  progress.SetRange32(0, 100000);
  progress.SetPos(70000);
  EXPECT_EQ(progress.GetPos(), 70000);

  CEdit buddy;
  ASSERT_TRUE(buddy.Create(kChild | WS_BORDER, CRect(0, 70, 60, 90), &parent_, 999));
  CSpinButtonCtrl spin;
  // UDS_SETBUDDYINT makes the control write its position into the edit, and UDS_NOTHOUSANDS keeps
  // the text "2024" free of a separator.
  ASSERT_TRUE(spin.Create(kChild | UDS_SETBUDDYINT | UDS_NOTHOUSANDS, CRect(60, 70, 76, 90), &parent_, IDC_SPIN));
  spin.SetBuddy(&buddy);
  EXPECT_EQ(spin.GetBuddy()->GetSafeHwnd(), buddy.m_hWnd);
  // The range comes before the position because a position outside the range would be clamped.
  spin.SetRange(1900, 2411);
  spin.SetPos(2024);
  // The position is in the low word, and the high word reports errors.
  EXPECT_EQ(LOWORD(spin.GetPos()), 2024);
  CString text;
  buddy.GetWindowText(text);
  EXPECT_STREQ(text, "2024");
  spin.SetBase(16);
  EXPECT_EQ(spin.GetBase(), 16u);

  CIPAddressCtrl ip;
  ASSERT_TRUE(ip.Create(kChild, CRect(100, 70, 250, 92), &parent_, IDC_IP));
  // The first field is in the top byte: 0xC0 is 192, 0xA8 is 168, 0x01 is 1 and 0x17 is 23.
  ip.SetAddress(0xC0A80117);  // 192.168.1.23
  BYTE a = 0, b = 0, c = 0, d = 0;
  EXPECT_EQ(ip.GetAddress(a, b, c, d), 4);
  EXPECT_EQ(std::vector<int>({a, b, c, d}), (std::vector<int>{192, 168, 1, 23}));
  ip.ClearAddress();
  // Starts at 1 so that the zero below proves the call wrote it. The return value counts the
  // filled fields, 4 before clearing and 0 after.
  DWORD address = 1;
  EXPECT_EQ(ip.GetAddress(address), 0);
  EXPECT_EQ(address, 0u);

  CTabCtrl tab;
  ASSERT_TRUE(tab.Create(kChild, CRect(0, 100, 300, 200), &parent_, IDC_TAB));
  EXPECT_EQ(tab.InsertItem(0, "General"), 0);
  EXPECT_EQ(tab.InsertItem(1, "EEPROM"), 1);
  // The previous selection is returned. It is 0 because the first tab inserted became the current
  // one by itself.
  EXPECT_EQ(tab.SetCurSel(1), 0);
  EXPECT_EQ(tab.GetCurSel(), 1);
}

TEST(ImageList, OwnsItsListUntilDetached) {
  CImageList list;
  ASSERT_TRUE(list.Create(16, 16, ILC_COLOR, 0, 20));
  EXPECT_FALSE(list.Create(16, 16, ILC_COLOR, 0, 20));  // one list per object
  // The handle now belongs to the test, and the destructor of list no longer destroys it.
  HIMAGELIST handle = list.Detach();
  EXPECT_EQ(list.GetSafeHandle(), nullptr);
  int cx = 0, cy = 0;
  {
    CImageList owner;
    // Attach passes ownership to the inner object, whose destructor at the end of the block
    // destroys the image list.
    ASSERT_TRUE(owner.Attach(handle));
    EXPECT_EQ(CImageList::FromHandle(handle)->GetSafeHandle(), handle);
    CImageList::DeleteTempMap();  // the temporary object lets go without destroying
    EXPECT_TRUE(ImageList_GetIconSize(handle, &cx, &cy));
  }
  EXPECT_FALSE(ImageList_GetIconSize(handle, &cx, &cy));  // destroyed with its owner
}

}  // namespace
