/*
 * Checks CTime and CTimeSpan against fixed numbers: building a time from local fields, SYSTEMTIME
 * or FILETIME, reading it back, formatting and arithmetic. Tests that depend on the zone use a
 * fixture that pins TZ before the body and restores it after, so their expected seconds hold on
 * any host. The span and arithmetic tests work on plain second counts and need no zone.
 */
#include <afx.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Local time is Central European, with its daylight-saving rules, for every test here.
class LocalTime : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_ = tz != nullptr;
    // Copied, because the setenv below may invalidate the pointer getenv returned.
    if (had_) saved_ = tz;
    // POSIX offsets count west of Greenwich as positive, so CET-1 is one hour ahead of UTC.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // Makes the C library reread TZ; TearDown repeats it after restoring the variable.
    tzset();
  }
  void TearDown() override {
    // An unset TZ and an empty one mean different things, so had_ decides between setting and
    // removing.
    if (had_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string saved_;
};

std::string S(const CString& s) {
  return std::string(s.GetString(), size_t(s.GetLength()));
}

}  // namespace

TEST_F(LocalTime, FromLocalFields) {
  // With dst -1 the zone's rules decide: noon on 1 July is 10:00 UTC. With dst 0 the same fields
  // count as CET, 11:00 UTC, hence 3600 more. Times outside 0 to 0x7FFFFFFF are expected as -1.
  struct {
    int y, mo, d, h, mi, s, dst;
    time_t expected;
  } cases[] = {
      {2024, 3, 5, 14, 7, 9, -1, 1709644029},    // winter, CET
      {2024, 7, 1, 12, 0, 0, -1, 1719828000},    // summer, CEST decided by the zone
      {2024, 7, 1, 12, 0, 0, 0, 1719831600},     // summer fields taken as standard time
      {2024, 13, 1, 0, 0, 0, -1, 1735686000},    // month 13 is January of the next year
      {2038, 1, 19, 4, 14, 7, -1, 0x7FFFFFFF},   // the last second of the 32-bit range
      {2038, 1, 19, 4, 14, 8, -1, -1},           // past it
      {1970, 1, 1, 0, 0, 0, -1, -1},             // before 1970 UTC
      {1899, 12, 31, 0, 0, 0, -1, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.dst).GetTime(), c.expected)
        << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s << " dst " << c.dst;

  CTime t(2024, 3, 5, 14, 7, 9);
  EXPECT_EQ(t.GetYear(), 2024);
  EXPECT_EQ(t.GetMonth(), 3);
  EXPECT_EQ(t.GetDay(), 5);
  EXPECT_EQ(t.GetHour(), 14);
  EXPECT_EQ(t.GetMinute(), 7);
  EXPECT_EQ(t.GetSecond(), 9);
  EXPECT_EQ(t.GetDayOfWeek(), 3);  // Tuesday; Sunday is 1
  EXPECT_EQ(CTime(2024, 3, 3, 0, 0, 0).GetDayOfWeek(), 1);
  EXPECT_EQ(t.GetGmtTm()->tm_hour, 13);
  EXPECT_EQ(t.GetLocalTm()->tm_hour, 14);
}

TEST_F(LocalTime, SystemTimeAndFileTime) {
  // The weekday is deliberately 0 although the date is a Monday: the 1 read back below must come
  // from the date. The 500 ms are dropped from the whole seconds.
  SYSTEMTIME st = {2024, 7, 0, 1, 12, 30, 15, 500};
  CTime t(st);
  EXPECT_EQ(t.GetTime(), 1719829815);
  SYSTEMTIME back = {};
  ASSERT_TRUE(t.GetAsSystemTime(back));
  EXPECT_EQ(back.wYear, 2024);
  EXPECT_EQ(back.wMonth, 7);
  EXPECT_EQ(back.wDay, 1);
  EXPECT_EQ(back.wDayOfWeek, 1);  // Monday
  EXPECT_EQ(back.wHour, 12);
  EXPECT_EQ(back.wMinute, 30);
  EXPECT_EQ(back.wSecond, 15);

  // FILETIME is UTC: 100 ns ticks since 1601.
  ULONGLONG ticks = (1719829815ULL + 11644473600ULL) * 10000000ULL + 1234;
  // Low half first. The extra 1234 ticks are under a second and must vanish in the conversion.
  FILETIME ft = {DWORD(ticks & 0xFFFFFFFF), DWORD(ticks >> 32)};
  EXPECT_EQ(CTime(ft).GetTime(), 1719829815);
  // Zero ticks is 1601, before the epoch, so it yields -1.
  FILETIME early = {0, 0};
  EXPECT_EQ(CTime(early).GetTime(), -1);
}

