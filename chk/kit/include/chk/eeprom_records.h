// Records of a module's EEPROM that the CPU-module and box-unit tests read or write: the
// production record's serial number (area 27) and the network record (area 40), as byte
// images; the record's fields are its writer's (the network record's: tcpu/ip_config_record.h).
#pragma once

#include <cstddef>

#include "win32/types.h"

namespace chk {

// The production record: the first 22 bytes of area 27; the serial number is its u32 at
// byte 2, little-endian.
constexpr WORD kProductionArea = 27;
constexpr DWORD kProductionRecordSize = 22;
DWORD ProductionSerial(const BYTE* record);
// Reads the record into `record` (22 bytes, zeroed first) and gives the driver's code.
DWORD ReadProductionRecord(WORD board, WORD slot, WORD layer, BYTE* record);

// The network record's area of a module, opened for one read or write of the whole record:
// the EEPROM opened, the area created (an area that exists already is no error: its answer
// is cleared), then the record read or written whole, then the EEPROM closed. Each call
// gives the driver's code (0 success); a failed call leaves the driver's error for the
// caller to report.
constexpr WORD kNetworkArea = 40;
constexpr DWORD kAreaExists = 0x1E03;  // the answer to creating an area that exists
class NetworkArea {
 public:
  NetworkArea(WORD board, WORD slot, WORD layer, DWORD size) : board_(board), slot_(slot), layer_(layer), size_(size) {}
  ~NetworkArea() { Close(); }
  NetworkArea(const NetworkArea&) = delete;
  NetworkArea& operator=(const NetworkArea&) = delete;

  DWORD Open();
  DWORD Read(BYTE* record);
  // With `checksum` the area's checksum is written after the record.
  DWORD Write(const BYTE* record, bool checksum);
  DWORD Close();  // once; later calls give 0

 private:
  WORD board_, slot_, layer_;
  DWORD size_;
  bool open_ = false;
};

}  // namespace chk
