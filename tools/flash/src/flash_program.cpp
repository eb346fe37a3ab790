// The unattended installation: an INS file becomes a complete auto installation in the
// flash of a board of type 6, 7 or 8, without a dialog.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "flash_api.h"
#include "flash_internal.h"
#include "krt1.h"
#include "qvxw32.h"

namespace flash {

namespace {

using ResetFn = WORD(WINAPI*)(WORD, WORD, WORD, WORD, WORD, QvxErrorCallback, const char*, WORD);

// The header with the unattended installation's comment: blanks, then at most 185
// characters with zero bytes behind them up to the 185th byte.
FlashHeader MakeHeader(DWORD loaderSize, DWORD infOffset, DWORD infSize, DWORD next, DWORD flashSize,
                       WORD loaderTask, const char* comment) {
  FlashHeader h = MakeInstallationHeader(loaderSize, infOffset, infSize, next, flashSize, loaderTask);
  const size_t n = comment ? strnlen(comment, kCommentBytes - 1) : 0;
  std::memcpy(h.comment, comment, n);
  std::memset(h.comment + n, 0, kCommentBytes - 1 - n);
  return h;
}

// The size of a file in the current folder, 0 when it is missing.
DWORD MeasuredSize(const char* file) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(file, GetFileExInfoStandard, &data)) return 0;
  return data.nFileSizeLow;
}

bool HasInsName(const CString& fileName) {
  CString lower = fileName;
  lower.MakeLower();
  return lower.Find(".ins") >= 0;
}

}  // namespace

FlashHeader MakeInstallationHeader(DWORD loaderSize, DWORD infOffset, DWORD infSize, DWORD next, DWORD flashSize,
                                   WORD loaderTask) {
  FlashHeader h;
  h.loaderLength = static_cast<uint16_t>(loaderSize);
  h.autoStart = StoredAddress(infOffset);
  h.autoEnd = h.autoStart + infSize;
  h.userStart = next - 0x7FFFF;
  h.userEnd = flashSize - 0x90001;
  h.osStart = flashSize - 0x90000;
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  char text[32];
  std::snprintf(text, sizeof text, "%02i.%02i.%04i", t.wDay, t.wMonth, t.wYear);
  std::memcpy(h.date, text, sizeof h.date);
  std::snprintf(text, sizeof text, "%02i:%02i:%02i", t.wHour, t.wMinute, t.wSecond);
  std::memcpy(h.time, text, sizeof h.time);
  std::memset(h.comment, ' ', sizeof h.comment);
  h.record.task = loaderTask;
  return h;
}

WORD ProgramFlash(WORD boardType, WORD board, const char* image, const char* insPath, const char* comment) {
  ErrorFlag() = 0;
  ResetFn reset = nullptr;
  switch (boardType) {
    case 8: reset = &qv8_reset; break;
    case 7: reset = &qv7_reset; break;
    case 6: reset = &qv6_reset; break;
    default:
      Box("Error!\r\nFlash installation is only possible on boards of type 6, 7 or 8.");
      return 1;
  }

  // The INS file's folder becomes current (either separator), and stays so.
  const CString ins = insPath ? insPath : "";
  const int cut = std::max(ins.ReverseFind('\\'), ins.ReverseFind('/'));
  if (cut < 0) {
    Box("Error .INS file.\r\nPlease check path of file.");
    return 1;
  }
  CString folder = ins.Left(cut);
  if (folder.GetLength() == 2 && folder[1] == ':') folder += "\\";  // the drive's root, not its current folder
  ::SetCurrentDirectoryA(folder);

  // The loader comes from the installation's driver folder; one beside the INS file stays.
  char base[MAX_PATH + 1] = {};
  GetKrt32Path(base);
  ::CopyFileA(CString(base) + "\\driver\\loader.lib", ins.Left(cut) + "\\loader.lib", TRUE);

  // Measuring pass: the INF text's size, and where the programs would end.
  DWORD next = 0, infSize = 0;
  WORD loaderTask = kLoaderTask;
  if (qv8_install_flash(ins, 0, 0, &next, &loaderTask)) {
    Box("Error!\r\nConversion of the ins file failed.");
    return 1;
  }
  const DWORD programsSize = next;
  const CString name = ins.Mid(cut + 1);
  if (!HasInsName(name)) {
    Box("Error .INS file.\r\nNo .INS file");
    return 1;
  }
  const CString inf = InfPathOf(ins);
  qv_file_to_qv8(inf, 0, 0, &infSize, 0);

  Selection& sel = CurrentSelection();
  sel.selector = 0;
  sel.id = boardType == 8 ? 0x11 : 6;
  if (reset(board, 0, 0, 0, 0, &FlashErrorCallback, image, 100)) {
    Box("Error!\r\nBoard could not be reset.");
    return 1;
  }

  FlashInfo info;
  qv8_get_flash_info_struct(sel.selector, sel.id, &info);
  // The installation must fit below the operating system.
  const uint64_t needed = uint64_t{kLoaderOffset} + MeasuredSize("loader.lib") + infSize + programsSize;
  if (!ErrorFlag() && needed > uint64_t{info.size} - std::min<uint32_t>(info.size, kZoxSize)) {
    Box("Error!\r\nNot enough flash memory for this installation file!");
    return 1;
  }
  if (qv8_erase_all_user_sectors(sel.selector, sel.id, info.size - 0x10001)) {
    Box("Flash could not be erased!");
    return 1;
  }
  ::Sleep(1000);
  qv8_set_flash_mode(sel.selector, sel.id, kModeEndErase, 0);
  ::Sleep(1000);
  qv8_set_flash_mode(sel.selector, sel.id, kModeProgramState, 0);
  ::Sleep(1000);
  if (qv8_get_flash_info(sel.selector, sel.id, kItemSoftState, 0) != 3) {
    Box("Error: Flash not in program mode!");
    return 1;
  }

  // Loader, programs with the final INF text, the INF text; a driver error on the way ends
  // the call (its box has been shown) before the header could validate the installation.
  DWORD loaderSize = 0;
  if (qv_file_to_qv8("loader.lib", 0, kLoaderOffset, &loaderSize, 2)) {
    Box("Error during installation (file not found)", MB_ICONINFORMATION);
    return 1;
  }
  if (ErrorFlag()) return 1;
  const DWORD infOffset = kLoaderOffset + loaderSize;
  if (qv8_install_flash(ins, 2, infOffset + infSize, &next, &loaderTask)) {
    Box("Error during installation (file not found)", MB_ICONINFORMATION);
    return 1;
  }
  if (ErrorFlag()) return 1;
  if (qv_file_to_qv8(inf, 0, infOffset, &infSize, 2)) {
    Box("Error during installation (file not found)", MB_ICONINFORMATION);
    return 1;
  }
  if (ErrorFlag()) return 1;

  uint8_t bytes[kHeaderSize];
  EncodeFlashHeader(MakeHeader(loaderSize, infOffset, infSize, next, info.size, loaderTask, comment), bytes);
  qv8_program_flash(sel.selector, sel.id, 0, kHeaderSize, bytes);
  if (ErrorFlag()) return 1;

  ::Sleep(1000);
  qv8_set_flash_mode(sel.selector, sel.id, kModeEndProgram, 0);
  ::Sleep(1000);
  return 0;
}

}  // namespace flash
