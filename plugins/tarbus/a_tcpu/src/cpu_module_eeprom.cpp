// The CPU-module object's IP configuration record (EEPROM area 40) and its clock's mode.
#include <afxwin.h>

#include <cstdlib>

#include "cpu_module.h"
#include "orb_calls.h"

namespace {

// Keeps the IP address and mask of a module in its EEPROM and in a cached record per module type.
// Both IP methods open the EEPROM, move the record as raw bytes laid out by the type's layout, and
// close it again on each path after a successful open. Writing sends the whole cached record, so a
// read must come first for the other fields to hold what the module has.
const char kReadFailed[] = "Unable to get IP configuration from EEPROM.";
const char kWriteFailed[] = "Unable to write IP configuration to EEPROM.";

// The EEPROM of board b, slot s, layer l closed, ORBW32's error cleared after each call.
void CloseEeprom(WORD b, WORD s, WORD l) {
  orbcall::Call(orbcall::orb_close_eeprom, b, s, l, DWORD(0));
  orbcall::Call(orbcall::orb_clear_error);
}

}  // namespace

int CCpuModule::ReadIpConfig(DWORD* ip, DWORD* mask) {
  const tcpu::IpConfigLayout* layout = tcpu::IpConfigLayoutOf(moduleType);
  *ip = 0;
  *mask = 0;
  const WORD b = WORD(board), s = WORD(slot), l = WORD(layer);
  WORD code = orbcall::Call(orbcall::orb_open_eeprom, b, s, l, DWORD(0));
  if (code != 0) {
    ShowErrorText(kReadFailed, code);
    orbcall::Call(orbcall::orb_clear_error);
    return 1;
  }
  // Without a layout the EEPROM is only opened and closed, and both results stay 0.
  if (layout) {
    tcpu::IpConfigRecord& cached = moduleType == 12 ? ipConfigP12 : ipConfigP14;
    BYTE bytes[tcpu::IpConfigRecord::kMaxSize] = {};
    const DWORD size = DWORD(layout->size);
    code = orbcall::Call(orbcall::orb_read_eeprom_area, b, s, l, tcpu::IpConfigRecord::kArea, DWORD(0), size, static_cast<void*>(bytes),
                DWORD(0));
    if (code == 0) {
      cached = tcpu::IpConfigRecord::Read(*layout, bytes);
    } else {
      // A failed read is taken for a missing area: it is created with the default record.
      orbcall::Call(orbcall::orb_clear_error);
      code = orbcall::Call(orbcall::orb_create_eeprom_area, b, s, l, tcpu::IpConfigRecord::kArea, size, DWORD(0));
      if (code == 0) {
        // The suffix comes from the low 16 bits of the serial number, or from rand() when that is
        // 0; the result is stored, so later reads find the same record.
        const WORD suffix = serialNumber != 0 ? WORD(serialNumber) : WORD(rand());
        cached = tcpu::IpConfigRecord::Created(moduleType, suffix);
        cached.Write(*layout, bytes);
        code = orbcall::Call(orbcall::orb_write_eeprom_area, b, s, l, tcpu::IpConfigRecord::kArea, DWORD(0), size,
                    static_cast<const void*>(bytes), DWORD(0));
      }
      // Catches a failed creation as well as a failed write, since the write runs only after a
      // creation that gave 0.
      if (code != 0) {
        ShowErrorText(kReadFailed, code);
        orbcall::Call(orbcall::orb_clear_error);
        CloseEeprom(b, s, l);
        return 1;
      }
    }
    *ip = cached.ip;
    *mask = cached.mask;
  }
  CloseEeprom(b, s, l);
  return 0;
}

int CCpuModule::WriteIpConfig(DWORD ip, DWORD mask) {
  const tcpu::IpConfigLayout* layout = tcpu::IpConfigLayoutOf(moduleType);
  // Any type but 12 selects the P14 record here, but without a layout it is neither changed nor
  // written.
  tcpu::IpConfigRecord& cached = moduleType == 12 ? ipConfigP12 : ipConfigP14;
  if (layout) {
    cached.ip = ip;
    cached.mask = mask;
  }
  const WORD b = WORD(board), s = WORD(slot), l = WORD(layer);
  WORD code = orbcall::Call(orbcall::orb_open_eeprom, b, s, l, DWORD(0));
  if (code != 0) {
    ShowErrorText(kWriteFailed, code);
    orbcall::Call(orbcall::orb_clear_error);
    return 1;
  }
  if (layout) {
    BYTE bytes[tcpu::IpConfigRecord::kMaxSize] = {};
    cached.Write(*layout, bytes);
    code = orbcall::Call(orbcall::orb_write_eeprom_area, b, s, l, tcpu::IpConfigRecord::kArea, DWORD(0), DWORD(layout->size),
                static_cast<const void*>(bytes), DWORD(0));
    if (code != 0) {
      ShowErrorText(kWriteFailed, code);
      orbcall::Call(orbcall::orb_clear_error);
      CloseEeprom(b, s, l);
      return 1;
    }
  }
  CloseEeprom(b, s, l);
  return 0;
}

WORD CCpuModule::SetRtcMode() {
  WORD status = 0;
  // The local variable keeps a failed read from touching rtcStatus.
  if (orbcall::Call(orbcall::orb_get_rtc_status, cpuHandle, &status) == 0) rtcStatus = status;
  else orbcall::Call(orbcall::orb_clear_error);
  // A status of 0x0083 is written as 0x0007: bit 7 goes, bit 2 comes, the rest stays.
  return orbcall::Call(orbcall::orb_set_rtc_mode, cpuHandle, WORD((rtcStatus & 0xFF7F) | 0x0004));
}
