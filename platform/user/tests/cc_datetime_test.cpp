// The date-time picker: the formats of its styles and of DTM_SETFORMAT, fields edited by
// keys and digits with DTN_DATETIMECHANGE (none for DTM_SETSYSTEMTIME), the range, and
// the up-down of DTS_UPDOWN.
#include "cc_misc_fixture.h"

namespace usertest {
namespace {

constexpr int kId = 100;

SYSTEMTIME Time(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(mo);
  st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(mi);
  st.wSecond = static_cast<WORD>(s);
  return st;
}

class DateTimeTest : public MiscCcTest {
 protected:
  HWND Picker(DWORD style, const SYSTEMTIME& st) {
    HWND p = Control(DATETIMEPICK_CLASSA, style, {10, 10, 210, 32}, kId);
    EXPECT_TRUE(SendMessageA(p, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)));
    return p;
  }
  static SYSTEMTIME Get(HWND p) {
    SYSTEMTIME st{};
    EXPECT_EQ(SendMessageA(p, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_VALID);
    return st;
  }
  static void Keys(HWND p, std::initializer_list<UINT> keys) {
    for (UINT k : keys) SendMessageA(p, WM_KEYDOWN, k, 0);
  }
  static void Chars(HWND p, const char* text) {
    for (; *text; ++text) SendMessageA(p, WM_CHAR, static_cast<WPARAM>(*text), 0);
  }
};

TEST_F(DateTimeTest, FormatsOfTheStylesAndOfSetFormat) {
  const SYSTEMTIME st = Time(2026, 3, 7, 14, 5, 9);  // a Saturday
  struct Case {
    DWORD style;
    const char* format;
    const char* text;
  } cases[] = {
      {DTS_SHORTDATEFORMAT | DTS_UPDOWN, nullptr, "3/7/2026"},
      {DTS_LONGDATEFORMAT, nullptr, "Saturday, March 07, 2026"},
      {DTS_TIMEFORMAT, nullptr, "2:05:09 PM"},
      {DTS_TIMEFORMAT, "HH':'mm 'o''clock'", "14:05 o'clock"},
      {0, "ddd dd MMM yy", "Sat 07 Mar 26"},
  };
  for (const Case& c : cases) {
    HWND p = Picker(c.style, st);
    if (c.format) SendMessageA(p, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(c.format));
    EXPECT_EQ(WindowText(p), c.text);
    DestroyWindow(p);
  }
  HWND p = Picker(DTS_SHORTDATEFORMAT, st);
  EXPECT_NE(SpyLine(p).find("value=2026-03-07T14:05:09 text=\"3/7/2026\""), std::string::npos) << SpyLine(p);
  const SYSTEMTIME bad = Time(2026, 2, 30);
  EXPECT_FALSE(SendMessageA(p, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&bad)));
}

TEST_F(DateTimeTest, KeysEditTheFieldsAndNotify) {
  HWND p = Picker(DTS_SHORTDATEFORMAT | DTS_UPDOWN, Time(2026, 12, 31, 8, 0, 0));
  Quiet();
  static const Msg kNothing[] = {{0}};
  SYSTEMTIME st = Time(2026, 12, 30);
  SendMessageA(p, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  EXPECT_TRUE(Log().Matches(kNothing, "DTM_SETSYSTEMTIME"));
  // The month field is first: Up wraps December to January (the year stays), Right moves
  // to the day, which wraps at the month's end.
  Keys(p, {VK_UP});
  static const Msg kChange[] = {{WM_NOTIFY, sent | parent | wparam | lparam, DTN_DATETIMECHANGE, kId}, {0}};
  EXPECT_TRUE(Log().Matches(kChange, "Up on the month"));
  EXPECT_EQ(WindowText(p), "1/30/2026");
  Keys(p, {VK_RIGHT, VK_UP, VK_UP});
  EXPECT_EQ(WindowText(p), "1/1/2026");
  Keys(p, {VK_LEFT, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN});
  SYSTEMTIME got = Get(p);
  EXPECT_EQ(got.wMonth, 10);
  EXPECT_EQ(got.wDay, 31);
  // Typed digits: a day of two digits moves on to the year, which takes four.
  Chars(p, "1");
  Chars(p, "1");
  EXPECT_EQ(Get(p).wDay, 11);
  Chars(p, "1999");
  got = Get(p);
  EXPECT_EQ(got.wYear, 1999);
  EXPECT_EQ(got.wDayOfWeek, 1);  // 1999-10-11 was a Monday
  // Outside the range nothing changes and nothing is reported.
  SYSTEMTIME range[2] = {Time(1990, 1, 1), Time(2155, 12, 31, 23, 59, 59)};
  EXPECT_TRUE(SendMessageA(p, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range)));
  Log().Clear();
  Chars(p, "1989");
  EXPECT_EQ(Get(p).wYear, 1999);
  EXPECT_TRUE(Log().Matches(kNothing, "a year before the range"));
  // The up-down steps the chosen field.
  HWND updown = FindWindowExA(p, nullptr, UPDOWN_CLASSA, nullptr);
  ASSERT_NE(updown, nullptr);
  SendMessageA(updown, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 2));
  SendMessageA(updown, WM_LBUTTONUP, 0, MAKELPARAM(4, 2));
  EXPECT_EQ(Get(p).wYear, 2000);
  EXPECT_TRUE(Log().Matches(kChange, "the up-down's arrow"));
}

TEST_F(DateTimeTest, TimeFieldsWrapWithinThemselves) {
  HWND p = Picker(DTS_TIMEFORMAT, Time(2026, 1, 1, 11, 59, 58));
  Keys(p, {VK_UP});  // hour 11 -> 12: noon
  EXPECT_EQ(WindowText(p), "12:59:58 PM");
  Keys(p, {VK_RIGHT, VK_UP});  // minute 59 -> 0, the hour stays
  EXPECT_EQ(WindowText(p), "12:00:58 PM");
  Keys(p, {VK_RIGHT, VK_RIGHT, VK_UP});  // AM/PM
  EXPECT_EQ(WindowText(p), "12:00:58 AM");
  EXPECT_EQ(Get(p).wHour, 0);
  Keys(p, {VK_LEFT});
  Chars(p, "4");  // seconds: a 4 may take a second digit
  EXPECT_EQ(Get(p).wSecond, 4);
  Chars(p, "5");
  EXPECT_EQ(Get(p).wSecond, 45);
  Keys(p, {VK_LEFT, VK_LEFT});
  Chars(p, "7");  // a 7 cannot: the field is done and the next one chosen
  Chars(p, "3");
  EXPECT_EQ(Get(p).wMinute, 7);
  EXPECT_EQ(Get(p).wSecond, 3);
}

}  // namespace
}  // namespace usertest
