// The C runtime's file functions over Windows paths. A stream is a host FILE* made with
// fopencookie; the cookie does the text-mode translation and keeps positions in the
// file's bytes. The host stream is unbuffered so that ftell and fseek reach the cookie
// directly; the cookie buffers reads itself and writes through at once, so fflush has
// nothing left to do.
#define KRT32_HOST_CRT
#include "win32/crt_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file_internal.h"
#include "win32/file.h"
#include "win32/path.h"

namespace w32 {
namespace {

constexpr char kCtrlZ = 0x1A;

struct Stream {
  int fd = -1;
  bool text = true;
  bool append = false;  // every write goes to the end
  bool sawCtrlZ = false;
  int readError = 0;  // errno of a failed read, reported once what came before it is delivered
  char buf[4096];
  size_t pos = 0, len = 0;  // raw bytes read ahead and not yet delivered: buf[pos, len)

  // Makes at least `want` raw bytes available from pos; false at the end of the file or
  // when the read fails (readError set).
  bool Fill(size_t want) {
    if (len - pos >= want) return true;
    std::memmove(buf, buf + pos, len - pos);
    len -= pos;
    pos = 0;
    while (len < want) {
      ssize_t n = read(fd, buf + len, sizeof buf - len);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) readError = errno;
      if (n <= 0) return false;
      len += static_cast<size_t>(n);
    }
    return true;
  }
  // Gives the read-ahead back to the descriptor, before a write or a seek.
  void DropReadAhead() {
    if (len > pos) lseek(fd, -static_cast<off_t>(len - pos), SEEK_CUR);
    pos = len = 0;
  }
};

ssize_t StreamRead(void* cookie, char* out, size_t size) {
  auto* s = static_cast<Stream*>(cookie);
  size_t done = 0;
  if (!s->text) {
    size_t have = s->len - s->pos;
    if (have) {
      done = have < size ? have : size;
      std::memcpy(out, s->buf + s->pos, done);
      s->pos += done;
      return static_cast<ssize_t>(done);
    }
    for (;;) {
      ssize_t n = read(s->fd, out, size);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }
  while (done < size && !s->sawCtrlZ && !s->readError) {
    if (!s->Fill(1)) break;
    char c = s->buf[s->pos];
    if (c == kCtrlZ) {
      s->sawCtrlZ = true;  // the position stays on the Ctrl-Z
      break;
    }
    if (c == '\r') {
      if (s->Fill(2) && s->buf[s->pos + 1] == '\n') {
        out[done++] = '\n';
        s->pos += 2;
        continue;
      }
    }
    out[done++] = c;
    s->pos += 1;
  }
  // A failed read is an error, not the end of the file: the stream's error flag is set
  // once the bytes read before it are delivered.
  if (done == 0 && s->readError) {
    errno = s->readError;
    s->readError = 0;
    return -1;
  }
  return static_cast<ssize_t>(done);
}

ssize_t WriteAll(int fd, const char* p, size_t n) {
  size_t off = 0;
  while (off < n) {
    ssize_t w = write(fd, p + off, n - off);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return -1;
    off += static_cast<size_t>(w);
  }
  return static_cast<ssize_t>(n);
}

ssize_t StreamWrite(void* cookie, const char* data, size_t size) {
  auto* s = static_cast<Stream*>(cookie);
  s->DropReadAhead();
  s->sawCtrlZ = false;
  if (s->append) lseek(s->fd, 0, SEEK_END);
  if (!s->text) return WriteAll(s->fd, data, size);
  std::string raw;
  raw.reserve(size + size / 8 + 1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') raw += '\r';
    raw += data[i];
  }
  return WriteAll(s->fd, raw.data(), raw.size()) < 0 ? -1 : static_cast<ssize_t>(size);
}

int StreamSeek(void* cookie, off64_t* offset, int whence) {
  auto* s = static_cast<Stream*>(cookie);
  off_t target;
  if (whence == SEEK_CUR) {
    off_t here = lseek(s->fd, 0, SEEK_CUR);
    if (here < 0) return -1;
    target = here - static_cast<off_t>(s->len - s->pos) + *offset;
    if (*offset == 0) {  // ftell: the read-ahead stays
      *offset = target;
      return 0;
    }
    whence = SEEK_SET;
  } else {
    target = *offset;
  }
  s->pos = s->len = 0;
  s->sawCtrlZ = false;
  s->readError = 0;
  off_t r = lseek(s->fd, target, whence);
  if (r < 0) return -1;
  *offset = r;
  return 0;
}

int StreamClose(void* cookie) {
  auto* s = static_cast<Stream*>(cookie);
  UnregisterShare(s);
  int r = close(s->fd);
  delete s;
  return r;
}

int ErrnoFromError(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CURRENT_DIRECTORY: return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY: return ENOMEM;
    default: return EINVAL;
  }
}

// -1 with errno set from the last Win32 error, for the functions that report by errno.
int FailErrno() {
  errno = ErrnoFromError(GetLastError());
  return -1;
}

int32_t UnixSeconds(const FILETIME& ft) {
  int64_t s, ns;
  UnixFromFileTime(ft, &s, &ns);
  return static_cast<int32_t>(s);
}

}  // namespace
}  // namespace w32

