// The Real Time Clock page: the clock's mode and its corrected date and time written at
// opening, Read and Set through the pickers.
#include "proppage_rtc.h"

#include <ctime>

#include "cpu_module.h"
#include "orb_calls.h"
#include "tcpu_resource.h"

namespace {

// The clock's seven words: seconds, minutes, hours, day, month 1-12, year, weekday 0 = Sunday.
enum { kSecond, kMinute, kHour, kDay, kMonth, kYear, kWeekday, kFields };

}  // namespace

IMPLEMENT_DYNCREATE(CProppageRtc, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageRtc, CPropertyPage)
ON_BN_CLICKED(IDC_RTC_READ, OnRead)
ON_BN_CLICKED(IDC_RTC_SET, OnSet)
END_MESSAGE_MAP()

CProppageRtc::CProppageRtc() : CPropertyPage(IDD_PROPPAGE_RTC) {}

void CProppageRtc::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_RTC_DATE, datePicker);
  DDX_Control(pDX, IDC_RTC_TIME, timePicker);
}

BOOL CProppageRtc::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  cpuModule->SetRtcMode();  // not checked
  WORD clock[kFields] = {};
  if (orbcall::Call(orbcall::orb_get_date_and_time, cpuModule->cpuHandle, clock) != 0) {
    AfxMessageBox("Error reading time", MB_OK);
    orbcall::Call(orbcall::orb_clear_error);
    return TRUE;
  }
  // Each field out of range by itself; 24 hours and 60 minutes or seconds stand.
  if (clock[kHour] > 24) clock[kHour] = 0;
  if (clock[kMinute] > 60) clock[kMinute] = 0;
  if (clock[kSecond] > 60) clock[kSecond] = 0;
  if (clock[kDay] > 31) clock[kDay] = 1;
  if (clock[kMonth] > 12) clock[kMonth] = 1;
  if (clock[kYear] > 2100) clock[kYear] = 2005;
  if (clock[kWeekday] > 6) clock[kWeekday] = 0;
  ShowClock(clock);
  if (orbcall::Call(orbcall::orb_set_date_and_time, cpuModule->cpuHandle, static_cast<const WORD*>(clock)) != 0) {
    AfxMessageBox("Error setting time", MB_OK);
    orbcall::Call(orbcall::orb_clear_error);
  }
  return TRUE;
}

void CProppageRtc::ShowClock(const WORD* clock) {
  // The local time of the fields; the conversion carries what is over (24:00 is the next
  // day's midnight) and the system decides daylight saving time.
  std::tm t{};
  t.tm_sec = clock[kSecond];
  t.tm_min = clock[kMinute];
  t.tm_hour = clock[kHour];
  t.tm_mday = clock[kDay];
  t.tm_mon = int(clock[kMonth]) - 1;
  t.tm_year = int(clock[kYear]) - 1900;
  t.tm_isdst = -1;
  std::mktime(&t);
  SYSTEMTIME shown{};
  shown.wYear = WORD(t.tm_year + 1900);
  shown.wMonth = WORD(t.tm_mon + 1);
  shown.wDayOfWeek = WORD(t.tm_wday);
  shown.wDay = WORD(t.tm_mday);
  shown.wHour = WORD(t.tm_hour);
  shown.wMinute = WORD(t.tm_min);
  shown.wSecond = WORD(t.tm_sec);
  timePicker.SetTime(&shown);
  datePicker.SetTime(&shown);
}

void CProppageRtc::OnRead() {
  WORD clock[kFields] = {};
  if (orbcall::Call(orbcall::orb_get_date_and_time, cpuModule->cpuHandle, clock) != 0) {
    AfxMessageBox("Error reading time", MB_OK);
    orbcall::Call(orbcall::orb_clear_error);
    return;
  }
  ShowClock(clock);
}

void CProppageRtc::OnSet() {
  SYSTEMTIME date{}, time{};
  datePicker.GetTime(&date);
  timePicker.GetTime(&time);
  WORD clock[kFields] = {};
  clock[kSecond] = time.wSecond;
  clock[kMinute] = time.wMinute;
  clock[kHour] = time.wHour;
  clock[kDay] = date.wDay;
  clock[kMonth] = date.wMonth;
  clock[kYear] = date.wYear;
  clock[kWeekday] = date.wDayOfWeek;
  if (orbcall::Call(orbcall::orb_set_date_and_time, cpuModule->cpuHandle, static_cast<const WORD*>(clock)) != 0) {
    AfxMessageBox("Error setting time", MB_OK);
    orbcall::Call(orbcall::orb_clear_error);
  }
}
