// Durable flash contents of CPU modules: each written sector lies in a binary file of its
// own beside the board's state file, named by its content, so that the state file names
// the sectors and is replaced atomically as ever; a sector file never changes once written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The folder of a board's sector files while its state is read or written on this thread
// (empty: none, sectors stay inside the state text).
class FlashStoreScope {
 public:
  explicit FlashStoreScope(std::string folder);
  ~FlashStoreScope();
  FlashStoreScope(const FlashStoreScope&) = delete;
  FlashStoreScope& operator=(const FlashStoreScope&) = delete;
  static const std::string& Folder();
  // The sector names stored or found while the scope lived (those the new state names).
  const std::vector<std::string>& Named() const { return named_; }

 private:
  friend std::string StoreFlashSector(const std::vector<uint8_t>& bytes);
  std::string previous_;
  FlashStoreScope* outer_;
  std::vector<std::string> named_;
};

// Stores a sector's bytes (once: an existing file of that content is kept) and gives the
// name the state file records; empty when it could not be written.
std::string StoreFlashSector(const std::vector<uint8_t>& bytes);
// The bytes of a stored sector of `size` bytes; false when the file is missing or damaged.
bool LoadFlashSector(const std::string& name, uint32_t size, std::vector<uint8_t>* out);
// Removes the board's sector files that its state no longer names.
void PruneFlashSectors(const std::string& folder, const std::vector<std::string>& named);

}  // namespace bench
