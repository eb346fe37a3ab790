// LoadBitmap / LoadImage over a module's resource table and from a file.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/home.h"
#include "user/resource.h"
#include "win32/path.h"

namespace {

// A 2x1 24-bit bitmap: a red pixel, then a blue one.
const unsigned char kBmp[] = {
    'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                    // file header
    40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0,  // info header
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0, 0};  // pixels (BGR), row padded to 4 bytes

// Reads a pixel of row 0 through a memory DC. The old bitmap is selected back before the DC goes,
// because GDI will not delete a bitmap that is still selected and the callers delete theirs
// afterwards.
COLORREF PixelOf(HBITMAP bmp, int x) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  COLORREF c = GetPixel(dc, x, 0);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

TEST(ResourceImages, BitmapsFromTheTableAndFromFiles) {
  // An invented handle that serves only as the key of the table. The table is a local registered
  // by address, so it has to be unregistered before the test returns.
  HMODULE module = reinterpret_cast<HMODULE>(0x7100);
  const user::DataEntry bitmaps[] = {{7931, kBmp}};
  const user::ResourceTable table = {.bitmaps = bitmaps};
  user::RegisterResources(module, &table);

  HBITMAP bmp = LoadBitmapA(module, MAKEINTRESOURCE(7931));
  ASSERT_NE(bmp, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectA(bmp, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmWidth, 2);
  EXPECT_EQ(info.bmHeight, 1);
  EXPECT_EQ(PixelOf(bmp, 0), RGB(255, 0, 0));
  EXPECT_EQ(PixelOf(bmp, 1), RGB(0, 0, 255));
  DeleteObject(bmp);

  // Cleared so that the code checked below can only come from the failed load.
  SetLastError(0);
  EXPECT_EQ(LoadBitmapA(module, MAKEINTRESOURCE(7932)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCE(32754)), nullptr);  // Windows' own bitmaps
  EXPECT_EQ(LoadIconA(module, MAKEINTRESOURCE(7931)), nullptr);      // no icon of that name
  user::UnregisterResources(module, &table);

  std::string host = krt::testing::HomeDir() + "/two.bmp";
  // The length is given explicitly because the bitmap is full of zero bytes, which would end a C
  // string early.
  krt::testing::WriteHostFile(host, std::string(reinterpret_cast<const char*>(kBmp), sizeof kBmp));
  HANDLE fromFile = LoadImageA(nullptr, w32::HostToWindows(host).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  ASSERT_NE(fromFile, nullptr);
  // The second pixel is blue, which shows both that the row was read past its first pixel and that
  // BGR became RGB.
  EXPECT_EQ(PixelOf(static_cast<HBITMAP>(fromFile), 1), RGB(0, 0, 255));
  DeleteObject(fromFile);
  EXPECT_EQ(LoadImageA(nullptr, "C:\\missing.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

}  // namespace
