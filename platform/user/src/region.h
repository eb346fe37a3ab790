// A region as a list of disjoint rectangles: the window manager's update regions.
#pragma once

#include <vector>

#include "win32/types.h"

namespace user {

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& r) { Add(r); }

  bool Empty() const { return rects_.empty(); }
  void Clear() { rects_.clear(); }
  const std::vector<RECT>& Rects() const { return rects_; }
  RECT Bounds() const;

  void Add(const RECT& r);
  void Add(const Region& r);
  void Subtract(const RECT& r);
  void Subtract(const Region& r);
  void Intersect(const RECT& r);
  void Offset(int dx, int dy);
  bool Contains(POINT p) const;

 private:
  // No entry is empty and no two overlap; neighbours are not merged, so one area can be stored as
  // different lists.
  std::vector<RECT> rects_;
};

inline bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECT Intersection(const RECT& a, const RECT& b) {
  RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
         a.bottom < b.bottom ? a.bottom : b.bottom};
  // Rectangles that miss or merely touch would give crossed or equal edges: (0,0,5,5) and
  // (5,0,9,5) meet at left = right = 5. They become the zero rectangle instead.
  if (RectEmpty(r)) r = RECT{0, 0, 0, 0};
  return r;
}

}  // namespace user
