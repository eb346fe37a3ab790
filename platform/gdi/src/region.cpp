// Regions as canonical y-x banded rectangle lists, and the region API.
#include <algorithm>
#include <cstring>
#include <utility>

#include "gdi_impl.h"

namespace gdi {
namespace {

using Intervals = std::vector<std::pair<LONG, LONG>>;

// The x-intervals of the rectangles of `rects` that cover the whole band [y0, y1).
Intervals BandIntervals(const std::vector<RECT>& rects, LONG y0, LONG y1) {
  Intervals iv;
  // Callers cut their bands at the top and bottom edge of each input rectangle, so a rectangle
  // either spans a band completely or misses it. If an edge fell inside a band, this test would
  // drop the rectangle from that band.
  for (const RECT& r : rects)
    if (r.top <= y0 && r.bottom >= y1) iv.emplace_back(r.left, r.right);
  std::sort(iv.begin(), iv.end());
  Intervals merged;
  // With the left edges sorted, one pass is enough to join overlaps. The <= also joins intervals
  // that merely touch: [0, 5) and [5, 9) become [0, 9). Without that, one shape could be stored as
  // two different lists, and operator== compares lists.
  for (auto& p : iv) {
    if (!merged.empty() && p.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, p.second);
    else
      merged.push_back(p);
  }
  return merged;
}

bool InSet(const Intervals& iv, LONG x) {
  for (auto& p : iv)
    if (x >= p.first && x < p.second) return true;
  return false;
}

// Cuts the x axis at the ends of both inputs. Neither input changes between neighbouring cuts, so
// testing the left cut decides the whole piece. With a = [0, 10) and b = [5, 15) the cuts are 0,
// 5, 10, 15: RGN_XOR keeps [0, 5) and [10, 15), while RGN_OR keeps three pieces and joins them
// into [0, 15).
Intervals CombineIntervals(const Intervals& a, const Intervals& b, int mode) {
  std::vector<LONG> xs;
  for (auto& p : a) xs.insert(xs.end(), {p.first, p.second});
  for (auto& p : b) xs.insert(xs.end(), {p.first, p.second});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  Intervals out;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    bool ia = InSet(a, xs[i]), ib = InSet(b, xs[i]);
    // The last arm treats whatever is not AND, OR or XOR as a minus b, so RGN_COPY has to be dealt
    // with earlier, as CombineRgn does.
    bool in = mode == RGN_AND ? (ia && ib) : mode == RGN_OR ? (ia || ib) : mode == RGN_XOR ? (ia != ib) : (ia && !ib);
    if (!in) continue;
    if (!out.empty() && out.back().second == xs[i])
      out.back().second = xs[i + 1];
    else
      out.emplace_back(xs[i], xs[i + 1]);
  }
  return out;
}

// Builds the canonical form from bands of intervals, merging equal neighbouring bands.
std::vector<RECT> FromBands(const std::vector<std::pair<std::pair<LONG, LONG>, Intervals>>& bands) {
  std::vector<RECT> out;
  // prevStart and prevCount locate the rectangles of the last band written, and prevBottom is
  // where that band ends. A prevCount of 0 cannot match a non-empty band, so the first one is
  // written out.
  size_t prevStart = 0, prevCount = 0;
  LONG prevBottom = 0;
  for (auto& [ys, iv] : bands) {
    if (iv.empty()) continue;
    // Bands merge when they touch and hold the same intervals. A skipped empty band leaves
    // prevBottom behind, which keeps its neighbours apart. (0, 0, 10, 5) followed by band [5, 9)
    // with the same x-range grows to (0, 0, 10, 9).
    bool same = prevCount == iv.size() && prevBottom == ys.first;
    if (same)
      for (size_t i = 0; i < iv.size(); ++i)
        if (out[prevStart + i].left != iv[i].first || out[prevStart + i].right != iv[i].second) same = false;
    if (same) {
      for (size_t i = 0; i < iv.size(); ++i) out[prevStart + i].bottom = ys.second;
    } else {
      prevStart = out.size();
      for (auto& p : iv) out.push_back(RECT{p.first, ys.first, p.second, ys.second});
      prevCount = iv.size();
    }
    prevBottom = ys.second;
  }
  return out;
}

std::vector<LONG> Edges(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  std::vector<LONG> ys;
  for (auto& r : a) ys.insert(ys.end(), {r.top, r.bottom});
  for (auto& r : b) ys.insert(ys.end(), {r.top, r.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  return ys;
}

}  // namespace

// An empty or inverted rectangle yields the empty region, so rects_ holds no rectangle without
// area.
Region::Region(const RECT& rc) {
  if (rc.left < rc.right && rc.top < rc.bottom) rects_.push_back(rc);
}

Region Region::FromRects(std::vector<RECT> rects) {
  std::erase_if(rects, [](const RECT& r) { return r.left >= r.right || r.top >= r.bottom; });
  Region out;
  std::vector<LONG> ys = Edges(rects, {});
  std::vector<std::pair<std::pair<LONG, LONG>, Intervals>> bands;
  for (size_t i = 0; i + 1 < ys.size(); ++i) bands.push_back({{ys[i], ys[i + 1]}, BandIntervals(rects, ys[i], ys[i + 1])});
  out.rects_ = FromBands(bands);
  return out;
}

Region Region::Combine(const Region& a, const Region& b, int mode) {
  Region out;
  // Fast paths that keep the common cases (one rectangle) cheap.
  if (mode == RGN_AND && (a.Empty() || b.Empty())) return out;
  if (mode == RGN_AND && a.rects_.size() == 1 && b.rects_.size() == 1) {
    const RECT &x = a.rects_[0], &y = b.rects_[0];
    // When the two rectangles do not meet, these bounds come out inverted and the constructor
    // makes the region empty: x-ranges [0, 5) and [8, 12) give left 8 and right 5.
    return Region(RECT{std::max(x.left, y.left), std::max(x.top, y.top), std::min(x.right, y.right),
                       std::min(x.bottom, y.bottom)});
  }
  if ((mode == RGN_OR || mode == RGN_XOR) && a.Empty()) return b;
  // RGN_DIFF with an empty a takes the long way round: its bands come out empty and FromBands
  // skips them.
  if ((mode == RGN_OR || mode == RGN_XOR || mode == RGN_DIFF) && b.Empty()) return a;
  std::vector<LONG> ys = Edges(a.rects_, b.rects_);
  std::vector<std::pair<std::pair<LONG, LONG>, Intervals>> bands;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    Intervals ia = BandIntervals(a.rects_, ys[i], ys[i + 1]);
    Intervals ib = BandIntervals(b.rects_, ys[i], ys[i + 1]);
    bands.push_back({{ys[i], ys[i + 1]}, CombineIntervals(ia, ib, mode)});
  }
  out.rects_ = FromBands(bands);
  return out;
}

RECT Region::Box() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  RECT b = rects_[0];
  for (auto& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

int Region::Type() const {
  return rects_.empty() ? NULLREGION : rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void Region::Offset(int dx, int dy) {
  for (auto& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

bool Region::Contains(int x, int y) const {
  for (auto& r : rects_) {
    // The bands are stored top to bottom, so the tops never decrease and no later rectangle can
    // reach up to y.
    if (r.top > y) break;
    if (y < r.bottom && x >= r.left && x < r.right) return true;
  }
  return false;
}

bool Region::Intersects(const RECT& rc) const {
  for (auto& r : rects_)
    if (r.left < rc.right && rc.left < r.right && r.top < rc.bottom && rc.top < r.bottom) return true;
  return false;
}

// Comparing the lists in order is enough because equal areas have equal canonical lists; a list
// built without FromBands' merging would break this.
bool Region::operator==(const Region& o) const {
  if (rects_.size() != o.rects_.size()) return false;
  for (size_t i = 0; i < rects_.size(); ++i) {
    const RECT &a = rects_[i], &b = o.rects_[i];
    if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return false;
  }
  return true;
}

}  // namespace gdi

using gdi::ApiLock;
using gdi::Lookup;
using gdi::Region;
using gdi::RegionObj;

namespace {
// Callers may pass the corners in either order; without the swap, Region's constructor would make
// a reversed rectangle empty.
RECT Normal(int l, int t, int r, int b) {
  return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}
}  // namespace

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
  ApiLock lock;
  auto obj = std::make_shared<RegionObj>();
  obj->rgn = Region(Normal(left, top, right, bottom));
  return (HRGN)gdi::AddObject(obj, OBJ_REGION);
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rc) {
  if (!rc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

int WINAPI CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  ApiLock lock;
  auto d = Lookup<RegionObj>(dest);
  auto a = Lookup<RegionObj>(src1);
  if (!d || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  if (mode == RGN_COPY) {
    d->rgn = a->rgn;
    return d->rgn.Type();
  }
  auto b = Lookup<RegionObj>(src2);
  if (!b) return ERROR;
  // The result is built as a separate region before it is assigned, so dest may be the same handle
  // as src1 or src2.
  d->rgn = Region::Combine(a->rgn, b->rgn, mode);
  return d->rgn.Type();
}

BOOL WINAPI SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
  ApiLock lock;
  auto r = Lookup<RegionObj>(rgn);
  if (!r) return FALSE;
  r->rgn = Region(Normal(left, top, right, bottom));
  return TRUE;
}

BOOL WINAPI PtInRegion(HRGN rgn, int x, int y) {
  ApiLock lock;
  auto r = Lookup<RegionObj>(rgn);
  return r && r->rgn.Contains(x, y);
}

BOOL WINAPI RectInRegion(HRGN rgn, const RECT* rc) {
  ApiLock lock;
  auto r = Lookup<RegionObj>(rgn);
  if (!r || !rc) return FALSE;
  return r->rgn.Intersects(Normal(rc->left, rc->top, rc->right, rc->bottom));
}

int WINAPI GetRgnBox(HRGN rgn, LPRECT rc) {
  ApiLock lock;
  auto r = Lookup<RegionObj>(rgn);
  if (!r || !rc) return ERROR;
  *rc = r->rgn.Box();
  return r->rgn.Type();
}

DWORD WINAPI GetRegionData(HRGN rgn, DWORD count, LPRGNDATA data) {
  ApiLock lock;
  auto r = Lookup<RegionObj>(rgn);
  if (!r) return 0;
  const std::vector<RECT>& rects = r->rgn.Rects();
  const DWORD bytes = static_cast<DWORD>(rects.size() * sizeof(RECT));
  const DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER)) + bytes;
  // A null buffer asks for the size: header plus one RECT per rectangle. A buffer smaller than
  // that gets 0 and is left untouched.
  if (!data) return needed;
  if (count < needed) return 0;
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(rects.size());
  data->rdh.nRgnSize = bytes;
  data->rdh.rcBound = r->rgn.Box();
  if (bytes) std::memcpy(data->Buffer, rects.data(), bytes);
  return count;
}

int WINAPI OffsetRgn(HRGN rgn, int dx, int dy) {
  ApiLock lock;
  auto r = Lookup<RegionObj>(rgn);
  if (!r) return ERROR;
  r->rgn.Offset(dx, dy);
  return r->rgn.Type();
}

BOOL WINAPI EqualRgn(HRGN a, HRGN b) {
  ApiLock lock;
  auto ra = Lookup<RegionObj>(a);
  auto rb = Lookup<RegionObj>(b);
  // ERROR is 0, so a bad handle reads as "not equal".
  if (!ra || !rb) return ERROR;
  return ra->rgn == rb->rgn;
}
