// The common-control classes: creation, the members that fill or read records, and the
// image list's ownership and temporary objects.
#include "mfc/cmnctrls.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "mfc/resource.h"

// Wraps the common controls: each Create names a window class, and the other members pack their
// arguments into the control's record, send a message and unpack the answer. Image lists cross
// this border as raw handles: ListHandle turns an object into a handle, and CImageList::FromHandle
// turns a returned handle into a temporary object. Those temporaries sit in a map for each thread
// and last until DeleteTempMap or the thread's end. The tooltip members share FillInToolInfo, so
// that a tool is named the same way when it is added, changed and removed.
IMPLEMENT_DYNCREATE(CImageList, CObject)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CIPAddressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CStatusBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

namespace {
BOOL CreateControl(CWnd* w, LPCTSTR cls, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The qualified call goes straight to CWnd's version, even where a class overrides Create. These
  // controls start without window text.
  return w->CWnd::Create(cls, nullptr, style, rect, parent, id);
}
// A null object becomes a null handle, which takes the image list away from the control.
LPARAM ListHandle(const CImageList* list) { return LPARAM(list ? list->m_hImageList : nullptr); }
}  // namespace

// ---------------------------------------------------------------- CImageList

struct CImageListTemps {
  // Holds the temporary objects by handle. The map owns the objects but not the image lists behind
  // them.
  std::unordered_map<HIMAGELIST, CImageList*> lists;
  ~CImageListTemps() { Clear(); }
  void Clear() {
    // The map is emptied before any object is deleted, so a lookup during the loop cannot return
    // an object that is already gone.
    auto all = std::move(lists);
    lists.clear();
    for (auto& [h, list] : all) {
      list->m_hImageList = nullptr;  // a temporary object never owns its list
      delete list;
    }
  }
  static CImageListTemps& Thread() {
    // Each thread has its own map, so no lock is needed, but a pointer from FromHandle must not
    // outlive the thread that asked for it.
    thread_local CImageListTemps temps;
    return temps;
  }
};

CImageList::CImageList() = default;
// An object destroys the list it still holds. Call Detach first if the list must live on; Clear
// sets the handle to null for the same reason.
CImageList::~CImageList() { DeleteImageList(); }

HIMAGELIST CImageList::GetSafeHandle() const {
  // The compiler may assume that this is not null and drop the test below. The empty asm makes the
  // pointer's value unknown to it.
  const CImageList* self = this;
  asm("" : "+r"(self));  // a null object is allowed here; keep the test
  return self ? self->m_hImageList : nullptr;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
  // Refuses to replace a list already held, since overwriting the handle would leak that list.
  if (m_hImageList) return FALSE;
  m_hImageList = ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
  return m_hImageList != nullptr;
}

BOOL CImageList::Attach(HIMAGELIST hImageList) {
  // Attaching gives the object ownership, so a second handle is refused until Detach or
  // DeleteImageList has cleared the first.
  if (!hImageList || m_hImageList) return FALSE;
  m_hImageList = hImageList;
  return TRUE;
}

HIMAGELIST CImageList::Detach() {
  HIMAGELIST h = m_hImageList;
  m_hImageList = nullptr;
  return h;
}

BOOL CImageList::DeleteImageList() {
  // Detaching first leaves the handle null, so a second call returns FALSE and does not destroy
  // the list twice.
  HIMAGELIST h = Detach();
  return h ? ImageList_Destroy(h) : FALSE;
}

CImageList* PASCAL CImageList::FromHandle(HIMAGELIST hImageList) {
  if (!hImageList) return nullptr;
  auto& temps = CImageListTemps::Thread();
  auto it = temps.lists.find(hImageList);
  // The same handle gives the same object until the map is cleared. Callers must not delete it,
  // because the map would keep a dangling pointer and delete it again.
  if (it != temps.lists.end()) return it->second;
  auto* list = new CImageList;
  list->m_hImageList = hImageList;
  list->m_bTemporary = true;
  temps.lists.emplace(hImageList, list);
  return list;
}

// Every pointer this thread got from FromHandle is invalid afterwards; the image lists themselves
// stay.
void PASCAL CImageList::DeleteTempMap() { CImageListTemps::Thread().Clear(); }

