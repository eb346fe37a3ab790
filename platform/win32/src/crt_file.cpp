// The C runtime's file functions over Windows paths. A stream is a host FILE* made with
// fopencookie and buffered as the runtime buffers (4096 bytes); the cookie does the
// text-mode translation as it fills that buffer and keeps positions in the file's bytes.
//
// The host's buffer holds translated characters, so the host cannot turn a count of them
// into a position: fseek, ftell, rewind, fgetpos and fsetpos on these streams come here
// (crt_file.h names them). A seek empties the buffer and reads the file again from the new
// position; the cookie remembers which characters of the last fill came from CR LF, so
// that the position of the next unread character is exact.
#define KRT32_HOST_CRT
#include "win32/crt_file.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "file_internal.h"
#include "win32/file.h"
#include "win32/path.h"

namespace w32 {
namespace {

constexpr char kCtrlZ = 0x1A;
constexpr size_t kBufferSize = 4096;  // the runtime's stream buffer

// The characters of the host's buffer not yet taken: the rest of the last fill, and those
// pushed back by ungetc. The host keeps a character pushed back that differs from the one
// before it in an area of its own, leaving the rest of the fill between its save pointers.
struct Unread {
  size_t fill = 0, pushed = 0;
};

Unread UnreadOf(const FILE* f) {
  bool apart = f->_IO_read_ptr < f->_IO_buf_base || f->_IO_read_ptr > f->_IO_buf_end;
  if (apart)
    return {static_cast<size_t>(f->_IO_save_end - f->_IO_save_base), static_cast<size_t>(f->_IO_read_end - f->_IO_read_ptr)};
  return {static_cast<size_t>(f->_IO_read_end - f->_IO_read_ptr), 0};
}

struct Stream {
  int fd = -1;
  FILE* file = nullptr;
  bool text = true;
  bool append = false;  // every write goes to the end
  bool sawCtrlZ = false;
  int readError = 0;  // errno of a failed read, reported once what came before it is delivered
  // The last fill: how many characters it gave, and at which of them a CR LF became "\n".
  // The descriptor stands at the file byte after the fill's last character.
  size_t filled = 0;
  std::vector<uint32_t> fromCrLf;
  char raw[kBufferSize + 1];  // one more for the byte after a CR
  std::string out;  // a write's translated bytes

