// CTime and CTimeSpan: seconds since 1970-01-01 UTC with the 32-bit range of the
// Visual C++ 6 runtime (up to 2038-01-19 03:14:07 UTC). A local time outside that range
// gives the invalid time -1, as that runtime's mktime does. Local time follows the host's
// time zone (TZ), with its own daylight-saving rules.
#pragma once

#include <windows.h>

#include <ctime>

#include "mfc/string.h"

// winuser.h maps GetCurrentTime to GetTickCount; CTime has a member of that name.
#ifdef GetCurrentTime
#undef GetCurrentTime
#endif

KRT_BEGIN_EXPORTS

class CTimeSpan {
 public:
  CTimeSpan() = default;
  CTimeSpan(time_t time) : m_timeSpan(time) {}
  CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);

  LONG GetDays() const;
  LONG GetTotalHours() const;
  int GetHours() const;
  LONG GetTotalMinutes() const;
  int GetMinutes() const;
  LONG GetTotalSeconds() const;
  int GetSeconds() const;

  CTimeSpan operator-(CTimeSpan other) const { return CTimeSpan(m_timeSpan - other.m_timeSpan); }
  CTimeSpan operator+(CTimeSpan other) const { return CTimeSpan(m_timeSpan + other.m_timeSpan); }
  const CTimeSpan& operator+=(CTimeSpan other) {
    m_timeSpan += other.m_timeSpan;
    return *this;
  }
  const CTimeSpan& operator-=(CTimeSpan other) {
    m_timeSpan -= other.m_timeSpan;
    return *this;
  }
  bool operator==(CTimeSpan other) const { return m_timeSpan == other.m_timeSpan; }
  bool operator!=(CTimeSpan other) const { return m_timeSpan != other.m_timeSpan; }
  bool operator<(CTimeSpan other) const { return m_timeSpan < other.m_timeSpan; }
  bool operator>(CTimeSpan other) const { return m_timeSpan > other.m_timeSpan; }
  bool operator<=(CTimeSpan other) const { return m_timeSpan <= other.m_timeSpan; }
  bool operator>=(CTimeSpan other) const { return m_timeSpan >= other.m_timeSpan; }

  // %D days, %H hours (00-23), %M minutes, %S seconds, %% a percent sign; any other
  // character after % stands for itself.
  CString Format(LPCTSTR pFormat) const;
  CString Format(UINT nFormatID) const;

 private:
  time_t m_timeSpan = 0;
};

class CTime {
 public:
  CTime() = default;
  CTime(time_t time) : m_time(time) {}
  // Local time; nDST -1 lets the time zone decide, 0 is standard time, 1 daylight time.
  CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
  CTime(const SYSTEMTIME& sysTime, int nDST = -1);
  // A FILETIME is UTC (100 ns units since 1601).
  CTime(const FILETIME& fileTime, int nDST = -1);

  static CTime PASCAL GetCurrentTime();

  time_t GetTime() const { return m_time; }
  // Broken-down time; with ptm NULL the result lives in a per-thread buffer.
  struct tm* GetGmtTm(struct tm* ptm = nullptr) const;
  struct tm* GetLocalTm(struct tm* ptm = nullptr) const;
  BOOL GetAsSystemTime(SYSTEMTIME& timeDest) const;

  int GetYear() const;
  int GetMonth() const;      // 1-12
  int GetDay() const;        // 1-31
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday

  CTimeSpan operator-(CTime time) const { return CTimeSpan(m_time - time.m_time); }
  CTime operator-(CTimeSpan timeSpan) const { return CTime(m_time - timeSpan.GetTotalSeconds()); }
  CTime operator+(CTimeSpan timeSpan) const { return CTime(m_time + timeSpan.GetTotalSeconds()); }
  const CTime& operator+=(CTimeSpan timeSpan) {
    m_time += timeSpan.GetTotalSeconds();
    return *this;
  }
  const CTime& operator-=(CTimeSpan timeSpan) {
    m_time -= timeSpan.GetTotalSeconds();
    return *this;
  }
  bool operator==(CTime time) const { return m_time == time.m_time; }
  bool operator!=(CTime time) const { return m_time != time.m_time; }
  bool operator<(CTime time) const { return m_time < time.m_time; }
  bool operator>(CTime time) const { return m_time > time.m_time; }
  bool operator<=(CTime time) const { return m_time <= time.m_time; }
  bool operator>=(CTime time) const { return m_time >= time.m_time; }

  // strftime with the codes of the Visual C++ runtime in the "C" locale: %a %A %b %B %c
  // %d %H %I %j %m %M %p %S %U %w %W %x %X %y %Y %z %Z %%; "#" drops leading zeros
  // (%#d) or picks the long form (%#c, %#x).
  CString Format(LPCTSTR pFormat) const;
  CString FormatGmt(LPCTSTR pFormat) const;
  CString Format(UINT nFormatID) const;
  CString FormatGmt(UINT nFormatID) const;

 private:
  time_t m_time = 0;
};

KRT_END_EXPORTS