// ---------------------------------------------------------------- CTreeCtrl

CTreeCtrl::CTreeCtrl() = default;
CTreeCtrl::~CTreeCtrl() = default;
BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, WC_TREEVIEW, dwStyle, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  TVINSERTSTRUCT tvis{};
  tvis.hParent = hParent;
  tvis.hInsertAfter = hInsertAfter;
  // All fields are filled below, but the control reads just those the mask names. An argument
  // whose bit is missing from nMask has no effect.
  tvis.item.mask = nMask;
  tvis.item.pszText = const_cast<LPSTR>(lpszItem);
  tvis.item.iImage = nImage;
  tvis.item.iSelectedImage = nSelectedImage;
  tvis.item.state = nState;
  tvis.item.stateMask = nStateMask;
  tvis.item.lParam = lParam;
  return InsertItem(&tvis);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
  TVITEM item{};
  item.mask = TVIF_CHILDREN | TVIF_HANDLE;
  item.hItem = hItem;
  if (!GetItem(&item)) return FALSE;
  // Either sign is enough: the item may be marked as having children before they are inserted, or
  // have a real child while its count field is zero.
  return item.cChildren != 0 || GetChildItem(hItem) != nullptr;
}

BOOL CTreeCtrl::SetItem(HTREEITEM hItem, UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                        UINT nStateMask, LPARAM lParam) {
  TVITEM item{};
  item.hItem = hItem;
  // The handle bit is added here, so callers pass only the bits of the fields they want to change.
  item.mask = nMask | TVIF_HANDLE;
  item.pszText = const_cast<LPSTR>(lpszItem);
  item.iImage = nImage;
  item.iSelectedImage = nSelectedImage;
  item.state = nState;
  item.stateMask = nStateMask;
  item.lParam = lParam;
  return SetItem(&item);
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
  // Grows the buffer until the text fits with room to spare.
  for (int size = 256;; size *= 2) {
    std::vector<char> buf(size_t(size), '\0');
    TVITEM item{};
    item.hItem = hItem;
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.pszText = buf.data();
    item.cchTextMax = size;
    if (!GetItem(&item)) return CString();
    // The answer is read through pszText and not from buf, because the pointer in the record may
    // have been changed to text held elsewhere.
    const char* text = item.pszText ? item.pszText : "";
    // Text that fills the buffer may have been cut, so it is read again. With size 256, 254
    // characters are accepted, while 255 lead to a second try with 512. At 1048576 bytes the loop
    // ends and returns what it has.
    if (int(std::strlen(text)) < size - 1 || size >= (1 << 20)) return CString(text);
  }
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
  TVITEM item{};
  item.hItem = hItem;
  item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  // On failure both references keep their old values.
  if (!GetItem(&item)) return FALSE;
  nImage = item.iImage;
  nSelectedImage = item.iSelectedImage;
  return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
  TVITEM item{};
  item.hItem = hItem;
  item.mask = TVIF_PARAM | TVIF_HANDLE;
  // A failed read gives 0, which looks the same as an item whose stored value is 0.
  if (!GetItem(&item)) return 0;
  return DWORD_PTR(item.lParam);
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
  // The item's handle goes in, in the rectangle's place, as the message takes it.
  *reinterpret_cast<HTREEITEM*>(lpRect) = hItem;
  // lpRect must not be null, since it carries input as well as output. After FALSE its contents
  // are no rectangle: the handle has been written over the start of it.
  return BOOL(::SendMessageA(m_hWnd, TVM_GETITEMRECT, WPARAM(bTextOnly), LPARAM(lpRect)));
}

HTREEITEM CTreeCtrl::HitTest(POINT pt, UINT* pFlags) const {
  TVHITTESTINFO info{};
  info.pt = pt;
  HTREEITEM h = HitTest(&info);
  if (pFlags) *pFlags = info.flags;
  return h;
}

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageList) {
  auto old = HIMAGELIST(SendMessage(TVM_SETIMAGELIST, WPARAM(nImageList), ListHandle(pImageList)));
  // The previous list comes back as a temporary object, or null if there was none. Even if the
  // program holds a CImageList for that handle, this is a different object, because FromHandle
  // searches the temporaries alone.
  return CImageList::FromHandle(old);
}