  // The file position of the character `unread` characters before the end of the last fill.
  off_t PositionBefore(off_t end, size_t unread) const {
    if (unread > filled) return end - static_cast<off_t>(unread);
    size_t first = filled - unread;
    size_t pairs = 0;
    for (auto it = fromCrLf.rbegin(); it != fromCrLf.rend() && *it >= first; ++it) ++pairs;
    return end - static_cast<off_t>(unread + pairs);
  }
  void Forget() {
    filled = 0;
    fromCrLf.clear();
  }
  // Moves the descriptor; what was read or seen before counts no more.
  off_t MoveTo(off_t target, int whence) {
    Forget();
    sawCtrlZ = false;
    readError = 0;
    return lseek(fd, target, whence);
  }
};

ssize_t ReadSome(int fd, char* to, size_t n, int* error) {
  for (;;) {
    ssize_t got = read(fd, to, n);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) *error = errno;
    return got;
  }
}

// Fills the host's buffer: one read of the file a call, translated. A CR at the end of
// what was read waits for the next byte; a byte read beyond what was delivered is given
// back, so that the descriptor always stands where the delivered characters end.
ssize_t StreamRead(void* cookie, char* to, size_t size) {
  auto* s = static_cast<Stream*>(cookie);
  s->file->_offset = -1;  // the host counts characters, not bytes: it must ask for positions
  s->Forget();
  if (s->readError) {
    errno = s->readError;
    s->readError = 0;
    return -1;
  }
  if (!s->text) {
    ssize_t n = ReadSome(s->fd, to, size, &s->readError);
    if (n < 0) s->readError = 0;
    else s->filled = static_cast<size_t>(n);
    return n;
  }
  if (s->sawCtrlZ || size == 0) return 0;
  size_t want = size < kBufferSize ? size : kBufferSize;
  ssize_t n = ReadSome(s->fd, s->raw, want, &s->readError);
  if (n <= 0) {
    if (n < 0) s->readError = 0;
    return n;
  }
  size_t len = static_cast<size_t>(n), pos = 0, done = 0;
  while (pos < len) {
    char c = s->raw[pos];
    if (c == kCtrlZ) {
      s->sawCtrlZ = true;  // the position stays on the Ctrl-Z
      break;
    }
    if (c == '\r') {
      if (pos + 1 == len) {  // the byte after it decides; the buffer has room for one
        ssize_t more = ReadSome(s->fd, s->raw + len, 1, &s->readError);
        if (more > 0) ++len;
      }
      if (pos + 1 < len && s->raw[pos + 1] == '\n') {
        s->fromCrLf.push_back(static_cast<uint32_t>(done));
        to[done++] = '\n';
        pos += 2;
        continue;
      }
    }
    to[done++] = c;
    ++pos;
  }
  if (pos < len) lseek(s->fd, -static_cast<off_t>(len - pos), SEEK_CUR);
  s->filled = done;
  // A failed read is an error, not the end of the file: the stream's error flag is set
  // once the bytes read before it are delivered (at the next call).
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
  s->file->_offset = -1;
  s->Forget();
  s->sawCtrlZ = false;
  if (s->append) lseek(s->fd, 0, SEEK_END);
  if (!s->text) return WriteAll(s->fd, data, size);
  s->out.clear();
  s->out.reserve(size + size / 8 + 1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') s->out += '\r';
    s->out += data[i];
  }
  return WriteAll(s->fd, s->out.data(), s->out.size()) < 0 ? -1 : static_cast<ssize_t>(size);
}

// The host's own seeks: it asks the position (offset 0: the file position of the end of
// the last fill, less the unread characters that it will subtract itself), or, on fflush
// or on turning from reading to writing, gives back its unread characters as a negative
// offset in characters of the last fill.
int StreamSeek(void* cookie, off64_t* offset, int whence) {
  auto* s = static_cast<Stream*>(cookie);
  s->file->_offset = -1;
  off_t target = *offset;
  if (whence == SEEK_CUR) {
    off_t here = lseek(s->fd, 0, SEEK_CUR);
    if (here < 0) return -1;
    if (*offset == 0) {
      Unread u = UnreadOf(s->file);
      *offset = s->PositionBefore(here, u.fill) + static_cast<off_t>(u.fill);
      return 0;
    }
    if (*offset < 0 && static_cast<size_t>(-*offset) <= s->filled)
      target = s->PositionBefore(here, static_cast<size_t>(-*offset));
    else
      target = here + *offset;
    whence = SEEK_SET;
  }
  off_t r = s->MoveTo(target, whence);
  if (r < 0) return -1;
  *offset = r;
  return 0;
}

std::mutex streamsLock;
std::unordered_map<const FILE*, Stream*>& Streams() {
  static auto* streams = new std::unordered_map<const FILE*, Stream*>;
  return *streams;
}

Stream* StreamOf(const FILE* f) {
  std::lock_guard lock(streamsLock);
  auto it = Streams().find(f);
  return it == Streams().end() ? nullptr : it->second;
}

int StreamClose(void* cookie) {
  auto* s = static_cast<Stream*>(cookie);
  if (s->file) {
    std::lock_guard lock(streamsLock);
    Streams().erase(s->file);
  }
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
  s->file = f;
  setvbuf(f, nullptr, _IOFBF, kBufferSize);
  std::lock_guard lock(streamsLock);
  Streams()[f] = s;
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

namespace w32 {
namespace {

// The host's flush of what was written and its position, our streams counted in bytes.
int64_t TellLocked(FILE* f) {
  if (__fpending(f) > 0 && fflush_unlocked(f) != 0) return -1;
  return ftello(f);
}

int SeekLocked(FILE* f, Stream* s, int64_t offset, int whence) {
  if (__fpending(f) > 0 && fflush_unlocked(f) != 0) return -1;
  if (whence == SEEK_CUR) {
    int64_t here = ftello(f);
    if (here < 0) return -1;
    offset += here;
    whence = SEEK_SET;
  }
  if ((whence != SEEK_SET && whence != SEEK_END) || (whence == SEEK_SET && offset < 0)) {
    errno = EINVAL;
    return -1;
  }
  __fpurge(f);  // the unread characters and those pushed back
  f->_IO_read_base = f->_IO_read_ptr = f->_IO_read_end;
  if (s->MoveTo(offset, whence) < 0) return -1;
  f->_flags &= ~_IO_EOF_SEEN;
  return 0;
}

}  // namespace
}  // namespace w32

int w32_fseek(FILE* f, long offset, int whence) {
  Stream* s = StreamOf(f);
  if (!s) return fseek(f, offset, whence);
  flockfile(f);
  int r = SeekLocked(f, s, offset, whence);
  funlockfile(f);
  return r;
}

long w32_ftell(FILE* f) {
  if (!StreamOf(f)) return ftell(f);
  flockfile(f);
  int64_t r = TellLocked(f);
  funlockfile(f);
  return static_cast<long>(r);
}

void w32_rewind(FILE* f) {
  Stream* s = StreamOf(f);
  if (!s) return rewind(f);
  flockfile(f);
  SeekLocked(f, s, 0, SEEK_SET);
  clearerr_unlocked(f);
  funlockfile(f);
}

int w32_fgetpos(FILE* f, fpos_t* pos) {
  if (!StreamOf(f)) return fgetpos(f, pos);
  flockfile(f);
  int64_t r = TellLocked(f);
  funlockfile(f);
  if (r < 0) return -1;
  std::memset(pos, 0, sizeof *pos);
  pos->__pos = r;
  return 0;
}

int w32_fsetpos(FILE* f, const fpos_t* pos) {
  Stream* s = StreamOf(f);
  if (!s) return fsetpos(f, pos);
  flockfile(f);
  int r = SeekLocked(f, s, pos->__pos, SEEK_SET);
  funlockfile(f);
  return r;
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
