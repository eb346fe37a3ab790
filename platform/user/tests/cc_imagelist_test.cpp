// Image lists: adding strips, masked bitmaps and icons; replacing and removing; every
// drawing style against the pixels it leaves; and InitCommonControls(Ex).
#include <vector>

#include "commctrl.h"
#include "fixture.h"

namespace usertest {
namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A colour bitmap w x h drawn by `paint` on a memory DC.
template <typename Paint>
HBITMAP MakeBitmap(int w, int h, Paint paint) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bm);
  paint(mem);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return bm;
}

void Fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
  RECT rc{l, t, r, b};
  HBRUSH brush = CreateSolidBrush(c);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

// A 16x16 red image whose left half is magenta (the mask colour).
HBITMAP HalfMagenta() {
  return MakeBitmap(16, 16, [](HDC dc) {
    Fill(dc, 0, 0, 16, 16, kRed);
    Fill(dc, 0, 0, 8, 16, kMagenta);
  });
}

// Draws image 0 at (4,4) on a green 24x24 target; returns the colours at a point of the
// image's left half (masked) and of its right half.
std::pair<COLORREF, COLORREF> DrawOnGreen(HIMAGELIST il, UINT style, int index = 0) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 24, 24);
  HGDIOBJ old = SelectObject(mem, target);
  Fill(mem, 0, 0, 24, 24, kGreen);
  EXPECT_TRUE(ImageList_Draw(il, index, mem, 4, 4, style));
  std::pair<COLORREF, COLORREF> got{GetPixel(mem, 6, 10), GetPixel(mem, 16, 10)};
  EXPECT_EQ(GetPixel(mem, 2, 2), kGreen);  // nothing outside the image
  SelectObject(mem, old);
  DeleteObject(target);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return got;
}

TEST(ImageListTest, AddReplaceRemoveAndBadHandles) {
  HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 50);
  ASSERT_NE(il, nullptr);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(il, &cx, &cy));
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);
  // A strip three images wide adds three; a bitmap narrower than one image adds none.
  HBITMAP strip = MakeBitmap(48, 16, [](HDC dc) {
    Fill(dc, 0, 0, 16, 16, kRed);
    Fill(dc, 16, 0, 32, 16, kGreen);
    Fill(dc, 32, 0, 48, 16, kBlue);
  });
  EXPECT_EQ(ImageList_Add(il, strip, nullptr), 0);
  EXPECT_EQ(ImageList_GetImageCount(il), 3);
  HBITMAP narrow = MakeBitmap(8, 16, [](HDC dc) { Fill(dc, 0, 0, 8, 16, kRed); });
  EXPECT_EQ(ImageList_Add(il, narrow, nullptr), -1);
  HBITMAP half = HalfMagenta();
  EXPECT_EQ(ImageList_AddMasked(il, half, kMagenta), 3);
  EXPECT_EQ(ImageList_GetImageCount(il), 4);
  // Replace image 1 (green) with the masked one's pixels and no mask: opaque everywhere.
  EXPECT_TRUE(ImageList_Replace(il, 1, half, nullptr));
  EXPECT_EQ(DrawOnGreen(il, ILD_NORMAL, 1), std::make_pair(kMagenta, kRed));
  EXPECT_FALSE(ImageList_Replace(il, 9, half, nullptr));
  EXPECT_TRUE(ImageList_Remove(il, 0));
  EXPECT_EQ(ImageList_GetImageCount(il), 3);
  EXPECT_EQ(DrawOnGreen(il, ILD_NORMAL, 1).second, kBlue);  // what was image 2
  EXPECT_FALSE(ImageList_Remove(il, 3));
  EXPECT_TRUE(ImageList_Remove(il, -1));
  EXPECT_EQ(ImageList_GetImageCount(il), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(ImageList_Draw(il, 0, dc, 0, 0, ILD_NORMAL));  // no such image
  DeleteDC(dc);
  EXPECT_TRUE(ImageList_Destroy(il));
  // A destroyed or made-up handle is refused, not used.
  EXPECT_FALSE(ImageList_Destroy(il));
  EXPECT_EQ(ImageList_GetImageCount(il), 0);
  EXPECT_EQ(ImageList_Add(il, strip, nullptr), -1);
  EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR, 1, 1), nullptr);
  DeleteObject(strip);
  DeleteObject(narrow);
  DeleteObject(half);
}

