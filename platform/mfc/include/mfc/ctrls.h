// The control classes: thin objects over the window manager's controls that only send
// them their messages. Create makes the control as a child with the given id; a
// dialog's controls are bound with DDX_Control or SubclassDlgItem instead. Owner-drawn
// buttons, list and combo boxes get their drawing messages back from the parent
// (DrawItem, MeasureItem, CompareItem, DeleteItem).
#pragma once

#include <windows.h>

#include "mfc/ctlconst.h"
#include "mfc/wnd.h"

// Wraps the standard window controls in classes whose methods turn typed arguments into one window
// message or scroll-bar call and cast the result back. The classes declare no per-object fields:
// text, items and selection live in the window, and m_hWnd is the link to it, so a window must be
// created or attached before the other methods are of use. Const getters mostly call
// ::SendMessageA on that handle, while changing methods go through the inherited SendMessage. Work
// that the system asks of the parent, such as drawing, comes back through OnChildNotify to virtual
// methods that a derived class overrides.
KRT_BEGIN_EXPORTS

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)

 public:
  CStatic();
  ~CStatic() override;
  // The default id suits labels that are never looked up; statics sharing 0xffff cannot be told
  // apart by id, so pass a distinct one to find the control later.
  virtual BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xffff);

  // STM_SETICON takes the handle in wParam, whereas STM_SETIMAGE below takes the image type there
  // and the handle in lParam. The previous icon is returned, and freeing it stays with the caller.
  HICON SetIcon(HICON hIcon) { return HICON(SendMessage(STM_SETICON, WPARAM(hIcon))); }
  HICON GetIcon() const { return HICON(::SendMessageA(m_hWnd, STM_GETICON, 0, 0)); }
  HBITMAP SetBitmap(HBITMAP hBitmap) { return HBITMAP(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, LPARAM(hBitmap))); }
  HBITMAP GetBitmap() const { return HBITMAP(::SendMessageA(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0)); }
  // Changes the picture the control shows, not the mouse pointer. Inside this class the name hides
  // the Win32 SetCursor, which has to be written ::SetCursor.
  HCURSOR SetCursor(HCURSOR hCursor) { return HCURSOR(SendMessage(STM_SETIMAGE, IMAGE_CURSOR, LPARAM(hCursor))); }

  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  // A TRUE return tells the parent that the message was dealt with here, and pResult carries the
  // value to be given back to the system.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)

 public:
  CButton();
  ~CButton() override;
  virtual BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // A set of bits rather than one value: the low two hold the check state, 4 is pushed and 8 is
  // focus. A checked box with the focus gives 9, where GetCheck gives 1.
  UINT GetState() const { return UINT(::SendMessageA(m_hWnd, BM_GETSTATE, 0, 0)); }
  // Affects only the pressed look; it neither changes the check mark nor notifies the parent of a
  // click.
  void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, WPARAM(bHighlight)); }
  int GetCheck() const { return int(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0)); }
  void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, WPARAM(nCheck)); }
  // Button styles sit in the low 16 bits and general window styles above them. For example
  // 0x50000003 (WS_CHILD, WS_VISIBLE, BS_AUTOCHECKBOX) gives 3, which is the form SetButtonStyle
  // takes.
  UINT GetButtonStyle() const { return UINT(GetStyle() & 0xFFFF); }
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { SendMessage(BM_SETSTYLE, nStyle, LPARAM(bRedraw)); }
  HICON SetIcon(HICON hIcon) { return HICON(SendMessage(BM_SETIMAGE, IMAGE_ICON, LPARAM(hIcon))); }
  HICON GetIcon() const { return HICON(::SendMessageA(m_hWnd, BM_GETIMAGE, IMAGE_ICON, 0)); }
  // Returns the bitmap set before, or null. The button does not delete it, so the caller must keep
  // track of both handles.
  HBITMAP SetBitmap(HBITMAP hBitmap) { return HBITMAP(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, LPARAM(hBitmap))); }
  HBITMAP GetBitmap() const { return HBITMAP(::SendMessageA(m_hWnd, BM_GETIMAGE, IMAGE_BITMAP, 0)); }

  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)

 public:
  CEdit();
  ~CEdit() override;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  BOOL CanUndo() const { return BOOL(::SendMessageA(m_hWnd, EM_CANUNDO, 0, 0)); }
  int GetLineCount() const { return int(::SendMessageA(m_hWnd, EM_GETLINECOUNT, 0, 0)); }
  BOOL GetModify() const { return BOOL(::SendMessageA(m_hWnd, EM_GETMODIFY, 0, 0)); }
  void SetModify(BOOL bModified = TRUE) { SendMessage(EM_SETMODIFY, WPARAM(bModified)); }
  void GetRect(LPRECT lpRect) const { ::SendMessageA(m_hWnd, EM_GETRECT, 0, LPARAM(lpRect)); }
  // Start is in the low word and end in the high word: characters 3 to 7 give 0x00070003.
  // Positions above 65535 do not fit; use the overload with two ints for long text.
  DWORD GetSel() const { return DWORD(::SendMessageA(m_hWnd, EM_GETSEL, 0, 0)); }
  void GetSel(int& nStartChar, int& nEndChar) const {
    ::SendMessageA(m_hWnd, EM_GETSEL, WPARAM(&nStartChar), LPARAM(&nEndChar));
  }
  // Undoes the packing of the one-value GetSel. LOWORD and HIWORD give 0 to 65535, so -1 cannot be
  // passed this way; the special values need the int overload.
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE) {
    SendMessage(EM_SETSEL, LOWORD(dwSelection), HIWORD(dwSelection));
    if (!bNoScroll) SendMessage(EM_SCROLLCARET);
  }
  // (0, -1) selects all the text and a start of -1 removes the selection. Overload choice needs
  // care: SetSel(0, TRUE) has two int arguments, so it lands here and selects the first character;
  // the packed form needs a DWORD as its first argument.
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE) {
    SendMessage(EM_SETSEL, WPARAM(nStartChar), LPARAM(nEndChar));
    // EM_SETSEL leaves the view where it is, so the caret is brought into sight by a second
    // message, sent after the selection has moved.
    if (!bNoScroll) SendMessage(EM_SCROLLCARET);
  }
  // The line's text (at most nMaxLength characters, not terminated); its length.
  int GetLine(int nIndex, LPTSTR lpszBuffer) const;
  // EM_GETLINE finds the capacity in the buffer's first WORD, so the buffer needs room for a WORD
  // even when the line wanted is shorter.
  int GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const;
  // With no selection the text is inserted at the caret, and an empty string deletes what is
  // selected. By default the change cannot be undone.
  void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE) {
    SendMessage(EM_REPLACESEL, WPARAM(bCanUndo), LPARAM(lpszNewText));
  }
  // Zero restores the control's own maximum. The limit applies to what the user enters; text set
  // by the program may exceed it.
  void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, WPARAM(nChars)); }
  void SetLimitText(UINT nMax) { SendMessage(EM_SETLIMITTEXT, nMax); }
  UINT GetLimitText() const { return UINT(::SendMessageA(m_hWnd, EM_GETLIMITTEXT, 0, 0)); }
  int LineIndex(int nLine = -1) const { return int(::SendMessageA(m_hWnd, EM_LINEINDEX, WPARAM(nLine), 0)); }
  int LineFromChar(int nIndex = -1) const {
    return int(::SendMessageA(m_hWnd, EM_LINEFROMCHAR, WPARAM(nIndex), 0));
  }
  // The argument reaches EM_LINELENGTH as a character index despite its name, so convert with
  // LineIndex first. With the text "abc", a line break (two characters) and "de", LineIndex(1) is
  // 5 and LineLength(5) is 2, but LineLength(1) is 3, the length of the first line.
  int LineLength(int nLine = -1) const { return int(::SendMessageA(m_hWnd, EM_LINELENGTH, WPARAM(nLine), 0)); }
  // EM_LINESCROLL wants the horizontal amount in wParam and the lines in lParam, the reverse of
  // this method's parameter order.
  void LineScroll(int nLines, int nChars = 0) { SendMessage(EM_LINESCROLL, WPARAM(nChars), LPARAM(nLines)); }
  int GetFirstVisibleLine() const { return int(::SendMessageA(m_hWnd, EM_GETFIRSTVISIBLELINE, 0, 0)); }
  void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
  BOOL Undo() { return BOOL(SendMessage(EM_UNDO)); }
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return BOOL(SendMessage(EM_SETREADONLY, WPARAM(bReadOnly))); }
  // Going through BYTE prevents sign extension where TCHAR is a signed char: 0x95 would otherwise
  // widen to a huge value. Zero makes the typed text visible.
  void SetPasswordChar(TCHAR ch) { SendMessage(EM_SETPASSWORDCHAR, WPARAM(BYTE(ch))); }
  TCHAR GetPasswordChar() const { return TCHAR(::SendMessageA(m_hWnd, EM_GETPASSWORDCHAR, 0, 0)); }
  BOOL SetTabStops(int nTabStops, LPINT rgTabStops) {
    return BOOL(SendMessage(EM_SETTABSTOPS, WPARAM(nTabStops), LPARAM(rgTabStops)));
  }
  void Clear() { SendMessage(WM_CLEAR); }
  void Copy() { SendMessage(WM_COPY); }
  void Cut() { SendMessage(WM_CUT); }
  void Paste() { SendMessage(WM_PASTE); }
};

