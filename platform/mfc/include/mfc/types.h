// CPoint, CSize and CRect: the Win32 structures with the class library's constructors and
// operators. Header-only; the rectangle operations follow the Win32 rectangle functions
// (an empty rectangle has no area; intersections and unions of empty ones are empty).
#pragma once

#include <windows.h>

#include <algorithm>

// Gives the Win32 POINT, SIZE and RECT structures value semantics: arithmetic, comparison and
// conversion between the three. The classes add no data members or virtual functions, so their
// objects keep the layout of the plain structures and can go straight to Win32 calls. Movement
// ends in Offset or OffsetRect, and the compound operators are thin wrappers over the named
// methods. Coordinates are taken as they come: a rectangle may be inverted until NormalizeRect is
// called, and right and bottom lie just outside it. Operators that return a class defined further
// down are declared inside the class and defined at the end.
class CSize;
class CRect;

class CPoint : public tagPOINT {
 public:
  CPoint() : tagPOINT{0, 0} {}
  CPoint(int initX, int initY) : tagPOINT{initX, initY} {}
  CPoint(POINT initPt) : tagPOINT(initPt) {}
  CPoint(SIZE initSize) : tagPOINT{initSize.cx, initSize.cy} {}
  // A point packed into a DWORD (low word x, high word y), as messages carry it.
  explicit CPoint(DWORD dwPoint) : tagPOINT{SHORT(LOWORD(dwPoint)), SHORT(HIWORD(dwPoint))} {}

  void Offset(int xOffset, int yOffset) { x += xOffset, y += yOffset; }
  void Offset(POINT point) { Offset(point.x, point.y); }
  void Offset(SIZE size) { Offset(size.cx, size.cy); }
  void SetPoint(int X, int Y) { x = X, y = Y; }

  BOOL operator==(POINT point) const { return x == point.x && y == point.y; }
  BOOL operator!=(POINT point) const { return !(*this == point); }
  void operator+=(SIZE size) { Offset(size); }
  void operator-=(SIZE size) { Offset(-size.cx, -size.cy); }
  void operator+=(POINT point) { Offset(point); }
  void operator-=(POINT point) { Offset(-point.x, -point.y); }

  CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
  CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
  CPoint operator-() const { return CPoint(-x, -y); }
  CPoint operator+(POINT point) const { return CPoint(x + point.x, y + point.y); }
  inline CSize operator-(POINT point) const;
  // Returns a copy of the rectangle moved by this point. This differs from CRect + const RECT*,
  // where the pointer supplies margins and the rectangle grows.
  inline CRect operator+(const RECT* lpRect) const;
  inline CRect operator-(const RECT* lpRect) const;
};

class CSize : public tagSIZE {
 public:
  CSize() : tagSIZE{0, 0} {}
  CSize(int initCX, int initCY) : tagSIZE{initCX, initCY} {}
  CSize(SIZE initSize) : tagSIZE(initSize) {}
  CSize(POINT initPt) : tagSIZE{initPt.x, initPt.y} {}
  // The SHORT casts keep the sign of each half: 0x0003FFFE gives cx -2 and cy 3. The constructor
  // is explicit so that a plain integer does not silently become a size.
  explicit CSize(DWORD dwSize) : tagSIZE{SHORT(LOWORD(dwSize)), SHORT(HIWORD(dwSize))} {}

  BOOL operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
  BOOL operator!=(SIZE size) const { return !(*this == size); }
  void operator+=(SIZE size) { cx += size.cx, cy += size.cy; }
  void operator-=(SIZE size) { cx -= size.cx, cy -= size.cy; }
  void SetSize(int CX, int CY) { cx = CX, cy = CY; }

  CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
  CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
  CPoint operator+(POINT point) const { return CPoint(cx + point.x, cy + point.y); }
  CPoint operator-(POINT point) const { return CPoint(cx - point.x, cy - point.y); }
  inline CRect operator+(const RECT* lpRect) const;
  inline CRect operator-(const RECT* lpRect) const;
};

