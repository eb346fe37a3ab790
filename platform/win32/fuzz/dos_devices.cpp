// Feeds the machine's DOS device table: any bytes as the table file, then the queries and
// a definition and removal over what it holds.
#include <cstdint>
#include <string>
#include <vector>

#include "win32/atomic_file.h"
#include "win32/dos_devices.h"
#include "win32/path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string table(reinterpret_cast<const char*>(data), size);
  if (!w32::AtomicWrite(w32::Krt32Home() + "/dosdevices", table)) return 0;
  std::vector<char> buffer(4096);
  const DWORD n = QueryDosDeviceA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  std::vector<std::string> names;
  for (DWORD at = 0; n && at < n && buffer[at]; at += static_cast<DWORD>(names.back().size()) + 1)
    names.emplace_back(buffer.data() + at);
  for (const auto& name : names) {
    std::vector<char> targets(64);
    QueryDosDeviceA(name.c_str(), targets.data(), static_cast<DWORD>(targets.size()));
  }
  DefineDosDeviceA(DDD_RAW_TARGET_PATH, "COM5", "\\Device\\QvxCom0");
  QueryDosDeviceA("COM5", buffer.data(), static_cast<DWORD>(buffer.size()));
  DefineDosDeviceA(DDD_REMOVE_DEFINITION, "COM5", nullptr);
  if (!names.empty()) DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_RAW_TARGET_PATH, names[0].c_str(), "\\");
  return 0;
}
