// CMenu over the window manager's menus, its temporary objects, the window's menu, and
// the command UI of menu items.
#include "mfc/menu.h"

#include <unordered_map>
#include <vector>

#include "mfc/cmdtarget.h"
#include "mfc/resource.h"
#include "mfc/wnd.h"

IMPLEMENT_DYNCREATE(CMenu, CObject)

struct CMenuTemps {
  // Each handle has at most one wrapper per thread, so repeated lookups give the same pointer
  // until the map is cleared. The map owns its wrappers.
  std::unordered_map<HMENU, CMenu*> menus;
  ~CMenuTemps() { Clear(); }
  void Clear() {
    // The entries move to a local first, so the member map is already empty while the wrappers are
    // being deleted.
    auto all = std::move(menus);
    menus.clear();
    for (auto& [h, m] : all) {
      // A wrapper here only borrows its menu. With the handle cleared, DestroyMenu would return
      // FALSE even if it were reached.
      m->m_hMenu = nullptr;
      delete m;
    }
  }
  static CMenuTemps& Thread() {
    // One map per thread needs no lock, and its destructor frees the remaining wrappers when the
    // thread ends.
    thread_local CMenuTemps temps;
    return temps;
  }
};

CMenu::CMenu() = default;

CMenu::~CMenu() {
  // A temporary object leaves the menu alone. For any other, call Detach first if the menu must
  // outlive the object.
  if (!m_bTemporary) DestroyMenu();
}

HMENU CMenu::GetSafeHmenu() const {
  // The compiler may assume that this is not null and drop the test. Passing a copy through an
  // empty asm operand makes the value opaque to it.
  const CMenu* self = this;
  asm("" : "+r"(self));  // a null object is allowed here; keep the test
  return self ? self->m_hMenu : nullptr;
}

// The pointer belongs to the thread's map: callers must not delete it, nor keep it past
// DeleteTempMap or the end of the thread.
CMenu* PASCAL CMenu::FromHandle(HMENU hMenu) {
  if (!hMenu) return nullptr;
  auto& temps = CMenuTemps::Thread();
  auto it = temps.menus.find(hMenu);
  if (it != temps.menus.end()) return it->second;
  CMenu* m = new CMenu;
  m->m_hMenu = hMenu;
  m->m_bTemporary = true;
  temps.menus.emplace(hMenu, m);
  return m;
}

void PASCAL CMenu::DeleteTempMap() { CMenuTemps::Thread().Clear(); }

// Refusing a null handle is also how the create and load methods below report failure, as they
// pass the system's result straight in.
BOOL CMenu::Attach(HMENU hMenu) {
  if (!hMenu || m_hMenu) return FALSE;
  m_hMenu = hMenu;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName) {
  HINSTANCE inst = AfxFindResourceHandle(lpszResourceName, RT_MENU);
  return Attach(::LoadMenuA(inst, lpszResourceName));
}
BOOL CMenu::LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCE(nIDResource)); }
BOOL CMenu::LoadMenuIndirect(const void* lpMenuTemplate) {
  return Attach(::LoadMenuIndirectA(static_cast<const MENUTEMPLATEA*>(lpMenuTemplate)));
}
// Detach runs before the system call, so the object does not go on holding a destroyed handle and
// a second call simply returns FALSE.
BOOL CMenu::DestroyMenu() { return m_hMenu ? ::DestroyMenu(Detach()) : FALSE; }