TEST_F(LocalTime, FormatTable) {
  const CTime t(2024, 3, 5, 14, 7, 9);
  const CTime midnight(2024, 12, 31, 0, 5, 0);
  struct {
    const CTime* time;
    const char* format;
    const char* expected;
  } cases[] = {
      {&t, "%Y-%m-%d", "2024-03-05"},
      {&t, "%H:%M:%S", "14:07:09"},
      {&t, "%#d.%#m.%#y %#H", "5.3.24 14"},
      {&t, "%a %A %b %B", "Tue Tuesday Mar March"},
      {&t, "%c", "03/05/24 14:07:09"},
      {&t, "%#c", "Tuesday, March 5, 2024, 14:07:09"},
      {&t, "%x|%#x|%X", "03/05/24|Tuesday, March 5, 2024|14:07:09"},
      {&t, "%I %p", "02 PM"},
      {&t, "%j %#j %U %W %w", "065 65 09 10 2"},
      {&t, "%y %Y 100%%", "24 2024 100%"},
      {&t, "%Z", "CET"},
      {&t, "[%Q]", "[]"},
      {&t, "ends with %", "ends with "},
      {&midnight, "%I %p %j", "12 AM 366"},
  };
  // 5 March 2024 is day 31 + 29 + 5 = 65. Its week is 9 counted from Sundays (%U) but 10 from
  // Mondays (%W), as the year began on a Monday.
  for (const auto& c : cases) EXPECT_EQ(S(c.time->Format(c.format)), c.expected) << c.format;
  EXPECT_EQ(S(t.FormatGmt("%H:%M %Y")), "13:07 2024");
}

TEST(CTimeSpan, PartsAndFormat) {
  CTimeSpan span(1, 2, 3, 4);
  EXPECT_EQ(span.GetTotalSeconds(), 93784);
  EXPECT_EQ(span.GetDays(), 1);
  EXPECT_EQ(span.GetHours(), 2);
  EXPECT_EQ(span.GetMinutes(), 3);
  EXPECT_EQ(span.GetSeconds(), 4);
  EXPECT_EQ(span.GetTotalHours(), 26);
  EXPECT_EQ(span.GetTotalMinutes(), 1563);
  // An unknown letter stays here without its percent sign, whereas CTime's Format above drops
  // both.
  EXPECT_EQ(S(span.Format("%D days %H:%M:%S %% %X")), "1 days 02:03:04 % X");
  EXPECT_EQ(S(span.Format("trailing %")), "trailing ");

  // -3661 is -(3600 + 60 + 1); each part truncates toward zero and keeps the sign.
  CTimeSpan negative(-3661);
  EXPECT_EQ(negative.GetDays(), 0);
  EXPECT_EQ(negative.GetHours(), -1);
  EXPECT_EQ(negative.GetMinutes(), -1);
  EXPECT_EQ(negative.GetSeconds(), -1);
  EXPECT_EQ(S(negative.Format("%H:%M:%S")), "-1:-1:-1");
}

TEST(CTime, Arithmetic) {
  // The gap is 93784 seconds: 86400 + 7200 + 180 + 4.
  CTime a(1000000), b(1093784);
  CTimeSpan d = b - a;
  EXPECT_EQ(d, CTimeSpan(1, 2, 3, 4));
  EXPECT_EQ(a + d, b);
  EXPECT_EQ(b - d, a);
  CTime c = a;
  c += CTimeSpan(0, 0, 0, 10);
  EXPECT_EQ(c.GetTime(), 1000010);
  c -= CTimeSpan(10);
  EXPECT_EQ(c, a);
  EXPECT_TRUE(a < b && b > a && a <= a && b >= a && a != b);
  EXPECT_TRUE(CTimeSpan(5) < CTimeSpan(6) && CTimeSpan(5) + CTimeSpan(1) == CTimeSpan(6));

  // Readings on both sides bracket the current time, so a second ticking over cannot fail the
  // test.
  time_t before = ::time(nullptr);
  CTime now = CTime::GetCurrentTime();
  time_t after = ::time(nullptr);
  EXPECT_GE(now.GetTime(), before);
  EXPECT_LE(now.GetTime(), after);
}
