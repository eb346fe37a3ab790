// The flash of a CPU module: its installation header and install record, and the installer
// that writes an INS file (with the flash loader, the programs and files it names and its
// INF text) into the flash as the system or the user installation, and reads the INF texts
// back.
//
// Flash layout of one installation at base address B (a sector boundary):
//   B             FlashHeader (94 bytes)
//   B + 94        loader image tloader.bin, made even
//   B + 94 + L    the programs and files of the INS file, each at an even address
//   INF start     the INF text, even length
// The ROM Zox takes the last 65,536 bytes of the flash.
#pragma once

#include <afx.h>

#include <cstddef>
#include <string>

#include "flash_header.h"
#include "module_info.h"
#include "win32/types.h"

class CDialogFlashStatus;

// ORBW32's flash description (24 bytes; the first 16 are used).
struct OrbFlashInfo {
  WORD manufacturer = 0;
  WORD reserved0 = 0;
  DWORD size = 0;
  DWORD sectorSize = 0;
  DWORD sectorCount = 0;
  BYTE reserved[8] = {};
};
static_assert(offsetof(OrbFlashInfo, size) == 4 && offsetof(OrbFlashInfo, sectorSize) == 8 &&
                  offsetof(OrbFlashInfo, sectorCount) == 12 && sizeof(OrbFlashInfo) == 24,
              "flash description layout");

// What a caller hands to a_instoflash to follow it. kind 1: statusDialog receives the status
// texts and progress steps; any other kind counts as none. The pointer is pointer-sized.
struct FlashProgress {
  DWORD kind;
  CDialogFlashStatus* statusDialog;
};
static_assert(offsetof(FlashProgress, statusDialog) == sizeof(void*), "progress record layout");

// A file of the installer with the flag that says whether it is open.
struct InstallerFile {
  CFile file;
  DWORD open = 0;
};

class CFlashInstaller : public CModuleInfo {
 public:
  CFlashInstaller();
  ~CFlashInstaller();

  // Flash operations: 0 or ORBW32's code; with showErrors a failure is shown first.
  WORD ReadFlashInfo();
  WORD ReadHeaders();
  WORD EraseSector(DWORD sector);
  WORD ReadFlash(DWORD start, DWORD end, void* buffer);
  WORD WriteFile(CFile& file, DWORD address);
  WORD WriteHeader();

  // The installation's files: 0, 1 (box shown) or 519.
  WORD OpenFiles();
  WORD CloseFiles();
  // Sizes and sectors of the installation: 0, 1 (box shown), 1027 or the conversion's code.
  WORD ComputeLayout();
  // Converts the INS file into the INF file; write 1 also programs every file: 0, 519, 4615.
  WORD ProcessIns(DWORD write);
  // Emits the MDD program `number` for (slot, layer) from folder, its dependencies first:
  // 0 emitted, else nonzero.
  WORD FindMdd(const char* folder, DWORD slot, DWORD layer, DWORD number, DWORD* address, DWORD write);

  // The INF text of the installation of INS type wanted (0 user, 1 system), as it lies in
  // the flash; empty when there is none or its header's range is not plausible. 0, or the
  // driver's code when the range could not be read (the text then empty).
  WORD InfText(DWORD wanted, std::string* text);
  // Refuses an installation the flash has no room for: 1 with its box (showErrors), else 1027.
  WORD NoRoom();
  // The INF range of a present header lies inside the installation area.
  bool InfRangeSound(const FlashHeader& h) const;
  // Sectors below the Zox area (those an installation or an erase may use).
  DWORD SectorsBelowZox() const;

  CDialogFlashStatus* statusDialog = nullptr;
  DWORD cpuHandle = 0;
  CString insPath;
  DWORD flashUnit = 0;
  OrbFlashInfo flashInfo;
  FlashHeader headers[2];
  DWORD headerSize = FlashHeader::kSize;
  DWORD loaderLength = 0;
  DWORD infLength = 0;
  DWORD programsSize = 0;
  DWORD zoxAreaSize = 65536;
  InstallerFile insFile;
  InstallerFile infFile;
  InstallerFile loaderFile;
  CFile imageFile;
  DWORD eraseFirst = 0;
  DWORD eraseCount = 0;
  DWORD showErrors = 0;
  DWORD startSector = 0;
  DWORD flags = 0;

  // Status text and one progress step on the attached dialog, if any.
  void Report(const char* text);
  // A message box, only with showErrors.
  void Box(const CString& text);

 private:
  WORD Failed(const char* extra, WORD code);
};

// Result codes of the installer.
enum : WORD {
  FLASH_OK = 0,
  FLASH_BOX_SHOWN = 1,
  FLASH_FILE_ERROR = 519,
  FLASH_REFUSED = 1027,
  FLASH_INS_ERROR = 4615,
};

KRT_API WORD WINAPI a_instoflash(const char* insPath, DWORD cpuHandle, DWORD board, DWORD slot, DWORD layer,
                                 DWORD flashUnit, DWORD flags, FlashProgress* progress);
KRT_API WORD WINAPI a_get_system_ins(DWORD cpuHandle, DWORD board, DWORD slot, DWORD layer, DWORD flashUnit,
                                     DWORD* ioLength, char* buffer);
KRT_API WORD WINAPI a_get_user_ins(DWORD cpuHandle, DWORD board, DWORD slot, DWORD layer, DWORD flashUnit,
                                   DWORD* ioLength, char* buffer);
