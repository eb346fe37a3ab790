// The volatile hardware state of a board, shared by every process on the machine at about
// the cost of a register write: a small memory-mapped file `board-<n>.live` beside the
// board's durable state file, holding a process-shared, robust, recursive lock, two
// generation counters and the encoded volatile state in two halves (the new encoding goes
// into the half not in use, then the current index flips, so a writer that dies mid-write
// leaves the previous state whole).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bench {

class LiveFile {
 public:
  LiveFile() = default;
  ~LiveFile();
  LiveFile(const LiveFile&) = delete;
  LiveFile& operator=(const LiveFile&) = delete;

  // Maps the file at `path`; `create` makes it (and its folder) when missing. False when
  // it does not exist (and create is false) or cannot be mapped.
  bool Open(const std::string& path, bool create, std::string* error = nullptr);
  bool IsOpen() const { return header_ != nullptr; }
  const std::string& Path() const { return path_; }

  // The lock (recursive; a holder that died is taken over: the durable generation moves on,
  // so that every process reloads the durable state, which its atomic writes keep whole).
  void Lock();
  void Unlock();
  // Takes the lock when it is free or this thread holds it; false while another holds it.
  bool TryLock();
  // How many times this thread holds live files' locks now.
  static int HeldByThisThread();

  // Under the lock.
  uint64_t DurableGeneration() const;
  void DurableWritten();  // the durable state file was replaced
  uint64_t LiveGeneration() const;
  std::string_view Blob() const;  // the current encoding; empty when nothing was written yet
  bool Publish(std::string_view blob);  // false when it does not fit

 private:
  struct Header;
  std::string path_;
  int fd_ = -1;
  Header* header_ = nullptr;
  unsigned char* data_ = nullptr;
};

// Holds a live file's lock for a scope.
class LiveLock {
 public:
  explicit LiveLock(LiveFile* file) : file_(file) {
    if (file_) file_->Lock();
  }
  ~LiveLock() {
    if (file_) file_->Unlock();
  }
  LiveLock(const LiveLock&) = delete;
  LiveLock& operator=(const LiveLock&) = delete;

 private:
  LiveFile* file_;
};

}  // namespace bench
