// Files through handles: CreateFile and the calls on an open file.
#include "win32/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "file_internal.h"
#include "serial_internal.h"
#include "win32/serial_io.h"
#include "win32/path.h"
#include "win32/serial.h"

namespace w32 {

namespace {

// Open handles per host file, for the sharing rules.
struct ShareEntry {
  // Device and inode identify the file, so different paths or hard links to it meet in the same
  // rules.
  dev_t dev;
  ino_t ino;
  DWORD access;  // FILE_READ_DATA / FILE_WRITE_DATA / DELETE bits
  DWORD share;
  // The address of the FileObject, used only as a key to find the entry again.
  const void* owner;
};
// Guards g_shares. RegisterShare checks and adds under one lock, so two conflicting opens cannot
// both pass.
std::mutex g_shareMutex;
std::vector<ShareEntry> g_shares;

constexpr DWORD kRead = FILE_READ_DATA, kWrite = FILE_WRITE_DATA, kDelete = DELETE;

// Reduces generic and specific rights to the three bits that the sharing rules and FileObject
// test. Appending counts as writing. Rights that map to none of them give 0, which conflicts with
// no share mode but allows neither Read nor Write.
DWORD NormalizeAccess(DWORD access) {
  DWORD out = 0;
  if (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) out |= kRead;
  if (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) out |= kWrite;
  if (access & (GENERIC_ALL | DELETE)) out |= kDelete;
  return out;
}

// Each side's access must be allowed by the other's share mode. If the first handle reads and
// shares only reading, a second that wants to write is refused, however much it shares itself.
bool Compatible(DWORD accessA, DWORD shareA, DWORD accessB, DWORD shareB) {
  auto allows = [](DWORD access, DWORD share) {
    return (!(access & kRead) || (share & FILE_SHARE_READ)) && (!(access & kWrite) || (share & FILE_SHARE_WRITE)) &&
           (!(access & kDelete) || (share & FILE_SHARE_DELETE));
  };
  return allows(accessA, shareB) && allows(accessB, shareA);
}

// Owns the descriptor and the file's share entry. Lookups hand out shared pointers, so the
// descriptor stays open until the last user lets go, even if the handle is closed during a call.
class FileObject final : public IoObject {
 public:
  FileObject(int fd, DWORD access, std::string host, bool deleteOnClose)
      : fd_(fd), access_(access), host_(std::move(host)), deleteOnClose_(deleteOnClose) {}
  ~FileObject() override {
    // An object that was never registered finds no entry here, and nothing is removed.
    UnregisterShare(this);
    if (deleteOnClose_) unlink(host_.c_str());
    close(fd_);
  }
  DWORD Read(void* buffer, DWORD count, DWORD* done) override {
    *done = 0;
    if (!(access_ & kRead)) return ERROR_ACCESS_DENIED;
    auto* p = static_cast<char*>(buffer);
    // Goes on after short reads until count is reached or the file ends. With 30 bytes left, a
    // read of 100 succeeds with 30, and the next succeeds with 0, which is how callers see the
    // end. After an error, done still tells what was read before it.
    while (*done < count) {
      ssize_t n = read(fd_, p + *done, count - *done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return ErrorFromErrno(errno);
      }
      if (n == 0) break;
      *done += static_cast<DWORD>(n);
    }
    return ERROR_SUCCESS;
  }
  DWORD Write(const void* buffer, DWORD count, DWORD* done) override {
    *done = 0;
    if (!(access_ & kWrite)) return ERROR_ACCESS_DENIED;
    auto* p = static_cast<const char*>(buffer);
    // A short write is continued from where it stopped, so success means that all count bytes were
    // taken.
    while (*done < count) {
      ssize_t n = write(fd_, p + *done, count - *done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return ErrorFromErrno(errno);
      }
      *done += static_cast<DWORD>(n);
    }
    return ERROR_SUCCESS;
  }
  DWORD Flush() override {
    if (!(access_ & kWrite)) return ERROR_ACCESS_DENIED;
    return fsync(fd_) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno);
  }
  int fd() const { return fd_; }
  DWORD access() const { return access_; }