using namespace w32;

namespace w32 {
namespace {

struct Mode {
  bool read = false, write = false, plus = false, text = true, append = false, truncate = false;
  char kind = 0;
};

bool ParseMode(const char* mode, Mode* m) {
  if (!mode) return false;
  m->kind = mode[0];
  switch (mode[0]) {
    case 'r': m->read = true; break;
    case 'w': m->write = m->truncate = true; break;
    case 'a': m->write = m->append = true; break;
    default: return false;
  }
  for (const char* p = mode + 1; *p && *p != ','; ++p) {
    if (*p == '+') m->plus = true;
    else if (*p == 'b') m->text = false;
    else if (*p == 't') m->text = true;
  }
  if (m->plus) m->read = m->write = true;
  return true;
}

FILE* StreamOver(Stream* s, const Mode& m) {
  const char* hostMode = m.kind == 'r' ? (m.plus ? "r+" : "r") : m.kind == 'w' ? (m.plus ? "w+" : "w") : (m.plus ? "a+" : "a");
  cookie_io_functions_t io = {StreamRead, StreamWrite, StreamSeek, StreamClose};
  FILE* f = fopencookie(s, hostMode, io);
  if (!f) {
    StreamClose(s);
    errno = ENOMEM;
    return nullptr;
  }
  setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

}  // namespace
}  // namespace w32

FILE* w32_fdopen(int fd, const char* mode) {
  w32::Mode m;
  if (fd < 0 || !w32::ParseMode(mode, &m)) {
    errno = EINVAL;
    return nullptr;
  }
  auto* s = new Stream;
  s->fd = fd;
  s->text = m.text;
  s->append = m.append;
  return StreamOver(s, m);
}

FILE* w32_fopen(const char* path, const char* mode) {
  Mode m;
  if (!path || !ParseMode(mode, &m)) {
    errno = EINVAL;
    return nullptr;
  }
  std::string host = *path ? WindowsToHost(path) : std::string();
  if (host.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  struct stat st;
  bool exists = stat(host.c_str(), &st) == 0;
  if (exists && (S_ISDIR(st.st_mode) || (m.write && IsReadOnly(st)))) {
    errno = EACCES;
    return nullptr;
  }
  if (!exists && m.kind == 'r') {
    errno = ENOENT;
    return nullptr;
  }
  int oflags = O_CLOEXEC | (m.read && m.write ? O_RDWR : m.write ? O_WRONLY : O_RDONLY);
  if (m.kind != 'r') oflags |= O_CREAT;
  int fd = open(host.c_str(), oflags, 0666);
  if (fd < 0) return nullptr;
  fstat(fd, &st);
  auto* s = new Stream;
  s->fd = fd;
  s->text = m.text;
  s->append = m.append;
  // The runtime opens with FILE_SHARE_READ | FILE_SHARE_WRITE.
  DWORD access = (m.read ? FILE_READ_DATA : 0) | (m.write ? FILE_WRITE_DATA : 0);
  if (!RegisterShare(st, access, FILE_SHARE_READ | FILE_SHARE_WRITE, s)) {
    close(fd);
    delete s;
    errno = EACCES;
    return nullptr;
  }
  if (m.truncate && ftruncate(fd, 0) != 0) {
    StreamClose(s);
    return nullptr;
  }
  // "a+" in text mode drops a Ctrl-Z that ends the file, so that appended text is read.
  if (m.text && m.append && m.plus && st.st_size > 0) {
    char last;
    if (pread(fd, &last, 1, st.st_size - 1) == 1 && last == kCtrlZ && ftruncate(fd, st.st_size - 1) != 0) {
      StreamClose(s);
      return nullptr;
    }
  }
  return StreamOver(s, m);
}

int w32_remove(const char* path) { return DeleteFileA(path) ? 0 : FailErrno(); }

int w32_rename(const char* from, const char* to) {
  if (MoveFileExA(from, to, MOVEFILE_COPY_ALLOWED)) return 0;
  DWORD err = GetLastError();
  errno = err == ERROR_ALREADY_EXISTS ? EACCES : ErrnoFromError(err);
  return -1;
}

int _access(const char* path, int mode) {
  DWORD attr = GetFileAttributesA(path);
  if (attr == INVALID_FILE_ATTRIBUTES) return FailErrno();
  if ((mode & 2) && (attr & FILE_ATTRIBUTE_READONLY) && !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
    errno = EACCES;
    return -1;
  }
  return 0;
}

int _stat(const char* path, struct _stat* out) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  std::string full = path ? FullWindowsPath(path) : std::string();
  // The runtime refuses a trailing separator except at a drive's root.
  size_t n = path ? std::strlen(path) : 0;
  if (full.empty() || (n > 0 && (path[n - 1] == '\\' || path[n - 1] == '/') && full.size() > 3) ||
      !GetFileAttributesExA(path, GetFileExInfoStandard, &d)) {
    errno = ENOENT;
    return -1;
  }
  std::memset(out, 0, sizeof *out);
  uint16_t perm = _S_IREAD;
  bool dir = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (dir || !(d.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) perm |= _S_IWRITE;
  const char* dot = std::strrchr(full.c_str(), '.');
  if (dir || (dot && (NamesEqualNoCase(dot, ".exe") || NamesEqualNoCase(dot, ".com") ||
                      NamesEqualNoCase(dot, ".bat") || NamesEqualNoCase(dot, ".cmd"))))
    perm |= _S_IEXEC;
  out->st_mode = static_cast<uint16_t>((dir ? _S_IFDIR : _S_IFREG) | perm | (perm >> 3) | (perm >> 6));
  out->st_dev = out->st_rdev = static_cast<uint32_t>(FoldUpper(full[0]) - 'A');
  out->st_nlink = 1;
  out->st_size = static_cast<int32_t>(d.nFileSizeLow);
  out->st_atim.tv_sec = UnixSeconds(d.ftLastAccessTime);
  out->st_mtim.tv_sec = UnixSeconds(d.ftLastWriteTime);
  out->st_ctim.tv_sec = UnixSeconds(d.ftCreationTime);
  return 0;
}

namespace {
void FromFindData(const WIN32_FIND_DATAA& fd, struct _finddata_t* out) {
  out->attrib = fd.dwFileAttributes & (_A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_SUBDIR | _A_ARCH);
  out->time_create = UnixSeconds(fd.ftCreationTime);
  out->time_access = UnixSeconds(fd.ftLastAccessTime);
  out->time_write = UnixSeconds(fd.ftLastWriteTime);
  out->size = fd.nFileSizeLow;
  std::memcpy(out->name, fd.cFileName, sizeof out->name);
}
}  // namespace

intptr_t _findfirst(const char* pattern, struct _finddata_t* data) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern, &fd);
  if (h == INVALID_HANDLE_VALUE) {
    errno = ENOENT;
    return -1;
  }
  FromFindData(fd, data);
  return reinterpret_cast<intptr_t>(h);
}

