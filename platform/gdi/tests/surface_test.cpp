// Surfaces and surface DCs: pixels, origin and system clip, display list, dirty reports, PNG.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "gdi/surface.h"
#include "wingdi.h"

namespace {

TEST(Surface, OriginClipDirtyAndDisplayList) {
  auto s = std::make_shared<gdi::Surface>(20, 10);
  std::vector<RECT> dirty;
  s->SetDirtyCallback([&](const RECT& rc) { dirty.push_back(rc); });
  // Device (0,0) is surface (5,2); only device x in [0,4) may be drawn.
  HDC dc = gdi::CreateSurfaceDC(s, POINT{5, 2}, RECT{0, 0, 4, 100}, false);
  ASSERT_NE(dc, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 10, 0);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(s->Pixel(x, 2), (x >= 5 && x < 9) ? 0xFF0000u : 0xFFFFFFu) << x;
  ASSERT_EQ(dirty.size(), 1u);
  EXPECT_EQ(dirty[0].left, 5);
  EXPECT_EQ(dirty[0].right, 9);
  auto list = s->DisplayList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].op, "LineTo");
  EXPECT_EQ(list[0].args, (std::vector<LONG>{0, 0, 10, 0}));
  EXPECT_EQ(list[0].color, RGB(255, 0, 0));
  EXPECT_EQ(gdi::SurfaceOfDC(dc), s);
  EXPECT_FALSE(DeleteDC(dc));  // surface DCs are freed by DestroySurfaceDC only
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(gdi::DestroySurfaceDC(dc));
  EXPECT_FALSE(gdi::DestroySurfaceDC(dc));

  s->Resize(30, 5);
  EXPECT_EQ(s->Pixel(6, 2), 0xFF0000u);
  EXPECT_EQ(s->Pixel(25, 2), 0xFFFFFFu);
  auto png = std::filesystem::temp_directory_path() / "gdi_surface_test.png";
  EXPECT_TRUE(s->WritePng(png.string()));
  EXPECT_GT(std::filesystem::file_size(png), 0u);
  std::filesystem::remove(png);
}

}  // namespace