CImageList* CTreeCtrl::GetImageList(UINT nImageList) const {
  return CImageList::FromHandle(HIMAGELIST(::SendMessageA(m_hWnd, TVM_GETIMAGELIST, WPARAM(nImageList), 0)));
}

// ---------------------------------------------------------------- CListCtrl

CListCtrl::CListCtrl() = default;
CListCtrl::~CListCtrl() = default;
BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, WC_LISTVIEW, dwStyle, rect, pParentWnd, nID);
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMN column{};
  column.mask = LVCF_TEXT | LVCF_FMT;
  column.pszText = const_cast<LPSTR>(lpszColumnHeading);
  column.fmt = nFormat;
  // For the width and the subitem, -1 means not given: the mask bit stays off and the control does
  // not read the field.
  if (nWidth != -1) {
    column.mask |= LVCF_WIDTH;
    column.cx = nWidth;
  }
  if (nSubItem != -1) {
    column.mask |= LVCF_SUBITEM;
    column.iSubItem = nSubItem;
  }
  return InsertColumn(nCol, &column);
}

int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam) {
  LVITEM item{};
  item.mask = nMask;
  item.iItem = nItem;
  item.pszText = const_cast<LPSTR>(lpszItem);
  item.state = nState;
  item.stateMask = nStateMask;
  item.iImage = nImage;
  item.lParam = lParam;
  return InsertItem(&item);
}

BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState,
                        UINT nStateMask, LPARAM lParam) {
  LVITEM item{};
  item.mask = nMask;
  item.iItem = nItem;
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPSTR>(lpszItem);
  item.iImage = nImage;
  item.state = nState;
  item.stateMask = nStateMask;
  item.lParam = lParam;
  return SetItem(&item);
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const {
  LVITEM item{};
  item.iSubItem = nSubItem;
  item.pszText = lpszText;
  item.cchTextMax = nLen;
  // The row travels in WPARAM and the column in the record, so iItem and the mask are left at
  // zero. The result is the number of characters copied.
  return int(::SendMessageA(m_hWnd, LVM_GETITEMTEXT, WPARAM(nItem), LPARAM(&item)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  for (int size = 256;; size *= 2) {
    std::vector<char> buf(size_t(size), '\0');
    int n = GetItemText(nItem, nSubItem, buf.data(), size);
    // n leaves out the terminator, so 255 in a buffer of 256 may mean cut text and leads to a try
    // with 512. The size limit keeps the loop finite.
    if (n < size - 1 || size >= (1 << 20)) return CString(buf.data());
  }
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
  LVITEM item{};
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPSTR>(lpszText);
  // As with reading, the message takes the row from WPARAM and needs no mask.
  return BOOL(SendMessage(LVM_SETITEMTEXT, WPARAM(nItem), LPARAM(&item)));
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  LVITEM item{};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  // 0 stands for both a failed read and a stored value of 0.
  if (!GetItem(&item)) return 0;
  return DWORD_PTR(item.lParam);
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEM item{};
  item.state = nState;
  // Only the state bits named in the mask change. A state of 0 with mask LVIS_SELECTED clears the
  // selection and leaves the focus bit alone.
  item.stateMask = nMask;
  return BOOL(SendMessage(LVM_SETITEMSTATE, WPARAM(nItem), LPARAM(&item)));
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
  // The message reads from left which part of the item is wanted, then overwrites it with the
  // result, so lpRect must not be null.
  lpRect->left = LONG(nCode);
  return BOOL(::SendMessageA(m_hWnd, LVM_GETITEMRECT, WPARAM(nItem), LPARAM(lpRect)));
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  int first = GetNextItem(-1, LVNI_SELECTED);
  // A position is the item's index plus one. Index 0 thus gives a position that is not null, and
  // -1 for no selection gives null.
  return reinterpret_cast<POSITION>(INT_PTR(first + 1));
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  // Returns the item pos stands for and moves pos to the next selected one. With items 0 and 3
  // selected, pos 1 returns 0 and becomes 4; the next call returns 3 and sets pos to null. A null
  // pos must not be passed: it returns -1 and starts again at the first selected item.
  int item = int(reinterpret_cast<INT_PTR>(pos)) - 1;
  int next = GetNextItem(item, LVNI_SELECTED);
  pos = reinterpret_cast<POSITION>(INT_PTR(next + 1));
  return item;
}

int CListCtrl::HitTest(POINT pt, UINT* pFlags) const {
  LVHITTESTINFO info{};
  info.pt = pt;
  int item = HitTest(&info);
  // The flags tell where the point fell, which is of use even when no item was hit.
  if (pFlags) *pFlags = info.flags;
  return item;
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageList) {
  auto old = HIMAGELIST(SendMessage(LVM_SETIMAGELIST, WPARAM(nImageList), ListHandle(pImageList)));
  // Wraps the previous handle in a temporary object, so the caller must not delete it or keep it
  // past DeleteTempMap.
  return CImageList::FromHandle(old);
}

CImageList* CListCtrl::GetImageList(int nImageList) const {
  return CImageList::FromHandle(HIMAGELIST(::SendMessageA(m_hWnd, LVM_GETIMAGELIST, WPARAM(nImageList), 0)));
}

// ---------------------------------------------------------------- CTabCtrl

CTabCtrl::CTabCtrl() = default;
CTabCtrl::~CTabCtrl() = default;
BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, WC_TABCONTROL, dwStyle, rect, pParentWnd, nID);
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
  TCITEM item{};
  // The image bit is left out, so the zero in iImage is not taken as a request for image 0.
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<LPSTR>(lpszItem);
  return InsertItem(nItem, &item);
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
  TCITEM item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = const_cast<LPSTR>(lpszItem);
  item.iImage = nImage;
  return InsertItem(nItem, &item);
}

CImageList* CTabCtrl::SetImageList(CImageList* pImageList) {
  // Passing null removes the tab images; the return value wraps the list that was set before, or
  // is null.
  return CImageList::FromHandle(HIMAGELIST(SendMessage(TCM_SETIMAGELIST, 0, ListHandle(pImageList))));
}

CImageList* CTabCtrl::GetImageList() const {
  return CImageList::FromHandle(HIMAGELIST(::SendMessageA(m_hWnd, TCM_GETIMAGELIST, 0, 0)));
}

// ---------------------------------------------------------------- CProgressCtrl

CProgressCtrl::CProgressCtrl() = default;
CProgressCtrl::~CProgressCtrl() = default;
BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, PROGRESS_CLASS, dwStyle, rect, pParentWnd, nID);
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
  // The message's return value carries one limit only, so both are read from the record.
  PBRANGE range{};
  ::SendMessageA(m_hWnd, PBM_GETRANGE, FALSE, LPARAM(&range));
  nLower = range.iLow;
  nUpper = range.iHigh;
}

