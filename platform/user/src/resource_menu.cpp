// Menu and accelerator-table objects (data only), and loading them from resources.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "user/menu_data.h"
#include "user/resource.h"

namespace {

// The item flags a menu keeps (type and state bits; not the MF_BYPOSITION-like verbs).
constexpr UINT kKeptFlags = MF_GRAYED | MF_DISABLED | MF_BITMAP | MF_CHECKED | MF_POPUP | MF_MENUBARBREAK |
                            MF_MENUBREAK | MF_HILITE | MF_OWNERDRAW | MFT_RADIOCHECK | MF_SEPARATOR |
                            MF_DEFAULT | MF_HELP | MFT_RIGHTORDER;
// Together with kStateFlags this splits an item's flags into fType and fState for
// GetMenuItemInfoA. MF_POPUP is in neither; a submenu shows through hSubMenu instead.
constexpr UINT kTypeFlags = MF_BITMAP | MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW | MFT_RADIOCHECK |
                            MF_SEPARATOR | MFT_RIGHTORDER | MF_HELP;
constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

struct Item {
  UINT id = 0;
  UINT flags = 0;
  std::string text;
  HMENU sub = nullptr;
  ULONG_PTR data = 0;  // MF_BITMAP / MF_OWNERDRAW: the value given for the text
};

struct Menu {
  bool bar = false;
  std::vector<Item> items;
};

// One mutex covers menus and accelerator tables alike. A map keeps a Menu in place while others
// are added, so a Menu pointer holds until that menu is erased or the lock is released.
struct Store {
  std::mutex mutex;
  std::map<HMENU, Menu> menus;
  std::map<HACCEL, std::vector<ACCEL>> accels;
  // Both kinds of handle come from this counter, so a menu and an accelerator table do not share a
  // value. The first handle is 0x10004. NewHandle must be called with the mutex held.
  UINT_PTR next = 0x10000;
  template <class H>
  H NewHandle() {
    next += 4;
    return reinterpret_cast<H>(next);
  }
};

// Allocated once and not destroyed, so menus can still be used while static objects are torn down.
Store& S() {
  static Store* s = new Store;
  return *s;
}

// The caller must hold the store's mutex, and keep it for as long as it uses the returned pointer.
Menu* Get(Store& s, HMENU h) {
  auto it = s.menus.find(h);
  if (it == s.menus.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return &it->second;
}

// The menu and index that uId names (by position in m, or by command anywhere below it,
// depth first; a popup item matches its own id only when its submenu has no match).
bool Find(Store& s, Menu* m, UINT uId, UINT flags, Menu** where, size_t* index, int depth = 0) {
  // The depth limit ends the search in a menu that contains itself. On failure where and index are
  // left untouched and no error is set; that is up to the caller.
  if (!m || depth > 32) return false;
  // A position refers to m alone and does not reach into submenus. A negative position cast to
  // UINT is huge and fails the range test.
  if (flags & MF_BYPOSITION) {
    if (uId >= m->items.size()) return false;
    *where = m;
    *index = uId;
    return true;
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    Item& it = m->items[i];
    if (it.flags & MF_POPUP) {
      auto sub = s.menus.find(it.sub);
      // The submenu is searched before the popup's own id is compared, and a submenu handle that
      // no longer exists counts as having no match.
      if (sub != s.menus.end() && Find(s, &sub->second, uId, flags, where, index, depth + 1)) return true;
      if (it.id == uId) {
        *where = m;
        *index = i;
        return true;
      }
    } else if (it.id == uId && !(it.flags & MF_SEPARATOR)) {
      *where = m;
      *index = i;
      return true;
    }
  }
  return false;
}

void DestroyLocked(Store& s, HMENU h, int depth = 0) {
  auto it = s.menus.find(h);
  if (it == s.menus.end() || depth > 32) return;
  // The items are moved out and the menu erased before the recursion. A submenu that refers back
  // to this menu then finds nothing, so a cycle ends, and no iterator is held across the nested
  // erases.
  std::vector<Item> items = std::move(it->second.items);
  s.menus.erase(it);
  for (Item& i : items)
    if (i.flags & MF_POPUP) DestroyLocked(s, i.sub, depth + 1);
}

Item MakeItem(UINT flags, UINT_PTR id, LPCSTR text) {
  Item it;
  it.flags = flags & kKeptFlags;
  // For a popup, id is the submenu handle, so the item's own id is that handle cut to UINT until
  // something overwrites it, as FillMenu does.
  it.id = UINT(id);
  if (flags & MF_POPUP) it.sub = reinterpret_cast<HMENU>(id);
  // For bitmap and owner-drawn items the text pointer is an opaque value: it is stored as given,
  // not read, and the item's text stays empty.
  if (flags & (MF_BITMAP | MF_OWNERDRAW)) {
    it.data = reinterpret_cast<ULONG_PTR>(text);
  } else if (!(flags & MF_SEPARATOR)) {
    if (text) it.text = text;
    else it.flags |= MF_SEPARATOR;  // a string item without a string is a separator
  }
  return it;
}

// Runs f(menu, index) on the item, or fails with ERROR_MENU_ITEM_NOT_FOUND.
template <class F>
bool WithItem(HMENU hMenu, UINT uId, UINT flags, F&& f) {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  Menu* m = Get(s, hMenu);
  if (!m) return false;
  Menu* where = nullptr;
  size_t index = 0;
  if (!Find(s, m, uId, flags, &where, &index)) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return false;
  }
  // f runs with the mutex held, and the mutex is not recursive. f must therefore use DestroyLocked
  // and the Store it is given, not public functions such as DestroyMenu, which would lock again.
  f(s, *where, index);
  return true;
}

HMENU NewMenu(bool bar) {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  HMENU h = s.NewHandle<HMENU>();
  s.menus[h].bar = bar;
  return h;
}

// Takes no lock of its own, because the public calls it makes each lock for themselves. A missing
// text is passed as "", since MakeItem would turn a null text into a separator.
bool FillMenu(HMENU h, std::span<const user::MenuItem> items, int depth) {
  // Nesting beyond this limit fails the whole load rather than cutting the menu short, and matches
  // the depth that Find and DestroyLocked can reach.
  if (depth > 32) return false;
  for (const user::MenuItem& i : items) {
    // MF_POPUP is stripped here and put back only in the branch that has created a submenu, so
    // that an item's id is not taken for a menu handle.
    UINT flags = i.flags & kKeptFlags & ~UINT(MF_POPUP);
    if (!i.popup.empty() || (i.flags & MF_POPUP)) {
      HMENU sub = CreatePopupMenu();
      if (!FillMenu(sub, i.popup, depth + 1) ||
          !AppendMenuA(h, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), i.text ? i.text : "")) {
        // At this point sub is not yet attached to h, so destroying h would not reach it. Submenus
        // attached earlier go when the caller destroys h.
        DestroyMenu(sub);
        return false;
      }
      // MENUEX popups carry an id of their own.
      if (i.id)
        WithItem(h, UINT(GetMenuItemCount(h) - 1), MF_BYPOSITION,
               [&](Store&, Menu& m, size_t index) { m.items[index].id = i.id; });
    } else if (!AppendMenuA(h, flags, i.id, (flags & MF_SEPARATOR) ? nullptr : (i.text ? i.text : ""))) {
      return false;
    }
  }
  return true;
}

}  // namespace

