// The common-control classes and the image list: thin objects over the window manager's
// common controls that only send them their messages (as the control classes of
// mfc/ctrls.h do). Create makes the control as a child with the given id; a dialog's
// controls are bound with DDX_Control or SubclassDlgItem instead.
//
// CImageList owns its HIMAGELIST while attached: the destructor destroys it, Detach gives
// it away.
#pragma once

#include <commctrl.h>
#include <windows.h>

#include "mfc/collections.h"
#include "mfc/string.h"
#include "mfc/time.h"
#include "mfc/wnd.h"

// Gives each common control a class whose methods pack typed arguments into one window message and
// cast the reply back. The control classes declare no data members of their own: items, ranges and
// positions live in the control window, so a method needs a window created or bound first. Inline
// const queries go through ::SendMessageA on m_hWnd, while changes use the inherited SendMessage.
// Short overloads fill in a mask and pass on to one general overload, so the mask decides which
// arguments count. CImageList is no window but the owner of a handle; the tree, list and tab
// controls take their pictures from it.
KRT_BEGIN_EXPORTS

class CImageList : public CObject {
  // DYNCREATE rather than DYNAMIC: the runtime class can also make an object, which needs the
  // default constructor to stay accessible.
  DECLARE_DYNCREATE(CImageList)

 public:
  CImageList();
  ~CImageList() override;

  // Public, but assigning it directly bypasses Attach and Detach: a list already held would leak,
  // and the new one would be destroyed with this object.
  HIMAGELIST m_hImageList = nullptr;
  // Lends the handle for calls that take an HIMAGELIST; ownership stays here, so the result must
  // not outlive the object.
  operator HIMAGELIST() const { return m_hImageList; }
  HIMAGELIST GetSafeHandle() const;  // NULL for a null object too

  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
  BOOL Attach(HIMAGELIST hImageList);
  HIMAGELIST Detach();
  BOOL DeleteImageList();
  // A temporary object for hImageList, kept until the thread's loop goes idle.
  static CImageList* PASCAL FromHandle(HIMAGELIST hImageList);
  // Code that must remember a list past the idle point should store the HIMAGELIST, not the
  // pointer FromHandle gave.
  static void PASCAL DeleteTempMap();

  int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
  // Index -1 tells ImageList_ReplaceIcon to append instead of replace. The list keeps its own copy
  // of the picture, so the caller still owns hIcon. The result is the new index, or -1 on failure.
  int Add(HICON hIcon) { return ImageList_ReplaceIcon(m_hImageList, -1, hIcon); }
  // The number of images added follows from the bitmap's width: with 16-pixel images a 64-pixel
  // bitmap adds four, and the result is the index of the first.
  int Add(HBITMAP hbmImage, HBITMAP hbmMask) { return ImageList_Add(m_hImageList, hbmImage, hbmMask); }
  // Pixels of colour crMask become the transparent part, so no separate mask bitmap is needed. The
  // call may change hbmImage itself, so do not reuse that bitmap afterwards.
  int Add(HBITMAP hbmImage, COLORREF crMask) { return ImageList_AddMasked(m_hImageList, hbmImage, crMask); }
  // An nImage of -1 appends here as well, so a failed lookup passed on unchecked grows the list
  // instead of failing.
  int Replace(int nImage, HICON hIcon) { return ImageList_ReplaceIcon(m_hImageList, nImage, hIcon); }
  BOOL Replace(int nImage, HBITMAP hbmImage, HBITMAP hbmMask) {
    return ImageList_Replace(m_hImageList, nImage, hbmImage, hbmMask);
  }
  // Later images move down by one, so indices stored in tree or list items then point at the wrong
  // picture. An nImage of -1 removes them all.
  BOOL Remove(int nImage) { return ImageList_Remove(m_hImageList, nImage); }
  COLORREF SetBkColor(COLORREF cr) { return ImageList_SetBkColor(m_hImageList, cr); }
  COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
  // Each call creates a new icon that the caller must free with DestroyIcon; the list does not
  // keep track of it.
  HICON ExtractIcon(int nImage) { return ImageList_GetIcon(m_hImageList, nImage, ILD_NORMAL); }
  BOOL Draw(HDC hDC, int nImage, POINT pt, UINT nStyle) {
    return ImageList_Draw(m_hImageList, nImage, hDC, pt.x, pt.y, nStyle);
  }

 private:
  // False by default, so an ordinarily constructed object is not marked temporary. The friend
  // declaration below lets CImageListTemps reach this private flag.
  bool m_bTemporary = false;
  friend struct CImageListTemps;
};

