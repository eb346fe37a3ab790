// The control classes: creation and the drawing messages their parents give back.
#include "mfc/ctrls.h"

// Creates the standard Windows controls and turns messages that their parents send back into
// virtual calls. OnChildNotify is the entry point: drawing requests go to DrawItem and its
// companions, and messages a class does not handle go on to CWnd. The empty defaults are there for
// derived classes to override. List and combo boxes share the templates for owner drawing and for
// reading item text.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

namespace {
BOOL CreateControl(CWnd* w, LPCTSTR cls, LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return w->CWnd::Create(cls, text, style, rect, parent, id);
}

// An item's text read into a CString: the length first, then the text.
template <class Length, class Read>
void ReadItemText(CString& rString, Length length, Read read) {
  // Emptying first means that an item of length 0, or an error such as LB_ERR (-1), leaves an
  // empty string and no old text.
  rString.Empty();
  int len = length();
  if (len <= 0) return;
  read(rString.GetBuffer(len));
  // Sets the string's length from the terminator that read has written; until then the string must
  // not be used otherwise.
  rString.ReleaseBuffer();
}

// The owner-draw messages a list or combo box gets back from its parent, given to the
// control's virtual functions; false for any other message.
template <class Control>
bool OwnerDrawNotify(Control* control, UINT message, LPARAM lParam, LRESULT* pResult) {
  switch (message) {
    case WM_DRAWITEM:
      control->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
      return true;
    case WM_MEASUREITEM:
      control->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
      return true;
    case WM_COMPAREITEM:
      // CompareItem is called only when there is somewhere to put its answer; the message counts
      // as handled either way.
      if (pResult) *pResult = control->CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
      return true;
    case WM_DELETEITEM:
      control->DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- CStatic ----
CStatic::CStatic() = default;
CStatic::~CStatic() = default;
BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, "STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}
void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Only the drawing request is taken here. TRUE tells the caller that the message is dealt with,
  // even if DrawItem is the empty default.
  if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  return TRUE;
}

// ---- CButton ----
CButton::CButton() = default;
CButton::~CButton() = default;
BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, "BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  return TRUE;
}

// ---- CEdit ----
CEdit::CEdit() = default;
CEdit::~CEdit() = default;
BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, "EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}
int CEdit::GetLine(int nIndex, LPTSTR lpszBuffer) const {
  // The buffer's first word holds its size, as EM_GETLINE takes it.
  return int(::SendMessageA(m_hWnd, EM_GETLINE, WPARAM(nIndex), LPARAM(lpszBuffer)));
}
int CEdit::GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const {
  // The size is written into the buffer itself, so the buffer must hold at least one WORD.
  // nMaxLength must also fit in a WORD: 65536 would be stored as 0.
  if (nMaxLength < int(sizeof(WORD))) return 0;
  *reinterpret_cast<WORD*>(lpszBuffer) = WORD(nMaxLength);
  // The control adds no terminator, so callers must use the returned count to find the end of the
  // text.
  return GetLine(nIndex, lpszBuffer);
}

// ---- CListBox ----
CListBox::CListBox() = default;
CListBox::~CListBox() = default;
BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, "LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}
void CListBox::GetText(int nIndex, CString& rString) const {
  ReadItemText(rString, [&] { return GetTextLen(nIndex); }, [&](LPSTR buf) { GetText(nIndex, buf); });
}
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// 0 means equal, so a sorted owner-drawn list without strings needs an override to get a useful
// order.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}
// -1 asks the list box to carry out its usual action for the key.
int CListBox::VKeyToItem(UINT, UINT) { return -1; }
int CListBox::CharToItem(UINT, UINT) { return -1; }
BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // The four owner-draw messages end here and do not reach CWnd::OnChildNotify; key messages take
  // the other path below.
  if (OwnerDrawNotify(this, message, lParam, pResult)) return TRUE;
  switch (message) {
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM: {
      // A map entry of the list box's class answers first; else the virtual function.
      if (CWnd::OnChildNotify(message, wParam, lParam, pResult)) return TRUE;
      // The low word is the key or character, and the high word is the caret position.
      int r = message == WM_VKEYTOITEM ? VKeyToItem(LOWORD(wParam), HIWORD(wParam))
                                       : CharToItem(LOWORD(wParam), HIWORD(wParam));
      if (pResult) *pResult = r;
      return TRUE;
    }
    default:
      return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  }
}

// ---- CComboBox ----
CComboBox::CComboBox() = default;
CComboBox::~CComboBox() = default;
BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, "COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}
void CComboBox::GetLBText(int nIndex, CString& rString) const {
  ReadItemText(rString, [&] { return GetLBTextLen(nIndex); }, [&](LPSTR buf) { GetLBText(nIndex, buf); });
}
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// As in the list box, 0 makes all items equal until a derived class overrides this.
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (OwnerDrawNotify(this, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CScrollBar ----
CScrollBar::CScrollBar() = default;
CScrollBar::~CScrollBar() = default;
BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, "SCROLLBAR", nullptr, dwStyle, rect, pParentWnd, nID);
}
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask) {
  // Windows checks cbSize before it fills the record, so it is set here and callers need not do
  // it.
  lpScrollInfo->cbSize = sizeof(SCROLLINFO);
  lpScrollInfo->fMask = nMask;
  return ::GetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo);
}
int CScrollBar::GetScrollLimit() {
  SCROLLINFO info{};
  if (!GetScrollInfo(&info, SIF_RANGE | SIF_PAGE)) return 0;
  // The last position the box can reach is less than nMax by the page size minus one: with nMax
  // 100 and a page of 11 it is 90. A page larger than the range, such as 20 with 0 to 5, gives -14
  // and is raised to nMin.
  int limit = info.nMax - int(info.nPage > 0 ? info.nPage - 1 : 0);
  return limit < info.nMin ? info.nMin : limit;
}
