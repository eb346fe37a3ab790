// The registry's tree in memory and its REGEDIT4 text form (private to plat_win32).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win32/registry.h"

namespace w32::reg {

// Case-insensitive order of key names as Windows sorts them: by the upper-case form of
// each code page 1252 character.
int CompareFolded(std::string_view a, std::string_view b);
inline bool EqualFolded(std::string_view a, std::string_view b) { return CompareFolded(a, b) == 0; }
struct FoldLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return CompareFolded(a, b) < 0; }
};

struct Value {
  std::string name;  // empty: the key's default value
  DWORD type = REG_NONE;
  std::string data;  // the bytes exactly as set
};

struct Key {
  std::string name;  // as first created
  std::map<std::string, std::unique_ptr<Key>, FoldLess> subkeys;
  std::vector<Value> values;  // in insertion order

  Key* Child(std::string_view child) const;
  Key& Ensure(std::string_view child, bool* created = nullptr);
  Value* FindValue(std::string_view valueName);
};

// Finds or creates the key at a path of segments below root.
Key* FindPath(Key& root, const std::vector<std::string>& path);
Key& EnsurePath(Key& root, const std::vector<std::string>& path, bool* created = nullptr);

// Section roots a hive file accepts: the first is the one it writes; others (e.g.
// HKEY_CLASSES_ROOT in system.reg) name a key below the hive's root.
struct RootName {
  std::string name;
  std::vector<std::string> prefix;
};

struct Parsed {
  Key root;
  std::string unread;   // the text from the first unreadable line (or after the marker) on
  bool damaged = false; // a line that cannot be read, not yet set apart under the marker
  int damageLine = 0;   // 1-based
  std::string damageReason;
};

Parsed ParseHive(std::string_view text, const std::vector<RootName>& roots);
std::string WriteHive(const Key& root, const std::string& rootName, std::string_view unread);

}  // namespace w32::reg