// Items are named by HTREEITEM handles that the control hands out on insertion. A handle is valid
// until its item is deleted, and deleting an item takes its whole subtree with it.
class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)

 public:
  CTreeCtrl();
  ~CTreeCtrl() override;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // The structure carries the parent and the insertion place along with the item. NULL comes back
  // on failure.
  HTREEITEM InsertItem(LPTVINSERTSTRUCT lpInsertStruct) {
    return HTREEITEM(SendMessage(TVM_INSERTITEM, 0, LPARAM(lpInsertStruct)));
  }
  HTREEITEM InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState, UINT nStateMask,
                       LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter);
  // The zeros are placeholders: with TVIF_TEXT as the whole mask the control ignores image, state
  // and data.
  HTREEITEM InsertItem(LPCTSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST) {
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
  }
  // Beware of literal zeros when choosing between the short overloads: InsertItem(text, 0, 0)
  // matches the int parameters exactly and lands here as images 0 and 0, not as a NULL parent and
  // NULL insertion place.
  HTREEITEM InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                       HTREEITEM hInsertAfter = TVI_LAST) {
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent,
                      hInsertAfter);
  }
  BOOL DeleteItem(HTREEITEM hItem) { return BOOL(SendMessage(TVM_DELETEITEM, 0, LPARAM(hItem))); }
  // There is no separate message for emptying a tree; deleting TVI_ROOT removes every item.
  BOOL DeleteAllItems() { return BOOL(SendMessage(TVM_DELETEITEM, 0, LPARAM(TVI_ROOT))); }
  BOOL Expand(HTREEITEM hItem, UINT nCode) { return BOOL(SendMessage(TVM_EXPAND, nCode, LPARAM(hItem))); }
  UINT GetCount() const { return UINT(::SendMessageA(m_hWnd, TVM_GETCOUNT, 0, 0)); }

  // All the navigation helpers below come through here and return NULL when there is no such item.
  // To walk a branch, take GetChildItem of the parent and then GetNextSiblingItem until NULL; when
  // deleting on the way, fetch the next sibling first. Relations that belong to the whole control,
  // such as the selection or the root, pass a null item.
  HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const {
    return HTREEITEM(::SendMessageA(m_hWnd, TVM_GETNEXTITEM, nCode, LPARAM(hItem)));
  }
  HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
  HTREEITEM GetNextVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXTVISIBLE); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  BOOL ItemHasChildren(HTREEITEM hItem) const;

  // nCode picks what is set: the selection, the drop highlight or the first visible row. With
  // TVGN_CARET the parent gets the selection-change notifications, so a handler that calls
  // SelectItem can be entered again. A NULL item clears the selection or the highlight.
  BOOL Select(HTREEITEM hItem, UINT nCode) { return BOOL(SendMessage(TVM_SELECTITEM, nCode, LPARAM(hItem))); }
  BOOL SelectItem(HTREEITEM hItem) { return Select(hItem, TVGN_CARET); }
  BOOL SelectDropTarget(HTREEITEM hItem) { return Select(hItem, TVGN_DROPHILITE); }
  BOOL SelectSetFirstVisible(HTREEITEM hItem) { return Select(hItem, TVGN_FIRSTVISIBLE); }
  // FALSE does not mean failure: the control answers non-zero only when it scrolled without having
  // to expand a parent.
  BOOL EnsureVisible(HTREEITEM hItem) { return BOOL(SendMessage(TVM_ENSUREVISIBLE, 0, LPARAM(hItem))); }

  // The caller fills in hItem and mask beforehand, and for text also the buffer pointer and its
  // size; the control writes only the fields the mask names.
  BOOL GetItem(TVITEM* pItem) const { return BOOL(::SendMessageA(m_hWnd, TVM_GETITEM, 0, LPARAM(pItem))); }
  BOOL SetItem(TVITEM* pItem) { return BOOL(SendMessage(TVM_SETITEM, 0, LPARAM(pItem))); }
  BOOL SetItem(HTREEITEM hItem, UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
               UINT nStateMask, LPARAM lParam);
  CString GetItemText(HTREEITEM hItem) const;
  BOOL SetItemText(HTREEITEM hItem, LPCTSTR lpszItem) {
    return SetItem(hItem, TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0);
  }
  BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
  BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
    return SetItem(hItem, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, nImage, nSelectedImage, 0, 0, 0);
  }
  UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const {
    return UINT(::SendMessageA(m_hWnd, TVM_GETITEMSTATE, WPARAM(hItem), LPARAM(nStateMask)));
  }
  // Only bits in nStateMask change. TVIS_BOLD for both arguments makes the item bold; 0 with mask
  // TVIS_BOLD makes it plain again and leaves selection and expansion alone.
  BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
    return SetItem(hItem, TVIF_STATE, nullptr, 0, 0, nState, nStateMask, 0);
  }
  DWORD_PTR GetItemData(HTREEITEM hItem) const;
  // The control stores just the number. A pointer kept here remains the caller's to free, for
  // instance when the item is deleted.
  BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
    return SetItem(hItem, TVIF_PARAM, nullptr, 0, 0, 0, 0, LPARAM(dwData));
  }
  BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;

  // The item at pt (client coordinates) and where on it, or NULL.
  HTREEITEM HitTest(POINT pt, UINT* pFlags = nullptr) const;
  HTREEITEM HitTest(TVHITTESTINFO* pHitTestInfo) const {
    return HTREEITEM(::SendMessageA(m_hWnd, TVM_HITTEST, 0, LPARAM(pHitTestInfo)));
  }
  BOOL SortChildren(HTREEITEM hItem) { return BOOL(SendMessage(TVM_SORTCHILDREN, 0, LPARAM(hItem))); }
  // The parent item is named inside the structure. Its callback compares the items' stored lParam
  // values, not their handles or texts, so item data must be set before sorting.
  BOOL SortChildrenCB(LPTVSORTCB pSort) { return BOOL(SendMessage(TVM_SORTCHILDRENCB, 0, LPARAM(pSort))); }

  // The previous list as a temporary object (NULL for none); nImageList TVSIL_NORMAL or
  // TVSIL_STATE.
  CImageList* SetImageList(CImageList* pImageList, int nImageList);
  // A tree control does not take over a list set on it, so the owning CImageList must live at
  // least as long as the control uses it.
  CImageList* GetImageList(UINT nImageList) const;
  UINT GetIndent() const { return UINT(::SendMessageA(m_hWnd, TVM_GETINDENT, 0, 0)); }
  void SetIndent(UINT nIndent) { SendMessage(TVM_SETINDENT, nIndent); }
  UINT GetVisibleCount() const { return UINT(::SendMessageA(m_hWnd, TVM_GETVISIBLECOUNT, 0, 0)); }
};

