// The registry API over the hive files (see win32/registry.h).
#include "win32/registry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <iterator>
#include <set>
#include <unordered_map>

#include "registry_store.h"
#include "win32/atomic_file.h"
#include "win32/error.h"
#include "win32/path.h"
#include "win32/rights.h"

namespace w32::reg {
namespace {

// Names one of the two files that HiveFile maps to. Three of the four roots accepted by Predefined
// share System, so a change made through one of them can show up under another.
enum class HiveId { User, System };

// The parsed copy of one hive file. Reloading replaces root as a whole, so a Key pointer taken
// from it is good just while g_mutex is held and until the next Load or Mutate.
struct Hive {
  FileStamp stamp;
  bool valid = false;  // root/unread match the file of `stamp`
  Key root;
  // Text the parser could not take in, kept word for word. WriteHive puts it back behind a marker,
  // so saving a damaged hive does not drop what follows the damage.
  std::string unread;
  std::set<std::string> reported;  // damages already reported by this process
};

// An open key is remembered by its path and not by a pointer, so it outlives reloads of the hive.
// If the key is deleted and made again under the same path, the old handle finds the new one.
struct Handle {
  HiveId hive;
  std::vector<std::string> path;  // below the hive's root
  bool predefined;                // a root alias: always exists, never deleted
};

std::mutex g_mutex;  // guards everything below
// Both maps are allocated and not freed, so no destructor tears them down at exit while another
// thread or a late static destructor still calls the API.
auto* g_hives = new std::unordered_map<std::string, Hive>();
auto* g_handles = new std::unordered_map<uintptr_t, Handle>();
// Handle values just count up in steps of 4 and are not reused after closing, so a stale handle
// fails in Lookup instead of naming a key opened later.
uintptr_t g_nextHandle = 0x100;

std::vector<std::string> Split(std::string_view path) {
  std::vector<std::string> segs;
  size_t start = 0;
  while (start <= path.size()) {
    size_t bs = path.find('\\', start);
    if (bs == std::string_view::npos) bs = path.size();
    if (bs > start) segs.emplace_back(path.substr(start, bs - start));
    start = bs + 1;
  }
  return segs;
}

// Looks at the low 32 bits alone, so the zero-extended and the sign-extended form of a root
// constant both match. The classes and current-config roots are plain paths inside the System
// hive, not hives of their own.
std::optional<Handle> Predefined(HKEY key) {
  switch (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key))) {
    case 0x80000000u: return Handle{HiveId::System, {"SOFTWARE", "Classes"}, true};
    case 0x80000001u: return Handle{HiveId::User, {}, true};
    case 0x80000002u: return Handle{HiveId::System, {}, true};
    case 0x80000005u:
      return Handle{HiveId::System, {"SYSTEM", "CurrentControlSet", "Hardware Profiles", "Current"}, true};
    default: return std::nullopt;
  }
}

std::optional<Handle> Lookup(HKEY key) {
  uintptr_t v = reinterpret_cast<uintptr_t>(key);
  // On 64 bits a root constant may arrive as 0x80000002 or as 0xFFFFFFFF80000002, and the two
  // masks accept both. Values in this range do not reach the handle table, so an unknown one among
  // them is an invalid handle.
  if ((v & 0xFFFFFFFF80000000u) == 0xFFFFFFFF80000000u || (v & 0xFFFFFFFF80000000u) == 0x80000000u)
    return Predefined(key);
  auto it = g_handles->find(v);
  if (it == g_handles->end()) return std::nullopt;
  return it->second;
}

// A handle opened on a root alias itself (an empty subkey) is as lasting as the alias.
HKEY NewHandle(const Handle& parent, std::vector<std::string> path) {
  uintptr_t v = g_nextHandle;
  g_nextHandle += 4;
  // The path passed in begins with the parent's path, so equal lengths mean that no segment was
  // added and the new handle names the same key.
  bool predefined = parent.predefined && path.size() == parent.path.size();
  g_handles->emplace(v, Handle{parent.hive, std::move(path), predefined});
  return reinterpret_cast<HKEY>(v);
}

