/*
 * Turns Windows-style names into host files. A name is split into folder and file, the folder
 * becomes a host path, and a directory search then finds the file, by exact spelling first and by
 * ASCII case-insensitive match second. The program's own path is read once and cached, and its
 * folder is derived from it. A search that finds nothing yields an empty string.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "module_internal.h"
#include "win32/path.h"

namespace w32::modinternal {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool IEquals(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

const std::string& ProgramFile() {
  static const std::string* file = [] {
    // readlink adds no terminator, so the string is built from the returned length; on failure the
    // cached path is empty.
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return new std::string(n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string());
  }();
  return *file;
}

const std::string& ProgramFolder() {
  static const std::string* folder = [] {
    const std::string& f = ProgramFile();
    size_t slash = f.rfind('/');
    // "/opt/app/prog" gives "/opt/app", "/prog" gives "/", and a path without a slash gives ".".
    return new std::string(slash == std::string::npos ? "." : slash == 0 ? "/" : f.substr(0, slash));
  }();
  return *folder;
}

std::string HostPath(const std::string& win) {
  // A host-absolute path (a program's own folder, KRT32_LIBRARY_PATH) stays as it is.
  if (!win.empty() && win[0] == '/') return win;
  return w32::WindowsToHost(win);
}

std::string WindowsPath(const std::string& host) { return w32::HostToWindows(host); }

namespace {
bool IsWanted(const std::string& path, bool executable) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts while a directory does not.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return !executable || access(path.c_str(), X_OK) == 0;
}
}  // namespace

std::string FindInFolder(const std::string& dir, const std::string& name, bool executable) {
  if (name.empty()) return {};
  std::string base = dir.empty() ? "." : dir;
  std::string exact = base + "/" + name;
  if (IsWanted(exact, executable)) return exact;
  DIR* d = opendir(base.c_str());
  if (!d) return {};
  std::vector<std::string> matches;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (IEquals(n, name) && IsWanted(base + "/" + n, executable)) matches.push_back(n);
  }
  closedir(d);
  if (matches.empty()) return {};
  // readdir returns entries in no fixed order; sorting makes the choice repeatable, with "A.so"
  // before "a.so".
  std::sort(matches.begin(), matches.end());
  return base + "/" + matches.front();
}

// "C:\dir\x.dll" splits into "C:\dir" and "x.dll"; "C:x.dll" has no separator and gets the drive's
// root, "C:\", as its folder.
void SplitWindowsName(const std::string& name, std::string* folder, std::string* file) {
  size_t sep = name.find_last_of("\\/");
  if (sep != std::string::npos) {
    *folder = name.substr(0, sep == 0 ? 1 : sep);
    // "C:\x.dll" keeps its root: the folder is "C:\".
    if (sep == 2 && name[1] == ':') *folder = name.substr(0, 3);
    *file = name.substr(sep + 1);
  } else if (name.size() >= 2 && name[1] == ':') {
    *folder = name.substr(0, 2) + "\\";
    *file = name.substr(2);
  } else {
    folder->clear();
    *file = name;
  }
}

std::vector<std::string> SplitFolders(const char* list) {
  std::vector<std::string> out;
  if (!list) return out;
  std::string s = list;
  size_t start = 0;
  // "a::b" yields "a" and "b": the empty middle entry has colon equal to start, and the last pass
  // sets start past the end.
  while (start <= s.size()) {
    size_t colon = s.find(':', start);
    if (colon == std::string::npos) colon = s.size();
    if (colon > start) out.push_back(s.substr(start, colon - start));
    start = colon + 1;
  }
  return out;
}

}  // namespace w32::modinternal
