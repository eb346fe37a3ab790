// The machine's table of DOS device names, in $KRT32_HOME/dosdevices: one line per target,
// "name<TAB>target", a name's latest target first. Changes go through the lock-and-rename
// save, so that every process of the machine sees the same table.
#include "win32/dos_devices.h"

#include <cstring>
#include <string>
#include <vector>

#include "win32/atomic_file.h"
#include "win32/error.h"
#include "win32/file.h"
#include "win32/path.h"

namespace w32 {
namespace {

// One definition. A name may stand in several entries, and the one nearest the front is in force,
// so the order of a table must be kept.
struct Entry {
  std::string name, target;
};

std::string TablePath() { return Krt32Home() + "/dosdevices"; }

// Splits each line at its first tab, so a target may itself hold tabs. A last line without a
// newline still counts.
std::vector<Entry> Parse(const std::string& text) {
  std::vector<Entry> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) continue;  // not a line of ours: ignored
    out.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return out;
}

// Inverse of Parse as long as names hold no tab or newline and targets no newline, which
// DefineDosDeviceA checks before it adds an entry.
std::string Print(const std::vector<Entry>& table) {
  std::string out;
  for (const Entry& e : table) out += e.name + "\t" + e.target + "\n";
  return out;
}

// A table that cannot be read counts as one without definitions, so callers get no I/O error from
// here.
std::vector<Entry> Load() {
  std::string text;
  if (!ReadWholeFile(TablePath(), text)) return {};
  return Parse(text);
}

// What a drive letter names when no definition does: by the drive's kind.
std::string DriveTarget(char letter) {
  const char root[] = {letter, ':', '\\', 0};
  switch (GetDriveTypeA(root)) {
    case DRIVE_UNKNOWN:
    // An empty target means there is no such drive; QueryDosDeviceA tests for it before listing or
    // returning one.
    case DRIVE_NO_ROOT_DIR: return {};
    case DRIVE_REMOTE: return std::string("\\Device\\LanmanRedirector\\;") + letter + ":0";
    // The volume number comes from the letter, which has to be upper case: 'C' - 'A' + 1 gives
    // \Device\HarddiskVolume3.
    default: return "\\Device\\HarddiskVolume" + std::to_string(letter - 'A' + 1);
  }
}

// The tests stop at the first that fails, so a shorter name is not read past its zero. "c:"
// passes; "C" and "C:\" do not.
bool IsDriveName(const char* name) {
  return ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':' && !name[2];
}

// Stores the strings, each with its zero, and a final zero; the count, or 0 when short.
DWORD Store(const std::vector<std::string>& items, LPSTR out, DWORD size) {
  // Starts at 1 for the final zero: "C:" and "D:" need 1 + 3 + 3 = 7 bytes. Nothing is written
  // unless the whole list fits.
  size_t need = 1;
  for (const auto& s : items) need += s.size() + 1;
  if (!out || need > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  char* p = out;
  for (const auto& s : items) {
    std::memcpy(p, s.c_str(), s.size() + 1);
    p += s.size() + 1;
  }
  *p = 0;
  return static_cast<DWORD>(need);
}

}  // namespace

std::string DefinedDosDevice(const char* name) {
  if (!name) return {};
  // The first match is the newest definition, so the search can stop there.
  for (const Entry& e : Load())
    if (NamesEqualNoCase(e.name, name)) return e.target;
  return {};
}

void ClearDosDevices() {
  AtomicUpdate(TablePath(), [](const std::string&, bool exists) -> std::optional<std::string> {
    // Without a table there is nothing to clear. Otherwise the new text is empty, which Parse
    // reads as no definitions.
    if (!exists) return std::nullopt;
    return std::string();
  });
}

}  // namespace w32

using namespace w32;

DWORD WINAPI QueryDosDeviceA(LPCSTR lpDeviceName, LPSTR lpTargetPath, DWORD ucchMax) {
  const std::vector<Entry> table = Load();
  std::vector<std::string> items;
  // A null name asks for the names themselves: defined ones first, each once whatever its case,
  // then mapped drives that have a target and are not listed yet.
  if (!lpDeviceName) {
    for (const Entry& e : table) {
      bool seen = false;
      for (const auto& s : items) seen = seen || NamesEqualNoCase(s, e.name);
      if (!seen) items.push_back(e.name);
    }
    for (char c : MappedDrives()) {
      const char name[] = {FoldUpper(c), ':', 0};
      bool seen = false;
      for (const auto& s : items) seen = seen || NamesEqualNoCase(s, name);
      if (!seen && !DriveTarget(c).empty()) items.push_back(name);
    }
    return Store(items, lpTargetPath, ucchMax);
  }
  for (const Entry& e : table)
    if (NamesEqualNoCase(e.name, lpDeviceName)) items.push_back(e.target);
  // The drive's own target stands in only when no definition has the name; a definition hides it.
  if (items.empty() && IsDriveName(lpDeviceName)) {
    std::string target = DriveTarget(FoldUpper(lpDeviceName[0]));
    if (!target.empty()) items.push_back(target);
  }
  if (items.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  return Store(items, lpTargetPath, ucchMax);
}

BOOL WINAPI DefineDosDeviceA(DWORD dwFlags, LPCSTR lpDeviceName, LPCSTR lpTargetPath) {
  // Tab and newline are the table's separators, so a name holding either would be read back as
  // something else. A tab in the target does no harm, since Parse splits at the first one.
  if (!lpDeviceName || !lpDeviceName[0] || std::strchr(lpDeviceName, '\\') || std::strchr(lpDeviceName, '\t') ||
      std::strchr(lpDeviceName, '\n') || (lpTargetPath && (std::strchr(lpTargetPath, '\n')))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool remove = dwFlags & DDD_REMOVE_DEFINITION;
  if (!remove && (!lpTargetPath || !lpTargetPath[0])) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string target;
  if (lpTargetPath) target = (dwFlags & DDD_RAW_TARGET_PATH) ? lpTargetPath : std::string("\\??\\") + lpTargetPath;
  DWORD error = ERROR_SUCCESS;
  std::string ioError;
  bool saved = AtomicUpdate(
      TablePath(),
      [&](const std::string& current, bool) -> std::optional<std::string> {
        // Works on the text handed in by the update, not on an earlier Load, so that a change
        // saved by another process in between is not lost.
        std::vector<Entry> table = Parse(current);
        if (!remove) {
          // Older definitions of the name stay behind the new one and come into force again when
          // it is removed.
          table.insert(table.begin(), Entry{lpDeviceName, target});
          return Print(table);
        }
        for (auto it = table.begin(); it != table.end(); ++it) {
          if (!NamesEqualNoCase(it->name, lpDeviceName)) continue;
          const bool match = !lpTargetPath || ((dwFlags & DDD_EXACT_MATCH_ON_REMOVE)
                                                   ? it->target == target
                                                   : it->target.compare(0, target.size(), target) == 0);
          if (!match) continue;
          // One call removes one definition. Returning at once also matters because erase
          // invalidates the iterator.
          table.erase(it);
          return Print(table);
        }
        error = ERROR_FILE_NOT_FOUND;
        return std::nullopt;
      },
      &ioError);
  if (!saved) error = ERROR_WRITE_FAULT;
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}
