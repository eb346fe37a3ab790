// What the flash library's sources share: the flash selection, the error flag and the
// boxes.
#pragma once

#include <afxwin.h>

#include <cstdint>

#include "flash_records.h"

namespace flash {

// The flash selector and id that every driver flash call passes; the entries set them for
// the board type and they keep their values between calls.
struct Selection {
  uint8_t selector = 0;
  uint8_t id = 0;
};
Selection& CurrentSelection();

// Set to 1 by the error callback when the driver reported an error.
uint32_t& ErrorFlag();

// The callback handed to the driver: shows the pending error in "Flash Error Handler",
// sets the flag and clears the driver's error.
void CALLBACK FlashErrorCallback();

// Flash modes.
constexpr WORD kModeEraseState = 11, kModeEndErase = 12, kModeProgramState = 13, kModeEndProgram = 14;
constexpr WORD kItemSoftState = 10, kItemEraseStatus = 5;

// A box of the library (stop icon unless told otherwise); a plain box has an OK button and
// no icon.
int Box(const CString& text, UINT type = MB_ICONSTOP);
int PlainBox(const CString& text);

// The INF path of an INS path: the part behind the last '.' of its file name replaced by
// "inf"; empty when the file name has no '.'.
CString InfPathOf(const CString& insPath);

// The header of an installation written now (its date and time the local time), with an
// empty comment field: the loader at 0x100, the INF text of `infSize` bytes at `infOffset`,
// the programs up to `next`, the user area up to the Zox of a flash of `flashSize` bytes.
FlashHeader MakeInstallationHeader(DWORD loaderSize, DWORD infOffset, DWORD infSize, DWORD next, DWORD flashSize,
                                   WORD loaderTask);

// The unattended installation behind a_flash_program.
WORD ProgramFlash(WORD boardType, WORD board, const char* image, const char* insPath, const char* comment);

}  // namespace flash
