// The one lock-and-rename save of the platform: the registry, the bench's state and the
// suite's own saves write through it, so that several processes can share a file and a
// writer that dies in mid-write leaves the previous version whole.
//
// A change takes an exclusive lock (flock) on `<file>.lock`, a separate file that is never
// renamed, plus an in-process mutex per path (flock locks belong to an open file
// description, so two threads of one process are serialised by the mutex). Under both it
// reads the current contents, lets the caller transform them, writes `<file>.tmp` in the
// same folder, fsyncs it, renames it over the old file and fsyncs the folder. Readers need
// no lock: a rename replaces the file whole.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace w32 {

// Identifies one version of a file: a reader that cached the contents re-reads them when
// the stamp changed. Every write through this helper gives the new version a strictly
// later modification time than the one it replaces, so a reused inode number with an
// equal size cannot make two versions look alike.
struct FileStamp {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t mtimeNs = 0;
  uint64_t size = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of a host file as it is now (exists == false when there is none).
FileStamp StampOf(const std::string& hostPath);

// Reads a whole host file. False when it cannot be opened or read. The stamp, when asked
// for, is the one of exactly the version that was read.
bool ReadWholeFile(const std::string& hostPath, std::string& out, FileStamp* stamp = nullptr);

// Calls `update` with the current contents (exists == false and empty when there is no
// file yet) under the lock; a result replaces the file, nullopt leaves it untouched and
// writes nothing. Creates the folder when missing. `written`, when given, receives the
// stamp of the file as this call left it. `update` must not save the same path again.
// False with a message in `error` when the lock, the write or the rename fails; the
// previous file is then unchanged.
bool AtomicUpdate(const std::string& hostPath,
                  const std::function<std::optional<std::string>(const std::string& current, bool exists)>& update,
                  std::string* error = nullptr, FileStamp* written = nullptr);

// Replaces a file's contents whole, under the same lock.
bool AtomicWrite(const std::string& hostPath, std::string_view contents, std::string* error = nullptr);

// Saves a user's file whole: writes a temporary file beside it, syncs it, renames it over
// the target and syncs the folder. On any failure the temporary file is removed and the
// previous file (or its absence) stays as it was; nothing else is left beside the file.
// An existing file that may not be written, or a folder, is refused. Returns 0, or the
// errno of the failure (with a message in `error`).
int ReplaceWholeFile(const std::string& hostPath, std::string_view contents, std::string* error = nullptr);

// For tests: called after the temporary file is written and synced and before it is
// renamed over the old one (a test kills the writer here). Null switches it off.
using AtomicWriteHook = void (*)(const std::string& hostPath);
void SetAtomicWriteHookForTesting(AtomicWriteHook hook);

}  // namespace w32
KRT_END_EXPORTS
