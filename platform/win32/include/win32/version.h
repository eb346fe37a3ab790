// Version records of files. Every program and library of the suite carries a VS_VERSIONINFO
// record (the RT_VERSION resource 1 of a Windows file) in an ELF section of its own,
// KRT32_VERSION_SECTION; these functions read it from the file's section headers without
// loading or running the file. A file without such a section, or whose record is damaged,
// has no version record (ERROR_RESOURCE_DATA_NOT_FOUND or ERROR_RESOURCE_TYPE_NOT_FOUND).
#pragma once

#include "win32/types.h"

#define KRT32_VERSION_SECTION ".krt32.version"

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FFI_FILEFLAGSMASK 0x0000003Fu
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_UNKNOWN 0x00000000u
#define VFT_APP 0x00000001u
#define VFT_DLL 0x00000002u

typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

KRT_BEGIN_EXPORTS
// The size of the file's version record, 0 when it has none. *handle is set to 0.
DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
// Copies the record (at most `size` bytes) into data; FALSE when the file has none.
BOOL WINAPI GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data);
// The block "\" of a record read by GetFileVersionInfoA: its VS_FIXEDFILEINFO. Other
// blocks are not kept in the suite's records and are not found.
BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length);

namespace w32 {
// The VS_FIXEDFILEINFO inside `size` bytes of a version record, or nullptr when the bytes
// are no sound record (short, wrong key or value length, wrong signature).
const VS_FIXEDFILEINFO* FixedInfoOfRecord(const void* record, size_t size);
}  // namespace w32
KRT_END_EXPORTS

#define GetFileVersionInfoSize GetFileVersionInfoSizeA
#define GetFileVersionInfo GetFileVersionInfoA
#define VerQueryValue VerQueryValueA
