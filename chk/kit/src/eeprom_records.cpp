// A module's EEPROM records (see chk/eeprom_records.h).
#include "chk/eeprom_records.h"

#include <cstring>

#include "orbw32.h"

namespace chk {

namespace {
// Only the low 16 bits decide; a code with nothing but high bits set counts as success.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }
}  // namespace

// Bytes 2 to 5 hold the serial, low byte first: 78 56 34 12 (hex) gives 0x12345678.
DWORD ProductionSerial(const BYTE* r) {
  return static_cast<DWORD>(r[2]) | static_cast<DWORD>(r[3]) << 8 | static_cast<DWORD>(r[4]) << 16 |
         static_cast<DWORD>(r[5]) << 24;
}

DWORD ReadProductionRecord(WORD board, WORD slot, WORD layer, BYTE* record) {
  std::memset(record, 0, kProductionRecordSize);
  return orb_read_eeprom_area(board, slot, layer, kProductionArea, 0, kProductionRecordSize, record, 0);
}

DWORD NetworkArea::Open() {
  DWORD code = orb_open_eeprom(board_, slot_, layer_, 0);
  if (Failed(code)) return code;
  // Set before the area is created, so Close still closes the EEPROM when that step fails.
  open_ = true;
  code = orb_create_eeprom_area(board_, slot_, layer_, kNetworkArea, size_, 0);
  // An existing area counts as success, so the driver's error is cleared.
  if ((code & 0xFFFF) == kAreaExists) {
    orb_clear_error();
    code = 0;
  }
  return code;
}

DWORD NetworkArea::Read(BYTE* record) {
  return orb_read_eeprom_area(board_, slot_, layer_, kNetworkArea, 0, size_, record, 0);
}

DWORD NetworkArea::Write(const BYTE* record, bool checksum) {
  DWORD code = orb_write_eeprom_area(board_, slot_, layer_, kNetworkArea, 0, size_, record, 0);
  if (Failed(code) || !checksum) return code;
  return orb_checksum_eeprom_area(board_, slot_, layer_, kNetworkArea);
}

DWORD NetworkArea::Close() {
  if (!open_) return 0;
  // Cleared before the driver call: a second Close returns 0 without repeating it.
  open_ = false;
  return orb_close_eeprom(board_, slot_, layer_, 0);
}

}  // namespace chk