namespace user {
BOOL IsMenuBar(HMENU hMenu) {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  Menu* m = Get(s, hMenu);
  return m && m->bar;
}
}  // namespace user

HMENU WINAPI CreateMenu() { return NewMenu(true); }
HMENU WINAPI CreatePopupMenu() { return NewMenu(false); }

BOOL WINAPI DestroyMenu(HMENU hMenu) {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!Get(s, hMenu)) return FALSE;
  DestroyLocked(s, hMenu);
  return TRUE;
}

BOOL WINAPI IsMenu(HMENU hMenu) {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.menus.count(hMenu) ? TRUE : FALSE;
}

int WINAPI GetMenuItemCount(HMENU hMenu) {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  Menu* m = Get(s, hMenu);
  return m ? int(m->items.size()) : -1;
}

// Gives -1 both for a popup item and for a position that does not exist; only the second sets an
// error.
UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
  UINT id = UINT(-1);
  WithItem(hMenu, UINT(nPos), MF_BYPOSITION, [&](Store&, Menu& m, size_t i) {
    if (!(m.items[i].flags & MF_POPUP)) id = m.items[i].id;
  });
  return id;
}

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
  HMENU sub = nullptr;
  WithItem(hMenu, UINT(nPos), MF_BYPOSITION, [&](Store&, Menu& m, size_t i) {
    if (m.items[i].flags & MF_POPUP) sub = m.items[i].sub;
  });
  return sub;
}