// Items are addressed by zero-based index, which shifts on insertion, deletion and sorting; the
// item data is the stable way to recognise a row. Column 0 is the item itself and higher subitem
// numbers are its further cells in report view.
class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)

 public:
  CListCtrl();
  ~CListCtrl() override;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int InsertColumn(int nCol, const LVCOLUMN* pColumn) {
    return int(SendMessage(LVM_INSERTCOLUMN, WPARAM(nCol), LPARAM(pColumn)));
  }
  int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                   int nSubItem = -1);
  BOOL DeleteColumn(int nCol) { return BOOL(SendMessage(LVM_DELETECOLUMN, WPARAM(nCol))); }
  // Set the mask in pColumn first, plus a text buffer and its size when the heading is wanted.
  BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const {
    return BOOL(::SendMessageA(m_hWnd, LVM_GETCOLUMN, WPARAM(nCol), LPARAM(pColumn)));
  }
  int GetColumnWidth(int nCol) const { return int(::SendMessageA(m_hWnd, LVM_GETCOLUMNWIDTH, WPARAM(nCol), 0)); }
  // The width travels in 16 bits. Special negative widths survive this: LVSCW_AUTOSIZE (-1)
  // becomes low word 0xFFFF, which the control reads as signed, so -1 again.
  BOOL SetColumnWidth(int nCol, int cx) { return BOOL(SendMessage(LVM_SETCOLUMNWIDTH, WPARAM(nCol), MAKELPARAM(cx, 0))); }

  int GetItemCount() const { return int(::SendMessageA(m_hWnd, LVM_GETITEMCOUNT, 0, 0)); }
  // Use the returned index for later calls, not the one asked for: a control with a sorting style
  // places the item by its text. The structure must describe subitem 0, since further cells are
  // filled with SetItem afterwards. -1 means failure.
  int InsertItem(const LVITEM* pItem) { return int(SendMessage(LVM_INSERTITEM, 0, LPARAM(pItem))); }
  int InsertItem(int nItem, LPCTSTR lpszItem) { return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0); }
  int InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
  }
  int InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
  BOOL DeleteItem(int nItem) { return BOOL(SendMessage(LVM_DELETEITEM, WPARAM(nItem))); }
  BOOL DeleteAllItems() { return BOOL(SendMessage(LVM_DELETEALLITEMS)); }

  BOOL GetItem(LVITEM* pItem) const { return BOOL(::SendMessageA(m_hWnd, LVM_GETITEM, 0, LPARAM(pItem))); }
  BOOL SetItem(const LVITEM* pItem) { return BOOL(SendMessage(LVM_SETITEM, 0, LPARAM(pItem))); }
  BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
               LPARAM lParam);
  CString GetItemText(int nItem, int nSubItem) const;
  int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
  BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
  DWORD_PTR GetItemData(int nItem) const;
  // Subitem 0 is fixed because data belongs to the whole row, not to a cell.
  BOOL SetItemData(int nItem, DWORD_PTR dwData) { return SetItem(nItem, 0, LVIF_PARAM, nullptr, 0, 0, 0, LPARAM(dwData)); }
  UINT GetItemState(int nItem, UINT nMask) const {
    return UINT(::SendMessageA(m_hWnd, LVM_GETITEMSTATE, WPARAM(nItem), LPARAM(nMask)));
  }
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;

  // The search starts after nItem and excludes it, so -1 starts at the top: GetNextItem(-1,
  // LVNI_SELECTED) finds the first selected row. The result is -1 when nothing matches.
  int GetNextItem(int nItem, int nFlags) const {
    return int(::SendMessageA(m_hWnd, LVM_GETNEXTITEM, WPARAM(nItem), MAKELPARAM(nFlags, 0)));
  }
  UINT GetSelectedCount() const { return UINT(::SendMessageA(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0)); }
  // The walk over the selected items: a position (index + 1, NULL at the end).
  POSITION GetFirstSelectedItemPosition() const;
  // Returns the item at pos and moves pos to the next selected one. With rows 0 and 4 selected,
  // pos goes 1, 5, NULL while the results are 0 and 4; the offset of one keeps row 0 distinct from
  // the end. Deleting rows during the walk shifts the indices and breaks it.
  int GetNextSelectedItem(POSITION& pos) const;
  int GetSelectionMark() const { return int(::SendMessageA(m_hWnd, LVM_GETSELECTIONMARK, 0, 0)); }
  int SetSelectionMark(int iIndex) { return int(SendMessage(LVM_SETSELECTIONMARK, 0, LPARAM(iIndex))); }

  int HitTest(LVHITTESTINFO* pHitTestInfo) const {
    return int(::SendMessageA(m_hWnd, LVM_HITTEST, 0, LPARAM(pHitTestInfo)));
  }
  int HitTest(POINT pt, UINT* pFlags = nullptr) const;
  // Unlike HitTest this also fills in iSubItem, so it tells which cell of a report row was hit.
  int SubItemHitTest(LVHITTESTINFO* pInfo) { return int(SendMessage(LVM_SUBITEMHITTEST, 0, LPARAM(pInfo))); }
  BOOL EnsureVisible(int nItem, BOOL bPartialOK) {
    return BOOL(SendMessage(LVM_ENSUREVISIBLE, WPARAM(nItem), MAKELPARAM(bPartialOK, 0)));
  }
  // The message takes the caller's value in WPARAM and the function in LPARAM, the reverse of the
  // parameter order. The function receives the lParam values of two rows, not their indices, so
  // rows without distinct item data cannot be told apart.
  BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    return BOOL(SendMessage(LVM_SORTITEMS, WPARAM(dwData), LPARAM(pfnCompare)));
  }
  DWORD GetExtendedStyle() const { return DWORD(::SendMessageA(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)); }
  // WPARAM is the mask, and 0 there means all extended styles are replaced. To add one style, pass
  // GetExtendedStyle() combined with it, or the others are switched off.
  DWORD SetExtendedStyle(DWORD dwNewStyle) {
    return DWORD(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(dwNewStyle)));
  }
  // nImageList: LVSIL_NORMAL, LVSIL_SMALL or LVSIL_STATE; the previous list as a
  // temporary object (NULL for none).
  CImageList* SetImageList(CImageList* pImageList, int nImageList);
  // A list control destroys its image lists along with itself unless it has LVS_SHAREIMAGELISTS.
  // Without that style, a CImageList that still owns the handle would destroy it a second time, so
  // Detach it.
  CImageList* GetImageList(int nImageList) const;
  int GetTopIndex() const { return int(::SendMessageA(m_hWnd, LVM_GETTOPINDEX, 0, 0)); }
  int GetCountPerPage() const { return int(::SendMessageA(m_hWnd, LVM_GETCOUNTPERPAGE, 0, 0)); }
  // Only marks the rows from nFirst to nLast, both included, as needing paint; they are drawn at
  // the next WM_PAINT.
  BOOL RedrawItems(int nFirst, int nLast) { return BOOL(SendMessage(LVM_REDRAWITEMS, WPARAM(nFirst), LPARAM(nLast))); }
  BOOL Update(int nItem) { return BOOL(SendMessage(LVM_UPDATE, WPARAM(nItem))); }
  COLORREF GetBkColor() const { return COLORREF(::SendMessageA(m_hWnd, LVM_GETBKCOLOR, 0, 0)); }
  BOOL SetBkColor(COLORREF cr) { return BOOL(SendMessage(LVM_SETBKCOLOR, 0, LPARAM(cr))); }
  BOOL SetTextColor(COLORREF cr) { return BOOL(SendMessage(LVM_SETTEXTCOLOR, 0, LPARAM(cr))); }
  BOOL SetTextBkColor(COLORREF cr) { return BOOL(SendMessage(LVM_SETTEXTBKCOLOR, 0, LPARAM(cr))); }
};

