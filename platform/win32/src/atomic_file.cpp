/*
 * Replaces whole files so that a reader opening the path finds either the old contents or the new,
 * not a half-written mix. Both writers fill a temporary file beside the target, flush it, and
 * rename it over the target as the last step that can fail. AtomicUpdate also serialises
 * read-modify-write cycles, with a mutex per path between threads and a lock file between
 * processes, while ReplaceWholeFile takes no lock. FileStamp values taken from stat let callers
 * tell one version of a file from another.
 */
#include "win32/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace fs = std::filesystem;

namespace w32 {

namespace {

// Null means no hook. Atomic, since writers load it without a lock.
std::atomic<AtomicWriteHook> g_hook{nullptr};

FileStamp StampFromStat(const struct stat& st) {
  FileStamp s;
  s.exists = true;
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
  s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.size = static_cast<uint64_t>(st.st_size);
  return s;
}

// One mutex per file for the threads of this process. Keys are absolute, normalised
// paths so that two spellings of one file share a mutex.
std::mutex& PathMutex(const std::string& key) {
  static std::mutex tableLock;
  // Entries are never removed and the table is never freed, so a returned reference stays valid
  // after tableLock is released, even during exit.
  static auto* table = new std::map<std::string, std::unique_ptr<std::mutex>>();
  std::lock_guard<std::mutex> guard(tableLock);
  auto& slot = (*table)[key];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

std::string Describe(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Gives up ownership, so that the destructor does not close the descriptor a second time.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Reads to the end of the file, whatever its size. On failure, out may hold the part read so far.
bool ReadAll(int fd, std::string& out) {
  out.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take fewer bytes than asked, so the loop goes on with the rest.
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

// A failed stat of any kind, not just a missing file, gives the default stamp.
FileStamp StampOf(const std::string& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return FileStamp{};
  return StampFromStat(st);
}

bool ReadWholeFile(const std::string& hostPath, std::string& out, FileStamp* stamp) {
  Fd fd(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  if (stamp) {
    struct stat st {};
    // Taken from the open descriptor, so stamp and contents belong to the same file even if the
    // path is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0) return false;
    *stamp = StampFromStat(st);
  }
  return ReadAll(fd.get(), out);
}

// Passes the current contents to update and writes what it returns. Both locks are held from the
// read to the rename, so cooperating writers do not lose each other's changes. The callback must
// not call AtomicUpdate for the same path, as it would wait for itself.
bool AtomicUpdate(const std::string& hostPath,
                  const std::function<std::optional<std::string>(const std::string& current, bool exists)>& update,
                  std::string* error, FileStamp* written) {
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  std::error_code ec;
  fs::path target = fs::absolute(fs::path(hostPath), ec).lexically_normal();
  if (ec || !target.has_filename()) return fail("bad path " + hostPath);
  const std::string path = target.string();
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  const std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");

  std::lock_guard<std::mutex> threadLock(PathMutex(path));
  // The lock needs a file of its own: the rename gives path a new inode, and a lock on the old one
  // would not stop later openers. It is left in place afterwards.
  const std::string lockPath = path + ".lock";
  Fd lockFd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (lockFd.get() < 0) return fail(Describe("cannot open", lockPath, errno));
  while (::flock(lockFd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return fail(Describe("cannot lock", lockPath, errno));
  }
  // The lock is released when lockFd closes, on every path out of here.

  std::string current;
  FileStamp old;
  bool exists = false;
  {
    Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() >= 0) {
      struct stat st {};
      if (::fstat(in.get(), &st) != 0 || !ReadAll(in.get(), current)) return fail(Describe("cannot read", path, errno));
      old = StampFromStat(st);
      exists = true;
    } else if (errno != ENOENT) {
      return fail(Describe("cannot open", path, errno));
    }
  }

  // No value means no change: nothing is written, the call succeeds and the old stamp is reported.
  std::optional<std::string> next = update(current, exists);
  if (!next) {
    if (written) *written = old;
    return true;
  }

  const std::string tmpPath = path + ".tmp";
  // The fixed name relies on the lock held here. O_TRUNC discards what an interrupted run left,
  // and O_NOFOLLOW refuses a symbolic link.
  Fd out(::open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (out.get() < 0) return fail(Describe("cannot create", tmpPath, errno));
  auto abandon = [&](const std::string& what) {
    // Saved first, because unlink may change errno.
    int err = errno;
    ::unlink(tmpPath.c_str());
    return fail(Describe(what, tmpPath, err));
  };
  if (exists) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) ::fchmod(out.get(), st.st_mode & 07777);
  }
  if (!WriteAll(out.get(), *next)) return abandon("cannot write");
  // A strictly later mtime than the version replaced (see FileStamp).
  int64_t when = NowNs();
  // If the old mtime is 1000 and the clock says 990, the new one becomes 1001.
  if (exists && when <= old.mtimeNs) when = old.mtimeNs + 1;
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(when / 1000000000);
  times[1].tv_nsec = static_cast<decltype(times[1].tv_nsec)>(when % 1000000000);
  if (::futimens(out.get(), times) != 0) return abandon("cannot set the time of");
  // Contents must reach the disk before the rename, or a crash could leave the name on incomplete
  // data.
  if (::fsync(out.get()) != 0) return abandon("cannot sync");
  struct stat st {};
  if (::fstat(out.get(), &st) != 0) return abandon("cannot stat");
  if (::close(out.release()) != 0) return abandon("cannot close");

  // Runs when the new file is complete but path still shows the old one.
  if (AtomicWriteHook hook = g_hook.load()) hook(path);

  if (::rename(tmpPath.c_str(), path.c_str()) != 0) return abandon("cannot rename");
  Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Makes the rename itself durable. Its failure is not reported, since the new contents are
  // already in place.
  if (dirFd.get() >= 0) ::fsync(dirFd.get());
  if (written) *written = StampFromStat(st);
  return true;
}

bool AtomicWrite(const std::string& hostPath, std::string_view contents, std::string* error) {
  return AtomicUpdate(
      hostPath, [&](const std::string&, bool) { return std::optional<std::string>(std::string(contents)); }, error);
}

// Returns 0 or an errno value. Unlike AtomicUpdate, it does not create missing directories.
int ReplaceWholeFile(const std::string& hostPath, std::string_view contents, std::string* error) {
  auto fail = [&](int err, const std::string& what, const std::string& path) {
    if (error) *error = Describe(what, path, err);
    return err;
  };
  if (hostPath.empty()) return fail(ENOENT, "cannot save", hostPath);
  // A link is followed, so that the file it names is replaced and the link stays.
  std::error_code ec;
  fs::path target = fs::absolute(fs::path(hostPath), ec).lexically_normal();
  if (ec || !target.has_filename()) return fail(ENOENT, "cannot save", hostPath);
  if (fs::is_symlink(target, ec)) {
    fs::path real = fs::weakly_canonical(target, ec);
    if (!ec) target = real;
  }
  const std::string path = target.string();
  const std::string dir = target.parent_path().string();
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return fail(EISDIR, "cannot save", path);
  // The rename needs write permission only on the directory, so a read-only file must be refused
  // here: 0444 & 0222 is 0, while 0644 leaves 0200.
  if (exists && (old.st_mode & 0222) == 0) return fail(EACCES, "cannot save", path);

  // Same directory, because rename cannot cross file systems. For a.txt the template is
  // .a.txt.XXXXXX, and mkostemp overwrites the X's in tmp with the name it chose.
  std::string tmp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  Fd out(::mkostemp(tmp.data(), O_CLOEXEC));
  if (out.get() < 0) return fail(errno, "cannot create a file in", dir);
  auto abandon = [&](const std::string& what) {
    int err = errno;
    ::unlink(tmp.c_str());
    return fail(err, what, path);
  };
  // mkostemp creates the file as 0600, so the mode is set explicitly: the old file's, or 0666 less
  // the umask, so 022 gives 0644.
  mode_t mode = 0666;
  if (exists) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  if (::fchmod(out.get(), mode) != 0) return abandon("cannot set the mode of");
  if (!WriteAll(out.get(), contents)) return abandon("cannot write");
  if (::fsync(out.get()) != 0) return abandon("cannot sync");
  if (::close(out.release()) != 0) return abandon("cannot close");
  if (AtomicWriteHook hook = g_hook.load()) hook(path);
  if (::rename(tmp.c_str(), path.c_str()) != 0) return abandon("cannot replace");
  Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) ::fsync(dirFd.get());
  return 0;
}

void SetAtomicWriteHookForTesting(AtomicWriteHook hook) { g_hook.store(hook); }

}  // namespace w32
