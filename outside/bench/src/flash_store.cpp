// Sector files of the CPU modules' flash.
#include "flash_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "win32/atomic_file.h"

namespace bench {

namespace {

// Stores flash sectors as files named by their content and reads them back, through a cache shared
// by the process's threads. The folder is a setting of the thread: a FlashStoreScope sets it, and
// without one nothing is stored or loaded. StoreFlashSector also notes each name in the innermost
// scope, so that the caller can pass the names still in use to PruneFlashSectors, which deletes
// the other sector files.
thread_local std::string t_folder;
thread_local FlashStoreScope* t_scope = nullptr;

// Two 64-bit FNV-1a sums of different bases: the name of a content.
std::string ContentName(const std::vector<uint8_t>& bytes) {
  uint64_t a = 0xCBF29CE484222325ull, b = 0x84222325CBF29CE4ull;
  for (uint8_t c : bytes) {
    a = (a ^ c) * 0x100000001B3ull;
    // The added 0x5A, wrapped to a byte, gives the second sum other input than the first, besides
    // its other base.
    b = (b ^ uint8_t(c + 0x5A)) * 0x100000001B3ull;
  }
  char name[48];
  std::snprintf(name, sizeof name, "%016llx%016llx.bin", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return name;
}

// 32 lower-case hex digits and ".bin" make 36 characters. A name with a slash fails here, so a
// name from a state text cannot lead out of the folder, and temporary files do not count as
// sectors.
bool Plain(const std::string& name) {
  return name.size() == 36 && name.find_first_not_of("0123456789abcdef", 0) == 32 && name.substr(32) == ".bin";
}

// Sector contents read or written by this process, by name (a name's content never changes).
struct Cache {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> byPath;
};
Cache& TheCache() {
  // Never deleted, so it stays usable while other statics are destroyed at exit.
  static Cache* c = new Cache;
  return *c;
}
constexpr size_t kCacheEntries = 512;

// Writes a new file whole: a temporary file, synced, renamed into place, the folder synced.
// A sector file is never rewritten, so no lock is needed: writers of one name write the
// same bytes.
bool WriteNew(const std::string& folder, const std::string& path, const std::vector<uint8_t>& bytes) {
  // The process number keeps two processes that write the same sector from sharing a temporary
  // file.
  std::string temp = path + ".tmp" + std::to_string(getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  bool ok = done == bytes.size() && ::fsync(fd) == 0;
  // The close comes first in the expression so that the descriptor is closed after a failed write
  // too.
  ok = ::close(fd) == 0 && ok;
  // Renamed only after the sync, so that the final name does not appear before the bytes are on
  // disk.
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void Remember(const std::string& path, std::vector<uint8_t> bytes) {
  Cache& c = TheCache();
  std::lock_guard lock(c.mutex);
  // A full cache is emptied as a whole; the files still hold the contents.
  if (c.byPath.size() >= kCacheEntries) c.byPath.clear();
  c.byPath[path] = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

}  // namespace

// Scopes nest: each keeps the folder and scope it replaces and puts them back at its end, so they
// must end in reverse order on the thread that made them.
FlashStoreScope::FlashStoreScope(std::string folder) : previous_(std::move(t_folder)), outer_(t_scope) {
  t_folder = std::move(folder);
  t_scope = this;
}
FlashStoreScope::~FlashStoreScope() {
  t_folder = std::move(previous_);
  t_scope = outer_;
}
const std::string& FlashStoreScope::Folder() { return t_folder; }

std::string StoreFlashSector(const std::vector<uint8_t>& bytes) {
  if (t_folder.empty()) return std::string();
  const std::string name = ContentName(bytes);
  const std::string path = t_folder + "/" + name;
  // Noted before the file is looked for, so a sector already stored counts as named too.
  if (t_scope) t_scope->named_.push_back(name);
  {
    Cache& c = TheCache();
    std::lock_guard lock(c.mutex);
    // The cache alone is not enough, since the file may have been removed after it was remembered.
    if (c.byPath.count(path) && std::filesystem::exists(path)) return name;
  }
  std::error_code ec;
  std::filesystem::create_directories(t_folder, ec);
  if (!std::filesystem::exists(path) && !WriteNew(t_folder, path, bytes)) return std::string();
  Remember(path, bytes);
  return name;
}

bool LoadFlashSector(const std::string& name, uint32_t size, std::vector<uint8_t>* out) {
  if (t_folder.empty() || !Plain(name)) return false;
  const std::string path = t_folder + "/" + name;
  {
    Cache& c = TheCache();
    std::lock_guard lock(c.mutex);
    auto it = c.byPath.find(path);
    // An entry of another size is not used; the file is then read and its size checked.
    if (it != c.byPath.end() && it->second->size() == size) {
      *out = *it->second;
      return true;
    }
  }
  std::string text;
  if (!w32::ReadWholeFile(path, text) || text.size() != size) return false;
  std::vector<uint8_t> bytes(text.begin(), text.end());
  if (ContentName(bytes) != name) return false;  // damaged: the sector counts as erased
  *out = bytes;
  Remember(path, std::move(bytes));
  return true;
}

void PruneFlashSectors(const std::string& folder, const std::vector<std::string>& named) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return;
  const std::set<std::string> keep(named.begin(), named.end());
  // Collected first and removed afterwards, so that the folder does not change while it is being
  // walked.
  std::vector<std::filesystem::path> stale;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    if (Plain(name) && !keep.count(name)) stale.push_back(entry.path());
  }
  for (const auto& p : stale) std::filesystem::remove(p, ec);
}

}  // namespace bench
