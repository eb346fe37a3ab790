// Pens, brushes, fonts, bitmaps and regions, and their temporary objects.
#include "mfc/gdiobj.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "mfc/app.h"
#include "mfc/dc.h"
#include "mfc/resource.h"

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

// The calling thread's temporary objects, by handle.
struct CGdiTemps {
  // One object per handle: asking again for the same handle and class gives the same pointer until
  // the map is cleared.
  std::unordered_map<HGDIOBJ, CGdiObject*> objects;
  std::vector<CGdiObject*> retired;  // replaced by an object of another class, still handed out
  ~CGdiTemps() { Clear(); }
  static void Release(CGdiObject* o) {
    // A temporary object only borrows its handle. Clearing it first leaves the destructor nothing
    // to delete.
    o->m_hObject = nullptr;
    delete o;
  }
  void Clear() {
    // The lists are moved out first, so the members are already empty while the objects are being
    // deleted. The clear calls are needed because a moved-from container is not guaranteed to be
    // empty.
    auto all = std::move(objects);
    auto old = std::move(retired);
    objects.clear();
    retired.clear();
    for (auto& [h, o] : all) Release(o);
    for (CGdiObject* o : old) Release(o);
  }
  static CGdiTemps& Thread() {
    // Each thread has its own set, which is released when the thread ends. A pointer from
    // FromHandle must not outlive the thread that asked for it.
    thread_local CGdiTemps temps;
    return temps;
  }
};

// Finds or makes the temporary object of class T for a handle. If CGdiObject::FromHandle saw a pen
// first, the map holds a plain CGdiObject; a later CPen::FromHandle fails the cast, retires that
// object and stores a CPen. The other way round the CPen serves both calls, as it is a CGdiObject
// too.
template <class T>
T* CGdiObject::TempObject(HGDIOBJ h) {
  if (!h) return nullptr;
  auto& temps = CGdiTemps::Thread();
  auto it = temps.objects.find(h);
  if (it != temps.objects.end()) {
    if (auto* same = dynamic_cast<T*>(it->second)) return same;
    // A caller may still hold the old pointer, so the object is kept until Clear instead of being
    // deleted here.
    temps.retired.push_back(it->second);
    temps.objects.erase(it);
  }
  T* o = new T;
  o->m_hObject = h;
  // The mark keeps the destructor from deleting a GDI object that belongs to someone else.
  o->m_bTemporary = true;
  temps.objects.emplace(h, o);
  return o;
}

CGdiObject::CGdiObject() = default;

CGdiObject::~CGdiObject() {
  if (!m_bTemporary) DeleteObject();
}

HGDIOBJ CGdiObject::GetSafeHandle() const {
  // A compiler may assume that this is not null and drop the test; the empty asm hides where the
  // pointer came from.
  const CGdiObject* self = this;
  asm("" : "+r"(self));  // a null object is allowed here; keep the test
  return self ? self->m_hObject : nullptr;
}

CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject) { return TempObject<CGdiObject>(hObject); }
// Ends all temporary objects of the calling thread, so pointers obtained from FromHandle are dead
// afterwards.
void PASCAL CGdiObject::DeleteTempMap() { CGdiTemps::Thread().Clear(); }

// The Create methods hand their new handle to this one. A null handle is refused, which turns a
// failed GDI call into FALSE. An object that already holds a handle refuses another, so call
// DeleteObject or Detach before using it again.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (!hObject || m_hObject) return FALSE;
  m_hObject = hObject;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach empties the member before the GDI call, so the object holds no handle afterwards, even
  // if the deletion fails.
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectA(m_hObject, nCount, lpObject); }
UINT CGdiObject::GetObjectType() const { return UINT(::GetObjectType(m_hObject)); }
// Windows takes no action when asked to delete a stock object, so the ordinary destructor will do
// for these as well.
BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }
BOOL CGdiObject::UnrealizeObject() { return ::UnrealizeObject(m_hObject); }

// ---- CPen ----
CPen::CPen() = default;
// A constructor returns no result; a failed creation shows as a null handle.
CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
CPen* PASCAL CPen::FromHandle(HPEN hPen) { return TempObject<CPen>(hPen); }
BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
  return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}
BOOL CPen::CreatePenIndirect(LPLOGPEN lpLogPen) { return Attach(::CreatePenIndirect(lpLogPen)); }
int CPen::GetLogPen(LOGPEN* pLogPen) const { return GetObject(sizeof(LOGPEN), pLogPen); }

// ---- CBrush ----
CBrush::CBrush() = default;
CBrush::CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
CBrush::CBrush(int nIndex, COLORREF crColor) { CreateHatchBrush(nIndex, crColor); }
CBrush::CBrush(CBitmap* pBitmap) { CreatePatternBrush(pBitmap); }
CBrush* PASCAL CBrush::FromHandle(HBRUSH hBrush) { return TempObject<CBrush>(hBrush); }
BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF crColor) { return Attach(::CreateHatchBrush(nIndex, crColor)); }
BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
  return pBitmap ? Attach(::CreatePatternBrush(static_cast<HBITMAP>(pBitmap->GetSafeHandle()))) : FALSE;
}
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lpLogBrush) { return Attach(::CreateBrushIndirect(lpLogBrush)); }
BOOL CBrush::CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }
int CBrush::GetLogBrush(LOGBRUSH* pLogBrush) const { return GetObject(sizeof(LOGBRUSH), pLogBrush); }

