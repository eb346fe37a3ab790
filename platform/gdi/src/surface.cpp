// Pixel surfaces: pixels, display list, dirty notifications, PNG output.
#include <cairo.h>

#include <algorithm>

#include "gdi_impl.h"

namespace gdi {

// Negative sizes become 0. The pixel count is computed from the members width_ and height_, so the
// class has to declare them before pixels_.
Surface::Surface(int width, int height, uint32_t fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_((size_t)width_ * height_, fill) {}

Surface::~Surface() = default;

uint32_t Surface::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[(size_t)y * width_ + x] & 0x00FFFFFF;
}

COLORREF Surface::PixelColor(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
  return ToColorRef(pixels_[(size_t)y * width_ + x]);
}

void Surface::SetPixel(int x, int y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[(size_t)y * width_ + x] = rgb & 0x00FFFFFF;
}

void Surface::Resize(int width, int height, uint32_t fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint32_t> next((size_t)width * height, fill);
    // The overlap of old and new size keeps its pixels at the top-left; the rest shows `fill`.
    // Growing 4x4 to 6x3 keeps 4 columns and 3 rows.
    int cw = std::min(width, width_), ch = std::min(height, height_);
    for (int y = 0; y < ch; ++y)
      std::copy_n(pixels_.begin() + (size_t)y * width_, cw, next.begin() + (size_t)y * width);
    pixels_.swap(next);
    width_ = width;
    height_ = height;
  }
  MarkDirty(RECT{0, 0, width, height});
}

void Surface::Fill(uint32_t rgb) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::fill(pixels_.begin(), pixels_.end(), rgb & 0x00FFFFFF);
  }
  // Called after mutex_ is released, because the callback may call methods that lock it, such as
  // DisplayList or WritePng.
  MarkDirty(RECT{0, 0, width_, height_});
}

std::vector<DrawRecord> Surface::DisplayList() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<DrawRecord> out;
  out.reserve(list_.size());
  // Once full, the list is a ring whose oldest record sits at listStart_. With limit 3, records A
  // B C D are stored as D B C with listStart_ 1 and come out as B C D.
  for (size_t i = 0; i < list_.size(); ++i) out.push_back(list_[(listStart_ + i) % list_.size()]);
  return out;
}

void Surface::ClearDisplayList() {
  std::lock_guard<std::mutex> lock(mutex_);
  list_.clear();
  listStart_ = 0;
}

void Surface::SetDisplayListLimit(size_t limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<DrawRecord> ordered;
  for (size_t i = 0; i < list_.size(); ++i) ordered.push_back(std::move(list_[(listStart_ + i) % list_.size()]));
  // Drops the oldest records. The list has to be straightened with listStart_ back at 0, or
  // records appended under a larger limit would land in the middle of the order.
  if (ordered.size() > limit) ordered.erase(ordered.begin(), ordered.end() - (ptrdiff_t)limit);
  list_ = std::move(ordered);
  listStart_ = 0;
  listLimit_ = limit;
}

size_t Surface::DisplayListLimit() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return listLimit_;
}

void Surface::Record(DrawRecord record) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (listLimit_ == 0) return;
  if (list_.size() < listLimit_) {
    list_.push_back(std::move(record));
  } else {
    list_[listStart_] = std::move(record);
    listStart_ = (listStart_ + 1) % list_.size();
  }
}

void Surface::SetDirtyCallback(DirtyCallback callback) {
  std::lock_guard<std::mutex> lock(dirtyMutex_);
  dirty_ = std::move(callback);
}

void Surface::MarkDirty(const RECT& rc) {
  RECT r{std::max<LONG>(rc.left, 0), std::max<LONG>(rc.top, 0), std::min<LONG>(rc.right, width_),
         std::min<LONG>(rc.bottom, height_)};
  if (r.left >= r.right || r.top >= r.bottom) return;
  DirtyCallback cb;
  {
    std::lock_guard<std::mutex> lock(dirtyMutex_);
    // The callback is copied under its lock and run outside it, so it may itself call
    // SetDirtyCallback. Rectangles that clip to nothing do not reach it.
    cb = dirty_;
  }
  if (cb) cb(r);
}

bool Surface::WritePng(const std::string& hostPath) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (width_ == 0 || height_ == 0) return false;
  cairo_surface_t* cs = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
  if (cairo_surface_status(cs) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(cs);
    return false;
  }
  // Cairo requires a flush before its pixels are written directly and a mark_dirty afterwards.
  cairo_surface_flush(cs);
  unsigned char* data = cairo_image_surface_get_data(cs);
  int stride = cairo_image_surface_get_stride(cs);
  // Copied row by row because cairo's stride is in bytes and may be wider than the row.
  for (int y = 0; y < height_; ++y)
    std::copy_n(pixels_.data() + (size_t)y * width_, width_, reinterpret_cast<uint32_t*>(data + (size_t)y * stride));
  cairo_surface_mark_dirty(cs);
  bool ok = cairo_surface_write_to_png(cs, hostPath.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(cs);
  return ok;
}

}  // namespace gdi
