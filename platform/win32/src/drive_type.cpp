// GetDriveType: the kind of a drive's root or of a folder on which a file system is
// mounted. Network file systems are remote drives; the kernel's pseudo file systems are of
// unknown kind, so that walks of a drive stay out of them.
#define KRT32_HOST_CRT  // the mount table is a host file
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "win32/file.h"
#include "win32/path.h"

namespace w32 {
namespace {

std::mutex g_mountMutex;
std::vector<std::pair<std::string, std::string>> g_testMounts;
bool g_testMountsSet = false;

// The kernel's mount table, octal escapes of mount points decoded.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string HostMountKind(const std::string& folder) {
  int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string table;
  char chunk[8192];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) table.append(chunk, size_t(n));
  ::close(fd);
  std::string kind;
  // id parent major:minor root mount-point options... - kind source options
  for (size_t at = 0; at < table.size();) {
    size_t end = table.find('\n', at);
    if (end == std::string::npos) end = table.size();
    std::string line = table.substr(at, end - at);
    at = end + 1;
    size_t f = 0;
    for (int field = 0; field < 4 && f != std::string::npos; ++field) f = line.find(' ', f + (field ? 1 : 0));
    if (f == std::string::npos) continue;
    size_t pointEnd = line.find(' ', f + 1);
    if (pointEnd == std::string::npos || Unescape(line.substr(f + 1, pointEnd - f - 1)) != folder) continue;
    size_t dash = line.find(" - ", pointEnd);
    if (dash == std::string::npos) continue;
    size_t kindEnd = line.find(' ', dash + 3);
    kind = line.substr(dash + 3, kindEnd == std::string::npos ? std::string::npos : kindEnd - dash - 3);  // the last mount on top wins
  }
  return kind;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

UINT KindToType(const std::string& kind) {
  static const char* const kRemote[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "afs", "ceph", "fuse", "sshfs"};
  static const char* const kPseudo[] = {"proc",     "sysfs",      "devtmpfs", "devpts",  "cgroup",    "cgroup2",
                                        "securityfs", "debugfs",  "tracefs",  "pstore",  "bpf",       "configfs",
                                        "fusectl",  "mqueue",     "hugetlbfs", "binfmt_misc", "autofs", "efivarfs",
                                        "selinuxfs", "rpc_pipefs", "nsfs"};
  for (const char* k : kRemote)
    if (kind == k) return DRIVE_REMOTE;
  if (StartsWith(kind, "fuse.")) return DRIVE_REMOTE;
  for (const char* k : kPseudo)
    if (kind == k) return DRIVE_UNKNOWN;
  if (kind == "iso9660" || kind == "udf") return DRIVE_CDROM;
  return DRIVE_FIXED;
}

}  // namespace

void SetMountsForTesting(const std::vector<std::pair<std::string, std::string>>& mounts) {
  std::lock_guard<std::mutex> lock(g_mountMutex);
  g_testMounts = mounts;
  g_testMountsSet = !mounts.empty();
}

std::string MountKind(const std::string& hostFolder) {
  {
    std::lock_guard<std::mutex> lock(g_mountMutex);
    if (g_testMountsSet) {
      for (const auto& [folder, kind] : g_testMounts)
        if (folder == hostFolder) return kind;
      return {};
    }
  }
  // A mount point lies on another device than its parent (or is the root); only those
  // are looked up in the mount table.
  struct stat self, parent;
  if (stat(hostFolder.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return {};
  if (hostFolder != "/") {
    std::string up = hostFolder.substr(0, hostFolder.find_last_of('/'));
    if (stat(up.empty() ? "/" : up.c_str(), &parent) != 0) return {};
    if (parent.st_dev == self.st_dev && parent.st_ino != self.st_ino) return {};
  }
  return HostMountKind(hostFolder);
}

}  // namespace w32

using namespace w32;

UINT WINAPI GetDriveTypeA(LPCSTR root) {
  std::string r = root ? root : CurrentWindowsDirectory().substr(0, 3);
  if (r.size() < 2 || r[1] != ':') return DRIVE_NO_ROOT_DIR;
  const bool driveOnly = r.size() == 2 || (r.size() == 3 && (r[2] == '\\' || r[2] == '/'));
  std::string driveRoot = DriveHostRoot(r[0]);
  if (driveRoot.empty()) return DRIVE_NO_ROOT_DIR;
  if (driveOnly) {
    std::string kind = MountKind(driveRoot);
    // A drive's root that is no mount point of its own is a folder of a fixed disk.
    return kind.empty() ? DRIVE_FIXED : KindToType(kind);
  }
  // A folder answers only when given with its trailing backslash and mounted on.
  if (r.back() != '\\' && r.back() != '/') return DRIVE_NO_ROOT_DIR;
  std::string host = WindowsToHost(r);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  struct stat st;
  if (host.empty() || lstat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DRIVE_NO_ROOT_DIR;
  std::string kind = MountKind(host);
  return kind.empty() ? DRIVE_NO_ROOT_DIR : KindToType(kind);
}
