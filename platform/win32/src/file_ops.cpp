// Folders, names and attributes, temporary files, drives and volumes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file_internal.h"
#include "win32/file.h"
#include "win32/path.h"

namespace w32 {

// Needs size to exceed the text length, so the terminator fits. "C:\" with size 4 is copied and
// returns 3; with size 3 nothing is written and 4 comes back. For a given buffer, a result below
// size therefore means success, and the callers here test just that.
DWORD CopyOut(const std::string& s, LPSTR buffer, DWORD size) {
  if (!buffer || size <= s.size()) return static_cast<DWORD>(s.size() + 1);
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return static_cast<DWORD>(s.size());
}

namespace {

// Always returns false, so a BOOL function can set the last error and leave in one statement, and
// "ok || Fail(err)" sets it only when ok is false.
bool Fail(DWORD err) {
  SetLastError(err);
  return false;
}

// The host path of a Windows path, failing with ERROR_PATH_NOT_FOUND for unmapped ones.
bool Host(LPCSTR name, std::string* host) {
  if (!name || !*name) return Fail(ERROR_PATH_NOT_FOUND);
  *host = WindowsToHost(name);
  return !host->empty() || Fail(ERROR_PATH_NOT_FOUND);
}

// The host path a new entry of this Windows name gets: its folder resolved, the last
// component exactly as written (so that a rename can change only the case).
std::string HostForNewName(LPCSTR name) {
  // The full path comes first, so that a relative name has a folder to split off. An empty result
  // means the name could not be placed.
  std::string full = FullWindowsPath(name);
  if (full.empty()) return {};
  // "C:\DATA\" becomes "C:\DATA", so that the last backslash stands before the name. A root such
  // as "C:\" is three characters long and keeps its backslash.
  if (full.size() > 3 && full.back() == '\\') full.pop_back();
  size_t sep = full.rfind('\\');
  // For "C:\NOTE.TXT" the separator is at 2, so the folder is the drive root itself. A host root
  // of "/" is dropped before the slash is added, which gives "/NOTE.TXT" and not "//NOTE.TXT".
  if (sep < 3) {
    std::string root = DriveHostRoot(full[0]);
    return root.empty() ? root : (root == "/" ? "" : root) + "/" + full.substr(sep + 1);
  }
  // Only the folder goes through the name lookup. Looking up the whole name could return the
  // spelling of an existing entry, and a rename from "readme" to "README" would lose its new case.
  std::string parent = WindowsToHost(full.substr(0, sep));
  return parent.empty() ? parent : parent + "/" + full.substr(sep + 1);
}

// Copies the contents and then the times and mode from one host file to another. The checks on the
// target come before it is opened, because opening truncates it. CopyFileA uses this directly, and
// MoveFileExA uses it for a move between file systems.
bool CopyHostFile(const std::string& from, const std::string& to, bool failIfExists) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(errno == ENOENT ? MissingError(from) : ErrorFromErrno(errno));
  struct stat st;
  fstat(in, &st);
  struct stat dst;
  if (stat(to.c_str(), &dst) == 0) {
    if (failIfExists) {
      close(in);
      return Fail(ERROR_FILE_EXISTS);
    }
    // The second test inside repeats the first two conditions to tell the causes apart: a folder
    // or read-only target gives access denied, and what remains is a target held open without
    // delete sharing.
    if (S_ISDIR(dst.st_mode) || IsReadOnly(dst) || !MayDelete(to)) {
      close(in);
      return Fail(S_ISDIR(dst.st_mode) || IsReadOnly(dst) ? ERROR_ACCESS_DENIED : ERROR_SHARING_VIOLATION);
    }
    // Two different paths can lead to one file, for instance through a link. Equal device and
    // inode numbers reveal it, and without this test O_TRUNC below would empty the source before
    // it is read.
    if (dst.st_dev == st.st_dev && dst.st_ino == st.st_ino) {
      close(in);
      return Fail(ERROR_SHARING_VIOLATION);
    }
  }
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    // With O_CREAT a missing file is no error, so ENOENT points to a missing folder. The error is
    // taken before close, which may change errno.
    DWORD err = errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
    close(in);
    return Fail(err);
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    // A read broken off by a signal is repeated. After that, 0 is the end of the file and a
    // negative count a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    // A write may take fewer bytes than asked. If 40000 of 65536 are written, the next round sends
    // the remaining 25536 from offset 40000.
    for (ssize_t off = 0; off < n;) {
      ssize_t w = write(out, buf + off, static_cast<size_t>(n - off));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        ok = false;
        break;
      }
      off += w;
    }
    if (!ok) break;
  }
  // Saved here because the calls that follow may overwrite the errno of the failed read or write.
  DWORD err = ok ? ERROR_SUCCESS : ErrorFromErrno(errno);
  // Copies keep the last-write time and the read-only attribute.
  timespec ts[2] = {st.st_atim, st.st_mtim};
  // Set after the last write, since writing would move the last-write time on again.
  futimens(out, ts);
  // The mode is set last and through the open descriptor, so a read-only source does not hinder
  // writing the copy. It also replaces the mode that 0666 and the umask gave a new file.
  fchmod(out, st.st_mode & 07777);
  close(out);
  close(in);
  return ok || Fail(err);
}

}  // namespace
}  // namespace w32

