// Feeds the reader of the driver's device table: any text read, written again and read
// back to the same devices.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "device_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qvxcom::DeviceTable table = qvxcom::Parse(std::string(reinterpret_cast<const char*>(data), size));
  if (table.service.find('\n') == std::string::npos && table.version.find('\n') == std::string::npos) {
    const qvxcom::DeviceTable again = qvxcom::Parse(qvxcom::Serialize(table));
    if (again.devices != table.devices) std::abort();
  }
  uint32_t n = 0;
  qvxcom::DeviceNumber(table.service, n);
  return 0;
}
