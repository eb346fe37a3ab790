// Decoding of BMP and ICO/CUR images held in memory (files embedded at build time, or
// resource data), into bitmap and icon handles that GetObject and GetIconInfo answer.
// LoadBitmap, LoadImage and LoadIcon over module resources build on these.
#pragma once

#include <cstddef>

#include "win32/types.h"

namespace gdi {

// A .bmp file (BITMAPFILEHEADER first) or a packed DIB (BITMAPINFOHEADER or
// BITMAPCOREHEADER first, as in RT_BITMAP resources). 1, 4, 8, 16, 24 and 32 bits per pixel,
// bottom-up or top-down, BI_RGB, BI_BITFIELDS and BI_RLE8/BI_RLE4. A 1-bit image with a black
// and white palette becomes a monochrome bitmap; everything else a 32-bit one.
// NULL (ERROR_INVALID_DATA) for anything malformed.
KRT_EXPORT HBITMAP LoadBmpFromMemory(const void* data, size_t size);

// An .ico or .cur file: picks the image closest to cx by cy (0 = the 32 by 32 icon size;
// on equal distance the one with more colours), with its AND mask; PNG-compressed images
// and 32-bit images with alpha take their mask from the alpha channel.
KRT_EXPORT HICON LoadIconFromMemory(const void* data, size_t size, int cx = 0, int cy = 0);

// One icon or cursor image as stored in an RT_ICON/RT_CURSOR resource (a DIB with doubled
// height and AND mask, or a PNG); for a cursor, `hotspot` holds the hot spot.
KRT_EXPORT HICON CreateIconFromImage(const void* data, size_t size, bool icon, POINT hotspot = {0, 0});

// Default icon size.
inline constexpr int kIconSize = 32;

}  // namespace gdi
