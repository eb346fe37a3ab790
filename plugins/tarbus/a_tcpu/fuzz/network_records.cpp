// Feeds the IP and WLAN configuration records' readers the first 30, 36 and 400 bytes of
// any input: what a record reads it writes back byte for byte, and the WLAN page's texts
// stay within their fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tcpu/ip_config_record.h"
#include "tcpu/wlan_config_record.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

void RoundTrip(const tcpu::IpConfigLayout& layout, const uint8_t* data) {
  uint8_t out[tcpu::IpConfigRecord::kMaxSize] = {};
  tcpu::IpConfigRecord::Read(layout, data).Write(layout, out);
  Check(std::memcmp(out, data, layout.size) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= tcpu::kIpConfigP12.size) RoundTrip(tcpu::kIpConfigP12, data);
  if (size >= tcpu::kIpConfigP14.size) RoundTrip(tcpu::kIpConfigP14, data);
  if (size >= tcpu::WlanConfigRecord::kSize) {
    const tcpu::WlanConfigRecord record = tcpu::WlanConfigRecord::Read(data);
    uint8_t out[tcpu::WlanConfigRecord::kSize] = {};
    record.Write(out);
    Check(std::memcmp(out, data, sizeof out) == 0);
    Check(record.SsidText().size() <= tcpu::WlanConfigRecord::kSsidSize);
    for (size_t k = 0; k < tcpu::WlanConfigRecord::kKeys; ++k) Check(record.KeyDigits(k).size() <= 26);
  }
  return 0;
}
