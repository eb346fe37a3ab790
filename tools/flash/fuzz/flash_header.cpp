// Feeds the flash header reader: any 256 bytes (shorter inputs padded with erased bytes)
// decode into a header whose comment and status are read and which encodes back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "flash_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t bytes[flash::kHeaderSize];
  std::memset(bytes, 0xFF, sizeof bytes);
  if (size) std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  const flash::FlashHeader header = flash::DecodeFlashHeader(bytes);
  if (flash::FlashComment(header).size() > flash::kCommentBytes) std::abort();
  (void)flash::InstallationStatusText(header);
  uint8_t back[flash::kHeaderSize];
  flash::EncodeFlashHeader(header, back);
  if (std::memcmp(back, bytes, sizeof bytes) != 0) std::abort();
  return 0;
}
