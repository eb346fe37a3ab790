// Feeds BMP and ICO/CUR bytes to the image decoders: as a .bmp file or packed DIB, as an
// .ico/.cur file at two sizes, and as one icon and cursor image. Whatever decodes is asked
// for its description, drawn into a memory DC and deleted.
#include <windows.h>

#include <cstdint>
#include <cstdlib>

#include "gdi/image.h"

namespace {

HDC Canvas() {
  static HDC dc = [] {
    HDC m = CreateCompatibleDC(nullptr);
    SelectObject(m, CreateBitmap(48, 48, 1, 32, nullptr));
    return m;
  }();
  return dc;
}

void Bitmap(HBITMAP bitmap) {
  if (!bitmap) return;
  BITMAP bm = {};
  if (GetObjectA(bitmap, sizeof bm, &bm) != sizeof bm || bm.bmWidth <= 0 || bm.bmHeight <= 0) std::abort();
  HDC source = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(source, bitmap);
  BitBlt(Canvas(), 0, 0, 48, 48, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(bitmap);
}

void Icon(HICON icon) {
  if (!icon) return;
  ICONINFO info = {};
  if (!GetIconInfo(icon, &info)) std::abort();
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  DrawIconEx(Canvas(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  DestroyIcon(icon);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bitmap(gdi::LoadBmpFromMemory(data, size));
  Icon(gdi::LoadIconFromMemory(data, size));
  Icon(gdi::LoadIconFromMemory(data, size, 16, 16));
  Icon(gdi::CreateIconFromImage(data, size, true));
  Icon(gdi::CreateIconFromImage(data, size, false, POINT{3, 4}));
  return 0;
}
