// Dates and times over the one clock and the host's time zone.
#include "win32/time.h"

#include <time.h>

#include <cstring>

#include "win32/clock.h"
#include "win32/error.h"

namespace {

// FILETIME counts 100 ns since 1601-01-01 UTC.
constexpr int64_t kTicksPerMs = 10000;
// 134774 days of 86400000 ms: 369 years of 365 days plus 89 leap days.
constexpr int64_t kMsFrom1601To1970 = 11644473600000LL;

// Rounds down where C++ division rounds towards zero, so moments before 1970 fall in the right
// day: -1 ms divided by 86400000 gives day -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the end; January and February belong
  // to the year before. 1970-01-01 becomes year 1969 with day-of-year 306, and the final
  // subtraction brings it to 0.
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, through the same 400-year eras of 146097 days. Day 0 gives era 4,
// year 369 of the era and day 306 of a March-based year, which is 1970-01-01.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February are moved back into the following calendar year.
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, because it indexes the table unchecked.
unsigned DaysInMonth(int64_t y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Milliseconds since 1970 (UTC or local, as the caller means them) to broken-down time.
void MsToSystemTime(int64_t ms, SYSTEMTIME* st) {
  const int64_t days = FloorDiv(ms, 86400000);
  // Never negative, thanks to FloorDiv: -1 ms gives day -1 and 86399999, that is 1969-12-31
  // 23:59:59.999.
  const int64_t inDay = ms - days * 86400000;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  st->wYear = static_cast<WORD>(y);
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(d);
  // Sunday is 0. The remainder lies between -6 and 6, so adding 11 keeps it positive; day 0 gives
  // 11 % 7 = 4.
  st->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  st->wHour = static_cast<WORD>(inDay / 3600000);
  st->wMinute = static_cast<WORD>(inDay / 60000 % 60);
  st->wSecond = static_cast<WORD>(inDay / 1000 % 60);
  st->wMilliseconds = static_cast<WORD>(inDay % 1000);
}

int64_t FileTimeValue(const FILETIME* ft) {
  return static_cast<int64_t>((static_cast<uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime);
}

void SetFileTimeValue(FILETIME* ft, int64_t v) {
  ft->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(v));
  ft->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(v) >> 32);
}

// The host zone's offset east of UTC (seconds) at a moment, and whether it is daylight time.
long LocalOffset(int64_t utcSeconds, bool* dst = nullptr) {  // NOLINT: tm_gmtoff's type
  // localtime_r need not read the zone setting itself. This call also sets tzname, which
  // GetTimeZoneInformation uses.
  tzset();
  time_t t = static_cast<time_t>(utcSeconds);
  tm parts;
  localtime_r(&t, &parts);
  if (dst) *dst = parts.tm_isdst > 0;
  return parts.tm_gmtoff;
}

int64_t NowLocalOffsetMs() { return static_cast<int64_t>(LocalOffset(FloorDiv(w32::clock::WallMs(), 1000))) * 1000; }

// Copies at most 31 characters and the terminator, so the target needs room for 32. A null source
// gives an empty name.
void CopyName(WCHAR* to, const char* from) {
  size_t i = 0;
  for (; from && from[i] && i < 31; ++i) to[i] = static_cast<unsigned char>(from[i]);
  to[i] = 0;
}

// The first second at which the offset differs from the one at `from`, within (from, to].
int64_t FindChange(int64_t from, int64_t to) {
  const long before = LocalOffset(from);  // NOLINT: tm_gmtoff's type
  // Bisection: the offset at `from` always equals `before`, and `to` moves only to moments where
  // it differs. One day takes at most 17 steps. If no probe differs, the original `to` is
  // returned.
  while (to - from > 1) {
    const int64_t mid = from + (to - from) / 2;
    if (LocalOffset(mid) == before) {
      from = mid;
    } else {
      to = mid;
    }
  }
  return to;
}

// A transition as Windows' yearly rule: month, weekday, week of the month (5: the last),
// and the local time, on the clock in force before the change, at which it happens.
void RuleFor(int64_t changeUtc, int64_t offsetBeforeSeconds, SYSTEMTIME* rule) {
  SYSTEMTIME local;
  MsToSystemTime((changeUtc + offsetBeforeSeconds) * 1000, &local);
  // The year stays 0, which marks a yearly rule and not a single date.
  std::memset(rule, 0, sizeof(*rule));
  rule->wMonth = local.wMonth;
  rule->wDayOfWeek = local.wDayOfWeek;
  // A date with no same weekday left in its month counts as the last: 25 October gives 5, as 25 +
  // 7 exceeds 31. 10 March gives 9 / 7 + 1 = 2, the second week.
  rule->wDay = static_cast<WORD>(local.wDay + 7 > static_cast<WORD>(DaysInMonth(local.wYear, local.wMonth))
                                     ? 5
                                     : (local.wDay - 1) / 7 + 1);
  rule->wHour = local.wHour;
  rule->wMinute = local.wMinute;
  rule->wSecond = local.wSecond;
}

}  // namespace

