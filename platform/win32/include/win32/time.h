// Dates and times: system (UTC) and local time from the one clock, FILETIME conversions
// and the host's time zone. Setting the system time is refused: this process may not
// change the machine's clock.
#pragma once

#include "win32/types.h"

#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu
#define TIME_ZONE_ID_UNKNOWN 0u
#define TIME_ZONE_ID_STANDARD 1u
#define TIME_ZONE_ID_DAYLIGHT 2u

// Windows' field order. WCHAR is 4 bytes here, so the size differs from Windows'; the
// structure never leaves the process.
typedef struct _TIME_ZONE_INFORMATION {
  LONG Bias;  // minutes: UTC = local time + Bias
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;  // when daylight time ends (wYear 0: yearly rule)
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;  // when daylight time begins
  LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

KRT_BEGIN_EXPORTS
void WINAPI GetSystemTime(LPSYSTEMTIME time);
void WINAPI GetLocalTime(LPSYSTEMTIME time);
void WINAPI GetSystemTimeAsFileTime(LPFILETIME time);
// Refused without harm: FALSE with ERROR_PRIVILEGE_NOT_HELD.
BOOL WINAPI SetSystemTime(const SYSTEMTIME* time);
BOOL WINAPI SetLocalTime(const SYSTEMTIME* time);

BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
// As on Windows these apply the zone's bias in force now, not the one at that date.
BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b);
// The FAT words: date = day | month << 5 | (year - 1980) << 9, time = seconds / 2 |
// minute << 5 | hour << 11. FALSE (ERROR_INVALID_PARAMETER) outside the years 1980 to 2107.
BOOL WINAPI FileTimeToDosDateTime(const FILETIME* fileTime, LPWORD fatDate, LPWORD fatTime);
DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info);
KRT_END_EXPORTS