// The result leaves out the terminator. A null buffer or a size of 0 asks for the length alone. A
// missing item also gives 0, as does an item without text, so only the last error tells them
// apart.
int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
  int result = 0;
  WithItem(hMenu, uIDItem, flags, [&](Store&, Menu& m, size_t i) {
    const std::string& text = m.items[i].text;
    if (!lpString || cchMax <= 0) {
      result = int(text.size());
      return;
    }
    int n = int(text.size()) < cchMax - 1 ? int(text.size()) : cchMax - 1;
    std::memcpy(lpString, text.data(), size_t(n));
    lpString[n] = '\0';
    result = n;
  });
  return result;
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  UINT state = UINT(-1);
  WithItem(hMenu, uId, uFlags, [&](Store& s, Menu& m, size_t i) {
    const Item& it = m.items[i];
    if (it.flags & MF_POPUP) {
      auto sub = s.menus.find(it.sub);
      UINT count = sub == s.menus.end() ? 0 : UINT(sub->second.items.size());
      // A popup reports its submenu's item count above the low byte: three items and just MF_POPUP
      // (0x10) give 0x310. Flags beyond the low byte are dropped to make room for the count.
      state = (count << 8) | (it.flags & 0xFF);
    } else {
      state = it.flags;
    }
  });
  return state;
}

BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  Menu* m = Get(s, hMenu);
  if (!m) return FALSE;
  m->items.push_back(MakeItem(uFlags, uIDNewItem, lpNewItem));
  return TRUE;
}

// uFlags has two uses: MF_BYPOSITION steers the search, while the rest describes the new item, and
// MakeItem masks the search bit away. By command, the new item goes into whichever submenu holds
// the id, directly before it.
BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  Menu* m = Get(s, hMenu);
  if (!m) return FALSE;
  Menu* where = m;
  size_t index = m->items.size();  // not found (or past the end): appended, as Windows does
  if (!Find(s, m, uPosition, uFlags, &where, &index)) {
    where = m;
    index = m->items.size();
  }
  where->items.insert(where->items.begin() + std::ptrdiff_t(index), MakeItem(uFlags, uIDNewItem, lpNewItem));
  return TRUE;
}

BOOL WINAPI ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  return WithItem(hMnu, uPosition, uFlags, [&](Store& s, Menu& m, size_t i) {
    Item replacement = MakeItem(uFlags, uIDNewItem, lpNewItem);
    // The old submenu must be noted before the assignment below overwrites the item.
    HMENU old = (m.items[i].flags & MF_POPUP) ? m.items[i].sub : nullptr;
    m.items[i] = std::move(replacement);
    // The replaced item's submenu goes with it (unless it is still the item's).
    if (old && old != m.items[i].sub) DestroyLocked(s, old);
  }) ? TRUE : FALSE;
}

