// FindFirstFile / FindNextFile: a search reads its folder once, sorted as Windows lists
// a folder (by upper-cased name), "." and ".." first below a drive's root.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "file_internal.h"
#include "win32/file.h"
#include "win32/path.h"

namespace w32 {
namespace {

struct Entry {
  std::string name;
  std::string shortName;
  WIN32_FIND_DATAA data;
};

class FindObject final : public KernelObject {
 public:
  std::vector<Entry> entries;
  size_t next = 0;
};

std::string UpperName(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = FoldUpper(c);
  return out;
}

bool IsShortName(std::string_view name) {
  if (name == "." || name == "..") return true;
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string_view::npos) return false;
  for (char c : name)
    if (c == ' ' || c == '+' || c == ',' || c == ';' || c == '=' || c == '[' || c == ']' ||
        static_cast<unsigned char>(c) >= 0x80)
      return false;
  return true;
}

// 8.3 aliases for the long names of a folder: the first six usable characters, "~n",
// and the first three of the extension, numbered in listing order.
void AssignShortNames(std::vector<Entry>& entries) {
  std::vector<std::string> used;
  for (Entry& e : entries)
    if (IsShortName(e.name)) used.push_back(UpperName(e.name));
  for (Entry& e : entries) {
    if (IsShortName(e.name)) continue;
    auto clean = [](std::string_view s, size_t max) {
      std::string out;
      for (char c : s) {
        if (out.size() >= max) break;
        if (c == ' ' || c == '.' || static_cast<unsigned char>(c) >= 0x80) continue;
        if (std::strchr("+,;=[]", c)) c = '_';
        out += FoldUpper(c);
      }
      return out;
    };
    size_t dot = e.name.rfind('.');
    std::string base = clean(std::string_view(e.name).substr(0, dot == 0 ? std::string::npos : dot), 6);
    std::string ext = dot == std::string::npos || dot == 0 ? std::string() : clean(e.name.substr(dot + 1), 3);
    if (base.empty()) base = "_";
    for (int n = 1; n < 1000000; ++n) {
      std::string tail = "~" + std::to_string(n);
      std::string cand = base.substr(0, std::min(base.size(), 8 - tail.size())) + tail + (ext.empty() ? "" : "." + ext);
      if (std::find(used.begin(), used.end(), cand) == used.end()) {
        used.push_back(cand);
        e.shortName = cand;
        break;
      }
    }
  }
}

bool Fill(const std::string& hostDir, const std::string& name, Entry* e) {
  std::string host = hostDir == "/" ? "/" + name : hostDir + "/" + name;
  struct stat st;
  if (stat(host.c_str(), &st) != 0 && lstat(host.c_str(), &st) != 0) return false;
  std::memset(&e->data, 0, sizeof e->data);
  e->name = name;
  e->data.dwFileAttributes = AttributesOf(st);
  StatTimes(host, st, &e->data.ftCreationTime, &e->data.ftLastAccessTime, &e->data.ftLastWriteTime);
  if (!S_ISDIR(st.st_mode)) {
    uint64_t size = static_cast<uint64_t>(st.st_size);
    e->data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    e->data.nFileSizeLow = static_cast<DWORD>(size);
  }
  return true;
}

void CopyEntry(const Entry& e, WIN32_FIND_DATAA* out) {
  *out = e.data;
  std::strncpy(out->cFileName, e.name.c_str(), MAX_PATH - 1);
  std::strncpy(out->cAlternateFileName, e.shortName.c_str(), sizeof out->cAlternateFileName - 1);
}

}  // namespace
}  // namespace w32

using namespace w32;

HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (!pattern || !*pattern || !data) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string_view p = pattern;
  size_t sep = p.find_last_of("\\/");
  std::string dir, spec;
  if (sep != std::string_view::npos) {
    dir = std::string(p.substr(0, sep + 1));
    spec = std::string(p.substr(sep + 1));
  } else if (p.size() >= 2 && p[1] == ':') {
    dir = std::string(p.substr(0, 2));
    spec = std::string(p.substr(2));
  } else {
    dir = ".";
    spec = std::string(p);
  }
  if (spec.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string full = FullWindowsPath(dir);
  std::string hostDir = WindowsToHost(full);
  struct stat st;
  if (hostDir.empty() || stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<FindObject>();
  std::vector<Entry> all;
  if (DIR* d = opendir(hostDir.c_str())) {
    while (dirent* de = readdir(d)) {
      std::string hostName = de->d_name;
      if (hostName == "." || hostName == "..") continue;
      Entry e;
      if (Fill(hostDir, hostName, &e)) {
        e.name = WindowsNameFromHost(hostName);
        all.push_back(std::move(e));
      }
    }
    closedir(d);
  }
  std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return UpperName(a.name) < UpperName(b.name); });
  AssignShortNames(all);
  bool atRoot = full.size() <= 3;
  if (!atRoot) {
    for (const char* dots : {".", ".."}) {
      Entry e;
      if (Fill(hostDir, dots, &e)) find->entries.push_back(std::move(e));
    }
  }
  for (Entry& e : all) find->entries.push_back(std::move(e));
  // Only long names are matched: aliases would let "*.ins" find "a.insx", as on volumes
  // with 8.3 names, which nobody here relies on.
  std::erase_if(find->entries, [&](const Entry& e) { return !WildcardMatch(spec, e.name); });
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  CopyEntry(find->entries[0], data);
  find->next = 1;
  SetLastError(ERROR_SUCCESS);
  return NewHandle(std::move(find));
}

BOOL WINAPI FindNextFileA(HANDLE h, LPWIN32_FIND_DATAA data) {
  auto find = LookupHandle<FindObject>(h);
  if (!find) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  CopyEntry(find->entries[find->next++], data);
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE h) {
  if (!LookupHandle<FindObject>(h) || !ReleaseHandle(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
