// The shared, memory-mapped volatile state of a board (live.h).
#include "live.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>

namespace bench {

namespace {
constexpr uint32_t kMagic = 0x4556494C;  // "LIVE"
constexpr uint32_t kLayout = 1;
constexpr size_t kHeaderBytes = 4096;
constexpr size_t kHalfBytes = 512 * 1024;
constexpr size_t kFileBytes = kHeaderBytes + 2 * kHalfBytes;  // sparse: only used pages take room
}  // namespace

// It lies at the start of the shared mapping, so every process must agree on its field offsets;
// kLayout has to change when the fields do. After set-up the fields besides magic are plain values
// guarded by the mutex.
struct LiveFile::Header {
  std::atomic<uint32_t> magic;  // written last, once the lock is set up
  uint32_t layout;
  pthread_mutex_t mutex;
  uint64_t durableGeneration;
  uint64_t liveGeneration;
  uint32_t current;    // the half that holds the state
  uint32_t length[2];  // bytes of each half's encoding
};
static_assert(sizeof(std::atomic<uint32_t>) == 4);

// The mutex is unmapped but not destroyed, as other processes may still be using it.
LiveFile::~LiveFile() {
  if (header_) munmap(header_, kFileBytes);
  if (fd_ >= 0) close(fd_);
}

bool LiveFile::Open(const std::string& path, bool create, std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = path + ": " + what + ": " + std::strerror(errno);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return false;
  };
  if (create) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  }
  fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  if (fd_ < 0) return fail("open");
  // Set-up under an exclusive flock, so that two processes never both initialise the lock.
  if (flock(fd_, LOCK_EX) != 0) return fail("flock");
  struct stat st {};
  if (fstat(fd_, &st) != 0) return fail("fstat");
  // The file is only ever extended here: touching a mapped page past its end would raise SIGBUS.
  // The added bytes read as zero, so a new file fails the magic check below.
  if (static_cast<size_t>(st.st_size) < kFileBytes && ftruncate(fd_, static_cast<off_t>(kFileBytes)) != 0)
    return fail("ftruncate");
  void* map = mmap(nullptr, kFileBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (map == MAP_FAILED) return fail("mmap");
  auto* h = static_cast<Header*>(map);
  // Zeroing the header sets both lengths to 0, so Blob is empty whatever the halves still hold. A
  // process that dies before the magic is stored leaves it zero, and the next Open starts over.
  if (h->magic.load(std::memory_order_acquire) != kMagic || h->layout != kLayout) {
    std::memset(static_cast<void*>(h), 0, sizeof(Header));
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&h->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    h->layout = kLayout;
    h->durableGeneration = 1;
    h->magic.store(kMagic, std::memory_order_release);
  }
  flock(fd_, LOCK_UN);
  header_ = h;
  data_ = static_cast<unsigned char*>(map) + kHeaderBytes;
  path_ = path;
  return true;
}

namespace {
// Counts takes over all live files, recursive ones included: file A locked twice and file B once
// gives 3.
thread_local int t_held = 0;
}  // namespace

void LiveFile::Lock() {
  int r = pthread_mutex_lock(&header_->mutex);
  // The lock is already held here, but it must be marked consistent before the unlock, or the
  // mutex becomes unusable for everyone.
  if (r == EOWNERDEAD) {
    // The holder died, perhaps between replacing the durable file and counting it.
    pthread_mutex_consistent(&header_->mutex);
    ++header_->durableGeneration;
  }
  ++t_held;
}

// A busy lock leaves t_held alone, so only a true result is paired with Unlock.
bool LiveFile::TryLock() {
  int r = pthread_mutex_trylock(&header_->mutex);
  if (r == EOWNERDEAD) {
    pthread_mutex_consistent(&header_->mutex);
    ++header_->durableGeneration;
  } else if (r != 0) {
    return false;
  }
  ++t_held;
  return true;
}

void LiveFile::Unlock() {
  pthread_mutex_unlock(&header_->mutex);
  --t_held;
}

int LiveFile::HeldByThisThread() { return t_held; }

uint64_t LiveFile::DurableGeneration() const { return header_->durableGeneration; }
void LiveFile::DurableWritten() { ++header_->durableGeneration; }
uint64_t LiveFile::LiveGeneration() const { return header_->liveGeneration; }

// The view points into the mapping: the next Publish fills the other half and leaves it intact,
// the one after that overwrites it.
std::string_view LiveFile::Blob() const {
  uint32_t c = header_->current & 1;
  uint32_t n = header_->length[c];
  if (n > kHalfBytes) return {};
  return {reinterpret_cast<const char*>(data_ + c * kHalfBytes), n};
}

bool LiveFile::Publish(std::string_view blob) {
  if (blob.size() > kHalfBytes) return false;
  uint32_t next = (header_->current & 1) ^ 1;
  std::memcpy(data_ + next * kHalfBytes, blob.data(), blob.size());
  header_->length[next] = static_cast<uint32_t>(blob.size());
  // The bytes and their length must be in place before the index flips: with current 0, half 1 is
  // filled first and only then does current become 1.
  std::atomic_thread_fence(std::memory_order_release);
  header_->current = next;
  ++header_->liveGeneration;
  return true;
}

}  // namespace bench