// Deletes the item and, for a popup, the whole submenu tree, whose handles are then invalid.
// RemoveMenu is the variant that keeps the submenu.
BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  return WithItem(hMenu, uPosition, uFlags, [&](Store& s, Menu& m, size_t i) {
    // Read before the erase, after which index i names the next item or none.
    HMENU sub = (m.items[i].flags & MF_POPUP) ? m.items[i].sub : nullptr;
    m.items.erase(m.items.begin() + std::ptrdiff_t(i));
    if (sub) DestroyLocked(s, sub);
  }) ? TRUE : FALSE;
}

// A popup's submenu stays in the store with its handle valid, so the caller can attach it
// elsewhere and otherwise has to destroy it.
BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  return WithItem(hMenu, uPosition, uFlags, [&](Store&, Menu& m, size_t i) {
    m.items.erase(m.items.begin() + std::ptrdiff_t(i));
  }) ? TRUE : FALSE;
}

BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  BOOL previous = -1;
  // uEnable carries both the search mode and the new state. With neither MF_GRAYED nor MF_DISABLED
  // set, both bits are cleared and the item is enabled.
  WithItem(hMenu, uIDEnableItem, uEnable, [&](Store&, Menu& m, size_t i) {
    UINT& f = m.items[i].flags;
    previous = BOOL(f & (MF_GRAYED | MF_DISABLED));
    f = (f & ~UINT(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
  });
  return previous;
}

DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  // Remains -1 if the item is not found, which differs from 0, the answer for an item that was
  // unchecked.
  DWORD previous = DWORD(-1);
  WithItem(hMenu, uIDCheckItem, uCheck, [&](Store&, Menu& m, size_t i) {
    UINT& f = m.items[i].flags;
    previous = f & MF_CHECKED;
    f = (f & ~UINT(MF_CHECKED)) | (uCheck & MF_CHECKED);
  });
  return previous;
}

BOOL WINAPI CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags) {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  Menu* m = Get(s, hmenu);
  if (!m) return FALSE;
  Menu* where = nullptr;
  size_t from = 0, to = 0;
  if (!Find(s, m, first, flags, &where, &from)) return FALSE;
  Menu* whereLast = nullptr;
  // Both ends must be in the same menu, since the loop below walks one item list. By command that
  // may be a submenu of hmenu.
  if (!Find(s, m, last, flags, &whereLast, &to) || whereLast != where) return FALSE;
  // The ends may come in either order; without the swap a reversed range would visit no item.
  if (from > to) std::swap(from, to);
  bool found = false;
  for (size_t i = from; i <= to; ++i) {
    Item& it = where->items[i];
    // With ids 10, 11 and 12 and check = 11, the middle item gets the mark and the others lose
    // theirs. A check outside the range clears them all and returns FALSE.
    bool on = (flags & MF_BYPOSITION) ? i == check : it.id == check;
    if (on) {
      it.flags |= MF_CHECKED | MFT_RADIOCHECK;
      found = true;
    } else {
      // Only the mark is removed; MFT_RADIOCHECK stays on items that had it.
      it.flags &= ~UINT(MF_CHECKED);
    }
  }
  if (!found) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
  return found ? TRUE : FALSE;
}