 private:
  int fd_;
  DWORD access_;
  std::string host_;
  bool deleteOnClose_;
};

// For calls that work only on files: sets the last error itself, so callers just return their
// failure value.
std::shared_ptr<FileObject> LookupFile(HANDLE h) {
  auto f = LookupHandle<FileObject>(h);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

}  // namespace

// Checks the wanted access against every open handle of the file in this process and, if none
// conflicts, records it. With a null owner it only asks and leaves no entry behind.
bool RegisterShare(const struct stat& st, DWORD access, DWORD share, const void* owner) {
  std::lock_guard<std::mutex> lock(g_shareMutex);
  for (const ShareEntry& e : g_shares)
    if (e.dev == st.st_dev && e.ino == st.st_ino && !Compatible(e.access, e.share, access, share)) return false;
  if (owner) g_shares.push_back({st.st_dev, st.st_ino, access, share, owner});
  return true;
}

void UnregisterShare(const void* owner) {
  std::lock_guard<std::mutex> lock(g_shareMutex);
  for (auto it = g_shares.begin(); it != g_shares.end(); ++it)
    if (it->owner == owner) {
      // An owner has at most one entry, and erase invalidates the iterator, so the loop ends here.
      g_shares.erase(it);
      return;
    }
}

bool MayDelete(const std::string& host) {
  struct stat st;
  // A missing file has no handle to conflict with; the caller's own attempt to delete it will find
  // the error.
  if (stat(host.c_str(), &st) != 0) return true;
  // Shares everything, so only a handle opened without FILE_SHARE_DELETE can say no.
  return RegisterShare(st, kDelete, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr);
}

bool IsReadOnly(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// Tells a missing file from a missing folder: for "/a/b/c.txt" the answer is ERROR_FILE_NOT_FOUND
// if "/a/b" is a folder, otherwise ERROR_PATH_NOT_FOUND.
DWORD MissingError(const std::string& host) {
  if (host.empty()) return ERROR_PATH_NOT_FOUND;
  size_t slash = host.rfind('/');
  std::string parent = slash == 0 ? "/" : host.substr(0, slash);
  struct stat st;
  if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  return ERROR_FILE_NOT_FOUND;
}

// Folders are not reported as read-only, whatever their mode bits.
DWORD AttributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  return FILE_ATTRIBUTE_ARCHIVE | (IsReadOnly(st) ? FILE_ATTRIBUTE_READONLY : 0);
}

// A FILETIME counts steps of 100 ns since 1601, so the Unix time 0 becomes 116444736000000000.
// What is left below 100 ns is dropped: 250 ns adds 2.
FILETIME FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
  constexpr int64_t kEpochDelta = 11644473600LL;  // seconds from 1601 to 1970
  uint64_t t = static_cast<uint64_t>((seconds + kEpochDelta) * 10000000LL + nanoseconds / 100);
  return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

// The remainder is taken before the epoch is shifted, so nanoseconds stay between 0 and 999999900
// even for times before 1970, where seconds are negative.
void UnixFromFileTime(const FILETIME& ft, int64_t* seconds, int64_t* nanoseconds) {
  constexpr int64_t kEpochDelta = 11644473600LL;
  uint64_t t = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  *seconds = static_cast<int64_t>(t / 10000000ULL) - kEpochDelta;
  *nanoseconds = static_cast<int64_t>(t % 10000000ULL) * 100;
}

void StatTimes(const std::string& host, const struct stat& st, FILETIME* creation, FILETIME* access, FILETIME* write) {
  if (write) *write = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  if (access) *access = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  if (creation) {
    struct statx sx;
    // statx can succeed on a file system that keeps no birth time, so the mask has to be tested
    // too. The time of last writing then stands in.
    if (!host.empty() && statx(AT_FDCWD, host.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
      *creation = FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    else
      *creation = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  }
}

// Returns -1 without setting the last error. The descriptor still belongs to the FileObject, so
// the caller must not close it.
int FileDescriptor(HANDLE h) {
  auto f = LookupHandle<FileObject>(h);
  return f ? f->fd() : -1;
}

}  // namespace w32

using namespace w32;

// Device and serial port names are tried before the name is mapped to a host path. For a file, the
// disposition is turned into open flags, the file is opened, its sharing is registered, and only
// then is it cut to zero length. The last error is meaningful on success too.
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                          DWORD flags, HANDLE) {
  if (!name || !*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Null means that the name is no such device; any other result, INVALID_HANDLE_VALUE included,
  // is final.
  if (HANDLE device = OpenKernelDevice(name, access, flags)) return device;
  if (unsigned port = SerialPortNumber(name)) return OpenSerialPort(port, access, flags);
  std::string host = WindowsToHost(name);
  if (host.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const DWORD want = NormalizeAccess(access);
  struct stat st;
  bool exists = stat(host.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  int oflags = O_CLOEXEC;
  bool truncate = false;
  DWORD success = ERROR_SUCCESS;
  switch (disposition) {
    case CREATE_NEW:
      if (exists) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
      }
      // O_EXCL also catches a file that appears between the stat above and the open; that ends as
      // EEXIST, reported as ERROR_FILE_EXISTS.
      oflags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      if (exists) {
        truncate = true;
        // Not a failure: the handle is returned, and this code tells the caller that the file was
        // there before.
        success = ERROR_ALREADY_EXISTS;
      } else {
        oflags |= O_CREAT;
      }
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      if (exists)
        success = ERROR_ALREADY_EXISTS;
      else
        oflags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      if (!(want & kWrite)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      truncate = true;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  if (!exists && !(oflags & O_CREAT)) {
    SetLastError(MissingError(host));
    return INVALID_HANDLE_VALUE;
  }
  // The read-only attribute is the absence of write bits; it refuses writing to anyone.
  if (exists && IsReadOnly(st) && ((want & kWrite) || truncate)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  if ((want & kRead) && (want & kWrite))
    oflags |= O_RDWR;
  else if (want & kWrite)
    oflags |= O_WRONLY;
  else
    oflags |= O_RDONLY;
  // The mode binds later opens, not this one, so a new read-only file can still be written through
  // the handle that created it.
  mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd = open(host.c_str(), oflags, mode);
  // When creating, ENOENT means that a folder on the way is missing, not the file.
  if (fd < 0 && errno == ENOENT && (oflags & O_CREAT)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (fd < 0 && errno == EEXIST) {
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  // Read again from the descriptor: a file just created had no stat before, and the share entry
  // needs the device and inode of what was really opened.
  fstat(fd, &st);
  auto object = std::make_shared<FileObject>(fd, want, host, (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0);
  if (!RegisterShare(st, want, share, object.get())) {
    if (oflags & O_CREAT && !exists) unlink(host.c_str());
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;  // the object's destructor closes the descriptor
  }
  // Done after registration instead of by O_TRUNC in open, so that a sharing violation leaves the
  // contents alone.
  if (truncate && ftruncate(fd, 0) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = NewHandle(std::move(object));
  // Set last, because the calls before it may change the last error.
  SetLastError(success);
  return h;
}

BOOL WINAPI ReadFile(HANDLE h, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
  // When the serial code takes the request, its result is final and the plain path below is
  // skipped.
  if (BOOL result; overlapped && SerialOverlappedIo(h, false, buffer, count, read, overlapped, &result)) return result;
  auto io = LookupHandle<IoObject>(h);
  DWORD done = 0;
  DWORD err = io ? io->Read(buffer, count, &done) : ERROR_INVALID_HANDLE;
  // Stored on failure as well, so the caller sees how much arrived before the error.
  if (read) *read = done;
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE h, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
  // The cast is there because reading and writing share one helper; the true selects writing.
  if (BOOL result; overlapped && SerialOverlappedIo(h, true, const_cast<void*>(buffer), count, written, overlapped, &result))
    return result;
  auto io = LookupHandle<IoObject>(h);
  DWORD done = 0;
  DWORD err = io ? io->Write(buffer, count, &done) : ERROR_INVALID_HANDLE;
  if (written) *written = done;
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE h) {
  auto io = LookupHandle<IoObject>(h);
  DWORD err = io ? io->Flush() : ERROR_INVALID_HANDLE;
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method) {
  auto f = LookupFile(h);
  if (!f) return FALSE;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The target is computed first so that a negative one gets its own error code. In a file of 100
  // bytes, -30 from the end gives 70, while -130 fails. A target past the end is allowed.
  off_t base = whence == SEEK_SET ? 0 : lseek(f->fd(), 0, whence);
  if (base < 0 || base + distance.QuadPart < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return FALSE;
  }
  off_t pos = lseek(f->fd(), base + distance.QuadPart, SEEK_SET);
  if (pos < 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  if (newPosition) newPosition->QuadPart = pos;
  return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method) {
  LARGE_INTEGER d, pos;
  // With a high half, the low half is unsigned: distance -1 and high 0 mean 4294967295 forward.
  // Without one, distance keeps its sign and -1 means one byte back. The casts to uint32_t keep
  // the sign of the low half from spilling into the high one.
  d.QuadPart = distanceHigh ? static_cast<LONGLONG>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                                    static_cast<uint32_t>(distance))
                            : distance;
  if (!SetFilePointerEx(h, d, &pos, method)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) {
    *distanceHigh = pos.u.HighPart;
  } else if (pos.QuadPart > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  SetLastError(NO_ERROR);  // callers tell a position of 0xFFFFFFFF from a failure by this
  return pos.u.LowPart;
}

// Makes the current position the file's length, cutting the file or extending it with zeros.
BOOL WINAPI SetEndOfFile(HANDLE h) {
  auto f = LookupFile(h);
  if (!f) return FALSE;
  if (!(f->access() & kWrite)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  off_t pos = lseek(f->fd(), 0, SEEK_CUR);
  if (pos < 0 || ftruncate(f->fd(), pos) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE h, PLARGE_INTEGER size) {
  auto f = LookupFile(h);
  if (!f) return FALSE;
  struct stat st;
  if (fstat(f->fd(), &st) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  size->QuadPart = st.st_size;
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE h, LPDWORD sizeHigh) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) return INVALID_FILE_SIZE;
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size.u.HighPart);
  // A low half of 0xFFFFFFFF equals INVALID_FILE_SIZE, so the cleared error is what marks success.
  // A size of 0x140000000 gives high 1 and low 0x40000000.
  SetLastError(NO_ERROR);
  return size.u.LowPart;
}

BOOL WINAPI GetFileTime(HANDLE h, LPFILETIME creation, LPFILETIME access, LPFILETIME write) {
  auto f = LookupFile(h);
  if (!f) return FALSE;
  struct stat st;
  if (fstat(f->fd(), &st) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  // StatTimes needs a path for the creation time. This link leads to the open file itself, even
  // after it was renamed.
  std::string self = "/proc/self/fd/" + std::to_string(f->fd());
  StatTimes(self, st, creation, access, write);
  return TRUE;
}

BOOL WINAPI SetFileTime(HANDLE h, const FILETIME* creation, const FILETIME* access, const FILETIME* write) {
  auto f = LookupFile(h);
  if (!f) return FALSE;
  // The host keeps no settable creation time; it is left as it is.
  timespec ts[2];
  // futimens expects the access time first and the modification time second.
  const FILETIME* in[2] = {access, write};
  for (int i = 0; i < 2; ++i) {
    // A null or all-zero time means leave it unchanged, which UTIME_OMIT asks for.
    if (!in[i] || (in[i]->dwLowDateTime == 0 && in[i]->dwHighDateTime == 0)) {
      ts[i].tv_sec = 0;
      ts[i].tv_nsec = UTIME_OMIT;
    } else {
      int64_t s, ns;
      UnixFromFileTime(*in[i], &s, &ns);
      ts[i].tv_sec = s;
      ts[i].tv_nsec = ns;
    }
  }
  if (futimens(f->fd(), ts) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}
