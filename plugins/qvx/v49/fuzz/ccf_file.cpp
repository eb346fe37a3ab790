// Feeds the .ccf reader: every record it gives is bounded (a zero-ended name, at most 8
// data bytes), there are as many as whole records in the input, and writing them back gives
// the input's whole records except where the bounds changed a record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "can_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto records = can::ParseCcf(data, size);
  if (records.size() != size / can::kRecordSize) std::abort();
  const auto bytes = can::SerializeCcf(records);
  for (size_t i = 0; i < records.size(); ++i) {
    const can::CanObjectRecord& r = records[i];
    if (r.name.back() != '\0' || r.DataCount() > can::kMaxData || r.length > can::kMaxData) std::abort();
    const uint8_t* in = data + i * can::kRecordSize;
    const uint8_t* out = bytes.data() + i * can::kRecordSize;
    // The descriptors, the data and the handle come back as they were read.
    if (std::memcmp(in, out, 9) != 0 || std::memcmp(in + 10, out + 10, 10) != 0) std::abort();
    if (std::memcmp(in + 122, out + 122, 8) != 0 || std::memcmp(in + 132, out + 132, 4) != 0) std::abort();
  }
  return 0;
}
