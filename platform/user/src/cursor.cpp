// Cursor handles: the predefined cursors and the cursor resources of modules. A handle
// names a shape; the display driver shows it (SetCursor tells the driver).
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "user/dialog_menus.h"
#include "user/resource.h"
#include "win32/error.h"

namespace user {
namespace {

// Hands out cursor handles that are addresses of entries in one process-wide list, and maps them
// back to shapes. LoadCursorA finds or creates an entry, either for a predefined id or for a
// module's resource, so repeated loads give the same handle. GetCursorShape and DestroyCursor look
// a handle up in the list before accepting it. The mutex guards the list and the map of loaded
// resources.
struct CursorObject {
  CursorShape shape;
};

// Handles are the addresses of these objects; they live as long as the process.
std::mutex g_mutex;
// A deque, because push_back leaves existing elements where they are; a vector could move them and
// break handles already given out. Entries are never removed.
std::deque<CursorObject> g_objects;
std::map<std::pair<HMODULE, std::string>, HCURSOR> g_loaded;

constexpr WORD kSystemIds[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643,
                               32644, 32645, 32646, 32648, 32649, 32650, 32651};

HCURSOR HandleOf(CursorObject& o) { return reinterpret_cast<HCURSOR>(&o); }

// Compares addresses instead of dereferencing the handle, so a bad value simply gives null. The
// caller must hold g_mutex.
CursorObject* ObjectOf(HCURSOR h) {
  for (CursorObject& o : g_objects)
    if (HandleOf(o) == h) return &o;
  return nullptr;
}

// The caller must hold g_mutex. Checking for null data keeps resource cursors, which carry system
// id 0, out of the match.
HCURSOR SystemCursor(WORD id) {
  for (CursorObject& o : g_objects)
    if (o.shape.systemId == id && !o.shape.data) return HandleOf(o);
  g_objects.push_back(CursorObject{CursorShape{id, nullptr, 0}});
  return HandleOf(g_objects.back());
}

// Folds ASCII letters so that "Hand" and "HAND" share one cache entry. Integer id 101 becomes
// "#101", the same key as that string.
std::string NameKey(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  std::string s(name);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

}  // namespace

bool GetCursorShape(HCURSOR cursor, CursorShape* shape) {
  std::lock_guard<std::mutex> g(g_mutex);
  CursorObject* o = ObjectOf(cursor);
  if (!o) return false;
  // A null shape is allowed, which makes the call a plain validity test.
  if (shape) *shape = o->shape;
  return true;
}

bool IsWaitCursorShown() {
  CursorShape s;
  return GetCursorShape(GetCursor(), &s) && s.systemId == 32514;
}

}  // namespace user

using namespace user;

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!instance) {
    if (!IS_INTRESOURCE(name)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
    for (WORD s : kSystemIds)
      if (s == id) {
        std::lock_guard<std::mutex> g(g_mutex);
        return SystemCursor(id);
      }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The group is tried first, and a single cursor image only when no group has that name.
  HRSRC res = FindResourceA(instance, name, RT_GROUP_CURSOR);
  if (!res) res = FindResourceA(instance, name, RT_CURSOR);
  if (!res) return nullptr;  // FindResource set the error
  HGLOBAL data = LoadResource(instance, res);
  const void* bytes = data ? LockResource(data) : nullptr;
  if (!bytes) return nullptr;
  std::lock_guard<std::mutex> g(g_mutex);
  auto key = std::make_pair(static_cast<HMODULE>(instance), NameKey(name));
  // Lookup and insertion happen under one lock, so two threads loading the same name end up with
  // one handle.
  auto it = g_loaded.find(key);
  if (it != g_loaded.end()) return it->second;
  // The entry keeps a pointer into the module's resource data, not a copy, so the module must stay
  // loaded while the shape is in use.
  g_objects.push_back(
      CursorObject{CursorShape{0, static_cast<const unsigned char*>(bytes), SizeofResource(instance, res)}});
  HCURSOR h = HandleOf(g_objects.back());
  g_loaded.emplace(key, h);
  return h;
}

BOOL WINAPI DestroyCursor(HCURSOR cursor) {
  // Loaded and predefined cursors are shared and stay; destroying them succeeds.
  std::lock_guard<std::mutex> g(g_mutex);
  if (!ObjectOf(cursor)) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  return TRUE;
}
