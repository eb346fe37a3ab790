/*
 * Turns calendar fields and Windows time structures into a count of seconds since 1970, and prints
 * points in time and durations through percent-code patterns. Calendar input goes through
 * FromLocal, where -1 marks a time that can't be held; getters and formatters break the stored
 * count down again on every call. A failed breakdown travels on as a null tm, which the getters
 * turn into 0 and the formatters into an empty string. Day and month names come from fixed English
 * tables, so they don't follow the C locale.
 */
#include "mfc/time.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr int64_t kMaxTime = 0x7FFFFFFF;            // the runtime's last second, 2038-01-19 03:14:07 UTC
constexpr int64_t kFileTimeEpoch = 11644473600LL;   // seconds from 1601-01-01 to 1970-01-01

// Where "now" comes from; the one place to redirect when the platform clock provides it.
time_t NowSeconds() {
  return ::time(nullptr);
}

// Reads the fields as local time. mktime normalises what is out of range instead of refusing it,
// so 30 February 2023 becomes 2 March 2023. A negative nDST leaves it to mktime to decide whether
// daylight time applies.
time_t FromLocal(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) {
  if (nYear < 1900) return -1;
  struct tm t = {};
  t.tm_year = nYear - 1900;
  t.tm_mon = nMonth - 1;
  t.tm_mday = nDay;
  t.tm_hour = nHour;
  t.tm_min = nMin;
  t.tm_sec = nSec;
  t.tm_isdst = nDST;
  time_t result = mktime(&t);
  // Catches mktime's own failure value as well as moments before 1970, which come out negative.
  if (result < 0 || int64_t(result) > kMaxTime) return -1;
  return result;
}

const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// Width 1 is the same as no padding, so 7 at width 2 prints "07", or "7" with noPad.
void Number(std::string& out, int value, int width, bool noPad) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", noPad ? 1 : width, value);
  out += buf;
}

// The week of the year (00-53) with weeks starting on firstDay (0 Sunday, 1 Monday).
int WeekOfYear(const struct tm& t, int firstDay) {
  // Days since the current week began; the added 7 keeps the remainder from going negative. If 1
  // January is a Wednesday, Sunday weeks give (0 + 7 - 3) / 7 = 0 for it and (4 + 7 - 0) / 7 = 1
  // for Sunday the 5th.
  int wday = (t.tm_wday - firstDay + 7) % 7;
  return (t.tm_yday + 7 - wday) / 7;
}

void Expand(std::string& out, char code, bool alt, const struct tm& t) {
  switch (code) {
    case 'a': out.append(kDays[t.tm_wday], 3); break;
    case 'A': out += kDays[t.tm_wday]; break;
    case 'b': out.append(kMonths[t.tm_mon], 3); break;
    case 'B': out += kMonths[t.tm_mon]; break;
    case 'c':
      if (alt) {
        Expand(out, 'x', true, t);
        out += ", ";
        Expand(out, 'X', false, t);
      } else {
        Expand(out, 'x', false, t);
        out += ' ';
        Expand(out, 'X', false, t);
      }
      break;
    case 'd': Number(out, t.tm_mday, 2, alt); break;
    case 'H': Number(out, t.tm_hour, 2, alt); break;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    case 'I': Number(out, t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, 2, alt); break;
    case 'j': Number(out, t.tm_yday + 1, 3, alt); break;
    case 'm': Number(out, t.tm_mon + 1, 2, alt); break;
    case 'M': Number(out, t.tm_min, 2, alt); break;
    case 'p': out += t.tm_hour < 12 ? "AM" : "PM"; break;
    case 'S': Number(out, t.tm_sec, 2, alt); break;
    case 'U': Number(out, WeekOfYear(t, 0), 2, alt); break;
    case 'w': Number(out, t.tm_wday, 1, alt); break;
    case 'W': Number(out, WeekOfYear(t, 1), 2, alt); break;
    case 'x':
      if (alt) {
        out += kDays[t.tm_wday];
        out += ", ";
        out += kMonths[t.tm_mon];
        out += ' ';
        Number(out, t.tm_mday, 2, true);
        out += ", ";
        Number(out, t.tm_year + 1900, 4, false);
      } else {
        Number(out, t.tm_mon + 1, 2, false);
        out += '/';
        Number(out, t.tm_mday, 2, false);
        out += '/';
        // tm_year counts from 1900, so 2005 is 105 and prints "05".
        Number(out, t.tm_year % 100, 2, false);
      }
      break;
    case 'X':
      Number(out, t.tm_hour, 2, false);
      out += ':';
      Number(out, t.tm_min, 2, false);
      out += ':';
      Number(out, t.tm_sec, 2, false);
      break;
    case 'y': Number(out, t.tm_year % 100, 2, alt); break;
    case 'Y': Number(out, t.tm_year + 1900, 4, alt); break;
    case 'z':
    case 'Z':
      if (t.tm_zone) out += t.tm_zone;
      break;
    case '%': out += '%'; break;
    default: break;  // an unknown code prints nothing
  }
}

CString FormatTm(LPCTSTR pFormat, const struct tm* t) {
  if (!pFormat || !t) return CString();
  std::string out;
  for (const char* p = pFormat; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    bool alt = p[1] == '#';
    // Steps onto the '#', so that p[1] is the code letter with or without the flag. A pattern that
    // ends before its code letter stops the loop instead of reading past the terminator.
    if (alt) ++p;
    if (!p[1]) break;
    Expand(out, *++p, alt, *t);
  }
  return CString(out.data(), int(out.size()));
}