using namespace w32;

DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer) { return CopyOut(CurrentWindowsDirectory(), buffer, size); }

BOOL WINAPI SetCurrentDirectoryA(LPCSTR path) {
  if (!path || !*path) return Fail(ERROR_INVALID_PARAMETER);
  return SetCurrentWindowsDirectory(path);
}

DWORD WINAPI GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart) {
  std::string full = name ? FullWindowsPath(name) : std::string();
  if (full.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  DWORD n = CopyOut(full, buffer, size);
  // With a buffer, n is below size only when the path was copied. A path ending in a backslash,
  // such as "C:\", has no file part and yields nullptr.
  if (filePart && n < size) {
    size_t sep = full.rfind('\\');
    *filePart = sep + 1 < full.size() ? buffer + sep + 1 : nullptr;
  }
  return n;
}

BOOL WINAPI CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  std::string host;
  if (!Host(path, &host)) return FALSE;
  if (mkdir(host.c_str(), 0777) == 0) return TRUE;
  // mkdir makes one level only, so ENOENT means that the parent folder is missing.
  if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
  return Fail(ErrorFromErrno(errno));
}

BOOL WINAPI RemoveDirectoryA(LPCSTR path) {
  std::string host;
  if (!Host(path, &host)) return FALSE;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return Fail(MissingError(host));
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  // The current directory is in use, as on Windows.
  if (NamesEqualNoCase(FullWindowsPath(path), CurrentWindowsDirectory()) ||
      WindowsToHost(CurrentWindowsDirectory()) == host)
    return Fail(ERROR_SHARING_VIOLATION);
  if (rmdir(host.c_str()) == 0) return TRUE;
  // rmdir may report a folder that still has entries as EEXIST, which elsewhere means that a name
  // is taken, so it is translated here.
  return Fail(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno));
}

BOOL WINAPI DeleteFileA(LPCSTR name) {
  std::string host;
  if (!Host(name, &host)) return FALSE;
  struct stat st;
  // lstat looks at a link itself, so a link whose target is gone can still be deleted, and unlink
  // removes the link and leaves the target. The mode of a link says nothing about read-only, hence
  // its exemption below.
  if (lstat(host.c_str(), &st) != 0) return Fail(MissingError(host));
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnly(st))) return Fail(ERROR_ACCESS_DENIED);
  if (!MayDelete(host)) return Fail(ERROR_SHARING_VIOLATION);
  if (unlink(host.c_str()) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

// Moves by rename where possible, and copies then deletes only across file systems. The target is
// looked up twice: as the name to create, with the caller's spelling, and as the entry that
// already answers to that name.
BOOL WINAPI MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  std::string src;
  if (!Host(from, &src)) return FALSE;
  if (!to) return Fail(ERROR_INVALID_PARAMETER);  // deleting at the next boot is not offered
  struct stat sst;
  if (lstat(src.c_str(), &sst) != 0) return Fail(MissingError(src));
  std::string dst = HostForNewName(to);
  if (dst.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  std::string existing = WindowsToHost(to);  // the entry the name already names, if any
  struct stat dstSt;
  bool dstExists = lstat(existing.c_str(), &dstSt) == 0;
  // Changing only the case of a name finds the source itself as the target. That is no collision,
  // so it skips the replace checks and keeps the new spelling in dst.
  bool sameEntry = dstExists && dstSt.st_dev == sst.st_dev && dstSt.st_ino == sst.st_ino;
  if (dstExists && !sameEntry) {
    // A folder never replaces another entry, even with MOVEFILE_REPLACE_EXISTING.
    if (!(flags & MOVEFILE_REPLACE_EXISTING) || S_ISDIR(sst.st_mode)) return Fail(ERROR_ALREADY_EXISTS);
    if (S_ISDIR(dstSt.st_mode) || IsReadOnly(dstSt)) return Fail(ERROR_ACCESS_DENIED);
    if (!MayDelete(existing)) return Fail(ERROR_SHARING_VIOLATION);
    // Replacing must hit the entry under its host spelling. On a case-sensitive host the caller's
    // spelling could create a second file beside it.
    dst = existing;
  }
  if (!MayDelete(src)) return Fail(ERROR_SHARING_VIOLATION);
  if (rename(src.c_str(), dst.c_str()) == 0) return TRUE;
  // rename cannot cross file systems. The source is unlinked only after a complete copy; if that
  // unlink fails, both files remain and the call fails. Folders are not copied.
  if (errno == EXDEV) {
    if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(sst.st_mode)) return Fail(ERROR_NOT_SAME_DEVICE);
    if (!CopyHostFile(src, dst, false)) return FALSE;
    if (unlink(src.c_str()) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
  }
  if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
  return Fail(ErrorFromErrno(errno));
}

// Without MOVEFILE_REPLACE_EXISTING, a different entry at the target fails with
// ERROR_ALREADY_EXISTS.
BOOL WINAPI MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, MOVEFILE_COPY_ALLOWED); }

