/*
 * Keeps an area as a list of rectangles and does set arithmetic on it. Subtraction cuts what is
 * left of a rectangle into at most four pieces, and adding uses the same cut to store just the
 * parts that no stored rectangle covers yet, so the list stays free of overlaps. Intersecting and
 * offsetting treat each stored rectangle alone, which cannot create an overlap.
 */
#include "region.h"

namespace user {
namespace {

// Appends the parts of a that lie outside b.
void SubtractInto(const RECT& a, const RECT& b, std::vector<RECT>& out) {
  RECT i = Intersection(a, b);
  if (RectEmpty(i)) {
    out.push_back(a);
    return;
  }
  // The strips above and below take the full width of a, the side strips only the height of i, so
  // the pieces do not overlap. For a = (0,0,10,10) and b = (2,3,5,6) they are (0,0,10,3),
  // (0,6,10,10), (0,3,2,6) and (5,3,10,6).
  if (a.top < i.top) out.push_back(RECT{a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
  if (a.left < i.left) out.push_back(RECT{a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out.push_back(RECT{i.right, i.top, a.right, i.bottom});
}

}  // namespace

RECT Region::Bounds() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  RECT b = rects_[0];
  for (const RECT& r : rects_) {
    if (r.left < b.left) b.left = r.left;
    if (r.top < b.top) b.top = r.top;
    if (r.right > b.right) b.right = r.right;
    if (r.bottom > b.bottom) b.bottom = r.bottom;
  }
  return b;
}

void Region::Add(const RECT& r) {
  if (RectEmpty(r)) return;
  std::vector<RECT> pieces{r};
  for (const RECT& have : rects_) {
    std::vector<RECT> next;
    for (const RECT& p : pieces) SubtractInto(p, have, next);
    pieces.swap(next);
    if (pieces.empty()) return;
  }
  rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void Region::Add(const Region& r) {
  for (const RECT& x : r.rects_) Add(x);
}

void Region::Subtract(const RECT& r) {
  if (RectEmpty(r) || rects_.empty()) return;
  std::vector<RECT> out;
  for (const RECT& have : rects_) SubtractInto(have, r, out);
  rects_.swap(out);
}

void Region::Subtract(const Region& r) {
  for (const RECT& x : r.rects_) Subtract(x);
}

void Region::Intersect(const RECT& r) {
  std::vector<RECT> out;
  for (const RECT& have : rects_) {
    RECT i = Intersection(have, r);
    if (!RectEmpty(i)) out.push_back(i);
  }
  rects_.swap(out);
}

void Region::Offset(int dx, int dy) {
  for (RECT& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

bool Region::Contains(POINT p) const {
  for (const RECT& r : rects_)
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return true;
  return false;
}

}  // namespace user