// The control draws only the row of tabs. Showing the page that belongs to a tab is left to the
// owner, which sizes it with AdjustRect and switches it when the selection changes.
class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)

 public:
  CTabCtrl();
  ~CTabCtrl() override;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetItemCount() const { return int(::SendMessageA(m_hWnd, TCM_GETITEMCOUNT, 0, 0)); }
  BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const {
    return BOOL(::SendMessageA(m_hWnd, TCM_GETITEM, WPARAM(nItem), LPARAM(pTabCtrlItem)));
  }
  BOOL SetItem(int nItem, TCITEM* pTabCtrlItem) {
    return BOOL(SendMessage(TCM_SETITEM, WPARAM(nItem), LPARAM(pTabCtrlItem)));
  }
  LONG InsertItem(int nItem, TCITEM* pTabCtrlItem) {
    return LONG(SendMessage(TCM_INSERTITEM, WPARAM(nItem), LPARAM(pTabCtrlItem)));
  }
  LONG InsertItem(int nItem, LPCTSTR lpszItem);
  LONG InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
  BOOL DeleteItem(int nItem) { return BOOL(SendMessage(TCM_DELETEITEM, WPARAM(nItem))); }
  BOOL DeleteAllItems() { return BOOL(SendMessage(TCM_DELETEALLITEMS)); }
  int GetCurSel() const { return int(::SendMessageA(m_hWnd, TCM_GETCURSEL, 0, 0)); }
  // Sends no TCN_SELCHANGE, so code that selects a tab this way must switch the page itself.
  // Returns the previously selected index, or -1.
  int SetCurSel(int nItem) { return int(SendMessage(TCM_SETCURSEL, WPARAM(nItem))); }
  int GetCurFocus() const { return int(::SendMessageA(m_hWnd, TCM_GETCURFOCUS, 0, 0)); }
  // Without the TCS_BUTTONS style moving the focus also selects the tab, and the parent is
  // notified, unlike with SetCurSel.
  void SetCurFocus(int nItem) { SendMessage(TCM_SETCURFOCUS, WPARAM(nItem)); }
  BOOL GetItemRect(int nItem, LPRECT lpRect) const {
    return BOOL(::SendMessageA(m_hWnd, TCM_GETITEMRECT, WPARAM(nItem), LPARAM(lpRect)));
  }
  int GetRowCount() const { return int(::SendMessageA(m_hWnd, TCM_GETROWCOUNT, 0, 0)); }
  int HitTest(TCHITTESTINFO* pHitTestInfo) const {
    return int(::SendMessageA(m_hWnd, TCM_HITTEST, 0, LPARAM(pHitTestInfo)));
  }
  // bLarger: the window rectangle for display area lpRect, else the display area.
  void AdjustRect(BOOL bLarger, LPRECT lpRect) { SendMessage(TCM_ADJUSTRECT, WPARAM(bLarger), LPARAM(lpRect)); }
  // Width and height share one 32-bit value of two 16-bit halves: 80 by 20 is sent as 0x00140050.
  // The previous size comes back packed the same way and CSize unpacks it.
  CSize SetItemSize(CSize size) { return CSize(DWORD(SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy)))); }
  void SetPadding(CSize size) { SendMessage(TCM_SETPADDING, 0, MAKELPARAM(size.cx, size.cy)); }
  CImageList* SetImageList(CImageList* pImageList);
  CImageList* GetImageList() const;
};