// ---------------------------------------------------------------- CSliderCtrl

CSliderCtrl::CSliderCtrl() = default;
CSliderCtrl::~CSliderCtrl() = default;
BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, TRACKBAR_CLASS, dwStyle, rect, pParentWnd, nID);
}

// ---------------------------------------------------------------- CSpinButtonCtrl

CSpinButtonCtrl::CSpinButtonCtrl() = default;
CSpinButtonCtrl::~CSpinButtonCtrl() = default;
BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, UPDOWN_CLASS, dwStyle, rect, pParentWnd, nID);
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy) {
  // Returns the previous buddy window. A null argument sends a null handle, which leaves the
  // control without a buddy.
  return CWnd::FromHandle(HWND(SendMessage(UDM_SETBUDDY, WPARAM(pWndBuddy ? pWndBuddy->GetSafeHwnd() : nullptr))));
}

CWnd* CSpinButtonCtrl::GetBuddy() const { return CWnd::FromHandle(HWND(::SendMessageA(m_hWnd, UDM_GETBUDDY, 0, 0))); }

// ---------------------------------------------------------------- CIPAddressCtrl

CIPAddressCtrl::CIPAddressCtrl() = default;
CIPAddressCtrl::~CIPAddressCtrl() = default;
BOOL CIPAddressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, WC_IPADDRESS, dwStyle, rect, pParentWnd, nID);
}

