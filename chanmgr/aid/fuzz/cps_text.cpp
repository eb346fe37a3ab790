// Feeds the parameter-set text reader with every type's layout: any text changes only the
// type's own bytes of the block, and the text written from the result reads back to the
// same block.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "channel_context.h"

namespace {

const int kTypes[] = {3, 6, 7, 8, 9, 13, 24, 29, 39, 43, 49, static_cast<int>(kChmBoardType2),
                      static_cast<int>(kChmBoardType8)};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char text[kChmTextSize] = {};
  if (size > 0) std::memcpy(text, data, std::min(size, sizeof text - 1));
  for (int type : kTypes) {
    std::array<BYTE, kChmLargestCpsSize> block;
    block.fill(0xA5);
    CHM_CHANNEL_CONFIG config = {};
    config.cps = block.data();
    config.cpsText = text;
    config.parentType = type;
    CChannelContext context(&config);
    context.ParseCpsText();
    const int used = context.descriptor->GetCpsSize();
    if (!std::all_of(block.begin() + used, block.end(), [](BYTE b) { return b == 0xA5; })) __builtin_trap();

    char written[kChmTextSize] = {};
    const auto parsed = block;
    context.cpsText = written;
    context.BuildCpsText();
    block.fill(0x5A);
    context.ParseCpsText();
    if (!std::equal(block.begin(), block.begin() + used, parsed.begin())) __builtin_trap();
  }
  return 0;
}