class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)

 public:
  CProgressCtrl();
  ~CProgressCtrl() override;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // 16-bit range (PBM_SETRANGE).
  void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
  // Each end has a parameter of its own here, so values outside the 16-bit limits of SetRange,
  // such as 100000, arrive whole.
  void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, WPARAM(nLower), LPARAM(nUpper)); }
  void GetRange(int& nLower, int& nUpper) const;
  int GetPos() const { return int(::SendMessageA(m_hWnd, PBM_GETPOS, 0, 0)); }
  // Returns the old position, not the new one; OffsetPos does the same.
  int SetPos(int nPos) { return int(SendMessage(PBM_SETPOS, WPARAM(nPos))); }
  int OffsetPos(int nPos) { return int(SendMessage(PBM_DELTAPOS, WPARAM(nPos))); }
  int SetStep(int nStep) { return int(SendMessage(PBM_SETSTEP, WPARAM(nStep))); }
  // Advances by the amount from SetStep. Passing the upper end starts over from the lower end
  // rather than stopping there.
  int StepIt() { return int(SendMessage(PBM_STEPIT)); }
};

class CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)

 public:
  CSliderCtrl();
  ~CSliderCtrl() override;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // The range is two 32-bit ends (set one by one, so negative ranges keep their sign).
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE) {
    // The first end is set without redrawing, and bRedraw goes with the second, so the control
    // never paints a half-changed range.
    SetRangeMin(nMin, FALSE);
    SetRangeMax(nMax, bRedraw);
  }
  void SetRangeMin(int nMin, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGEMIN, WPARAM(bRedraw), LPARAM(nMin)); }
  void SetRangeMax(int nMax, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGEMAX, WPARAM(bRedraw), LPARAM(nMax)); }
  void GetRange(int& nMin, int& nMax) const {
    nMin = GetRangeMin();
    nMax = GetRangeMax();
  }
  int GetRangeMin() const { return int(::SendMessageA(m_hWnd, TBM_GETRANGEMIN, 0, 0)); }
  int GetRangeMax() const { return int(::SendMessageA(m_hWnd, TBM_GETRANGEMAX, 0, 0)); }
  int GetPos() const { return int(::SendMessageA(m_hWnd, TBM_GETPOS, 0, 0)); }
  // TRUE redraws the control, so the thumb visibly moves at once.
  void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, LPARAM(nPos)); }
  BOOL SetTic(int nTic) { return BOOL(SendMessage(TBM_SETTIC, 0, LPARAM(nTic))); }
  // Indexes only the ticks between the two ends, whereas GetNumTics counts the ends too. With
  // ticks at 0, 5 and 10, GetNumTics gives 3 and GetTic(0) gives 5; an index without a tick gives
  // -1.
  int GetTic(int nTic) const { return int(::SendMessageA(m_hWnd, TBM_GETTIC, WPARAM(nTic), 0)); }
  int GetNumTics() const { return int(::SendMessageA(m_hWnd, TBM_GETNUMTICS, 0, 0)); }
  void ClearTics(BOOL bRedraw = FALSE) { SendMessage(TBM_CLEARTICS, WPARAM(bRedraw)); }
  // Has effect only on a slider with the TBS_AUTOTICKS style; otherwise ticks are placed one at a
  // time with SetTic.
  void SetTicFreq(int nFreq) { SendMessage(TBM_SETTICFREQ, WPARAM(nFreq)); }
  int GetLineSize() const { return int(::SendMessageA(m_hWnd, TBM_GETLINESIZE, 0, 0)); }
  int SetLineSize(int nSize) { return int(SendMessage(TBM_SETLINESIZE, 0, LPARAM(nSize))); }
  int GetPageSize() const { return int(::SendMessageA(m_hWnd, TBM_GETPAGESIZE, 0, 0)); }
  int SetPageSize(int nSize) { return int(SendMessage(TBM_SETPAGESIZE, 0, LPARAM(nSize))); }
  // Redraws only with the second message, once both ends are in place. The slider needs the
  // TBS_ENABLESELRANGE style to have a selection range.
  void SetSelection(int nMin, int nMax) {
    SendMessage(TBM_SETSELSTART, FALSE, LPARAM(nMin));
    SendMessage(TBM_SETSELEND, TRUE, LPARAM(nMax));
  }
  void ClearSel(BOOL bRedraw = FALSE) { SendMessage(TBM_CLEARSEL, WPARAM(bRedraw)); }
  void GetThumbRect(LPRECT lprc) const { ::SendMessageA(m_hWnd, TBM_GETTHUMBRECT, 0, LPARAM(lprc)); }
  void GetChannelRect(LPRECT lprc) const { ::SendMessageA(m_hWnd, TBM_GETCHANNELRECT, 0, LPARAM(lprc)); }
};

class CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)

 public:
  CSpinButtonCtrl();
  ~CSpinButtonCtrl() override;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // 16-bit range (UDM_SETRANGE: the upper end in the low word); SetRange32 for more.
  void SetRange(short nLower, short nUpper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower)); }
  // An upper value below the lower one is allowed and reverses the arrows, so the up arrow then
  // decreases the position.
  void SetRange32(int nLower, int nUpper) { SendMessage(UDM_SETRANGE32, WPARAM(nLower), LPARAM(nUpper)); }
  // Packed as in SetRange, with the upper end in the low word: a range of 0 to 100 reads
  // 0x00000064. The overload below returns full 32-bit ends instead.
  DWORD GetRange() const { return DWORD(::SendMessageA(m_hWnd, UDM_GETRANGE, 0, 0)); }
  void GetRange(int& nLower, int& nUpper) const {
    ::SendMessageA(m_hWnd, UDM_GETRANGE32, WPARAM(&nLower), LPARAM(&nUpper));
  }
  void GetRange32(int& nLower, int& nUpper) const { GetRange(nLower, nUpper); }
  // The position in the low word (the high word is non-zero after an error).
  int GetPos() const { return int(::SendMessageA(m_hWnd, UDM_GETPOS, 0, 0)); }
  // The old position comes back as 16 bits, and the cast through short restores its sign: 0xFFFB
  // becomes -5 instead of 65531. nPos is cut to 16 bits as well, so use SetPos32 for larger
  // values.
  int SetPos(int nPos) { return int(short(LOWORD(SendMessage(UDM_SETPOS, 0, MAKELPARAM(nPos, 0))))); }
  int GetPos32(LPBOOL lpbError = nullptr) const {
    return int(::SendMessageA(m_hWnd, UDM_GETPOS32, 0, LPARAM(lpbError)));
  }
  int SetPos32(int nPos) { return int(SendMessage(UDM_SETPOS32, 0, LPARAM(nPos))); }
  int SetBase(int nBase) { return int(SendMessage(UDM_SETBASE, WPARAM(nBase))); }
  UINT GetBase() const { return UINT(::SendMessageA(m_hWnd, UDM_GETBASE, 0, 0)); }
  CWnd* SetBuddy(CWnd* pWndBuddy);
  CWnd* GetBuddy() const;
  // pAccel points to an array of nAccel steps, not to a single one. Order it by rising nSec, the
  // seconds a button is held before that increment applies.
  BOOL SetAccel(int nAccel, UDACCEL* pAccel) { return BOOL(SendMessage(UDM_SETACCEL, WPARAM(nAccel), LPARAM(pAccel))); }
  UINT GetAccel(int nAccel, UDACCEL* pAccel) const {
    return UINT(::SendMessageA(m_hWnd, UDM_GETACCEL, WPARAM(nAccel), LPARAM(pAccel)));
  }
};

