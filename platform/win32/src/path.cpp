/*
 * Translates paths between Windows form (drive letter, backslashes, code page 1252) and host form
 * (one '/' tree, UTF-8). A Windows path is first made absolute against the current Windows
 * directory, then its drive gives a host root, and the components below are walked with a
 * case-insensitive search where the exact spelling is missing. The way back picks the drive whose
 * root holds the host path and falls back to Z, which stands for the whole host tree. The current
 * directory and the test drive map each have their own mutex; where both are held, the directory's
 * is taken first.
 */
#include "win32/path.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "win32/codepage.h"
#include "win32/dos_devices.h"
#include "win32/error.h"

namespace fs = std::filesystem;

namespace w32 {

namespace {

std::mutex g_cwdMutex;
std::string g_cwd;  // the current Windows directory; empty until first use

// Host names are UTF-8, Windows names 1252.
bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}
std::string HostNameFromWindows(std::string_view name) { return IsAscii(name) ? std::string(name) : Cp1252ToUtf8(name); }

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Lexically normalised absolute host path: no "." or "..", no repeated '/', no trailing '/'.
std::string NormalizeHost(std::string_view p) {
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < p.size()) {
    while (i < p.size() && p[i] == '/') ++i;
    size_t j = i;
    while (j < p.size() && p[j] != '/') ++j;
    // At a trailing '/', i equals p.size() here and the part is empty, which the next test drops.
    std::string_view part = p.substr(i, j - i);
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      // A ".." at the root stays at the root: "/a/../../b" gives "/b".
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
    i = j;
  }
  std::string out;
  for (auto part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

// Falls back to "/" when getcwd fails, for instance because the folder is gone or its path does
// not fit the buffer.
std::string HostCwd() {
  std::string buf(4096, '\0');
  if (!getcwd(buf.data(), buf.size())) return "/";
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

// The Windows rule for a component: one trailing period goes; the last component also
// loses every trailing period and space.
void TrimComponent(std::string& c, bool last) {
  // Runs before the caller resolves dots, so "." and ".." must come through whole. Otherwise a
  // final ".." would be trimmed to nothing and the path would stay one folder too deep. Inside a
  // path "dir." becomes "dir" but "dir.." is kept; at the end "name. ." becomes "name".
  if (c == "." || c == "..") return;
  if (last) {
    while (!c.empty() && (c.back() == '.' || c.back() == ' ')) c.pop_back();
  } else if (c.size() >= 2 && c.back() == '.' && c[c.size() - 2] != '.') {
    c.pop_back();
  }
}

// The case-insensitive match of a Windows name in a host folder, "" if none.
std::string FindNoCase(const std::string& hostDir, std::string_view winName) {
  DIR* d = opendir(hostDir.c_str());
  if (!d) return {};
  std::string best;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    // Several host names can differ only in case. The smallest in byte order wins, so the answer
    // does not depend on the order in which readdir lists them.
    if (NamesEqualNoCase(WindowsNameFromHost(n), winName) && (best.empty() || n < best)) best = n;
  }
  closedir(d);
  return best;
}

std::string JoinHost(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace

std::string WindowsNameFromHost(std::string_view name) { return IsAscii(name) ? std::string(name) : Utf8ToCp1252(name); }

char FoldUpper(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  // In code page 1252 these letters sit 32 above their capitals, so 0xE9 becomes 0xC9. 0xF7 is the
  // division sign, and subtracting 32 would turn it into the multiplication sign.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
  switch (c) {
    case 0x9A: return static_cast<char>(0x8A);
    case 0x9C: return static_cast<char>(0x8C);
    case 0x9E: return static_cast<char>(0x8E);
    case 0xFF: return static_cast<char>(0x9F);
    default: return ch;
  }
}

bool NamesEqualNoCase(std::string_view a, std::string_view b) {
  // Folding maps one byte to one byte, so names of different length can never be equal.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldUpper(a[i]) != FoldUpper(b[i])) return false;
  return true;
}

// The first non-empty source wins: KRT32_HOME as given, then HOME, then the user's entry in the
// password database, the last two with "/.krt32" added.
std::string Krt32Home() {
  if (const char* h = std::getenv("KRT32_HOME"); h && *h) return h;
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  return std::string(home ? home : "") + "/.krt32";
}

// A drive letter that the DOS device table maps to a DOS path on another drive: that
// path's host folder ("" for none). A chain of such drives is followed a few steps only.
static std::string DefinedDriveRoot(char drive) {
  // WindowsToHost below comes back here through DriveHostRoot when the target's drive is itself a
  // defined one. The counter ends a loop such as D: to E: to D:, where the fifth nested call
  // returns "". It is per thread, so lookups on other threads do not use up each other's steps.
  static thread_local int depth = 0;
  if (depth > 3) return {};
  const char name[] = {drive, ':', 0};
  std::string target = DefinedDosDevice(name);
  if (target.rfind("\\??\\", 0) != 0) return {};
  target.erase(0, 4);
  if (target.size() < 3 || target[1] != ':' || !IsSep(target[2]) || FoldUpper(target[0]) == drive) return {};
  ++depth;
  std::string root = WindowsToHost(target);
  --depth;
  std::error_code ec;
  if (root.empty() || !fs::is_directory(root, ec)) return {};
  return root;
}

static std::mutex g_driveMutex;
static std::vector<DriveMapping> g_testDrives;  // empty: the standard map

void SetDrivesForTesting(const std::vector<DriveMapping>& drives) {
  std::lock_guard<std::mutex> lock(g_driveMutex);
  g_testDrives = drives;
  // Letters are stored as capitals because the lookups compare them with capitals directly.
  for (DriveMapping& d : g_testDrives) d.letter = FoldUpper(d.letter);
}

std::string MappedDrives() {
  std::lock_guard<std::mutex> lock(g_driveMutex);
  if (g_testDrives.empty()) return "CZ";
  std::string letters;
  // Going through the alphabet on the outside gives the letters in order, and the find drops a
  // letter that is mapped twice.
  for (char c = 'A'; c <= 'Z'; ++c)
    for (const DriveMapping& d : g_testDrives)
      if (d.letter == c && letters.find(c) == std::string::npos) letters += c;
  return letters;
}

std::string DriveHostRoot(char drive) {
  char d = FoldUpper(drive);
  {
    // The lock covers only this block. DefinedDriveRoot can re-enter this function on the same
    // thread, and a std::mutex held across that call would deadlock.
    std::lock_guard<std::mutex> lock(g_driveMutex);
    if (!g_testDrives.empty()) {
      // A test map replaces the standard one entirely: a letter it lacks has no root, even C or Z.
      // The first entry for a letter wins.
      for (const DriveMapping& m : g_testDrives) {
        if (m.letter != d) continue;
        std::error_code ec;
        fs::create_directories(m.hostRoot, ec);
        return m.hostRoot;
      }
      return {};
    }
  }
  if (d == 'Z') return "/";
  if (d == 'C') {
    std::string root = Krt32Home() + "/drive_c";
    std::error_code ec;
    fs::create_directories(root, ec);  // a drive's root always exists
    return root;
  }
  // This branch can reach CurrentWindowsDirectory through WindowsToHost, so the function must not
  // be called with g_cwdMutex held.
  return DefinedDriveRoot(d);
}

bool RegisterDrive(char letter, const std::string& hostFolder) {
  const char d = FoldUpper(letter);
  std::error_code ec;
  // C and Z are refused because DriveHostRoot answers for them before it looks at the device
  // table, so a definition would have no effect.
  if (d < 'A' || d > 'Z' || d == 'C' || d == 'Z' || hostFolder.empty() || !fs::is_directory(hostFolder, ec)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const std::string target = HostToWindows(hostFolder);
  const char name[] = {d, ':', 0};
  if (DefinedDosDevice(name) == "\\??\\" + target) return true;  // registered already
  return DefineDosDeviceA(0, name, target.c_str()) != FALSE;
}

std::string CurrentWindowsDirectory() {
  std::lock_guard<std::mutex> lock(g_cwdMutex);
  // Runs with g_cwdMutex held, so HostToWindows must not ask for the current Windows directory; it
  // resolves relative paths against the host's directory instead.
  if (g_cwd.empty()) g_cwd = HostToWindows(HostCwd());
  return g_cwd;
}

bool SetCurrentWindowsDirectory(std::string_view winPath) {
  std::string full = FullWindowsPath(winPath);
  if (full.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  // The directory is stored without a trailing backslash, except for a root: "C:\a\" becomes
  // "C:\a", while "C:\" has three characters and stays.
  if (full.size() > 3 && full.back() == '\\') full.pop_back();
  std::string host = WindowsToHost(full);
  struct stat st;
  if (host.empty() || stat(host.c_str(), &st) != 0) {
    SetLastError(host.empty() ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return false;
  }
  // Locked only now, because FullWindowsPath and WindowsToHost above take the same mutex
  // themselves.
  std::lock_guard<std::mutex> lock(g_cwdMutex);
  g_cwd = full;
  return true;
}

// SetCurrentWindowsDirectory changes only g_cwd and not the host process's own directory, so this
// result is unaffected by it.
std::string StartWindowsDirectory() { return HostToWindows(HostCwd()); }

std::string FullWindowsPath(std::string_view in) { return FullWindowsPathFrom(in, CurrentWindowsDirectory()); }

std::string FullWindowsPathFrom(std::string_view in, const std::string& cwd) {
  if (in.empty() || cwd.size() < 2) return {};
  char drive;
  std::string rest;  // a path relative to the drive's root
  if (in.size() >= 2 && IsSep(in[0]) && IsSep(in[1])) return {};  // UNC: no network drives
  if (in.size() >= 2 && in[1] == ':' && std::isalpha(static_cast<unsigned char>(in[0]))) {
    drive = FoldUpper(in[0]);
    std::string_view tail = in.substr(2);
    if (!tail.empty() && IsSep(tail[0])) {
      rest = tail;
    } else if (drive == cwd[0]) {
      // Only one current directory is kept, not one per drive. With "C:\a" current, "C:b" becomes
      // "C:\a\b", but "D:b" starts at the root and becomes "D:\b".
      rest = cwd.substr(2) + (tail.empty() ? std::string() : "\\" + std::string(tail));
    } else {
      rest = "\\" + std::string(tail);
    }
  } else if (IsSep(in[0])) {
    drive = cwd[0];
    rest = in;
  } else {
    drive = cwd[0];
    rest = cwd.substr(2) + "\\" + std::string(in);
  }
  // Noted before the split, which loses it: "C:\a\" keeps its final backslash in the result.
  bool trailingSep = IsSep(rest.back());
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && IsSep(rest[i])) ++i;
    size_t j = i;
    while (j < rest.size() && !IsSep(rest[j])) ++j;
    if (j > i) {
      std::string part = rest.substr(i, j - i);
      // A component followed by a separator is not the last one, so "name. \" gets the milder
      // trimming.
      bool last = j >= rest.size();
      TrimComponent(part, last);
      if (part.empty() || part == ".") {
      } else if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else {
        parts.push_back(std::move(part));
      }
    }
    i = j;
  }
  std::string out(1, drive);
  out += ":";
  for (auto& p : parts) {
    out += '\\';
    out += p;
  }
  // A bare drive always gets its backslash, so the result has at least the three characters "C:\"
  // that WindowsToHost skips.
  if (parts.empty() || trailingSep) out += '\\';
  return out;
}

// The path need not exist. With a host folder "data" on the drive, "C:\Data\New.txt" finds "data"
// by the case-insensitive search, then appends "New.txt" as written if no such file is there,
// which is what a caller about to create it needs.
std::string WindowsToHost(std::string_view winPath) {
  std::string full = FullWindowsPath(winPath);
  if (full.empty()) return {};
  std::string cur = DriveHostRoot(full[0]);
  if (cur.empty()) return {};
  bool resolving = true;  // false once a component is missing: the rest is taken as written
  size_t i = 3;
  while (i < full.size()) {
    size_t j = full.find('\\', i);
    if (j == std::string::npos) j = full.size();
    std::string_view comp = std::string_view(full).substr(i, j - i);
    if (!comp.empty()) {
      std::string exact = JoinHost(cur, HostNameFromWindows(comp));
      struct stat st;
      // The exact spelling is tried first, which saves reading the folder and prefers it over a
      // name that differs in case. lstat also accepts a symbolic link whose target is missing.
      if (!resolving || lstat(exact.c_str(), &st) == 0) {
        cur = std::move(exact);
      } else {
        std::string found = FindNoCase(cur, comp);
        if (found.empty()) {
          // Nothing can exist below a missing folder, so the remaining components are appended
          // without further searches.
          resolving = false;
          cur = std::move(exact);
        } else {
          cur = JoinHost(cur, found);
        }
      }
    }
    i = j + 1;
  }
  return cur;
}

std::string HostToWindows(std::string_view hostPath) {
  std::string abs = (!hostPath.empty() && hostPath[0] == '/') ? std::string(hostPath)
                                                              : HostCwd() + "/" + std::string(hostPath);
  std::string norm = NormalizeHost(abs);
  {
    // Under a test's drive map, the drive whose root holds the path (the longest root).
    std::lock_guard<std::mutex> lock(g_driveMutex);
    const DriveMapping* best = nullptr;
    std::string bestRoot;
    for (const DriveMapping& m : g_testDrives) {
      std::string root = NormalizeHost(m.hostRoot);
      // The '/' after the root must be checked, or "/srv/ab" would count as lying under "/srv/a".
      bool under = root == "/" || norm == root ||
                   (norm.size() > root.size() && norm.compare(0, root.size(), root) == 0 && norm[root.size()] == '/');
      if (under && (!best || root.size() > bestRoot.size())) {
        best = &m;
        bestRoot = root;
      }
    }
    if (best) {
      // The root "/" has no text to cut off: removing its one character would also remove the
      // separator that must follow the drive's colon.
      std::string rest = bestRoot == "/" ? norm : norm.substr(bestRoot.size());
      std::string out(1, best->letter);
      out += ":";
      out += WindowsNameFromHost(rest.empty() || rest == "/" ? std::string("\\") : rest);
      for (char& c : out)
        if (c == '/') c = '\\';
      return out;
    }
  }
  std::string driveC = NormalizeHost(Krt32Home() + "/drive_c");
  std::error_code ec;
  // The host may report a path with symbolic links resolved, as getcwd does, so drive C is
  // recognised by its resolved root as well as by its plain one.
  std::string driveCReal = fs::weakly_canonical(driveC, ec).string();
  char drive = 'Z';
  std::string rest = norm;
  for (const std::string& root : {driveC, driveCReal}) {
    if (root.empty() || root == "/") continue;
    if (norm == root || (norm.size() > root.size() && norm.compare(0, root.size(), root) == 0 &&
                         norm[root.size()] == '/')) {
      drive = 'C';
      rest = norm.substr(root.size());
      break;
    }
  }
  std::string out(1, drive);
  out += ":";
  out += WindowsNameFromHost(rest.empty() || rest == "/" ? std::string("\\") : rest);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// Windows' name matching for FindFirstFile. The pattern's wildcards take their DOS
// meanings: '?' matches one character but never a '.', and at a '.' or the end of the
// name a run of '?' matches nothing; "*." before a '.' matches up to the name's last dot;
// a '.' before '*', '?' or the pattern's end also matches the end of a name without one.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  enum Kind : char { Lit, Star, DosStar, DosQm, DosDot };
  struct Tok {
    Kind kind;
    char ch;
  };
  if (pattern == "*.*") pattern = "*";
  if (pattern == "*") return true;
  std::vector<Tok> pat;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (c == '?')
      pat.push_back({DosQm, c});
    else if (c == '*')
      pat.push_back({next == '.' ? DosStar : Star, c});
    else if (c == '.' && (next == '\0' || next == '*' || next == '?'))
      pat.push_back({DosDot, c});
    else
      pat.push_back({Lit, FoldUpper(c)});
  }
  const size_t lastDot = name.rfind('.');
  // A table replaces backtracking. Each token leads only to later pattern positions, so one pass
  // over p in rising order fills it, and the time stays polynomial however many stars the pattern
  // has.
  const size_t P = pat.size(), N = name.size();
  // reach[p][n]: pattern position p can be at name position n.
  std::vector<char> reach((P + 1) * (N + 1), 0);
  auto at = [&](size_t p, size_t n) -> char& { return reach[p * (N + 1) + n]; };
  at(0, 0) = 1;
  for (size_t p = 0; p < P; ++p) {
    for (size_t n = 0; n <= N; ++n) {
      if (!at(p, n)) continue;
      const Tok& t = pat[p];
      switch (t.kind) {
        case Lit:
          if (n < N && FoldUpper(name[n]) == t.ch) at(p + 1, n + 1) = 1;
          break;
        case Star:
          for (size_t m = n; m <= N; ++m) at(p + 1, m) = 1;
          break;
        case DosStar:
          // Any run that stays before the name's last dot (or the whole name without one).
          at(p + 1, n) = 1;
          // For "a.b.c" the last dot is at 3, so positions 0 to 3 are reached: "*.c" matches and
          // "*.b" does not.
          for (size_t m = n; m < N && (lastDot == std::string_view::npos || m < lastDot); ++m)
            at(p + 1, m + 1) = 1;
          break;
        case DosQm:
          if (n == N || name[n] == '.') {
            size_t q = p;
            while (q < P && pat[q].kind == DosQm) ++q;
            at(q, n) = 1;
          } else {
            at(p + 1, n + 1) = 1;
          }
          break;
        case DosDot:
          if (n < N && name[n] == '.') at(p + 1, n + 1) = 1;
          // This lets "*." match "readme": the star takes the whole name and the dot matches its
          // end.
          if (n == N) at(p + 1, n) = 1;
          break;
      }
    }
  }
  return at(P, N) != 0;
}

}  // namespace w32