BOOL WINAPI CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
  std::string src;
  if (!Host(from, &src)) return FALSE;
  struct stat st;
  if (stat(src.c_str(), &st) != 0) return Fail(MissingError(src));
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  std::string dst = WindowsToHost(to ? to : "");
  if (dst.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  return CopyHostFile(src, dst, failIfExists != FALSE);
}

DWORD WINAPI GetFileAttributesA(LPCSTR name) {
  std::string host;
  if (!Host(name, &host)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  // stat follows links, so the answer describes the target, and a link without one counts as
  // missing.
  if (stat(host.c_str(), &st) != 0) {
    SetLastError(MissingError(host));
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(st);
}

BOOL WINAPI GetFileAttributesExA(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (level != GetFileExInfoStandard || !info) return Fail(ERROR_INVALID_PARAMETER);
  std::string host;
  if (!Host(name, &host)) return FALSE;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return Fail(MissingError(host));
  auto* d = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
  d->dwFileAttributes = AttributesOf(st);
  StatTimes(host, st, &d->ftCreationTime, &d->ftLastAccessTime, &d->ftLastWriteTime);
  // Folders report size 0. The size is split into two halves: 5 GiB is 0x140000000, giving high 1
  // and low 0x40000000.
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  d->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  d->nFileSizeLow = static_cast<DWORD>(size);
  return TRUE;
}

BOOL WINAPI SetFileAttributesA(LPCSTR name, DWORD attributes) {
  std::string host;
  if (!Host(name, &host)) return FALSE;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return Fail(MissingError(host));
  if (S_ISDIR(st.st_mode)) return TRUE;  // a folder's read-only flag means nothing to Windows either
  // Only read-only has a host meaning: the write bits. Hidden, system and archive are not kept.
  mode_t mode = st.st_mode & 07777;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else if (IsReadOnly(st)) {
    // umask can be read only by setting it, so it is set to 0 and put back at once. With a umask
    // of 022, a 0444 file becomes 0644; the owner's write bit is added whatever the umask says.
    mode_t mask = umask(0);
    umask(mask);
    mode |= (S_IWUSR | S_IWGRP | S_IWOTH) & ~mask;
    mode |= S_IWUSR;
  }
  if (chmod(host.c_str(), mode) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer) {
  const char* tmp = std::getenv("TMPDIR");
  // An unset and an empty TMPDIR both fall back to /tmp.
  std::string win = HostToWindows(tmp && *tmp ? tmp : "/tmp");
  if (win.back() != '\\') win += '\\';
  return CopyOut(win, buffer, size);
}

UINT WINAPI GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR buffer) {
  if (!path || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string base = path;
  if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
  // At most three characters of the prefix count: "C:\TMP", "setup" and 0x1A2B give
  // "C:\TMP\set1A2B.TMP".
  base += std::string(prefix ? prefix : "").substr(0, 3);
  auto nameFor = [&](UINT n) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", n & 0xFFFF);
    return base + hex + ".TMP";
  };
  // A number given by the caller only forms the name; no file is created or looked for.
  if (unique != 0) {
    std::string name = nameFor(unique);
    // The caller passes no buffer size, so MAX_PATH is the limit, terminator included.
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    std::strcpy(buffer, name.c_str());
    return unique & 0xFFFF;
  }
  UINT start = static_cast<UINT>(getpid() ^ time(nullptr)) & 0xFFFF;
  // Tries the 16-bit numbers once each from start, wrapping around, and skips 0 because a return
  // of 0 means failure.
  for (UINT i = 0; i < 0x10000; ++i) {
    UINT n = (start + i) & 0xFFFF;
    if (n == 0) continue;
    std::string name = nameFor(n);
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    // CREATE_NEW tests and creates in one step, so two callers cannot get the same name. The empty
    // file stays behind to hold it.
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      std::strcpy(buffer, name.c_str());
      return n;
    }
    // Only a taken name is worth another try. For other errors the last error is left as it
    // stands.
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

DWORD WINAPI GetLogicalDrives() {
  DWORD mask = 0;
  // Bit 0 is A, so drives C and Z give 0x02000004.
  for (char d : MappedDrives()) mask |= 1u << (d - 'A');
  return mask;
}

DWORD WINAPI GetLogicalDriveStringsA(DWORD size, LPSTR buffer) {
  std::string drives;  // "C:\\", "Z:\\" ..., each with its terminator
  for (char d : MappedDrives()) drives += std::string(1, d) + ":\\" + '\0';
  const DWORD len = static_cast<DWORD>(drives.size());
  // Two drives take 8 characters, so the buffer needs 9 for the closing terminator.
  if (!buffer || size < len + 1) return len + 1;
  std::memcpy(buffer, drives.c_str(), len + 1);  // and the final terminator
  return len;
}

namespace {
// The drive letter a root names ("C:\", "c:", NULL for the current drive), 0 if none.
char DriveOf(LPCSTR root) {
  std::string r = root ? root : CurrentWindowsDirectory().substr(0, 3);
  // Only a bare root passes; "C:\WINDOWS" is longer than three characters and is refused.
  if (r.size() < 2 || r[1] != ':' || (r.size() > 3) || (r.size() == 3 && r[2] != '\\' && r[2] != '/')) return 0;
  char d = FoldUpper(r[0]);
  return DriveHostRoot(d).empty() ? 0 : d;
}
}  // namespace


BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR dir, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                                PULARGE_INTEGER totalFree) {
  std::string host = WindowsToHost(dir ? dir : CurrentWindowsDirectory().c_str());
  struct statvfs vfs;
  if (host.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  if (statvfs(host.c_str(), &vfs) != 0) return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
  // f_bavail counts the blocks open to ordinary users, while f_bfree below includes those reserved
  // for the superuser. Widening before the multiplication keeps large volumes from overflowing 32
  // bits.
  if (freeToCaller) freeToCaller->QuadPart = static_cast<ULONGLONG>(vfs.f_bavail) * vfs.f_frsize;
  if (total) total->QuadPart = static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize;
  if (totalFree) totalFree->QuadPart = static_cast<ULONGLONG>(vfs.f_bfree) * vfs.f_frsize;
  return TRUE;
}

BOOL WINAPI GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                              LPDWORD freeClusters, LPDWORD totalClusters) {
  char d = DriveOf(root);
  if (!d) return Fail(ERROR_PATH_NOT_FOUND);
  struct statvfs vfs;
  if (statvfs(DriveHostRoot(d).c_str(), &vfs) != 0) return Fail(ErrorFromErrno(errno));
  // A cluster is the host's block, but at least one sector: 4096-byte blocks give 8 sectors per
  // cluster.
  const uint64_t sector = 512, cluster = vfs.f_frsize >= sector ? vfs.f_frsize : sector;
  auto clusters = [&](uint64_t blocks) {
    uint64_t n = blocks * vfs.f_frsize / cluster;
    // A count too large for a DWORD is held at the maximum instead of wrapping to a small number.
    return static_cast<DWORD>(n > 0xFFFFFFFFu ? 0xFFFFFFFFu : n);
  };
  if (sectorsPerCluster) *sectorsPerCluster = static_cast<DWORD>(cluster / sector);
  if (bytesPerSector) *bytesPerSector = static_cast<DWORD>(sector);
  if (freeClusters) *freeClusters = clusters(vfs.f_bavail);
  if (totalClusters) *totalClusters = clusters(vfs.f_blocks);
  return TRUE;
}

BOOL WINAPI GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serial,
                                  LPDWORD maxComponentLength, LPDWORD fsFlags, LPSTR fsName, DWORD fsNameSize) {
  char d = DriveOf(root);
  if (!d) return Fail(ERROR_PATH_NOT_FOUND);
  // Fixed per drive, so that what the suite derives from a serial stays the same.
  const DWORD kSerial = d == 'C' ? 0x4B52C001u : 0x4B525A01u;
  const std::string label = d == 'C' ? "KRT32" : "HOST";
  if (volumeName && volumeNameSize) {
    // The label is never cut: "KRT32" needs a size of at least 6.
    if (volumeNameSize <= label.size()) return Fail(ERROR_BAD_LENGTH);
    std::strcpy(volumeName, label.c_str());
  }
  if (fsName && fsNameSize) {
    if (fsNameSize <= 4) return Fail(ERROR_BAD_LENGTH);
    std::strcpy(fsName, "NTFS");
  }
  if (serial) *serial = kSerial;
  if (maxComponentLength) *maxComponentLength = 255;
  if (fsFlags) *fsFlags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
  return TRUE;
}

namespace {
UINT SystemFolder(const char* win, LPSTR buffer, UINT size) {
  size_t i = 3;
  // Created on demand, one level at a time.
  std::string w = win;
  // Starts behind "C:\". For "C:\WINDOWS\SYSTEM32" the first round makes "C:\WINDOWS" and the
  // second the whole path. The result of mkdir is ignored, as the folder usually exists already.
  while (i <= w.size()) {
    size_t j = w.find('\\', i);
    if (j == std::string::npos) j = w.size();
    std::string h = WindowsToHost(w.substr(0, j));
    mkdir(h.c_str(), 0777);
    i = j + 1;
  }
  return CopyOut(win, buffer, size);
}
}  // namespace

UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size) { return SystemFolder("C:\\WINDOWS", buffer, size); }

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
  return SystemFolder("C:\\WINDOWS\\SYSTEM32", buffer, size);
}