int _findnext(intptr_t handle, struct _finddata_t* data) {
  WIN32_FIND_DATAA fd;
  if (!FindNextFileA(reinterpret_cast<HANDLE>(handle), &fd)) {
    errno = ENOENT;
    return -1;
  }
  FromFindData(fd, data);
  return 0;
}

int _findclose(intptr_t handle) {
  if (!FindClose(reinterpret_cast<HANDLE>(handle))) {
    errno = ENOENT;
    return -1;
  }
  return 0;
}

int _mkdir(const char* path) { return CreateDirectoryA(path, nullptr) ? 0 : FailErrno(); }
int _rmdir(const char* path) { return RemoveDirectoryA(path) ? 0 : FailErrno(); }
int _unlink(const char* path) { return DeleteFileA(path) ? 0 : FailErrno(); }
int _chdir(const char* path) { return SetCurrentDirectoryA(path) ? 0 : FailErrno(); }

int _chdrive(int drive) {
  if (drive < 1 || drive > 26 || DriveHostRoot(char('A' + drive - 1)).empty()) {
    errno = EACCES;
    return -1;
  }
  if (_getdrive() == drive) return 0;
  const char root[] = {char('A' + drive - 1), ':', '\\', '\0'};
  return SetCurrentDirectoryA(root) ? 0 : -1;
}

int _getdrive() {
  std::string cwd = CurrentWindowsDirectory();
  return cwd.size() >= 2 && cwd[1] == ':' ? FoldUpper(cwd[0]) - 'A' + 1 : 0;
}

char* _getcwd(char* buffer, int size) {
  std::string cwd = CurrentWindowsDirectory();
  if (!buffer) {
    size_t n = size > 0 && static_cast<size_t>(size) > cwd.size() ? static_cast<size_t>(size) : cwd.size() + 1;
    buffer = static_cast<char*>(std::malloc(n));
    if (!buffer) {
      errno = ENOMEM;
      return nullptr;
    }
  } else if (size <= 0 || static_cast<size_t>(size) <= cwd.size()) {
    errno = ERANGE;
    return nullptr;
  }
  std::memcpy(buffer, cwd.c_str(), cwd.size() + 1);
  return buffer;
}

char* _fullpath(char* buffer, const char* path, size_t size) {
  std::string full = FullWindowsPath(path && *path ? path : ".");
  if (full.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  if (!buffer) {
    buffer = static_cast<char*>(std::malloc(full.size() + 1 > MAX_PATH ? full.size() + 1 : MAX_PATH));
    if (!buffer) {
      errno = ENOMEM;
      return nullptr;
    }
  } else if (size <= full.size()) {
    errno = ERANGE;
    return nullptr;
  }
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  return buffer;
}
