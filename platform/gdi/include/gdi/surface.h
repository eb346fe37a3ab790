// Pixel surfaces and the device contexts over them.
//
// A Surface is a block of 32-bit pixels (one per DWORD, 0x00RRGGBB: bytes B, G, R, unused in
// memory, as a 32-bit DIB and cairo's RGB24 lay them out) together with the list of what was
// drawn on it and a callback that learns each changed rectangle. Bitmaps and the window
// manager's top-level windows are surfaces.
//
// Contract for the window manager (GetDC, GetWindowDC, ReleaseDC, BeginPaint, EndPaint live
// there, on top of this):
//   - CreateSurfaceDC(surface, origin, clip, windowDC, hwnd) makes a display DC whose device
//     point (0,0) is surface pixel `origin` (the window's client or window corner). `clip` is the
//     DC's system clip (visible region, or the update region for BeginPaint) in the DC's device
//     coordinates, i.e. relative to `origin`; NULL/empty-RECT forms mean "the whole surface".
//     The region handle is copied, the caller keeps and deletes its own. Output is clipped to
//     system clip AND application clip (SelectClipRgn...) AND the surface bounds.
//   - The DC starts with the defaults of a fresh Windows DC (BLACK_PEN, WHITE_BRUSH,
//     SYSTEM_FONT, black text, white opaque background, R2_COPYPEN, MM_TEXT).
//   - DestroySurfaceDC(hdc) frees it (ReleaseDC/EndPaint); DeleteDC refuses these DCs.
//   - Every drawing call adds a DrawRecord to the surface and reports the pixels it touched,
//     in surface coordinates, to the dirty callback (on the drawing thread, surface unlocked).
//   - The DC holds a shared reference to its surface, so resizing or dropping a window while
//     a DC is out is safe; Resize keeps the pixels that still fit and fills the rest white.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32/types.h"

namespace gdi {

// The one fixed screen.
inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;
inline constexpr int kScreenDpi = 96;

// One entry of a surface's display list.
struct DrawRecord {
  std::string op;          // the GDI call: "LineTo", "Rectangle", "ExtTextOut", "BitBlt", ...
  std::vector<LONG> args;  // its integer parameters as passed (logical coordinates, flags, colours)
  std::string text;        // the text of text calls, in 1252
  COLORREF color = 0;      // the main colour in effect: pen for lines, brush for fills, text colour for text
  RECT bounds{};           // pixels the call could touch, in surface coordinates, after clipping
  HDC dc = nullptr;        // the DC it was drawn through
};

class KRT_EXPORT Surface {
 public:
  using DirtyCallback = std::function<void(const RECT& surfaceRect)>;

  Surface(int width, int height, uint32_t fill = 0x00FFFFFF);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Rows are Width() pixels apart, top row first.
  uint32_t* Pixels() { return pixels_.data(); }
  const uint32_t* Pixels() const { return pixels_.data(); }
  // 0x00RRGGBB; 0 outside the surface.
  uint32_t Pixel(int x, int y) const;
  // As a COLORREF (0x00BBGGRR); CLR_INVALID outside.
  COLORREF PixelColor(int x, int y) const;
  void SetPixel(int x, int y, uint32_t rgb);

  // Keeps the pixels that still fit; new pixels are `fill`. Reports the whole surface dirty.
  void Resize(int width, int height, uint32_t fill = 0x00FFFFFF);
  void Fill(uint32_t rgb);

  // Guards the pixels and the display list: drawing holds it per call; a reader on another
  // thread (the display) holds it while copying pixels.
  std::mutex& Mutex() const { return mutex_; }

  // The display list, oldest first. At most DisplayListLimit() entries are kept (the oldest
  // are dropped); 0 switches recording off.
  std::vector<DrawRecord> DisplayList() const;
  void ClearDisplayList();
  void SetDisplayListLimit(size_t limit);
  size_t DisplayListLimit() const;
  void Record(DrawRecord record);

  void SetDirtyCallback(DirtyCallback callback);
  // Reports a rectangle (clipped to the surface) to the callback, if any.
  void MarkDirty(const RECT& surfaceRect);

  // Writes the pixels as a PNG file (host path); false on failure.
  bool WritePng(const std::string& hostPath) const;

 private:
  int width_;
  int height_;
  std::vector<uint32_t> pixels_;
  mutable std::mutex mutex_;
  std::vector<DrawRecord> list_;  // ring once full
  size_t listStart_ = 0;
  size_t listLimit_ = 4096;
  DirtyCallback dirty_;
  std::mutex dirtyMutex_;
};

// A display DC over a surface (see the contract above). `clip` may be NULL (whole surface).
KRT_EXPORT HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, HRGN clip, bool windowDC,
                               HWND hwnd = nullptr);
KRT_EXPORT HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const RECT& clip, bool windowDC,
                               HWND hwnd = nullptr);
// Frees a DC made by CreateSurfaceDC; FALSE for any other handle.
KRT_EXPORT BOOL DestroySurfaceDC(HDC hdc);
// Replaces the system clip (device coordinates; NULL = whole surface) and/or the origin of a
// surface DC, e.g. when the window moved while its DC is kept (CS_OWNDC).
KRT_EXPORT BOOL SetSurfaceDCOrigin(HDC hdc, POINT origin);
KRT_EXPORT BOOL SetSurfaceDCSystemClip(HDC hdc, HRGN clip);

// What a DC draws on (a surface DC's surface, a memory DC's selected bitmap); nullptr for an
// invalid handle.
KRT_EXPORT std::shared_ptr<Surface> SurfaceOfDC(HDC hdc);
// The window given to CreateSurfaceDC; nullptr for memory DCs (WindowFromDC builds on this).
KRT_EXPORT HWND WindowOfDC(HDC hdc);
// Whether CreateSurfaceDC was told windowDC (GetWindowDC) rather than a client DC.
KRT_EXPORT bool IsWindowDC(HDC hdc);
// The surface behind a bitmap handle (HBITMAP from any of the bitmap calls).
KRT_EXPORT std::shared_ptr<Surface> SurfaceOfBitmap(HBITMAP bitmap);

}  // namespace gdi
