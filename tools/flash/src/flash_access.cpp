// The flash access layer: every flash operation of the library goes through the driver
// library with the selection kept here; driver errors reach the error callback, which sets
// the flag that the exports turn into 0xFFFF.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "flash_api.h"
#include "flash_internal.h"
#include "qvx_error_text.h"
#include "qvxw32.h"

namespace flash {

Selection& CurrentSelection() {
  static Selection selection;
  return selection;
}

uint32_t& ErrorFlag() {
  static uint32_t flag = 0;
  return flag;
}

int Box(const CString& text, UINT type) { return AfxMessageBox(text, type); }

int PlainBox(const CString& text) { return ::MessageBoxA(nullptr, text, AfxGetAppName(), MB_OK); }

void CALLBACK FlashErrorCallback() {
  uint8_t record[16] = {};
  qv8_get_error_info(record);
  const WORD error = static_cast<WORD>(record[8] | record[9] << 8);
  const BYTE cls = static_cast<BYTE>(error >> 8), code = static_cast<BYTE>(error);
  char text[296] = {};
  qvx_error_text(text, cls, code);
  CString message;
  message.Format("%s\nError Class: %hxh\nError Code: %hxh", text, static_cast<WORD>(cls), static_cast<WORD>(code));
  ::MessageBoxA(nullptr, message, "Flash Error Handler", MB_ICONSTOP | MB_SYSTEMMODAL);
  ErrorFlag() = 1;
  qv8_clear_error();
}

}  // namespace flash

using namespace flash;

void WINAPI qv8_get_flash_info_struct(BYTE sel, BYTE id, FlashInfo* info) {
  if (!info) return;
  std::memset(info, 0, sizeof *info);
  info->maker = qv8_get_flash_info(sel, id, 0, 0);
  if (ErrorFlag()) return;
  info->device = qv8_get_flash_info(sel, id, 1, 0);
  const WORD exponents = qv8_get_flash_info(sel, id, 2, 0);
  if (ErrorFlag()) return;
  const unsigned sizeExp = exponents & 0xFF, sectorExp = exponents >> 8;
  info->size = sizeExp < 32 ? 1u << sizeExp : 0;
  info->sectorSize = sectorExp < 32 ? 1u << sectorExp : 0;
  info->organisation = qv8_get_flash_info(sel, id, 3, 0);
  info->softState = qv8_get_flash_info(sel, id, kItemSoftState, 0);
  info->sectorCount = static_cast<uint16_t>(info->sectorSize ? info->size / info->sectorSize : 0);
  const unsigned flagged = std::min<unsigned>(info->sectorCount, std::size(info->protection));
  for (unsigned s = 0; s < flagged; ++s)
    info->protection[s] = qv8_get_flash_info(sel, id, 4, static_cast<WORD>(s)) ? 1 : 0;
}

WORD WINAPI qv8_read_flash_header(BYTE sel, BYTE id, FlashHeader* header) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  uint8_t bytes[kHeaderSize] = {};
  qv8_read_flash(sel, id, 0, kInstallRecordOffset, bytes);
  qv8_read_flash(sel, id, kInstallRecordOffset, kHeaderSize - kInstallRecordOffset, bytes + kInstallRecordOffset);
  if (header) *header = DecodeFlashHeader(bytes);
  return ErrorFlag() ? 0xFFFF : 0;
}

// Erases from offset 0 through the end of the sector that holds `limit`, polling the
// erase job for at most 800 x 10 ms.
WORD WINAPI qv8_erase_all_user_sectors(BYTE sel, BYTE id, DWORD limit) {
  FlashInfo info;
  qv8_get_flash_info_struct(sel, id, &info);
  if (ErrorFlag()) return 0xFFFF;
  const DWORD end = limit | (info.sectorSize - 1);
  qv8_set_flash_mode(sel, id, kModeEraseState, 0);
  if (qv8_get_flash_info(sel, id, kItemSoftState, 0) != 1) {
    PlainBox("FLASH SOFT STATE != 1");
    return 0xFFFF;
  }
  const WORD job = qv8_erase_flash_sector(sel, id, 0, end);
  if (ErrorFlag()) return 0xFFFF;
  qv8_get_flash_info(sel, id, kItemSoftState, 0);
  ::Sleep(80);
  WORD status = 1;
  for (int poll = 0; poll < 800 && (status & 0xFF); ++poll) {
    ::Sleep(10);
    status = qv8_get_flash_info(sel, id, kItemEraseStatus, job & 0xFF);
  }
  if (status & 0xFF) {
    PlainBox("ERASE STATUS != 0");
    qv8_set_flash_mode(sel, id, kModeEndErase, 0);
    return 1;
  }
  qv8_set_flash_mode(sel, id, kModeEndErase, 0);
  return 0;
}

// Flash content through board memory: the address given is read at address - 0x80000.
WORD WINAPI qv9_read_flash(DWORD, DWORD, DWORD address, WORD count, void* buffer) {
  qv8_set_ram_pointer(address - kStoredBase);
  qv8_read_ram(count, buffer);
  return 0;
}

// The free flash below the operating system's data, from task 0's far pointer.
WORD WINAPI qv8_get_free_flash_size(DWORD, DWORD, DWORD* upper, DWORD* base, DWORD* lower) {
  DWORD first = 0, pointer = 0;
  qv8_get_task_info(0, 0, &first);
  qv8_get_task_info(0, static_cast<WORD>((first >> 8) & 0xFF), &pointer);
  const DWORD linear = (pointer >> 16) * 16 + (pointer & 0xFFFF);
  if (base) *base = linear;
  if (lower) *lower = (linear & ~0x3FFu) - 0x20000;
  if (upper) *upper = (linear + 0x70000) & 0x7FC00;
  return 0;
}
