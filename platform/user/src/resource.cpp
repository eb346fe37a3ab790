// The resource tables of the loaded modules and the Win32 lookups over them.
#include "user/resource.h"

#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// A type or resource name as lookups compare it: an id, or an upper-cased string.
struct Key {
  WORD id = 0;
  std::string name;  // empty: the id applies

  bool operator==(const Key& o) const { return id == o.id && name == o.name; }
};

// A null s selects the id. Text of the form "#123" gives the same key as the id 123, so both
// spellings find one entry; other text is compared with its ASCII letters upper-cased.
Key KeyOf(const char* s, WORD id) {
  Key k;
  if (!s) {
    k.id = id;
    return k;
  }
  if (s[0] == '#' && s[1]) {
    unsigned v = 0;
    const char* p = s + 1;
    while (*p >= '0' && *p <= '9' && v <= 0xFFFF) v = v * 10 + unsigned(*p++ - '0');
    // The loop stops once v passes 0xFFFF, so v cannot overflow. "#65536" and "#12x" both fail
    // this test and stay ordinary string names.
    if (!*p && v <= 0xFFFF) {
      k.id = WORD(v);
      return k;
    }
  }
  for (; *s; ++s) k.name += (*s >= 'a' && *s <= 'z') ? char(*s - 'a' + 'A') : *s;
  return k;
}

Key KeyOf(const user::ResId& r) { return KeyOf(r.name, r.id); }
Key KeyOf(LPCSTR p) {
  return IS_INTRESOURCE(p) ? KeyOf(nullptr, WORD(reinterpret_cast<ULONG_PTR>(p))) : KeyOf(p, 0);
}

// Does not own its data: the pointer leads into the registered table, or into the blocks or
// generated records of the same Registration.
struct Entry {
  Key type;
  Key name;
  const void* data;
  DWORD size;
};

// One registered table, turned into entries once.
struct Registration {
  const user::ResourceTable* table;
  std::deque<Entry> entries;                       // stable: an HRSRC points at one
  // Entries store the address of a block, which a map keeps in place while further blocks are
  // added.
  std::map<WORD, user::StringBlock> blocks;        // string blocks by block number
  std::map<UINT, const char*> strings;
  std::deque<std::vector<unsigned char>> generated;  // DLGINIT records
};

struct Registry {
  std::mutex mutex;
  // A list, so that registering another table for a module does not move the earlier
  // registrations, whose entries are handed out as HRSRC. Lookups walk it in order of
  // registration, so the earliest match wins.
  std::map<HMODULE, std::list<Registration>> modules;
  // The addresses of the entries of the registered tables; an HRSRC is checked against this set
  // before it is dereferenced.
  std::unordered_set<const Entry*> live;
};

Registry& R() {
  static Registry* r = new Registry;  // outlives every library's registrar
  return *r;
}

void Put16(std::vector<unsigned char>& v, unsigned x) {
  v.push_back(static_cast<unsigned char>(x & 0xFF));
  v.push_back(static_cast<unsigned char>((x >> 8) & 0xFF));
}

// Each record is the control id, the word 0x0403, a 32-bit length with the low word first, and the
// text with its terminator, which the length counts. Control 5 with "Hi" gives 05 00 03 04 03 00
// 00 00 48 69 00. A zero word ends the list.
std::vector<unsigned char> DialogInitRecords(std::span<const user::DialogInitEntry> init) {
  std::vector<unsigned char> v;
  for (const user::DialogInitEntry& e : init) {
    const char* text = e.text ? e.text : "";
    size_t n = std::strlen(text) + 1;
    Put16(v, e.control);
    Put16(v, 0x0403);
    Put16(v, unsigned(n & 0xFFFF));
    Put16(v, unsigned(n >> 16));
    v.insert(v.end(), text, text + n);
  }
  Put16(v, 0);
  return v;
}

// Runs on a Registration already in its final place, since entries point into its own blocks. The
// table itself is read by reference and must outlive the registration.
void Build(Registration& reg) {
  const user::ResourceTable& t = *reg.table;
  auto add = [&](LPCSTR type, const user::ResId& name, const void* data, size_t size) {
    reg.entries.push_back({KeyOf(type), KeyOf(name), data, DWORD(size)});
  };
  for (const user::DialogEntry& d : t.dialogs) {
    add(RT_DIALOG, d.name, d.dialog, sizeof(user::DialogTemplate));
    if (d.dialog && !d.dialog->init.empty()) {
      reg.generated.push_back(DialogInitRecords(d.dialog->init));
      add(RT_DLGINIT, d.name, reg.generated.back().data(), reg.generated.back().size());
    }
  }
  for (const user::StringEntry& s : t.strings) {
    if (!s.text || reg.strings.count(s.id)) continue;  // the first of an id counts
    reg.strings[s.id] = s.text;
    // Sixteen strings share a block and block numbers start at 1: id 100 goes to block 7, slot 4.
    reg.blocks[WORD((s.id >> 4) + 1)].text[s.id & 15] = s.text;
  }
  for (auto& [number, block] : reg.blocks) add(RT_STRING, user::ResId(number), &block, sizeof block);
  for (const user::MenuEntry& m : t.menus) add(RT_MENU, m.name, m.menu, sizeof(user::MenuTemplate));
  for (const user::AcceleratorEntry& a : t.accelerators)
    add(RT_ACCELERATOR, a.name, a.table.data(), a.table.size() * sizeof(ACCEL));
  for (const user::DataEntry& b : t.bitmaps) add(RT_BITMAP, b.name, b.bytes.data(), b.bytes.size());
  // The same bytes are listed under the group type and the single type, so a lookup by either
  // finds the image.
  for (const user::DataEntry& i : t.icons) {
    add(RT_GROUP_ICON, i.name, i.bytes.data(), i.bytes.size());
    add(RT_ICON, i.name, i.bytes.data(), i.bytes.size());
  }
  for (const user::DataEntry& c : t.cursors) {
    add(RT_GROUP_CURSOR, c.name, c.bytes.data(), c.bytes.size());
    add(RT_CURSOR, c.name, c.bytes.data(), c.bytes.size());
  }
  for (const user::DataEntry& d : t.rcdata) add(RT_RCDATA, d.name, d.bytes.data(), d.bytes.size());
  for (const user::CustomEntry& c : t.custom) {
    reg.entries.push_back({KeyOf(c.type), KeyOf(c.name), c.bytes.data(), DWORD(c.bytes.size())});
  }
}