class CIPAddressCtrl : public CWnd {
  DECLARE_DYNAMIC(CIPAddressCtrl)

 public:
  CIPAddressCtrl();
  ~CIPAddressCtrl() override;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  BOOL IsBlank() const { return BOOL(::SendMessageA(m_hWnd, IPM_ISBLANK, 0, 0)); }
  void ClearAddress() { SendMessage(IPM_CLEARADDRESS); }
  // The address with the first field in the most significant byte.
  void SetAddress(DWORD dwAddress) { SendMessage(IPM_SETADDRESS, 0, LPARAM(dwAddress)); }
  // Packs the fields from the top byte down: 1, 2, 3, 4 becomes 0x01020304, the order the DWORD
  // overload expects.
  void SetAddress(BYTE nField0, BYTE nField1, BYTE nField2, BYTE nField3) {
    SetAddress(MAKEIPADDRESS(nField0, nField1, nField2, nField3));
  }
  // The number of fields that are not blank (blank fields count as 0).
  int GetAddress(DWORD& dwAddress) const {
    return int(::SendMessageA(m_hWnd, IPM_GETADDRESS, 0, LPARAM(&dwAddress)));
  }
  int GetAddress(BYTE& nField0, BYTE& nField1, BYTE& nField2, BYTE& nField3) const;
  // Fields count from 0 to 3 from the left; a larger number puts the focus on the first blank
  // field.
  void SetFieldFocus(WORD nField) { SendMessage(IPM_SETFOCUS, WPARAM(nField)); }
  // The limits share one word, the lower in the low byte: 10 to 200 is sent as 0xC80A.
  void SetFieldRange(int nField, BYTE nLower, BYTE nUpper) {
    SendMessage(IPM_SETRANGE, WPARAM(nField), MAKEIPRANGE(nLower, nUpper));
  }
};

class CDateTimeCtrl : public CWnd {
  DECLARE_DYNAMIC(CDateTimeCtrl)

 public:
  CDateTimeCtrl();
  ~CDateTimeCtrl() override;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // GDT_VALID, or GDT_NONE for an unchecked picker with DTS_SHOWNONE.
  DWORD GetTime(LPSYSTEMTIME pTimeDest) const {
    return DWORD(::SendMessageA(m_hWnd, DTM_GETSYSTEMTIME, 0, LPARAM(pTimeDest)));
  }
  DWORD GetTime(CTime& timeDest) const;
  // NULL: no time (unchecks a DTS_SHOWNONE picker).
  BOOL SetTime(const SYSTEMTIME* pTimeNew = nullptr) {
    // The flag is derived from the pointer, so the two cannot disagree. GDT_NONE suits only a
    // picker with DTS_SHOWNONE.
    return BOOL(SendMessage(DTM_SETSYSTEMTIME, pTimeNew ? GDT_VALID : GDT_NONE, LPARAM(pTimeNew)));
  }
  // With two pointer overloads a bare SetTime(nullptr) is ambiguous and does not compile; call
  // SetTime() with no argument to clear the time.
  BOOL SetTime(const CTime* pTimeNew);
  // The string is a picture such as yyyy-MM-dd with literal text in single quotes; NULL returns to
  // the default format of the control's style.
  BOOL SetFormat(LPCTSTR pstrFormat) { return BOOL(SendMessage(DTM_SETFORMAT, 0, LPARAM(pstrFormat))); }
  DWORD GetRange(LPSYSTEMTIME pMinRange, LPSYSTEMTIME pMaxRange) const;
  BOOL SetRange(const SYSTEMTIME* pMinRange, const SYSTEMTIME* pMaxRange);
};

// Can stand alone through Create or share another object's window: CStatusBar keeps one of these
// bound to its own handle, so calls on either reach the same control.
class CStatusBarCtrl : public CWnd {
  DECLARE_DYNAMIC(CStatusBarCtrl)