class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)

 public:
  CListBox();
  ~CListBox() override;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetCount() const { return int(::SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0)); }
  int GetCurSel() const { return int(::SendMessageA(m_hWnd, LB_GETCURSEL, 0, 0)); }
  // Passing -1 clears the selection and still returns LB_ERR, so that result is no failure in this
  // case.
  int SetCurSel(int nSelect) { return int(SendMessage(LB_SETCURSEL, WPARAM(nSelect))); }
  // LB_ERR is nonzero, so a bad index looks selected in a plain truth test; compare with greater
  // than 0.
  int GetSel(int nIndex) const { return int(::SendMessageA(m_hWnd, LB_GETSEL, WPARAM(nIndex), 0)); }
  // The flag goes in wParam and the index in lParam, unlike most list messages. An index of -1
  // applies the flag to all items.
  int SetSel(int nIndex, BOOL bSelect = TRUE) { return int(SendMessage(LB_SETSEL, WPARAM(bSelect), LPARAM(nIndex))); }
  int GetSelCount() const { return int(::SendMessageA(m_hWnd, LB_GETSELCOUNT, 0, 0)); }
  int GetSelItems(int nMaxItems, LPINT rgIndex) const {
    return int(::SendMessageA(m_hWnd, LB_GETSELITEMS, WPARAM(nMaxItems), LPARAM(rgIndex)));
  }
  int GetTopIndex() const { return int(::SendMessageA(m_hWnd, LB_GETTOPINDEX, 0, 0)); }
  int SetTopIndex(int nIndex) { return int(SendMessage(LB_SETTOPINDEX, WPARAM(nIndex))); }
  // A failed call returns LB_ERR, which cannot be told from a stored value of -1.
  DWORD_PTR GetItemData(int nIndex) const { return DWORD_PTR(::SendMessageA(m_hWnd, LB_GETITEMDATA, WPARAM(nIndex), 0)); }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return int(SendMessage(LB_SETITEMDATA, WPARAM(nIndex), LPARAM(dwItemData)));
  }
  void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
  // Only the pointer value is stored; the list never frees the object, so its owner must do so
  // when the item goes.
  int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, DWORD_PTR(pData)); }
  int GetItemRect(int nIndex, LPRECT lpRect) const {
    return int(::SendMessageA(m_hWnd, LB_GETITEMRECT, WPARAM(nIndex), LPARAM(lpRect)));
  }
  // No size is passed, so the buffer must hold GetTextLen(nIndex) + 1 characters, the extra one
  // being the terminator.
  int GetText(int nIndex, LPTSTR lpszBuffer) const {
    return int(::SendMessageA(m_hWnd, LB_GETTEXT, WPARAM(nIndex), LPARAM(lpszBuffer)));
  }
  void GetText(int nIndex, CString& rString) const;
  int GetTextLen(int nIndex) const { return int(::SendMessageA(m_hWnd, LB_GETTEXTLEN, WPARAM(nIndex), 0)); }
  int GetItemHeight(int nIndex) const { return int(::SendMessageA(m_hWnd, LB_GETITEMHEIGHT, WPARAM(nIndex), 0)); }
  int SetItemHeight(int nIndex, UINT cyItemHeight) {
    return int(SendMessage(LB_SETITEMHEIGHT, WPARAM(nIndex), MAKELPARAM(cyItemHeight, 0)));
  }
  int GetCaretIndex() const { return int(::SendMessageA(m_hWnd, LB_GETCARETINDEX, 0, 0)); }
  // TRUE lets the list stop scrolling once the item is partly visible; FALSE scrolls until it is
  // fully visible.
  int SetCaretIndex(int nIndex, BOOL bScroll = TRUE) {
    return int(SendMessage(LB_SETCARETINDEX, WPARAM(nIndex), MAKELPARAM(bScroll, 0)));
  }
  void SetColumnWidth(int cxWidth) { SendMessage(LB_SETCOLUMNWIDTH, WPARAM(cxWidth)); }
  void SetTabStops() { SendMessage(LB_SETTABSTOPS, 0, 0); }
  // The spacing is passed by address because LB_SETTABSTOPS reads its stops from memory, here an
  // array of one. The list needs LBS_USETABSTOPS for the stops to count.
  BOOL SetTabStops(const int& cxEachStop) { return BOOL(SendMessage(LB_SETTABSTOPS, 1, LPARAM(&cxEachStop))); }
  BOOL SetTabStops(int nTabStops, LPINT rgTabStops) {
    return BOOL(SendMessage(LB_SETTABSTOPS, WPARAM(nTabStops), LPARAM(rgTabStops)));
  }
  void SetHorizontalExtent(int cxExtent) { SendMessage(LB_SETHORIZONTALEXTENT, WPARAM(cxExtent)); }
  int InitStorage(int nItems, UINT nBytes) { return int(SendMessage(LB_INITSTORAGE, WPARAM(nItems), LPARAM(nBytes))); }
  int AddString(LPCTSTR lpszItem) { return int(SendMessage(LB_ADDSTRING, 0, LPARAM(lpszItem))); }
  // Later items move up by one, so delete several from the highest index down. The result is the
  // number of items left.
  int DeleteString(UINT nIndex) { return int(SendMessage(LB_DELETESTRING, nIndex)); }
  int InsertString(int nIndex, LPCTSTR lpszItem) {
    return int(SendMessage(LB_INSERTSTRING, WPARAM(nIndex), LPARAM(lpszItem)));
  }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  // Matches the start of an item without regard to case, beginning after nStartAfter and wrapping
  // round. With "apple", "banana", "apricot", searching "ap" after 0 gives 2 and after 2 gives 0;
  // -1 starts at the top.
  int FindString(int nStartAfter, LPCTSTR lpszItem) const {
    return int(::SendMessageA(m_hWnd, LB_FINDSTRING, WPARAM(nStartAfter), LPARAM(lpszItem)));
  }
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return int(::SendMessageA(m_hWnd, LB_FINDSTRINGEXACT, WPARAM(nIndexStart), LPARAM(lpszFind)));
  }
  int SelectString(int nStartAfter, LPCTSTR lpszItem) {
    return int(SendMessage(LB_SELECTSTRING, WPARAM(nStartAfter), LPARAM(lpszItem)));
  }

  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  // A fixed-height owner-drawn list asks for its row height while it is being created. A dialog's
  // list is bound to its object after that, so use SetItemHeight there.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
  // The parent's WM_VKEYTOITEM / WM_CHARTOITEM given back: -1 for the default action.
  virtual int VKeyToItem(UINT nKey, UINT nIndex);
  // Returning -2 says the key was fully handled, and 0 or more names the item on which the default
  // action is done.
  virtual int CharToItem(UINT nKey, UINT nIndex);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)

 public:
  CComboBox();
  ~CComboBox() override;
  // For the drop-down kinds the height of rect includes the opened list, so a rectangle only as
  // tall as the edit line leaves little or no room for items.
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetCount() const { return int(::SendMessageA(m_hWnd, CB_GETCOUNT, 0, 0)); }
  int GetCurSel() const { return int(::SendMessageA(m_hWnd, CB_GETCURSEL, 0, 0)); }
  // Sends no CBN_SELCHANGE to the parent, so code that reacts to a selection has to be called
  // separately. -1 clears the selection and the edit field.
  int SetCurSel(int nSelect) { return int(SendMessage(CB_SETCURSEL, WPARAM(nSelect))); }
  DWORD GetEditSel() const { return DWORD(::SendMessageA(m_hWnd, CB_GETEDITSEL, 0, 0)); }
  BOOL LimitText(int nMaxChars) { return BOOL(SendMessage(CB_LIMITTEXT, WPARAM(nMaxChars))); }
  // Both positions share lParam, 16 bits apiece. SetEditSel(0, -1) packs to 0xFFFF0000, which
  // selects all the text.
  BOOL SetEditSel(int nStartChar, int nEndChar) {
    return BOOL(SendMessage(CB_SETEDITSEL, 0, MAKELONG(nStartChar, nEndChar)));
  }
  DWORD_PTR GetItemData(int nIndex) const { return DWORD_PTR(::SendMessageA(m_hWnd, CB_GETITEMDATA, WPARAM(nIndex), 0)); }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return int(SendMessage(CB_SETITEMDATA, WPARAM(nIndex), LPARAM(dwItemData)));
  }
  void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
  int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, DWORD_PTR(pData)); }
  int GetLBText(int nIndex, LPTSTR lpszText) const {
    return int(::SendMessageA(m_hWnd, CB_GETLBTEXT, WPARAM(nIndex), LPARAM(lpszText)));
  }
  void GetLBText(int nIndex, CString& rString) const;
  int GetLBTextLen(int nIndex) const { return int(::SendMessageA(m_hWnd, CB_GETLBTEXTLEN, WPARAM(nIndex), 0)); }
  int SetItemHeight(int nIndex, UINT cyItemHeight) {
    return int(SendMessage(CB_SETITEMHEIGHT, WPARAM(nIndex), MAKELPARAM(cyItemHeight, 0)));
  }
  int GetItemHeight(int nIndex) const { return int(::SendMessageA(m_hWnd, CB_GETITEMHEIGHT, WPARAM(nIndex), 0)); }
  int SetExtendedUI(BOOL bExtended = TRUE) { return int(SendMessage(CB_SETEXTENDEDUI, WPARAM(bExtended))); }
  BOOL GetExtendedUI() const { return BOOL(::SendMessageA(m_hWnd, CB_GETEXTENDEDUI, 0, 0)); }
  // The rectangle is in screen coordinates; convert it before using it inside the parent.
  void GetDroppedControlRect(LPRECT lprect) const {
    ::SendMessageA(m_hWnd, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(lprect));
  }
  BOOL GetDroppedState() const { return BOOL(::SendMessageA(m_hWnd, CB_GETDROPPEDSTATE, 0, 0)); }
  int GetDroppedWidth() const { return int(::SendMessageA(m_hWnd, CB_GETDROPPEDWIDTH, 0, 0)); }
  int SetDroppedWidth(UINT nWidth) { return int(SendMessage(CB_SETDROPPEDWIDTH, nWidth)); }
  int GetTopIndex() const { return int(::SendMessageA(m_hWnd, CB_GETTOPINDEX, 0, 0)); }
  int SetTopIndex(int nIndex) { return int(SendMessage(CB_SETTOPINDEX, WPARAM(nIndex))); }
  int InitStorage(int nItems, UINT nBytes) { return int(SendMessage(CB_INITSTORAGE, WPARAM(nItems), LPARAM(nBytes))); }
  void ShowDropDown(BOOL bShowIt = TRUE) { SendMessage(CB_SHOWDROPDOWN, WPARAM(bShowIt)); }
  int AddString(LPCTSTR lpszString) { return int(SendMessage(CB_ADDSTRING, 0, LPARAM(lpszString))); }
  int DeleteString(UINT nIndex) { return int(SendMessage(CB_DELETESTRING, nIndex)); }
  int InsertString(int nIndex, LPCTSTR lpszString) {
    return int(SendMessage(CB_INSERTSTRING, WPARAM(nIndex), LPARAM(lpszString)));
  }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int FindString(int nStartAfter, LPCTSTR lpszString) const {
    return int(::SendMessageA(m_hWnd, CB_FINDSTRING, WPARAM(nStartAfter), LPARAM(lpszString)));
  }
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return int(::SendMessageA(m_hWnd, CB_FINDSTRINGEXACT, WPARAM(nIndexStart), LPARAM(lpszFind)));
  }
  int SelectString(int nStartAfter, LPCTSTR lpszString) {
    return int(SendMessage(CB_SELECTSTRING, WPARAM(nStartAfter), LPARAM(lpszString)));
  }
  // These four act on the edit field's selected text and have no effect on a CBS_DROPDOWNLIST,
  // which has no edit field; ResetContent is what empties the list.
  void Clear() { SendMessage(WM_CLEAR); }
  void Copy() { SendMessage(WM_COPY); }
  void Cut() { SendMessage(WM_CUT); }
  void Paste() { SendMessage(WM_PASTE); }

  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  // An itemID of -1 asks for the height of the selection field instead of a list row.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)

 public:
  CScrollBar();
  ~CScrollBar() override;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // SB_CTL says that m_hWnd is itself the scroll bar, not a window with bars at its edges. The
  // leading :: is needed because the method has the same name as the Win32 function and would hide
  // it.
  int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
  void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const { ::GetScrollRange(m_hWnd, SB_CTL, lpMinPos, lpMaxPos); }
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) {
    ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw);
  }
  void ShowScrollBar(BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, bShow); }
  BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, SB_CTL, nArrowFlags); }
  // The caller fills in cbSize and fMask first. The system call returns the scroll box's position,
  // so a 0 here can simply mean position 0.
  BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE) {
    return ::SetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo, bRedraw);
  }
  // Scroll messages carry just 16 bits of position; during a drag over a longer range,
  // SIF_TRACKPOS gives the full value.
  BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
  // With a page size set, the scroll box stops short of the maximum: a range of 0 to 99 and a page
  // of 10 end at 99 - 9 = 90.
  int GetScrollLimit();
};

KRT_END_EXPORTS