BOOL WINAPI GetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOA lpmii) {
  if (!lpmii) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithItem(hmenu, item, fByPosition ? MF_BYPOSITION : MF_BYCOMMAND, [&](Store&, Menu& m, size_t i) {
    const Item& it = m.items[i];
    UINT mask = lpmii->fMask;
    if (mask & (MIIM_TYPE | MIIM_FTYPE)) lpmii->fType = it.flags & kTypeFlags;
    if (mask & MIIM_STATE) lpmii->fState = it.flags & kStateFlags;
    if (mask & MIIM_ID) lpmii->wID = it.id;
    if (mask & MIIM_SUBMENU) lpmii->hSubMenu = (it.flags & MF_POPUP) ? it.sub : nullptr;
    if (mask & MIIM_DATA) lpmii->dwItemData = 0;
    // MIIM_TYPE asks for type and content at once: text for a string item, the stored value for a
    // bitmap or owner-drawn one, nothing for a separator. MIIM_STRING asks for the text whatever
    // the type.
    if ((mask & MIIM_STRING) || ((mask & MIIM_TYPE) && !(it.flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)))) {
      // On input cch is the buffer size with the terminator, on output the text length without it:
      // "Paste" with cch = 4 gives "Pas" and cch = 3. Testing for 0 here also keeps cch - 1 from
      // wrapping around.
      if (!lpmii->dwTypeData || lpmii->cch == 0) {
        lpmii->cch = UINT(it.text.size());
      } else {
        UINT n = UINT(it.text.size()) < lpmii->cch - 1 ? UINT(it.text.size()) : lpmii->cch - 1;
        std::memcpy(lpmii->dwTypeData, it.text.data(), n);
        lpmii->dwTypeData[n] = '\0';
        lpmii->cch = n;
      }
    } else if ((mask & MIIM_TYPE) && (it.flags & (MF_BITMAP | MF_OWNERDRAW))) {
      lpmii->dwTypeData = reinterpret_cast<LPSTR>(it.data);
    }
  }) ? TRUE : FALSE;
}

HMENU WINAPI LoadMenuIndirectA(const MENUTEMPLATEA* lpMenuTemplate) {
  if (!lpMenuTemplate) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The template is this library's own MenuTemplate object, the same thing an RT_MENU entry points
  // at, which lets LoadMenuA pass the resource data straight in.
  const auto* t = static_cast<const user::MenuTemplate*>(lpMenuTemplate);
  HMENU h = CreateMenu();
  if (!FillMenu(h, t->items, 0)) {
    // Also frees the submenus attached before the failure.
    DestroyMenu(h);
    return nullptr;
  }
  return h;
}

HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName) {
  HRSRC r = FindResourceA(hInstance, lpMenuName, RT_MENU);
  if (!r) return nullptr;
  return LoadMenuIndirectA(LockResource(LoadResource(hInstance, r)));
}

HACCEL WINAPI CreateAcceleratorTableA(LPACCEL paccel, int cAccel) {
  if (!paccel || cAccel <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  HACCEL h = s.NewHandle<HACCEL>();
  // The entries are copied, so the caller's array need not outlive the call; LoadAcceleratorsA
  // relies on this to make a table independent of the resource.
  s.accels[h].assign(paccel, paccel + cAccel);
  return h;
}

int WINAPI CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries) {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.accels.find(hAccelSrc);
  if (it == s.accels.end()) {
    SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return 0;
  }
  int count = int(it->second.size());
  // A null destination asks for the number of entries, whatever cAccelEntries says.
  if (!lpAccelDst) return count;
  // Clamps to between 0 and count: for a table of five, a request for 3 copies 3, one for 9 copies
  // 5 and one for -1 copies none.
  int n = cAccelEntries < count ? (cAccelEntries > 0 ? cAccelEntries : 0) : count;
  std::copy(it->second.begin(), it->second.begin() + n, lpAccelDst);
  return n;
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel) {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.accels.erase(hAccel)) {
    SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return FALSE;
  }
  return TRUE;
}

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName) {
  HRSRC r = FindResourceA(hInstance, lpTableName, RT_ACCELERATOR);
  if (!r) return nullptr;
  // The size is in bytes, so dividing by sizeof(ACCEL) gives back the number of entries. An empty
  // table gives 0, which CreateAcceleratorTableA rejects as an invalid parameter.
  DWORD size = SizeofResource(hInstance, r);
  auto* table = static_cast<ACCEL*>(LockResource(LoadResource(hInstance, r)));
  return CreateAcceleratorTableA(table, int(size / sizeof(ACCEL)));
}