BOOL CMenu::AppendMenu(UINT f, UINT_PTR id, LPCTSTR text) { return ::AppendMenuA(m_hMenu, f, id, text); }
BOOL CMenu::InsertMenu(UINT p, UINT f, UINT_PTR id, LPCTSTR text) { return ::InsertMenuA(m_hMenu, p, f, id, text); }
BOOL CMenu::ModifyMenu(UINT p, UINT f, UINT_PTR id, LPCTSTR text) { return ::ModifyMenuA(m_hMenu, p, f, id, text); }
BOOL CMenu::DeleteMenu(UINT p, UINT f) { return ::DeleteMenu(m_hMenu, p, f); }
BOOL CMenu::RemoveMenu(UINT p, UINT f) { return ::RemoveMenu(m_hMenu, p, f); }
// A result of -1 for an unknown item turns into 0xFFFFFFFF in the cast, so compare with UINT(-1),
// not with a negative number.
UINT CMenu::EnableMenuItem(UINT id, UINT e) { return UINT(::EnableMenuItem(m_hMenu, id, e)); }
UINT CMenu::CheckMenuItem(UINT id, UINT c) { return UINT(::CheckMenuItem(m_hMenu, id, c)); }
BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT f) {
  return ::CheckMenuRadioItem(m_hMenu, first, last, item, f);
}
UINT CMenu::GetMenuItemCount() const { return UINT(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
UINT CMenu::GetMenuState(UINT id, UINT f) const { return ::GetMenuState(m_hMenu, id, f); }
int CMenu::GetMenuString(UINT id, LPTSTR s, int n, UINT f) const { return ::GetMenuStringA(m_hMenu, id, s, n, f); }
// The first call, without a buffer, asks for the length. For "Open" it gives 4, the buffer gets 5
// bytes to hold the terminator, and the second call copies the text. Failure and empty text both
// yield an empty string and 0.
int CMenu::GetMenuString(UINT id, CString& rString, UINT f) const {
  int n = ::GetMenuStringA(m_hMenu, id, nullptr, 0, f);
  if (n <= 0) {
    rString.Empty();
    return 0;
  }
  std::vector<char> buf(size_t(n) + 1, '\0');
  n = ::GetMenuStringA(m_hMenu, id, buf.data(), n + 1, f);
  rString = buf.data();
  return n;
}
BOOL CMenu::GetMenuItemInfo(UINT id, LPMENUITEMINFO info, BOOL byPos) {
  return ::GetMenuItemInfoA(m_hMenu, id, byPos, info);
}
// An item without a submenu gives a null handle and so a null pointer. Otherwise the result is a
// temporary object.
CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
BOOL CMenu::TrackPopupMenu(UINT f, int x, int y, CWnd* pWnd, LPCRECT r) {
  return ::TrackPopupMenu(m_hMenu, f, x, y, 0, pWnd ? pWnd->m_hWnd : nullptr, r);
}

void AFXAPI AfxUpdateMenuCmdUI(CMenu* pPopupMenu, CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  if (!pPopupMenu || !pTarget) return;
  CCmdUI state;
  state.m_pMenu = pPopupMenu;
  state.m_nIndexMax = pPopupMenu->GetMenuItemCount();
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    // The ID sorts the items into three kinds: 0 is skipped, -1 marks a submenu, and the rest are
    // commands.
    state.m_nID = pPopupMenu->GetMenuItemID(int(state.m_nIndex));
    if (state.m_nID == 0) continue;  // a separator
    if (state.m_nID == UINT(-1)) {
      // A submenu: its first command decides, and it is never disabled for lack of one.
      state.m_pSubMenu = pPopupMenu->GetSubMenu(int(state.m_nIndex));
      if (!state.m_pSubMenu) continue;
      state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
      if (state.m_nID == 0 || state.m_nID == UINT(-1)) continue;
      state.DoUpdate(pTarget, FALSE);
    } else {
      // The one state object serves every item, so the pointer left by an earlier submenu has to
      // be cleared.
      state.m_pSubMenu = nullptr;
      // Commands numbered 0xF000 and up are not disabled for want of a handler.
      state.DoUpdate(pTarget, bDisableIfNoHndler && state.m_nID < 0xF000);
    }
    // A handler may have removed items: go on after those already seen.
    UINT count = pPopupMenu->GetMenuItemCount();
    // Take five items, with the one at index 2 removed by its own handler: the count drops to 4,
    // the index steps back to 1, and the loop's increment returns it to 2, where the former fourth
    // item now stands.
    if (count < state.m_nIndexMax) {
      state.m_nIndex -= state.m_nIndexMax - count;
      while (state.m_nIndex < count && pPopupMenu->GetMenuItemID(int(state.m_nIndex)) == state.m_nID) ++state.m_nIndex;
    }
    // The new count is kept in every case, so items that a handler added are visited too.
    state.m_nIndexMax = count;
  }
}

// ---- The window's menu ----

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
// A null pMenu passes a null handle, which takes the menu off the window.
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
