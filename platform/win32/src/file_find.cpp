// FindFirstFile / FindNextFile: a search reads its folder once, sorted as Windows lists
// a folder (by upper-cased name), "." and ".." first below a drive's root. A symbolic link
// is listed with its target's attributes plus FILE_ATTRIBUTE_REPARSE_POINT.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "file_internal.h"
#include "win32/file.h"
#include "win32/path.h"

namespace w32 {
namespace {

struct Entry {
  std::string name;
  std::string key;  // the upper-cased name, by which a folder is listed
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
// and the first three of the extension, numbered in listing order. Each stem keeps the
// next number to try, so a folder of many similar names is named in linear time.
void AssignShortNames(std::vector<Entry>& all, size_t first) {
  std::span<Entry> entries(all.data() + first, all.size() - first);
  std::unordered_set<std::string> used;
  for (Entry& e : entries)
    if (IsShortName(e.name)) used.insert(e.key);
  std::unordered_map<std::string, int> nextNumber;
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
    if (base.empty()) base.assign(1, '_');
    int& next = nextNumber[base + "." + ext];
    for (int n = next + 1; n < 1000000; ++n) {
      std::string tail = std::to_string(n);
      tail.insert(tail.begin(), '~');
      std::string cand = base.substr(0, std::min(base.size(), 8 - tail.size()));
      cand += tail;
      if (!ext.empty()) {
        cand += '.';
        cand += ext;
      }
      if (used.insert(cand).second) {
        next = n;
        e.shortName = cand;
        break;
      }
    }
  }
}

// One entry of an open folder, from one statx of the entry (two for a symbolic link: the
// link marks the entry as a reparse point, its target gives the rest, as Windows lists a
// link). False when the entry is gone.
bool Fill(int dirFd, const char* name, unsigned char type, Entry* e) {
  constexpr unsigned kMask = STATX_BASIC_STATS | STATX_BTIME;
  struct statx sx;
  bool link = type == DT_LNK;
  if (type == DT_UNKNOWN) {
    if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW, kMask, &sx) != 0) return false;
    link = S_ISLNK(sx.stx_mode);
  }
  if ((type != DT_UNKNOWN || link) && statx(dirFd, name, 0, kMask, &sx) != 0 &&
      statx(dirFd, name, AT_SYMLINK_NOFOLLOW, kMask, &sx) != 0)
    return false;
  std::memset(&e->data, 0, sizeof e->data);
  struct stat st{};
  st.st_mode = sx.stx_mode;
  st.st_uid = sx.stx_uid;
  st.st_gid = sx.stx_gid;
  e->data.dwFileAttributes = AttributesOf(st) | (link ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
  const FILETIME write = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  e->data.ftLastWriteTime = write;
  e->data.ftLastAccessTime = FileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  e->data.ftCreationTime =
      (sx.stx_mask & STATX_BTIME) ? FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : write;
  if (!S_ISDIR(sx.stx_mode)) {
    e->data.nFileSizeHigh = static_cast<DWORD>(sx.stx_size >> 32);
    e->data.nFileSizeLow = static_cast<DWORD>(sx.stx_size);
  }
  return true;
}

// The order in which Windows lists a folder: by upper-cased name.
template <typename T, typename Key>
void SortAsListed(std::vector<T>& entries, Key key) {
  // Sorted through an index, so that the large entries move once.
  std::vector<uint32_t> order(entries.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return key(entries[a]) < key(entries[b]); });
  std::vector<T> sorted;
  sorted.reserve(entries.size());
  for (uint32_t i : order) sorted.push_back(std::move(entries[i]));
  entries = std::move(sorted);
}

void CopyEntry(const Entry& e, WIN32_FIND_DATAA* out) {
  *out = e.data;  // its name fields are zero
  std::memcpy(out->cFileName, e.name.c_str(), std::min<size_t>(e.name.size(), MAX_PATH - 1));
  std::memcpy(out->cAlternateFileName, e.shortName.c_str(),
              std::min<size_t>(e.shortName.size(), sizeof out->cAlternateFileName - 1));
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
  all.reserve(64);
  bool atRoot = full.size() <= 3;
  if (DIR* d = opendir(hostDir.c_str())) {
    const int fd = dirfd(d);
    if (!atRoot) {
      for (const char* dots : {".", ".."}) {
        Entry e;
        if (Fill(fd, dots, DT_DIR, &e)) {
          e.name = dots;
          find->entries.push_back(std::move(e));
        }
      }
    }
    while (dirent* de = readdir(d)) {
      const char* hostName = de->d_name;
      if (std::strcmp(hostName, ".") == 0 || std::strcmp(hostName, "..") == 0) continue;
      Entry e;
      if (Fill(fd, hostName, de->d_type, &e)) {
        e.name = WindowsNameFromHost(hostName);
        e.key = UpperName(e.name);
        all.push_back(std::move(e));
      }
    }
    closedir(d);
  }
  SortAsListed(all, [](const Entry& e) -> const std::string& { return e.key; });
  const size_t dots = find->entries.size();
  find->entries.reserve(dots + all.size());
  for (Entry& e : all) find->entries.push_back(std::move(e));
  AssignShortNames(find->entries, dots);  // numbered over the whole folder, before the pattern chooses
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

bool w32::ListFolder(std::string_view windowsFolder, std::vector<FolderEntry>* entries) {
  entries->clear();
  std::string hostDir = WindowsToHost(FullWindowsPath(windowsFolder));
  DIR* d = hostDir.empty() ? nullptr : opendir(hostDir.c_str());
  if (!d) return false;
  struct Listed {
    std::string key;
    FolderEntry entry;
  };
  std::vector<Listed> all;
  const int fd = dirfd(d);
  while (dirent* de = readdir(d)) {
    const char* hostName = de->d_name;
    if (std::strcmp(hostName, ".") == 0 || std::strcmp(hostName, "..") == 0) continue;
    unsigned char type = de->d_type;
    if (type == DT_UNKNOWN) {  // a file system that does not say: one status
      struct stat st;
      if (fstatat(fd, hostName, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    Listed l;
    l.entry.name = WindowsNameFromHost(hostName);
    l.entry.folder = type == DT_DIR;
    l.entry.link = type == DT_LNK;
    l.key = UpperName(l.entry.name);
    all.push_back(std::move(l));
  }
  closedir(d);
  SortAsListed(all, [](const Listed& l) -> const std::string& { return l.key; });
  entries->reserve(all.size());
  for (Listed& l : all) entries->push_back(std::move(l.entry));
  return true;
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
