// The window members that take or give drawing objects.
#include "mfc/dc.h"
#include "mfc/wnd.h"

// Passes each call on to the Win32 function for this window's handle and converts between handles
// and wrapper objects. Returned handles come back through FromHandle, and a null font or region
// pointer is mostly passed on as a null handle.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* pDC) {
  if (!pDC) return 0;
  // Read before the release so the check below compares against the handle that was given back.
  HDC h = pDC->m_hDC;
  int r = ::ReleaseDC(m_hWnd, h);
  // The temporary object stays until idle, but no longer names the released DC.
  if (h == pDC->m_hDC) pDC->Detach();
  return r;
}

CFont* CWnd::GetFont() const {
  return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
}
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? HFONT(*pFont) : nullptr), bRedraw);
}

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags) {
  return ::RedrawWindow(m_hWnd, lpRectUpdate, prgnUpdate ? HRGN(*prgnUpdate) : nullptr, flags);
}
void CWnd::InvalidateRgn(CRgn* pRgn, BOOL bErase) { ::InvalidateRgn(m_hWnd, pRgn ? HRGN(*pRgn) : nullptr, bErase); }
void CWnd::ValidateRgn(CRgn* pRgn) { ::ValidateRgn(m_hWnd, pRgn ? HRGN(*pRgn) : nullptr); }
// Without a region object, ERROR comes back and Windows isn't asked.
int CWnd::GetUpdateRgn(CRgn* pRgn, BOOL bErase) { return pRgn ? ::GetUpdateRgn(m_hWnd, *pRgn, bErase) : ERROR; }