std::string HiveFile(HiveId id) { return Krt32Home() + (id == HiveId::User ? "/user.reg" : "/system.reg"); }

// The first entry matters most: Mutate saves the whole tree under that name. The others are
// accepted when reading, so a section under HKEY_CLASSES_ROOT is merged into SOFTWARE\Classes and
// saved below HKEY_LOCAL_MACHINE.
const std::vector<RootName>& RootsOf(HiveId id) {
  static const std::vector<RootName> user = {{"HKEY_CURRENT_USER", {}}};
  static const std::vector<RootName> system = {
      {"HKEY_LOCAL_MACHINE", {}},
      {"HKEY_CLASSES_ROOT", {"SOFTWARE", "Classes"}},
      {"HKEY_CURRENT_CONFIG", {"SYSTEM", "CurrentControlSet", "Hardware Profiles", "Current"}}};
  return id == HiveId::User ? user : system;
}

// Takes a version of the file just read into the cache.
void Adopt(Hive& hive, HiveId id, const std::string& file, const std::string& text, const FileStamp& stamp) {
  Parsed p = ParseHive(text, RootsOf(id));
  hive.root = std::move(p.root);
  hive.unread = std::move(p.unread);
  hive.stamp = stamp;
  hive.valid = true;
  // The unread text serves as the identity of the damage. Reloading a file whose remainder is the
  // same stays silent, while a different remainder is copied and reported again.
  if (p.damaged && hive.reported.insert(hive.unread).second) {
    std::string error;
    bool saved = AtomicWrite(file + ".bad", text, &error);
    std::fprintf(stderr, "registry: %s is damaged at line %d (%s); read up to there, %s\n", file.c_str(),
                 p.damageLine, p.damageReason.c_str(),
                 saved ? ("kept whole as " + file + ".bad; the rest is kept unread").c_str()
                       : ("copy failed: " + error).c_str());
  }
}

// The cached hive, reloaded when the file's stamp changed.
Hive& Load(HiveId id) {
  const std::string file = HiveFile(id);
  // The first use creates an entry with valid false, which forces a read. References to
  // unordered_map elements survive rehashing, so this one stays good when the map gains another
  // entry.
  Hive& hive = (*g_hives)[file];
  FileStamp now = StampOf(file);
  if (hive.valid && now == hive.stamp) return hive;
  std::string text;
  FileStamp read;
  if (!now.exists || !ReadWholeFile(file, text, &read)) {
    text.clear();
    // A missing file keeps its own stamp, so its absence can be cached as an empty hive. A file
    // that exists but could not be read gets a blank stamp, and the check after Adopt makes the
    // next call try again.
    read = now.exists ? FileStamp{} : now;
  }
  Adopt(hive, id, file, text, read);
  if (!read.exists && now.exists) hive.valid = false;  // unreadable now: try again next time
  return hive;
}

// Applies a change under the file's lock to the newest version of the file. `change`
// returns the result code and sets `changed` when there is something to write.
template <typename Change>
LONG Mutate(HiveId id, Change change) {
  if (id == HiveId::System && PlainUser()) return ERROR_ACCESS_DENIED;  // the machine's keys are the administrators'
  const std::string file = HiveFile(id);
  Hive& hive = (*g_hives)[file];
  LONG rc = ERROR_SUCCESS;
  std::string error;
  FileStamp written;
  bool ok = AtomicUpdate(
      file,
      [&](const std::string& current, bool exists) -> std::optional<std::string> {
        FileStamp now = StampOf(file);  // stable while the lock is held
        // Another process may have saved the file since the last Load. Adopting the current text
        // first means the change is made on top of that version and does not undo it.
        if (!hive.valid || !(now == hive.stamp)) Adopt(hive, id, file, exists ? current : std::string(), now);
        bool changed = false;
        rc = change(hive.root, changed);
        // A change that reports nothing to write, such as deleting a value that is not there,
        // yields no new text. Its result code still reaches the caller through rc.
        if (!changed) return std::nullopt;
        return WriteHive(hive.root, RootsOf(id).front().name, hive.unread);
      },
      &error, &written);
  if (!ok) {
    hive.valid = false;  // memory may hold a change the file does not
    std::fprintf(stderr, "registry: cannot save %s: %s\n", file.c_str(), error.c_str());
    return ERROR_REGISTRY_IO_FAILED;
  }
  // The cached tree already holds the change, so taking over the new stamp spares the next Load
  // from parsing this process's own write.
  hive.stamp = written;
  return rc;
}

