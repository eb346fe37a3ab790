// Helpers for the drawing tests: a memory DC over a fresh 32-bit bitmap, and pixel grids
// written as ASCII art ('.' background, '#' the drawn colour, other letters named colours).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gdi/surface.h"
#include "wingdi.h"

namespace gditest {

struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  int w, h;
  Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) : w(width), h(height) {
    HDC screen = CreateCompatibleDC(nullptr);
    dc = CreateCompatibleDC(nullptr);
    // A memory DC starts monochrome; make a colour bitmap from a colour surface DC.
    auto s = std::make_shared<gdi::Surface>(1, 1);
    HDC colour = gdi::CreateSurfaceDC(s, POINT{0, 0}, nullptr, false);
    bitmap = CreateCompatibleBitmap(colour, width, height);
    gdi::DestroySurfaceDC(colour);
    DeleteDC(screen);
    oldBitmap = SelectObject(dc, bitmap);
    RECT rc{0, 0, width, height};
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc, &rc, b);
    DeleteObject(b);
    Surface()->ClearDisplayList();
  }
  ~Canvas() {
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  std::shared_ptr<gdi::Surface> Surface() const { return gdi::SurfaceOfDC(dc); }
  COLORREF At(int x, int y) const { return Surface()->PixelColor(x, y); }

  // Renders the pixels as art: '.' for `bg`, the key of `names` for its colour, '?' otherwise.
  std::string Art(COLORREF bg, const std::map<char, COLORREF>& names, RECT area = {0, 0, 0, 0}) const {
    if (area.right == 0) area = RECT{0, 0, w, h};
    std::string out;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        COLORREF c = At(x, y);
        char ch = '?';
        if (c == bg) ch = '.';
        for (auto& [k, v] : names)
          if (v == c) ch = k;
        out.push_back(ch);
      }
      out.push_back('\n');
    }
    return out;
  }
};

inline std::string Rows(std::initializer_list<const char*> rows) {
  std::string s;
  for (const char* r : rows) {
    s += r;
    s += '\n';
  }
  return s;
}

}  // namespace gditest