int CIPAddressCtrl::GetAddress(BYTE& nField0, BYTE& nField1, BYTE& nField2, BYTE& nField3) const {
  DWORD address = 0;
  int fields = GetAddress(address);
  // The first field is in the highest byte: 0x01020304 gives 1, 2, 3 and 4. The address starts at
  // zero, so the fields have defined values whatever the control reports.
  nField0 = BYTE(FIRST_IPADDRESS(address));
  nField1 = BYTE(SECOND_IPADDRESS(address));
  nField2 = BYTE(THIRD_IPADDRESS(address));
  nField3 = BYTE(FOURTH_IPADDRESS(address));
  return fields;
}

// ---------------------------------------------------------------- CDateTimeCtrl

CDateTimeCtrl::CDateTimeCtrl() = default;
CDateTimeCtrl::~CDateTimeCtrl() = default;
BOOL CDateTimeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, DATETIMEPICK_CLASS, dwStyle, rect, pParentWnd, nID);
}

DWORD CDateTimeCtrl::GetTime(CTime& timeDest) const {
  SYSTEMTIME st{};
  DWORD result = GetTime(&st);
  // timeDest is written only for a valid time; callers must check the result before they use it.
  if (result == GDT_VALID) timeDest = CTime(st);
  return result;
}

BOOL CDateTimeCtrl::SetTime(const CTime* pTimeNew) {
  // The cast picks the SYSTEMTIME overload, since a bare nullptr would fit both.
  if (!pTimeNew) return SetTime(static_cast<const SYSTEMTIME*>(nullptr));
  SYSTEMTIME st{};
  // A time that cannot be converted returns FALSE before anything is sent, so the control keeps
  // its value.
  if (!pTimeNew->GetAsSystemTime(st)) return FALSE;
  return SetTime(&st);
}

DWORD CDateTimeCtrl::GetRange(LPSYSTEMTIME pMinRange, LPSYSTEMTIME pMaxRange) const {
  SYSTEMTIME range[2]{};
  auto flags = DWORD(::SendMessageA(m_hWnd, DTM_GETRANGE, 0, LPARAM(range)));
  // The flags returned tell which of the two bounds is set; a bound without its flag must not be
  // used.
  if (pMinRange) *pMinRange = range[0];
  if (pMaxRange) *pMaxRange = range[1];
  return flags;
}

BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* pMinRange, const SYSTEMTIME* pMaxRange) {
  SYSTEMTIME range[2]{};
  WPARAM flags = 0;
  // The comma puts the copy and the flag under the same test. A null bound leaves its flag off,
  // and with both null the control has no limits.
  if (pMinRange) range[0] = *pMinRange, flags |= GDTR_MIN;
  if (pMaxRange) range[1] = *pMaxRange, flags |= GDTR_MAX;
  return BOOL(SendMessage(DTM_SETRANGE, flags, LPARAM(range)));
}

// ---------------------------------------------------------------- CStatusBarCtrl

CStatusBarCtrl::CStatusBarCtrl() = default;
CStatusBarCtrl::~CStatusBarCtrl() = default;
BOOL CStatusBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, STATUSCLASSNAME, dwStyle, rect, pParentWnd, nID);
}

int CStatusBarCtrl::GetTextLength(int nPane, int* pType) const {
  // The answer packs two values: 0x10000005 means a length of 5 in the low word and the drawing
  // type 0x1000 in the high word.
  auto result = DWORD(::SendMessageA(m_hWnd, SB_GETTEXTLENGTH, WPARAM(nPane), 0));
  if (pType) *pType = int(HIWORD(result));
  return int(LOWORD(result));
}

int CStatusBarCtrl::GetText(LPTSTR lpszText, int nPane, int* pType) const {
  // The message carries no buffer size, so lpszText must have room for GetTextLength plus one
  // character.
  auto result = DWORD(::SendMessageA(m_hWnd, SB_GETTEXT, WPARAM(nPane), LPARAM(lpszText)));
  if (pType) *pType = int(HIWORD(result));
  return int(LOWORD(result));
}

CString CStatusBarCtrl::GetText(int nPane, int* pType) const {
  // The extra byte is for the terminator: a text of 5 characters gets 6 bytes. The length must be
  // read first, because GetText cannot limit what it copies.
  std::vector<char> buf(size_t(GetTextLength(nPane)) + 1, '\0');
  GetText(buf.data(), nPane, pType);
  return CString(buf.data());
}