 public:
  CStatusBarCtrl();
  ~CStatusBarCtrl() override;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // nType: 0, SBT_NOBORDERS, SBT_POPOUT, SBT_OWNERDRAW (drawn by the parent).
  BOOL SetText(LPCTSTR lpszText, int nPane, int nType) {
    // Pane index and drawing type share WPARAM, the index in the low byte: pane 2 with
    // SBT_NOBORDERS (0x0100) gives 0x0102. With SBT_OWNERDRAW the pointer is passed through to the
    // drawing code as data and must stay valid.
    return BOOL(SendMessage(SB_SETTEXT, WPARAM(nPane | nType), LPARAM(lpszText)));
  }
  CString GetText(int nPane, int* pType = nullptr) const;
  int GetText(LPTSTR lpszText, int nPane, int* pType = nullptr) const;
  int GetTextLength(int nPane, int* pType = nullptr) const;
  // Each part's right edge in client coordinates; -1 extends the last to the edge.
  BOOL SetParts(int nParts, int* pWidths) { return BOOL(SendMessage(SB_SETPARTS, WPARAM(nParts), LPARAM(pWidths))); }
  // nParts limits how many right edges are copied to pParts, while the result is the number of
  // parts the control has and may be larger.
  int GetParts(int nParts, int* pParts) const {
    return int(::SendMessageA(m_hWnd, SB_GETPARTS, WPARAM(nParts), LPARAM(pParts)));
  }
  // pBorders must have room for three ints: horizontal border, vertical border and the gap between
  // parts.
  BOOL GetBorders(int* pBorders) const { return BOOL(::SendMessageA(m_hWnd, SB_GETBORDERS, 0, LPARAM(pBorders))); }
  BOOL GetBorders(int& nHorz, int& nVert, int& nSpacing) const;
  // The new height takes effect only when the bar next handles WM_SIZE, so send it one after this
  // call.
  void SetMinHeight(int nMin) { SendMessage(SB_SETMINHEIGHT, WPARAM(nMin)); }
  // Simple mode shows one text across the whole bar and hides the parts; their texts are kept and
  // return when it is switched off.
  BOOL SetSimple(BOOL bSimple = TRUE) { return BOOL(SendMessage(SB_SIMPLE, WPARAM(bSimple))); }
  BOOL IsSimple() const { return BOOL(::SendMessageA(m_hWnd, SB_ISSIMPLE, 0, 0)); }
  BOOL GetRect(int nPane, LPRECT lpRect) const {
    return BOOL(::SendMessageA(m_hWnd, SB_GETRECT, WPARAM(nPane), LPARAM(lpRect)));
  }
};

// A tool is identified by its window together with nIDTool, so the later calls must repeat the
// same pair given to AddTool. One control serves many tools.
class CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)

 public:
  CToolTipCtrl();
  ~CToolTipCtrl() override;
  // A popup tooltip window owned by pParentWnd.
  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);

  void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, WPARAM(bActivate)); }
  // A tool over pWnd's area lpRectTool (the whole window when NULL) with id nIDTool; the
  // text a string id or LPSTR_TEXTCALLBACK (asked from the owner by TTN_NEEDTEXT).
  BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr,
               UINT_PTR nIDTool = 0);
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
  int GetToolCount() const { return int(::SendMessageA(m_hWnd, TTM_GETTOOLCOUNT, 0, 0)); }
  BOOL GetToolInfo(TOOLINFO& toolInfo, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  // The hwnd and uId inside the structure select the tool to change, and cbSize must be set. Start
  // from GetToolInfo to keep the fields that should not change.
  void SetToolInfo(LPTOOLINFO lpToolInfo) { SendMessage(TTM_SETTOOLINFO, 0, LPARAM(lpToolInfo)); }
  void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
  // The control sees the mouse over a tool only if its messages are relayed here, typically before
  // they are dispatched, or if the tool was added with TTF_SUBCLASS.
  void RelayEvent(LPMSG lpMsg) { SendMessage(TTM_RELAYEVENT, 0, LPARAM(lpMsg)); }
  // TTDT_AUTOMATIC derives all three delays from one number: 500 gives 500 ms before showing, 5000
  // ms on screen and 100 ms when moving to another tool.
  void SetDelayTime(UINT nDelay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, LPARAM(nDelay)); }
  // Despite its name dwDuration selects which delay to set, one of the TTDT_ values; the
  // milliseconds are in iTime.
  void SetDelayTime(DWORD dwDuration, int iTime) { SendMessage(TTM_SETDELAYTIME, dwDuration, LPARAM(iTime)); }
  int GetDelayTime(DWORD dwDuration) const { return int(::SendMessageA(m_hWnd, TTM_GETDELAYTIME, dwDuration, 0)); }
  void Pop() { SendMessage(TTM_POP); }

 private:
  void FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const;
};

KRT_END_EXPORTS