HMODULE ModuleOrProgram(HMODULE h) { return h ? h : GetModuleHandleA(nullptr); }

// Indexed by atom minus kButtonAtom, so the order must follow the atoms up to kComboBoxAtom.
const char* const kClassNames[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox"};

}  // namespace

namespace user {

void RegisterResources(HMODULE module, const ResourceTable* table) {
  if (!module || !table) return;
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::list<Registration>& regs = r.modules[module];
  // Placed in the list before Build fills it, so that the addresses Build records and those put
  // into live are the lasting ones.
  Registration& reg = regs.emplace_back();
  reg.table = table;
  Build(reg);
  for (const Entry& e : reg.entries) r.live.insert(&e);
}

void UnregisterResources(HMODULE module, const ResourceTable* table) {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.modules.find(module);
  if (it == r.modules.end()) return;
  for (auto reg = it->second.begin(); reg != it->second.end(); ++reg) {
    if (reg->table != table) continue;
    // The handles leave live first, because erasing the registration frees the entries they point
    // at. Just the first registration of this table is dropped; a table registered twice needs two
    // calls.
    for (const Entry& e : reg->entries) r.live.erase(&e);
    it->second.erase(reg);
    break;
  }
  if (it->second.empty()) r.modules.erase(it);
}

// Returns a pointer to the table's own text, not a copy, so it is good only as long as that table.
// Only the low 16 bits of nID count: 0x10064 finds string 0x64.
StringRef FindString(HMODULE module, UINT nID) {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.modules.find(ModuleOrProgram(module));
  if (it != r.modules.end()) {
    for (const Registration& reg : it->second) {
      auto s = reg.strings.find(nID & 0xFFFF);
      if (s != reg.strings.end()) return {s->second, int(std::strlen(s->second))};
    }
  }
  return {nullptr, 0};
}

// A class given by name wins over its id. An id outside the built-in range comes back as an atom
// in pointer form, so the result is not always readable text.
LPCSTR DialogClassName(const ResId& cls) {
  if (cls.name) return cls.name;
  if (cls.id >= kButtonAtom && cls.id <= kComboBoxAtom) return kClassNames[cls.id - kButtonAtom];
  return MAKEINTATOM(cls.id);
}

}  // namespace user

// The language takes no part in the match. typeSeen separates the two failures: some entry had the
// type but not the name, or no entry had the type at all.
HRSRC WINAPI FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage) {
  Key type = KeyOf(lpType);
  Key name = KeyOf(lpName);
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.modules.find(ModuleOrProgram(hModule));
  if (it == r.modules.end()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  bool typeSeen = false;
  for (const Registration& reg : it->second) {
    for (const Entry& e : reg.entries) {
      if (!(e.type == type)) continue;
      typeSeen = true;
      if (e.name == name) return reinterpret_cast<HRSRC>(const_cast<Entry*>(&e));
    }
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  return FindResourceExA(hModule, lpType, lpName, 0);
}

namespace {
// Looks the address up without reading through it, so a value that is not a registered entry
// yields null. Takes the registry's mutex, so it must not be called with that mutex held.
const Entry* LiveEntry(HRSRC h) {
  const Entry* e = reinterpret_cast<const Entry*>(h);
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.live.count(e) ? e : nullptr;
}
}  // namespace

HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
  const Entry* e = LiveEntry(hResInfo);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The HGLOBAL is the data pointer itself, which is why LockResource can simply hand it back.
  return const_cast<void*>(e->data);
}

LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  const Entry* e = LiveEntry(hResInfo);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return e->size;
}

// Resources are never discarded; FreeResource is obsolete and returns FALSE, as on Windows.
BOOL WINAPI FreeResource(HGLOBAL hResData) { return FALSE; }

int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  user::StringRef s = user::FindString(hInstance, uID);
  // An empty string is reported as not found, the same as a missing id, with the buffer set to "".
  if (!s.text || s.length == 0) {
    lpBuffer[0] = '\0';
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // Leaves room for the terminator: "Hello" into a buffer of 4 gives "Hel" and returns 3.
  int n = s.length < cchBufferMax - 1 ? s.length : cchBufferMax - 1;
  std::memcpy(lpBuffer, s.text, size_t(n));
  lpBuffer[n] = '\0';
  return n;
}