class CRect : public tagRECT {
 public:
  CRect() : tagRECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : tagRECT{l, t, r, b} {}
  CRect(const RECT& srcRect) : tagRECT(srcRect) {}
  // Reads through the pointer at once, so it must not be NULL.
  CRect(const RECT* lpSrcRect) : tagRECT(*lpSrcRect) {}
  CRect(POINT point, SIZE size) : tagRECT{point.x, point.y, point.x + size.cx, point.y + size.cy} {}
  CRect(POINT topLeft, POINT bottomRight) : tagRECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  // Negative when the rectangle is inverted; call NormalizeRect first where a true extent is
  // needed.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  // Views left and top as a CPoint, which works because they are adjacent and in the order of x
  // and y. The reference aliases the rectangle: changing it moves this corner only and so resizes
  // the rectangle.
  CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(this); }
  CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
  const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(this); }
  const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
  // Integer division drops the fraction toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  void SwapLeftRight() { std::swap(left, right); }

  // Points at this object itself, so a Win32 function given a CRect as LPRECT writes its result
  // directly into it.
  operator LPRECT() { return this; }
  operator const RECT*() const { return this; }

  // An inverted rectangle counts as empty too. {10,10,10,10} is empty but not null, since
  // IsRectNull wants four zeros.
  BOOL IsRectEmpty() const { return left >= right || top >= bottom; }
  BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  // Left and top edges are inside, right and bottom are not, so rectangles that share an edge
  // never both claim a point.
  BOOL PtInRect(POINT point) const {
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
  }

  void SetRect(int x1, int y1, int x2, int y2) { left = x1, top = y1, right = x2, bottom = y2; }
  void SetRect(POINT topLeft, POINT bottomRight) { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void CopyRect(const RECT* lpSrcRect) { *static_cast<RECT*>(this) = *lpSrcRect; }
  BOOL EqualRect(const RECT* lpRect) const {
    return left == lpRect->left && top == lpRect->top && right == lpRect->right && bottom == lpRect->bottom;
  }

  void InflateRect(int x, int y) { left -= x, top -= y, right += x, bottom += y; }
  void InflateRect(SIZE size) { InflateRect(size.cx, size.cy); }
  // The argument holds four margins, not a position. Margins {1,2,3,4} turn {10,10,20,20} into
  // {9,8,23,24}.
  void InflateRect(const RECT* lpRect) {
    left -= lpRect->left, top -= lpRect->top, right += lpRect->right, bottom += lpRect->bottom;
  }
  void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
  void DeflateRect(int x, int y) { InflateRect(-x, -y); }
  void DeflateRect(SIZE size) { InflateRect(-size.cx, -size.cy); }
  void DeflateRect(const RECT* lpRect) {
    left += lpRect->left, top += lpRect->top, right -= lpRect->right, bottom -= lpRect->bottom;
  }
  void DeflateRect(int l, int t, int r, int b) { left += l, top += t, right -= r, bottom -= b; }

  void OffsetRect(int x, int y) { left += x, right += x, top += y, bottom += y; }
  void OffsetRect(SIZE size) { OffsetRect(size.cx, size.cy); }
  void OffsetRect(POINT point) { OffsetRect(point.x, point.y); }
  // Swaps each axis on its own, so a rectangle dragged out from any corner gets a non-negative
  // width and height.
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  // right must be set first, because Width() still needs the old left. For edges 10 and 30,
  // MoveToX(5) sets right to 20 + 5 = 25, then left to 5.
  void MoveToX(int x) { right = Width() + x, left = x; }
  void MoveToY(int y) { bottom = Height() + y, top = y; }
  void MoveToXY(int x, int y) { MoveToX(x), MoveToY(y); }
  void MoveToXY(POINT point) { MoveToXY(point.x, point.y); }

  // FALSE (and an empty rectangle) when the two do not overlap.
  BOOL IntersectRect(const RECT* lpRect1, const RECT* lpRect2) {
    // Built in a local because this object may also be one of the inputs, as in operator&=.
    // {0,0,10,10} and {5,5,20,20} give {5,5,10,10}.
    CRect r(std::max(lpRect1->left, lpRect2->left), std::max(lpRect1->top, lpRect2->top),
            std::min(lpRect1->right, lpRect2->right), std::min(lpRect1->bottom, lpRect2->bottom));
    // Touching is not overlapping: {0,0,10,10} and {10,0,20,10} give left 10 and right 10, which
    // is empty.
    if (r.IsRectEmpty() || CRect(lpRect1).IsRectEmpty() || CRect(lpRect2).IsRectEmpty()) {
      SetRectEmpty();
      return FALSE;
    }
    *this = r;
    return TRUE;
  }
  // The smallest rectangle holding both; empty ones do not count. FALSE when it is empty.
  BOOL UnionRect(const RECT* lpRect1, const RECT* lpRect2) {
    // Copies come first, since operator|= passes this object as an input and SetRect would
    // overwrite it.
    CRect a(lpRect1), b(lpRect2);
    // An empty input is left out completely; otherwise its leftover coordinates would stretch the
    // result.
    if (a.IsRectEmpty()) {
      if (b.IsRectEmpty()) {
        SetRectEmpty();
        return FALSE;
      }
      *this = b;
      return TRUE;
    }
    if (b.IsRectEmpty()) {
      *this = a;
      return TRUE;
    }
    // The bounding box may cover area that neither input has: {0,0,10,10} and {20,5,30,15} give
    // {0,0,30,15}.
    SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom));
    return TRUE;
  }

  // Serves plain RECT values; assigning one CRect to another picks the implicit copy assignment.
  // It returns void, so its result cannot be chained.
  void operator=(const RECT& srcRect) { CopyRect(&srcRect); }
  BOOL operator==(const RECT& rect) const { return EqualRect(&rect); }
  BOOL operator!=(const RECT& rect) const { return !EqualRect(&rect); }
  void operator+=(POINT point) { OffsetRect(point); }
  void operator+=(SIZE size) { OffsetRect(size); }
  // A RECT pointer means margins here, while a POINT or SIZE moves the rectangle.
  void operator+=(const RECT* lpRect) { InflateRect(lpRect); }
  void operator-=(POINT point) { OffsetRect(-point.x, -point.y); }
  void operator-=(SIZE size) { OffsetRect(-size.cx, -size.cy); }
  void operator-=(const RECT* lpRect) { DeflateRect(lpRect); }
  void operator&=(const RECT& rect) { IntersectRect(this, &rect); }
  void operator|=(const RECT& rect) { UnionRect(this, &rect); }

  CRect operator+(POINT pt) const {
    CRect r(*this);
    r.OffsetRect(pt);
    return r;
  }
  CRect operator-(POINT pt) const {
    CRect r(*this);
    r.OffsetRect(-pt.x, -pt.y);
    return r;
  }
  CRect operator+(SIZE size) const {
    CRect r(*this);
    r.OffsetRect(size);
    return r;
  }
  CRect operator-(SIZE size) const {
    CRect r(*this);
    r.OffsetRect(-size.cx, -size.cy);
    return r;
  }
  CRect operator+(const RECT* lpRect) const {
    CRect r(*this);
    r.InflateRect(lpRect);
    return r;
  }
  CRect operator-(const RECT* lpRect) const {
    CRect r(*this);
    r.DeflateRect(lpRect);
    return r;
  }
  // An empty overlap comes back as {0,0,0,0}, not as the inverted edges that the calculation
  // produced.
  CRect operator&(const RECT& rect2) const {
    CRect r;
    r.IntersectRect(this, &rect2);
    return r;
  }
  CRect operator|(const RECT& rect2) const {
    CRect r;
    r.UnionRect(this, &rect2);
    return r;
  }
};

// Defined down here because returning CSize or CRect by value needs the complete class.
inline CSize CPoint::operator-(POINT point) const { return CSize(x - point.x, y - point.y); }
inline CRect CPoint::operator+(const RECT* lpRect) const {
  CRect r(lpRect);
  r.OffsetRect(x, y);
  return r;
}
// Despite the operand order, this is the rectangle moved by the negated point.
inline CRect CPoint::operator-(const RECT* lpRect) const {
  CRect r(lpRect);
  r.OffsetRect(-x, -y);
  return r;
}
inline CRect CSize::operator+(const RECT* lpRect) const {
  CRect r(lpRect);
  r.OffsetRect(cx, cy);
  return r;
}
// As with CPoint, the result is the rectangle moved back by cx and cy, with its size unchanged.
inline CRect CSize::operator-(const RECT* lpRect) const {
  CRect r(lpRect);
  r.OffsetRect(-cx, -cy);
  return r;
}
