// Feeds the .pcf reader: any contents give a wrong tag, a short file (its address once it
// holds one) or the whole configuration, which writes back as the file's first 1,228 bytes.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "pcf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view contents(reinterpret_cast<const char*>(data), size);
  const tf02::PcfRead read = tf02::ParsePcf(contents);
  if (read.result == tf02::PcfRead::kOk) {
    if (size < tf02::kPcfSize || !read.address) __builtin_trap();
    if (tf02::FormatPcf(read.config) != contents.substr(0, tf02::kPcfSize)) __builtin_trap();
    if (tf02::UsedSlots(read.config.properties) > tf02::kSlots) __builtin_trap();
  } else if (read.result == tf02::PcfRead::kShort) {
    if (size >= tf02::kPcfSize || read.address.has_value() != (size >= 8)) __builtin_trap();
  } else if (read.address) {
    __builtin_trap();
  }
  return 0;
}
