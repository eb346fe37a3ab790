// The driver's devices as the machine keeps them on disk: the service it runs as, the
// version text it started with, then one line a device ("<n> <subkey> <DOS name> <board>").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvxcom {

struct Device {
  uint32_t number = 0;   // n of "\Device\QvxCom<n>", from the subkey's name
  std::string subkey;    // "Device<n>"
  std::string dosName;   // "DosDevices", for example COM5
  uint16_t board = 0;    // "QvxCardNumber"
  bool operator==(const Device&) const = default;
};

struct DeviceTable {
  std::string service;
  std::string version;
  std::vector<Device> devices;
};

std::string Serialize(const DeviceTable& table);
// Lines that do not read as a device are skipped.
DeviceTable Parse(const std::string& text);

// The number in a device subkey's name ("Device12" -> 12); false for a name without one.
bool DeviceNumber(const std::string& subkey, uint32_t& number);

inline constexpr size_t kDescriptionBytes = 512;
inline constexpr size_t kDescriptionPathOffset = 64;
// The 512-byte description of a device: the board at 4, at 30 the offset of the UTF-16 path
// of its registry key under the service's key.
void Describe(const Device& device, const std::string& service, uint8_t* out);

}  // namespace qvxcom