BOOL CStatusBarCtrl::GetBorders(int& nHorz, int& nVert, int& nSpacing) const {
  // Zeros give the three references defined values even if the call below fails.
  int borders[3] = {};
  BOOL ok = GetBorders(borders);
  nHorz = borders[0];
  nVert = borders[1];
  nSpacing = borders[2];
  return ok;
}

// ---------------------------------------------------------------- CToolTipCtrl

CToolTipCtrl::CToolTipCtrl() = default;
CToolTipCtrl::~CToolTipCtrl() = default;

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
  // A tooltip is a popup window, so pParentWnd becomes its owner and does not clip it.
  return CWnd::CreateEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, nullptr);
}

void CToolTipCtrl::FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const {
  // Clears the whole record, so callers must set text and rectangle after this call. A tool added
  // with id 0 is known by its parent and its own window handle, and must be named with id 0 again
  // later: DelTool then builds the same pair and finds it.
  ti = TOOLINFO{};
  ti.cbSize = sizeof ti;
  HWND hwnd = pWnd ? pWnd->GetSafeHwnd() : nullptr;
  if (nIDTool == 0) {
    // The whole window is the tool, named by its handle.
    ti.hwnd = ::GetParent(hwnd);
    ti.uFlags = TTF_IDISHWND;
    ti.uId = UINT_PTR(hwnd);
  } else {
    ti.hwnd = hwnd;
    ti.uId = nIDTool;
  }
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  if (!pWnd || (lpRectTool && nIDTool == 0)) return FALSE;  // a rectangle needs an id of its own
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  if (lpRectTool) ti.rect = *lpRectTool;
  ti.lpszText = const_cast<LPSTR>(lpszText);
  return BOOL(SendMessage(TTM_ADDTOOL, 0, LPARAM(&ti)));
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  // Text id 0 is refused as well, as it names no string resource.
  if (!pWnd || !nIDText || (lpRectTool && nIDTool == 0)) return FALSE;
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  if (lpRectTool) ti.rect = *lpRectTool;
  // String resources are stored in blocks of 16, numbered from 1: id 100 is in block 100 / 16 + 1
  // = 7. The module found for that block is the one the control loads the text from.
  ti.hinst = AfxFindResourceHandle(MAKEINTRESOURCE((nIDText >> 4) + 1), RT_STRING);
  ti.lpszText = MAKEINTRESOURCE(nIDText);
  return BOOL(SendMessage(TTM_ADDTOOL, 0, LPARAM(&ti)));
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  SendMessage(TTM_DELTOOL, 0, LPARAM(&ti));
}

BOOL CToolTipCtrl::GetToolInfo(TOOLINFO& toolInfo, CWnd* pWnd, UINT_PTR nIDTool) const {
  // Whatever the caller had put in toolInfo is lost here, including a text buffer. With lpszText
  // null the text is not copied; GetText reads it.
  FillInToolInfo(toolInfo, pWnd, nIDTool);
  return BOOL(::SendMessageA(m_hWnd, TTM_GETTOOLINFO, 0, LPARAM(&toolInfo)));
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
  char buf[1024] = {};  // the message has no size: a tool text is at most this long here
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  ti.lpszText = buf;
  ::SendMessageA(m_hWnd, TTM_GETTEXT, WPARAM(sizeof buf), LPARAM(&ti));
  // The buffer starts as zeros, so an unknown tool gives an empty string; the last byte is set
  // again so that a full buffer still ends.
  buf[sizeof buf - 1] = '\0';
  str = buf;
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  ti.lpszText = const_cast<LPSTR>(lpszText);
  SendMessage(TTM_UPDATETIPTEXT, 0, LPARAM(&ti));
}

void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool) {
  CString text;
  // The string is loaded here rather than by the control. The local copy may go after the call,
  // because the control keeps its own copy of the text.
  text.LoadString(nIDText);
  UpdateTipText(text, pWnd, nIDTool);
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  // lpRect must not be null. The rectangle matters for a tool with its own id; a tool that is a
  // whole window takes its area from that window.
  ti.rect = *lpRect;
  SendMessage(TTM_NEWTOOLRECT, 0, LPARAM(&ti));
}