CString LoadFormat(UINT nFormatID) {
  CString format;
  format.LoadString(nFormatID);
  return format;
}

}  // namespace

// ---- CTimeSpan ----

CTimeSpan::CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
    : m_timeSpan(time_t(nSecs) + 60 * (time_t(nMins) + 60 * (time_t(nHours) + 24 * time_t(lDays)))) {}

LONG CTimeSpan::GetDays() const { return LONG(m_timeSpan / (24 * 3600)); }
LONG CTimeSpan::GetTotalHours() const { return LONG(m_timeSpan / 3600); }
// The smaller units are what remains after the next larger one. 93784 seconds give 1 day, 26 total
// hours and so 2 hours, 1563 total minutes and so 3 minutes, then 4 seconds.
int CTimeSpan::GetHours() const { return int(GetTotalHours() - GetDays() * 24); }
LONG CTimeSpan::GetTotalMinutes() const { return LONG(m_timeSpan / 60); }
int CTimeSpan::GetMinutes() const { return int(GetTotalMinutes() - GetTotalHours() * 60); }
LONG CTimeSpan::GetTotalSeconds() const { return LONG(m_timeSpan); }
int CTimeSpan::GetSeconds() const { return int(GetTotalSeconds() - GetTotalMinutes() * 60); }

CString CTimeSpan::Format(LPCTSTR pFormat) const {
  std::string out;
  char buf[16];
  for (const char* p = pFormat ? pFormat : ""; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    char code = *++p;
    if (!code) break;  // a trailing % ends the text
    switch (code) {
      case 'D': std::snprintf(buf, sizeof buf, "%d", int(GetDays())); out += buf; break;
      case 'H': std::snprintf(buf, sizeof buf, "%02d", GetHours()); out += buf; break;
      case 'M': std::snprintf(buf, sizeof buf, "%02d", GetMinutes()); out += buf; break;
      case 'S': std::snprintf(buf, sizeof buf, "%02d", GetSeconds()); out += buf; break;
      // Unlike Expand, an unknown code prints its own letter; this is also how %% yields a percent
      // sign.
      default: out += code; break;
    }
  }
  return CString(out.data(), int(out.size()));
}

CString CTimeSpan::Format(UINT nFormatID) const {
  return Format(LoadFormat(nFormatID));
}

// ---- CTime ----

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
    : m_time(FromLocal(nYear, nMonth, nDay, nHour, nMin, nSec, nDST)) {}

CTime::CTime(const SYSTEMTIME& st, int nDST)
    : m_time(FromLocal(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST)) {}

CTime::CTime(const FILETIME& ft, int nDST) {
  uint64_t ticks = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // FILETIME counts 100-nanosecond ticks from 1601 in UTC, so no local conversion takes place.
  // 116444736000000000 ticks are 11644473600 seconds and give 0.
  int64_t seconds = int64_t(ticks / 10000000) - kFileTimeEpoch;
  m_time = (seconds < 0 || seconds > kMaxTime) ? time_t(-1) : time_t(seconds);
}

CTime PASCAL CTime::GetCurrentTime() {
  return CTime(NowSeconds());
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const {
  static thread_local struct tm buffer;
  // Without a caller's buffer the result lives in this thread's own one, and the next such call on
  // the thread overwrites it.
  if (!ptm) ptm = &buffer;
  return gmtime_r(&m_time, ptm);
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const {
  static thread_local struct tm buffer;
  if (!ptm) ptm = &buffer;
  return localtime_r(&m_time, ptm);
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const {
  struct tm t;
  // On failure st is left untouched.
  if (!GetLocalTm(&t)) return FALSE;
  st.wYear = WORD(t.tm_year + 1900);
  st.wMonth = WORD(t.tm_mon + 1);
  st.wDayOfWeek = WORD(t.tm_wday);
  st.wDay = WORD(t.tm_mday);
  st.wHour = WORD(t.tm_hour);
  st.wMinute = WORD(t.tm_min);
  st.wSecond = WORD(t.tm_sec);
  st.wMilliseconds = 0;
  return TRUE;
}

int CTime::GetYear() const { struct tm t; return GetLocalTm(&t) ? t.tm_year + 1900 : 0; }
int CTime::GetMonth() const { struct tm t; return GetLocalTm(&t) ? t.tm_mon + 1 : 0; }
int CTime::GetDay() const { struct tm t; return GetLocalTm(&t) ? t.tm_mday : 0; }
int CTime::GetHour() const { struct tm t; return GetLocalTm(&t) ? t.tm_hour : 0; }
int CTime::GetMinute() const { struct tm t; return GetLocalTm(&t) ? t.tm_min : 0; }
int CTime::GetSecond() const { struct tm t; return GetLocalTm(&t) ? t.tm_sec : 0; }
// Days run from 1 for Sunday to 7 for Saturday; 0 means the time could not be broken down.
int CTime::GetDayOfWeek() const { struct tm t; return GetLocalTm(&t) ? t.tm_wday + 1 : 0; }

CString CTime::Format(LPCTSTR pFormat) const {
  struct tm t;
  return FormatTm(pFormat, GetLocalTm(&t));
}

CString CTime::FormatGmt(LPCTSTR pFormat) const {
  struct tm t;
  return FormatTm(pFormat, GetGmtTm(&t));
}

CString CTime::Format(UINT nFormatID) const {
  return Format(LoadFormat(nFormatID));
}

CString CTime::FormatGmt(UINT nFormatID) const {
  return FormatGmt(LoadFormat(nFormatID));
}
