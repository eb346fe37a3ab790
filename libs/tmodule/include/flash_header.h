// The header of a CPU-module flash installation and the loader's install record, read and
// written field by field, little-endian, at their offsets.
#pragma once

#include "win32/types.h"

// The loader's install record at header offset 68 (22 bytes on flash).
struct FlashInstallRecord {
  static constexpr DWORD kSize = 22;
  BYTE recordSize = 0;
  BYTE tdtType = 0;
  BYTE tdtSize = 0;
  BYTE reserved1 = 0;
  WORD taskNumber = 0;
  WORD programNumber = 0;
  BYTE interruptNumber = 0;
  BYTE reserved2 = 0;
  DWORD flags = 0;
  DWORD dataSize = 0;
  DWORD address = 0;

  // The values every installation carries.
  static FlashInstallRecord Loader();
  void ToBytes(BYTE* out) const;
  static FlashInstallRecord FromBytes(const BYTE* bytes);
};

// The header of an installation (version 3: 94 bytes on flash, little-endian).
struct FlashHeader {
  static constexpr DWORD kSize = 94;
  static constexpr DWORD kIdentifier = 0x55AAAA55;
  static constexpr DWORD kRecordOffset = 68;

  DWORD identifier = 0;
  BYTE validByte = 0;
  BYTE flashVersion = 0;
  WORD recordOffset = 0;
  WORD loaderLength = 0;
  DWORD infStart = 0;
  DWORD infEnd = 0;
  DWORD userStart = 0;
  DWORD userEnd = 0;
  DWORD zoxStart = 0;
  char date[10] = {};     // "%Y-%m-%d", not terminated
  char time[8] = {};      // "%H:%M:%S", not terminated
  char comment[20] = {};  // not terminated
  FlashInstallRecord record;
  DWORD insType = 0;      // 1 system installation, 0 user installation

  bool Present() const { return identifier == kIdentifier; }
  void ToBytes(BYTE* out) const;
  static FlashHeader FromBytes(const BYTE* bytes);
};

