// Feeds the reader of the kernel driver's device descriptions: any bytes as a description
// (padded or cut to its 512 bytes, as the driver's answer buffer holds it), asked for
// device names that do and do not end the path.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "device_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t description[portcfg::kDeviceDescriptionBytes] = {};
  if (size) std::memcpy(description, data, size < sizeof description ? size : sizeof description);
  portcfg::DescriptionNamesDevice(description, sizeof description, "Device0", 1);
  portcfg::DescriptionNamesDevice(description, sizeof description, "", 0);
  // A shorter answer than a description must not be read past its end.
  portcfg::DescriptionNamesDevice(data, size, "Device1", 3);
  return 0;
}