// ---- CFont ----
CFont::CFont() = default;
CFont* PASCAL CFont::FromHandle(HFONT hFont) { return TempObject<CFont>(hFont); }
BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirectA(lpLogFont)); }

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename) {
  return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                              nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC) {
  LOGFONT lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  // For now the height holds tenths of a point, the unit CreatePointFontIndirect expects: 120
  // means 12 points.
  lf.lfHeight = nPointSize;
  // The structure starts zeroed, so stopping one short of the end leaves a terminator in place.
  if (lpszFaceName) std::strncpy(lf.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
  return CreatePointFontIndirect(&lf, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC) {
  if (!lpLogFont) return FALSE;
  // Without a device context the screen's is borrowed, and it has to be given back below.
  HDC hdc = pDC ? pDC->m_hAttribDC : ::GetDC(nullptr);
  LOGFONT lf = *lpLogFont;
  // Tenths of a point to logical units of the device: 72 points an inch.
  POINT pt{0, ::GetDeviceCaps(hdc, LOGPIXELSY) * lf.lfHeight / 720};
  // At 96 dots an inch a height of 120 gives 96 * 120 / 720 = 16 pixels. The origin is converted
  // as well and subtracted, so a shifted window or viewport origin does not add to the height.
  POINT org{0, 0};
  ::DPtoLP(hdc, &pt, 1);
  ::DPtoLP(hdc, &org, 1);
  // A negative height asks for the height of the characters, a positive one for that of the cell
  // with its internal leading.
  lf.lfHeight = -std::abs(pt.y - org.y);
  if (!pDC) ::ReleaseDC(nullptr, hdc);
  return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* pLogFont) const { return GetObject(sizeof(LOGFONT), pLogFont); }

// ---- CBitmap ----
CBitmap::CBitmap() = default;
CBitmap* PASCAL CBitmap::FromHandle(HBITMAP hBitmap) { return TempObject<CBitmap>(hBitmap); }
BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName) {
  HINSTANCE inst = AfxFindResourceHandle(lpszResourceName, RT_BITMAP);
  return Attach(::LoadBitmapA(inst, lpszResourceName));
}
BOOL CBitmap::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
  return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}
BOOL CBitmap::CreateBitmapIndirect(LPBITMAP lpBitmap) { return Attach(::CreateBitmapIndirect(lpBitmap)); }
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  // The bitmap follows the output context, whereas point fonts measure with the attribute context.
  return pDC ? Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight)) : FALSE;
}
int CBitmap::GetBitmap(BITMAP* pBitMap) const { return GetObject(sizeof(BITMAP), pBitMap); }
DWORD CBitmap::SetBitmapBits(DWORD dwCount, const void* lpBits) {
  return DWORD(::SetBitmapBits(static_cast<HBITMAP>(m_hObject), dwCount, lpBits));
}
DWORD CBitmap::GetBitmapBits(DWORD dwCount, LPVOID lpBits) const {
  return DWORD(::GetBitmapBits(static_cast<HBITMAP>(m_hObject), LONG(dwCount), lpBits));
}

// ---- CRgn ----
CRgn::CRgn() = default;
CRgn* PASCAL CRgn::FromHandle(HRGN hRgn) { return TempObject<CRgn>(hRgn); }
BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect) { return Attach(::CreateRectRgnIndirect(lpRect)); }
// This changes an existing region and makes none, so a Create method must have run first.
void CRgn::SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn(*this, x1, y1, x2, y2); }
void CRgn::SetRectRgn(LPCRECT r) { ::SetRectRgn(*this, r->left, r->top, r->right, r->bottom); }
// The result is written into this object's region, which must exist beforehand, if only as an
// empty rectangle. The return value is the kind of region that came out, or ERROR.
int CRgn::CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode) {
  return ::CombineRgn(*this, pRgn1 ? HRGN(*pRgn1) : nullptr, pRgn2 ? HRGN(*pRgn2) : nullptr, nCombineMode);
}
// RGN_COPY reads only the first source, so the second may be null. The target region must exist
// here too.
int CRgn::CopyRgn(const CRgn* pRgnSrc) { return ::CombineRgn(*this, *pRgnSrc, nullptr, RGN_COPY); }
BOOL CRgn::EqualRgn(const CRgn* pRgn) const { return pRgn ? ::EqualRgn(*this, *pRgn) : FALSE; }
int CRgn::OffsetRgn(int x, int y) { return ::OffsetRgn(*this, x, y); }
int CRgn::OffsetRgn(POINT point) { return ::OffsetRgn(*this, point.x, point.y); }
int CRgn::GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox(*this, lpRect); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
BOOL CRgn::PtInRegion(POINT point) const { return ::PtInRegion(*this, point.x, point.y); }
BOOL CRgn::RectInRegion(LPCRECT lpRect) const { return ::RectInRegion(*this, lpRect); }
// With a null buffer the result is the number of bytes needed, so callers can ask for the size
// first and then for the data.
int CRgn::GetRegionData(LPRGNDATA lpRgnData, int nCount) const {
  return int(::GetRegionData(*this, DWORD(nCount), lpRgnData));
}