// The key a handle names, or null. A root alias always exists (an empty stand-in
// when its key is missing); a key deleted under an open handle gives ERROR_KEY_DELETED.
Key* Resolve(Hive& hive, const Handle& h, LONG& rc) {
  if (Key* k = FindPath(hive.root, h.path)) return k;
  if (h.predefined) {
    static Key* empty = new Key();
    return empty;
  }
  rc = ERROR_KEY_DELETED;
  return nullptr;
}

// A subkey argument: null or empty is the key itself; a leading backslash is refused.
bool SubPath(const Handle& h, LPCSTR sub, std::vector<std::string>& out) {
  // The result starts as a copy of the handle's own path. Callers rely on this: a longer result
  // means that a subkey was really named.
  out = h.path;
  if (!sub) return true;
  if (sub[0] == '\\') return false;
  for (auto& seg : Split(sub)) out.push_back(std::move(seg));
  return true;
}

bool IsString(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Copies value data as RegQueryValueEx does: ERROR_MORE_DATA with the needed size when
// the buffer is short; a string stored without its terminator gets one when it fits.
LONG CopyData(const Value& v, LPDWORD type, LPBYTE data, LPDWORD cb) {
  // The type is delivered even when the buffer turns out too short. Callers must have ruled out a
  // null cb together with a non-null data, since cb is read below without a check.
  if (type) *type = v.type;
  DWORD size = static_cast<DWORD>(v.data.size());
  if (data) {
    // With 4 bytes stored and *cb at 3, nothing is copied, *cb becomes 4 and the caller can retry
    // with a larger buffer. A null data skips this and simply reports the size.
    if (*cb < size) {
      *cb = size;
      return ERROR_MORE_DATA;
    }
    std::memcpy(data, v.data.data(), size);
    // Two stored bytes "ab" in a buffer of 8 get a zero at index 2, yet the size reported stays 2,
    // because the added terminator is not part of the value.
    if (IsString(v.type) && size < *cb && (size == 0 || data[size - 1] != 0)) data[size] = 0;
  }
  if (cb) *cb = size;
  return ERROR_SUCCESS;
}

FILETIME FileTimeOf(const FileStamp& s) {
  // A FILETIME counts units of 100 ns, so 1000000000 ns adds 10000000 units to the offset. A file
  // that does not exist gives 0.
  uint64_t t = s.exists ? static_cast<uint64_t>(s.mtimeNs / 100) + 116444736000000000ull : 0;
  return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

// Rights that change a key; a plain user has none of them on the machine's keys.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;
// Rights are tested when a key is opened and are not stored in the handle. Mutate tests the user
// again, so a handle opened for reading gives a plain user no way to change the System hive.
bool Refused(const Handle& h, REGSAM sam) { return h.hive == HiveId::System && (sam & kWriteRights) && PlainUser(); }

LONG CreateKey(HKEY hKey, LPCSTR sub, REGSAM sam, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto h = Lookup(hKey);
  if (!h) return ERROR_INVALID_HANDLE;
  std::vector<std::string> path;
  if (!SubPath(*h, sub, path)) return ERROR_BAD_PATHNAME;
  LONG rc = ERROR_SUCCESS;
  Hive& hive = Load(h->hive);
  // The handle is checked before the rights, so a key deleted under it is reported as deleted and
  // not as access denied.
  if (!Resolve(hive, *h, rc)) return rc;
  if (Refused(*h, sam)) return ERROR_ACCESS_DENIED;
  bool created = false;
  if (!FindPath(hive.root, path)) {
    rc = Mutate(h->hive, [&](Key& root, bool& changed) -> LONG {
      // The file may have changed between Load and the taking of its lock. Without this second
      // look, EnsurePath would quietly bring back a parent that another process has just deleted.
      if (!h->predefined && !FindPath(root, h->path)) return ERROR_KEY_DELETED;
      EnsurePath(root, path, &created);
      // If another process made the key in the meantime, created stays false: nothing is written
      // and the caller is told that an existing key was opened.
      changed = created;
      return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
  }
  *result = NewHandle(*h, std::move(path));
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG OpenKey(HKEY hKey, LPCSTR sub, REGSAM sam, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto h = Lookup(hKey);
  if (!h) return ERROR_INVALID_HANDLE;
  std::vector<std::string> path;
  if (!SubPath(*h, sub, path)) return ERROR_BAD_PATHNAME;
  LONG rc = ERROR_SUCCESS;
  Hive& hive = Load(h->hive);
  if (!Resolve(hive, *h, rc)) return rc;
  // An empty subkey skips the search, since Resolve has already accepted the handle. Searching
  // would wrongly fail for a root alias whose key is not in the file.
  if (path.size() > h->path.size() && !FindPath(hive.root, path)) return ERROR_FILE_NOT_FOUND;
  if (Refused(*h, sam)) return ERROR_ACCESS_DENIED;
  *result = NewHandle(*h, std::move(path));
  return ERROR_SUCCESS;
}

// Runs `read` on the key a handle names, with the cache current.
template <typename Read>
LONG ReadKey(HKEY hKey, Read read) {
  // The lock is held while the callback runs and std::mutex is not recursive, so a callback must
  // not call the Reg functions or anything else that takes g_mutex.
  std::lock_guard<std::mutex> lock(g_mutex);
  auto h = Lookup(hKey);
  if (!h) return ERROR_INVALID_HANDLE;
  LONG rc = ERROR_SUCCESS;
  Hive& hive = Load(h->hive);
  Key* key = Resolve(hive, *h, rc);
  if (!key) return rc;
  return read(*key, hive);
}

// Runs `change` on the key a handle names, under the file's lock.
template <typename Change>
LONG ChangeKey(HKEY hKey, Change change) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto h = Lookup(hKey);
  if (!h) return ERROR_INVALID_HANDLE;
  return Mutate(h->hive, [&](Key& root, bool& changed) -> LONG {
    // The key is looked up inside the callback because Mutate may just have replaced the tree with
    // a newer version of the file. A pointer found earlier could dangle.
    Key* key = FindPath(root, h->path);
    bool created = false;
    if (!key) {
      if (!h->predefined) return ERROR_KEY_DELETED;
      key = &EnsurePath(root, h->path, &created);  // a root alias's key, saved with the change
    }
    LONG rc = change(root, *key, *h, changed);
    // A root alias's key that was made here has to be saved even when the change itself altered
    // nothing.
    changed = changed || created;
    return rc;
  });
}

LONG SetValue(HKEY hKey, std::string_view name, DWORD type, const BYTE* data, DWORD cb) {
  // Null data with a length of zero is allowed and stores an empty value.
  if (!data && cb) return ERROR_NOACCESS;
  std::string bytes(reinterpret_cast<const char*>(data), data ? cb : 0);
  return ChangeKey(hKey, [&](Key&, Key& key, const Handle&, bool& changed) -> LONG {
    if (Value* v = key.FindValue(name)) {
      // The comparison must come before the move, which empties bytes. Setting a value to what it
      // already holds leaves changed false and so causes no write.
      changed = v->type != type || v->data != bytes;
      v->type = type;
      v->data = std::move(bytes);
    } else {
      key.values.push_back(Value{std::string(name), type, std::move(bytes)});
      changed = true;
    }
    return ERROR_SUCCESS;
  });
}

}  // namespace
}  // namespace w32::reg

using namespace w32::reg;

// The class, the options and the security attributes are accepted but have no effect.
LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired, const LPSECURITY_ATTRIBUTES,
                            PHKEY phkResult, LPDWORD lpdwDisposition) {
  return CreateKey(hKey, lpSubKey, samDesired, phkResult, lpdwDisposition);
}

LONG WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  if (!lpSubKey || !*lpSubKey) {
    // The handle passed in comes back, as on Windows.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!Lookup(hKey)) return ERROR_INVALID_HANDLE;
    *phkResult = hKey;
    return ERROR_SUCCESS;
  }
  return CreateKey(hKey, lpSubKey, KEY_ALL_ACCESS, phkResult, nullptr);
}

LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  return OpenKey(hKey, lpSubKey, samDesired, phkResult);
}

LONG WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  // As in RegCreateKeyA, no new handle is made here. Unless hKey is a root, closing the result
  // closes the handle that was passed in.
  if (!lpSubKey || !*lpSubKey) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!Lookup(hKey)) return ERROR_INVALID_HANDLE;
    *phkResult = hKey;
    return ERROR_SUCCESS;
  }
  return OpenKey(hKey, lpSubKey, MAXIMUM_ALLOWED, phkResult);  // what the user may have
}

LONG WINAPI RegCloseKey(HKEY hKey) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Root constants are not in the table, so without this test closing one would report an invalid
  // handle.
  if (Predefined(hKey)) return ERROR_SUCCESS;
  return g_handles->erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG WINAPI RegFlushKey(HKEY hKey) {
  // Every change is already on disk (synced and renamed) when its call returns.
  return ReadKey(hKey, [](Key&, Hive&) -> LONG { return ERROR_SUCCESS; });
}

LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                             LPDWORD lpcbData) {
  // Both pointers may be null, which lets a caller ask just whether the value exists or what type
  // it has.
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  std::string_view name = lpValueName ? lpValueName : "";
  return ReadKey(hKey, [&](Key& key, Hive&) -> LONG {
    Value* v = key.FindValue(name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    return CopyData(*v, lpType, lpData, lpcbData);
  });
}

LONG WINAPI RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  HKEY key = hKey;
  if (lpSubKey && *lpSubKey) {
    LONG rc = RegOpenKeyExA(hKey, lpSubKey, 0, KEY_QUERY_VALUE, &key);
    if (rc != ERROR_SUCCESS) return rc;
  }
  LONG rc = ReadKey(key, [&](Key& k, Hive&) -> LONG {
    // The default value as a string; an unset one reads as "".
    std::string text;
    if (Value* v = k.FindValue("")) {
      if (!IsString(v->type)) return ERROR_INVALID_DATA;
      // The text ends at the first zero byte, so a REG_MULTI_SZ yields its first string. Data
      // without any zero byte is taken whole.
      text = v->data.substr(0, v->data.find('\0'));
    }
    // The size includes the terminator: "abc" needs 4.
    LONG need = static_cast<LONG>(text.size() + 1);
    if (lpData) {
      if (*lpcbData < need) {
        *lpcbData = need;
        return ERROR_MORE_DATA;
      }
      std::memcpy(lpData, text.c_str(), text.size() + 1);
    }
    if (lpcbData) *lpcbData = need;
    return ERROR_SUCCESS;
  });
  // Closes the key just when it was opened here. This has to wait until ReadKey has returned,
  // because RegCloseKey takes the same lock.
  if (key != hKey) RegCloseKey(key);
  return rc;
}

LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  return SetValue(hKey, lpValueName ? lpValueName : "", dwType, lpData, cbData);
}

LONG WINAPI RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD) {
  if (dwType != REG_SZ || !lpData) return ERROR_INVALID_PARAMETER;
  HKEY key = hKey;
  if (lpSubKey && *lpSubKey) {
    // Missing subkeys are created on the way, unlike in RegQueryValueA, which fails when the
    // subkey is not there.
    LONG rc = RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
  }
  // The length given is ignored: the string and its terminator are stored.
  LONG rc = SetValue(key, "", REG_SZ, reinterpret_cast<const BYTE*>(lpData),
                     static_cast<DWORD>(std::strlen(lpData) + 1));
  if (key != hKey) RegCloseKey(key);
  return rc;
}

LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  std::string_view name = lpValueName ? lpValueName : "";
  return ChangeKey(hKey, [&](Key&, Key& key, const Handle&, bool& changed) -> LONG {
    for (auto it = key.values.begin(); it != key.values.end(); ++it) {
      if (EqualFolded(it->name, name)) {
        // Erasing invalidates the iterator, so the loop must be left at once.
        key.values.erase(it);
        changed = true;
        return ERROR_SUCCESS;
      }
    }
    return ERROR_FILE_NOT_FOUND;
  });
}

LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  if (lpSubKey[0] == '\\') return ERROR_BAD_PATHNAME;
  std::vector<std::string> rel = Split(lpSubKey);
  return ChangeKey(hKey, [&](Key& root, Key& base, const Handle& h, bool& changed) -> LONG {
    if (rel.empty() && h.predefined) return ERROR_ACCESS_DENIED;  // a root cannot go
    std::vector<std::string> path = h.path;
    path.insert(path.end(), rel.begin(), rel.end());
    Key* target = rel.empty() ? &base : FindPath(base, rel);
    if (!target) return ERROR_FILE_NOT_FOUND;
    if (!target->subkeys.empty()) return ERROR_ACCESS_DENIED;  // as NT: subkeys first
    // An empty path is the hive's root, which has no parent to be erased from, and pop_back below
    // needs at least one segment.
    if (path.empty()) return ERROR_ACCESS_DENIED;
    // The name is copied because erase destroys target and the string inside it. The parent is
    // certain to be found, since target was just reached through it.
    std::string name = target->name;
    path.pop_back();
    FindPath(root, path)->subkeys.erase(name);
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                          LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  return ReadKey(hKey, [&](Key& key, Hive& hive) -> LONG {
    // The index is a position in the current order of the subkeys, so deleting one while
    // enumerating shifts those behind it.
    if (dwIndex >= key.subkeys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = key.subkeys.begin();
    std::advance(it, dwIndex);
    const std::string& name = it->second->name;
    // Equal lengths are refused too, to leave room for the terminator: a name of 5 characters
    // needs a count of 6. On success the count comes back as 5.
    if (name.size() >= *lpcchName) return ERROR_MORE_DATA;
    std::memcpy(lpName, name.c_str(), name.size() + 1);
    *lpcchName = static_cast<DWORD>(name.size());
    if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    // Keys carry no time of their own, so the time of the whole hive file stands in for it.
    if (lpftLastWriteTime) *lpftLastWriteTime = FileTimeOf(hive.stamp);
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  DWORD cch = cchName;
  return RegEnumKeyExA(hKey, dwIndex, lpName, &cch, nullptr, nullptr, nullptr, nullptr);
}

LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                          LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  return ReadKey(hKey, [&](Key& key, Hive&) -> LONG {
    if (dwIndex >= key.values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = key.values[dwIndex];
    // The name is settled before the data. If CopyData then finds its buffer short, the name and
    // its length have already been delivered.
    if (v.name.size() >= *lpcchValueName) return ERROR_MORE_DATA;
    std::memcpy(lpValueName, v.name.c_str(), v.name.size() + 1);
    *lpcchValueName = static_cast<DWORD>(v.name.size());
    return CopyData(v, lpType, lpData, lpcbData);
  });
}

LONG WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                             LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                             LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                             PFILETIME lpftLastWriteTime) {
  return ReadKey(hKey, [&](Key& key, Hive& hive) -> LONG {
    // Name lengths leave out the terminator, so a caller sizing a buffer for RegEnumKeyExA must
    // add 1. Data lengths are the stored bytes, including a terminator if one was stored.
    DWORD maxSub = 0, maxName = 0, maxData = 0;
    for (const auto& [n, child] : key.subkeys) maxSub = std::max(maxSub, static_cast<DWORD>(child->name.size()));
    for (const auto& v : key.values) {
      maxName = std::max(maxName, static_cast<DWORD>(v.name.size()));
      maxData = std::max(maxData, static_cast<DWORD>(v.data.size()));
    }
    if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(key.subkeys.size());
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxSub;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = static_cast<DWORD>(key.values.size());
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = FileTimeOf(hive.stamp);
    return ERROR_SUCCESS;
  });
}