TEST(ImageListTest, DrawingStylesLeaveTheirPixels) {
  HBITMAP half = HalfMagenta();
  COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  COLORREF blend = RGB((255 + GetRValue(hl)) / 2, GetGValue(hl) / 2, GetBValue(hl) / 2);
  struct Case {
    UINT flags;
    COLORREF bk;
    UINT style;
    COLORREF masked;  // the left half
    COLORREF opaque;  // the right half
  } cases[] = {
      {ILC_COLOR32 | ILC_MASK, CLR_NONE, ILD_NORMAL, kGreen, kRed},
      {ILC_COLOR32 | ILC_MASK, kBlue, ILD_NORMAL, kBlue, kRed},  // the list's background
      {ILC_COLOR32 | ILC_MASK, kBlue, ILD_TRANSPARENT, kGreen, kRed},
      {ILC_COLOR32 | ILC_MASK, CLR_NONE, ILD_MASK, RGB(255, 255, 255), RGB(0, 0, 0)},
      {ILC_COLOR32 | ILC_MASK, CLR_NONE, ILD_SELECTED, kGreen, blend},
      {ILC_COLOR32, CLR_NONE, ILD_TRANSPARENT, kMagenta, kRed},  // no mask: drawn whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " style " << c.style);
    HIMAGELIST il = ImageList_Create(16, 16, c.flags, 1, 1);
    ASSERT_EQ(ImageList_AddMasked(il, half, kMagenta), 0);
    EXPECT_EQ(ImageList_SetBkColor(il, c.bk), static_cast<COLORREF>(CLR_NONE));
    EXPECT_EQ(ImageList_GetBkColor(il), c.bk);
    auto got = DrawOnGreen(il, c.style);
    EXPECT_EQ(got.first, c.masked);
    EXPECT_EQ(got.second, c.opaque);
    ImageList_Destroy(il);
  }
  DeleteObject(half);
}

TEST(ImageListTest, IconsAreAddedScaledAndGivenBack) {
  // A 32x32 icon: the left half transparent (mask white), the right half blue.
  HBITMAP mask = CreateBitmap(32, 32, 1, 1, nullptr);
  {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mask);
    Fill(dc, 0, 0, 32, 32, RGB(0, 0, 0));
    Fill(dc, 0, 0, 16, 32, RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  HBITMAP color = MakeBitmap(32, 32, [](HDC dc) {
    Fill(dc, 0, 0, 16, 32, RGB(0, 0, 0));
    Fill(dc, 16, 0, 32, 32, kBlue);
  });
  ICONINFO ii{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_NE(icon, nullptr);
  HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 45, 50);
  // Many entries of one icon, then some replaced, as a tree's image list is often filled.
  for (int i = 0; i < 45; ++i) ASSERT_EQ(ImageList_AddIcon(il, icon), i);
  EXPECT_EQ(DrawOnGreen(il, ILD_NORMAL, 44), std::make_pair(kGreen, kBlue));
  HBITMAP red = MakeBitmap(16, 16, [](HDC dc) { Fill(dc, 0, 0, 16, 16, kRed); });
  ASSERT_TRUE(ImageList_Replace(il, 7, red, nullptr));
  EXPECT_EQ(DrawOnGreen(il, ILD_NORMAL, 7), std::make_pair(kRed, kRed));
  EXPECT_EQ(ImageList_ReplaceIcon(il, 7, icon), 7);
  EXPECT_EQ(DrawOnGreen(il, ILD_NORMAL, 7), std::make_pair(kGreen, kBlue));
  EXPECT_EQ(ImageList_ReplaceIcon(il, 45, icon), -1);
  EXPECT_EQ(ImageList_ReplaceIcon(il, -1, nullptr), -1);
  // An icon made of an image keeps its size, colours and transparency.
  HICON back = ImageList_GetIcon(il, 3, ILD_NORMAL);
  ASSERT_NE(back, nullptr);
  HIMAGELIST copy = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  ASSERT_EQ(ImageList_AddIcon(copy, back), 0);
  EXPECT_EQ(DrawOnGreen(copy, ILD_TRANSPARENT), std::make_pair(kGreen, kBlue));
  DestroyIcon(back);
  DestroyIcon(icon);
  ImageList_Destroy(copy);
  ImageList_Destroy(il);
  DeleteObject(red);
  DeleteObject(mask);
  DeleteObject(color);
}

TEST(ImageListTest, InitCommonControlsConfirmsTheClasses) {
  InitCommonControls();
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
  EXPECT_TRUE(InitCommonControlsEx(&icc));
  icc.dwSize = 4;
  EXPECT_FALSE(InitCommonControlsEx(&icc));
  EXPECT_FALSE(InitCommonControlsEx(nullptr));
  for (const char* name : {WC_TREEVIEWA, WC_LISTVIEWA, WC_HEADERA}) {
    WNDCLASSA wc{};
    EXPECT_TRUE(GetClassInfoA(nullptr, name, &wc)) << name;
    EXPECT_TRUE(wc.style & CS_DBLCLKS) << name;
  }
}

}  // namespace
}  // namespace usertest