DWORD WINAPI SearchPathA(LPCSTR path, LPCSTR file, LPCSTR extension, DWORD size, LPSTR buffer, LPSTR* filePart) {
  if (!file || !*file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name = file;
  size_t sep = name.find_last_of("\\/");
  // The search for a dot starts at the last separator, so the dot in "v1.2\tool" belongs to the
  // folder and the extension is still added.
  if (extension && name.find('.', sep == std::string::npos ? 0 : sep) == std::string::npos) name += extension;
  std::vector<std::string> dirs;
  bool hasDir = sep != std::string::npos || (name.size() > 1 && name[1] == ':');
  if (hasDir) {
    // An empty folder stands for the name as given, so a name with its own folder or drive is
    // tried once and path is ignored.
    dirs.push_back("");
  } else if (path) {
    std::string p = path;
    for (size_t i = 0; i <= p.size();) {
      size_t j = p.find(';', i);
      if (j == std::string::npos) j = p.size();
      // Empty parts, as in "C:\A;;C:\B", are skipped, because an empty folder would mean the bare
      // name in the loop below.
      if (j > i) dirs.push_back(p.substr(i, j - i));
      i = j + 1;
    }
  } else {
    char sys[MAX_PATH], win[MAX_PATH];
    GetSystemDirectoryA(sys, MAX_PATH);
    GetWindowsDirectoryA(win, MAX_PATH);
    // The first match wins, so the current folder comes before the system and Windows folders.
    dirs = {CurrentWindowsDirectory(), sys, win};
  }
  for (const std::string& d : dirs) {
    std::string cand = d.empty() ? name : (d.back() == '\\' || d.back() == '/' ? d : d + "\\") + name;
    std::string host = WindowsToHost(cand);
    struct stat st;
    if (host.empty() || stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    std::string full = FullWindowsPath(cand);
    DWORD n = CopyOut(full, buffer, size);
    if (filePart && n < size) *filePart = buffer + full.rfind('\\') + 1;
    return n;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return 0;
}
