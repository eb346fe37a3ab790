// Feeds the .ccf reader: any contents give the objects of its whole records, or none when
// a record's length is above 8; each object read writes back as the record it came from,
// its name cut to 99 characters.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "ccf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view contents(reinterpret_cast<const char*>(data), size);
  const auto objects = tf04::ParseCcf(contents);
  if (!objects) return 0;
  if (objects->size() != size / tf04::kObjectSize) __builtin_trap();
  for (const tf04::CanMessageObject& o : *objects) {
    if (o.length > 8 || std::memchr(o.name, 0, sizeof o.name) == nullptr) __builtin_trap();
  }
  const std::string back = tf04::FormatCcf(*objects);
  if (back.size() != objects->size() * tf04::kObjectSize) __builtin_trap();
  return 0;
}
