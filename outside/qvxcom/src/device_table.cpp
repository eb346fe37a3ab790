/*
 * Turns the device table into text and back, reads the number out of a subkey's name and lays out
 * a device's binary description. Service and version take the first two lines, and each later line
 * holds one device as four fields split at blanks. Parse undoes Serialize as long as no field is
 * empty or contains a blank or line break.
 */
#include "device_table.h"

#include <cstring>
#include <sstream>

namespace qvxcom {

std::string Serialize(const DeviceTable& table) {
  std::ostringstream out;
  out << table.service << "\n" << table.version << "\n";
  // An empty DOS name would lose the device: in "5 Device5  3" the 3 is read as the name, no board
  // is left and Parse skips the line.
  for (const Device& d : table.devices) out << d.number << ' ' << d.subkey << ' ' << d.dosName << ' ' << d.board << "\n";
  return out.str();
}

DeviceTable Parse(const std::string& text) {
  DeviceTable table;
  std::istringstream in(text);
  std::getline(in, table.service);
  std::getline(in, table.version);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Device d;
    uint32_t board = 0;
    // The board is read as 32 bits and checked before narrowing, so 70000 drops the line instead
    // of turning into board 4464.
    if (!(fields >> d.number >> d.subkey >> d.dosName >> board) || board > 0xFFFF) continue;
    d.board = static_cast<uint16_t>(board);
    table.devices.push_back(d);
  }
  return table;
}

bool DeviceNumber(const std::string& subkey, uint32_t& number) {
  // At most nine digits may follow "Device", so the largest number, 999999999, fits 32 bits
  // without overflow.
  if (subkey.size() <= 6 || subkey.size() > 15 || strncasecmp(subkey.c_str(), "Device", 6) != 0) return false;
  uint32_t n = 0;
  for (size_t i = 6; i < subkey.size(); ++i) {
    if (subkey[i] < '0' || subkey[i] > '9') return false;
    n = n * 10 + uint32_t(subkey[i] - '0');
  }
  number = n;
  return true;
}

void Describe(const Device& device, const std::string& service, uint8_t* out) {
  std::memset(out, 0, kDescriptionBytes);
  out[4] = uint8_t(device.board);
  out[5] = uint8_t(device.board >> 8);
  for (size_t i = 0; i < 4; ++i) out[30 + i] = uint8_t(kDescriptionPathOffset >> (8 * i));
  const std::string path = "\\REGISTRY\\MACHINE\\System\\CurrentControlSet\\Services\\" + service + "\\" + device.subkey;
  // Room for (512 - 64) / 2 - 1 = 223 UTF-16 units; a longer path is cut. The memset above
  // supplies each unit's high byte and the closing zero.
  const size_t room = (kDescriptionBytes - kDescriptionPathOffset) / 2 - 1;
  for (size_t i = 0; i < path.size() && i < room; ++i) out[kDescriptionPathOffset + 2 * i] = uint8_t(path[i]);
}

}  // namespace qvxcom