void WINAPI GetSystemTime(LPSYSTEMTIME time) {
  if (time) MsToSystemTime(w32::clock::WallMs(), time);
}

void WINAPI GetLocalTime(LPSYSTEMTIME time) {
  if (!time) return;
  const int64_t wall = w32::clock::WallMs();
  // The offset is the one in force at this very moment, taken from the same clock reading that is
  // converted.
  MsToSystemTime(wall + static_cast<int64_t>(LocalOffset(FloorDiv(wall, 1000))) * 1000, time);
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME time) {
  if (time) SetFileTimeValue(time, (w32::clock::WallMs() + kMsFrom1601To1970) * kTicksPerMs);
}

BOOL WINAPI SetSystemTime(const SYSTEMTIME*) {
  // The clock cannot be set through this API; the argument is not looked at.
  SetLastError(ERROR_PRIVILEGE_NOT_HELD);
  return FALSE;
}

BOOL WINAPI SetLocalTime(const SYSTEMTIME*) {
  SetLastError(ERROR_PRIVILEGE_NOT_HELD);
  return FALSE;
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
  // A set top bit would turn negative in the signed arithmetic below.
  if (!fileTime || !systemTime || (fileTime->dwHighDateTime & 0x80000000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t v = FileTimeValue(fileTime);
  MsToSystemTime(v / kTicksPerMs - kMsFrom1601To1970, systemTime);
  return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME fileTime) {
  // The month is checked before DaysInMonth uses it. 1601 is where FILETIME starts, and 30827 is
  // the last full year whose ticks fit in 63 bits. wDayOfWeek is not checked or used.
  if (!st || !fileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
      st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
      st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
  const int64_t ms = days * 86400000 + st->wHour * 3600000LL + st->wMinute * 60000LL + st->wSecond * 1000LL +
                     st->wMilliseconds;
  SetFileTimeValue(fileTime, (ms + kMsFrom1601To1970) * kTicksPerMs);
  return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
  if (!fileTime || !localFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Uses today's offset, not the one in force at the file's time, so a summer time converted in
  // winter gets the winter offset. LocalFileTimeToFileTime undoes it as long as the offset has not
  // changed between the calls.
  SetFileTimeValue(localFileTime, FileTimeValue(fileTime) + NowLocalOffsetMs() * kTicksPerMs);
  return TRUE;
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
  if (!fileTime || !localFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SetFileTimeValue(fileTime, FileTimeValue(localFileTime) - NowLocalOffsetMs() * kTicksPerMs);
  return TRUE;
}

BOOL WINAPI FileTimeToDosDateTime(const FILETIME* fileTime, LPWORD fatDate, LPWORD fatTime) {
  SYSTEMTIME st;
  // The year has seven bits counted from 1980, hence the limit of 2107. Seconds are stored halved,
  // so odd ones round down: 2024-03-15 13:45:30 packs to date 0x586F and time 0x6DAF.
  if (!fatDate || !fatTime || !FileTimeToSystemTime(fileTime, &st) || st.wYear < 1980 || st.wYear > 2107) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *fatDate = static_cast<WORD>(st.wDay | st.wMonth << 5 | (st.wYear - 1980) << 9);
  *fatTime = static_cast<WORD>(st.wSecond / 2 | st.wMinute << 5 | st.wHour << 11);
  return TRUE;
}

// Compares as unsigned, so values with the top bit set sort last. Both pointers must be valid.
LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b) {
  const uint64_t x = static_cast<uint64_t>(FileTimeValue(a));
  const uint64_t y = static_cast<uint64_t>(FileTimeValue(b));
  return x < y ? -1 : (x > y ? 1 : 0);
}

DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  std::memset(info, 0, sizeof(*info));
  const int64_t now = FloorDiv(w32::clock::WallMs(), 1000);
  bool nowDst = false;
  // Called only for the daylight flag, which picks the return value at the end.
  LocalOffset(now, &nowDst);

  // Find this year's changes by looking at each day's start, then the exact second.
  SYSTEMTIME today;
  MsToSystemTime(now * 1000, &today);
  const int64_t yearStart = DaysFromCivil(today.wYear, 1, 1) * 86400;
  const int days = IsLeap(today.wYear) ? 366 : 365;
  bool stdKnown = false, dstKnown = false;
  long stdOffset = 0, dstOffset = 0;  // NOLINT: tm_gmtoff's type
  bool dstStartFound = false, dstEndFound = false;
  int64_t dstStart = 0, dstEnd = 0;
  // Runs through the start of the next year, so a change on 31 December is seen as well. Day 0
  // only records its offset, having no earlier day to compare with.
  for (int d = 0; d <= days; ++d) {
    const int64_t t = yearStart + static_cast<int64_t>(d) * 86400;
    bool isDst = false;
    const long off = LocalOffset(t, &isDst);  // NOLINT: tm_gmtoff's type
    (isDst ? dstKnown : stdKnown) = true;
    (isDst ? dstOffset : stdOffset) = off;
    if (d == 0) continue;
    bool wasDst = false;
    const long before = LocalOffset(t - 86400, &wasDst);  // NOLINT: tm_gmtoff's type
    if (before == off && wasDst == isDst) continue;
    const int64_t change = FindChange(t - 86400, t);
    // Only a switch of the daylight flag is recorded; a change of the standard offset alone sets
    // neither date. South of the equator the end comes before the start, which works because each
    // is kept separately.
    if (isDst && !wasDst) {
      dstStart = change;
      dstStartFound = true;
    } else if (!isDst && wasDst) {
      dstEnd = change;
      dstEndFound = true;
    }
  }
  if (!stdKnown) stdOffset = dstOffset;
  // Windows counts minutes west of UTC, so the sign flips: an offset of 3600 seconds gives -60.
  info->Bias = static_cast<LONG>(-stdOffset / 60);
  info->StandardBias = 0;
  CopyName(info->StandardName, tzname[0]);
  CopyName(info->DaylightName, tzname[1]);
  // Without both changes there is no yearly rule to give, so the dates and the daylight bias stay
  // zero.
  if (!dstKnown || !dstStartFound || !dstEndFound) return TIME_ZONE_ID_UNKNOWN;
  info->DaylightBias = static_cast<LONG>(-(dstOffset - stdOffset) / 60);
  // Each rule is told on the clock in force before its change. With offsets of one and two hours,
  // changes at 01:00 UTC become 02:00 for the start and 03:00 for the end.
  RuleFor(dstStart, stdOffset, &info->DaylightDate);
  RuleFor(dstEnd, dstOffset, &info->StandardDate);
  return nowDst ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}
