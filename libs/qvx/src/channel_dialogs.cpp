// The LED and timer windows.
#include "channel_dialogs.h"

#include <afxcmn.h>

// Runs three modeless windows that drive the board's LEDs, timers and real-time clock. Each class
// keeps a static item as the record of its window and works on the board that was current when the
// dialog was constructed. The matching channel has to be open before the dialog initialises, since
// the initialisation already uses the board. Handlers pass the user's input to the board and then
// call ShowBoardErrors; where a result of 1 is acted on, the window is closed by a posted
// WM_CLOSE. PostNcDestroy closes the channel once the window is gone.
ModelessItem CLedDialog::item;
ModelessItem CTimerDialog::item;
ModelessItem CTimeDateDialog::item;

namespace {
constexpr int kTimers = 3;
// The three id tables share one index, the timer number 0 to 2, so their entries must stay in the
// same order.
constexpr int kStartButton[kTimers] = {1063, 1064, 1065};
constexpr int kIntervalField[kTimers] = {1007, 1008, 1009};
constexpr int kRangeField[kTimers] = {1032, 1033, 1034};
}  // namespace

// ---- LEDs --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLedDialog, CItemDialog)
ON_BN_CLICKED(IDC_INTERNAL, OnInternal)
ON_BN_CLICKED(IDC_EXTERNAL, OnExternal)
END_MESSAGE_MAP()

BOOL CLedDialog::OnInitDialog() {
  CItemDialog::OnInitDialog();
  // Type 2 gets no controls for the external LED, although the write of 0 to LED 1 below is still
  // made.
  if (board_->boardType == 2) {
    GetDlgItem(IDC_EXTERNAL_LABEL)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_EXTERNAL)->ShowWindow(SW_HIDE);
  }
  // Both LEDs are switched off so that the board agrees with the "0" that the unchecked buttons
  // show at first.
  board_->WriteLed(0, 0);
  board_->WriteLed(1, 0);
  // The close is posted, not done at once, so that the dialog finishes its initialisation before
  // it is destroyed.
  if (board_->ShowBoardErrors() == 1) PostMessage(WM_CLOSE);
  return TRUE;
}

void CLedDialog::Toggle(int button, SHORT led) {
  // The button is an automatic check box, so its state has already changed when the click arrives:
  // checked means the LED is to go on.
  const bool on = IsDlgButtonChecked(button) == BST_CHECKED;
  SetDlgItemText(button, on ? "1" : "0");
  board_->WriteLed(led, on ? 1 : 0);
  board_->ShowBoardErrors();
}

void CLedDialog::PostNcDestroy() {
  // The channel is closed before the base class runs, because PostNcDestroy is the last message
  // step for the window and the usual place for a modeless dialog to delete itself.
  board_->CloseLed();
  board_->ShowBoardErrors();
  CItemDialog::PostNcDestroy();
}

// ---- timers ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTimerDialog, CItemDialog)
ON_EN_KILLFOCUS(1007, OnIntervalKillFocus)
ON_EN_KILLFOCUS(1008, OnIntervalKillFocus)
ON_EN_KILLFOCUS(1009, OnIntervalKillFocus)
ON_CONTROL_RANGE(BN_CLICKED, 1063, 1065, OnStartStop)
END_MESSAGE_MAP()

void CTimerDialog::DoDataExchange(CDataExchange* pDX) {
  CItemDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_CLOCK, clock_);
  for (int t = 0; t < kTimers; ++t) DDX_Text(pDX, kIntervalField[t], interval_[t]);
}

BOOL CTimerDialog::OnInitDialog() {
  // The range is read before the base initialisation, whose first data exchange puts clock_ into
  // its field. Read later, the field would show 0.
  board_->TimerRange();
  clock_ = board_->timerClock;
  for (int t = 0; t < kTimers; ++t) max_[t] = board_->timerMax[t];
  CItemDialog::OnInitDialog();
  if (board_->boardType == 2) {
    // Hides the whole of timer C: its group, labels, button and fields. The null test lets an id
    // pass that has no control in the template.
    for (int id : {int(IDC_GROUP_C), 1036, 1037, 1038, 1039, 1040, 1065, 1009, 1034})
      if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  }
  for (int t = 0; t < kTimers; ++t) {
    // Without a timer clock the maxima are unknown.
    CString range = "?";
    if (board_->timerMaxKnown) range.Format("%lu", max_[t]);
    SetDlgItemText(kRangeField[t], range);
  }
  return TRUE;
}

// Returns false when a field cannot be read as a number. With a known maximum of 65535, a typed
// 70000 becomes 65535 and is written back to the field. The fields are rewritten only after such a
// change.
bool CTimerDialog::ReadIntervals() {
  if (!UpdateData(TRUE)) return false;
  bool clamped = false;
  for (int t = 0; t < kTimers; ++t)
    if (board_->timerMaxKnown && interval_[t] > max_[t]) {
      interval_[t] = max_[t];
      clamped = true;
    }
  if (clamped) UpdateData(FALSE);
  return true;
}

void CTimerDialog::OnIntervalKillFocus() { ReadIntervals(); }

void CTimerDialog::OnStartStop(UINT id) {
  // Works because the start buttons have consecutive ids: 1064 - 1063 gives timer 1. Inserting an
  // id between them would break both this and the message map's range.
  const int t = int(id) - kStartButton[0];
  if (t < 0 || t >= kTimers) return;
  ReadIntervals();
  if (IsDlgButtonChecked(id) == BST_CHECKED) {
    board_->StartTimer(WORD(t), interval_[t]);
    SetDlgItemText(id, "Started");
    // The interval field is locked while the timer runs, so the number shown stays the one it was
    // started with; stopping unlocks it.
    GetDlgItem(kIntervalField[t])->EnableWindow(FALSE);
  } else {
    board_->StopTimer(WORD(t));
    SetDlgItemText(id, "Stopped");
    GetDlgItem(kIntervalField[t])->EnableWindow(TRUE);
  }
  if (board_->ShowBoardErrors() == 1) PostMessage(WM_CLOSE);
}

void CTimerDialog::PostNcDestroy() {
  board_->CloseTimer();
  board_->ShowBoardErrors();
  CItemDialog::PostNcDestroy();
}

// ---- time and date -----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTimeDateDialog, CItemDialog)
ON_EN_KILLFOCUS(IDC_HOUR, OnFieldKillFocus)
ON_EN_KILLFOCUS(IDC_MINUTE, OnFieldKillFocus)
ON_EN_KILLFOCUS(IDC_SECOND, OnFieldKillFocus)
ON_EN_KILLFOCUS(IDC_DAY, OnFieldKillFocus)
ON_EN_KILLFOCUS(IDC_MONTH, OnFieldKillFocus)
ON_EN_KILLFOCUS(IDC_YEAR, OnFieldKillFocus)
ON_BN_CLICKED(IDC_OK, OnWrite)
ON_BN_CLICKED(IDC_CANCEL, CloseItemWindow)
ON_BN_CLICKED(IDC_UPDATE, OnUpdate)
ON_BN_CLICKED(IDC_SYSTEM_TIME, OnSystemTime)
END_MESSAGE_MAP()

void CTimeDateDialog::DoDataExchange(CDataExchange* pDX) {
  CItemDialog::DoDataExchange(pDX);
  // Each range check directly follows the exchange of its own field, as MFC requires: a failing
  // check puts the focus back on the control exchanged last.
  DDX_Text(pDX, IDC_HOUR, hour_);
  DDV_MinMaxUInt(pDX, hour_, 0, 23);
  DDX_Text(pDX, IDC_MINUTE, minute_);
  DDV_MinMaxUInt(pDX, minute_, 0, 59);
  DDX_Text(pDX, IDC_SECOND, second_);
  DDV_MinMaxUInt(pDX, second_, 0, 59);
  DDX_Text(pDX, IDC_DAY, day_);
  DDV_MinMaxUInt(pDX, day_, 1, 31);
  DDX_Text(pDX, IDC_MONTH, month_);
  DDV_MinMaxUInt(pDX, month_, 1, 12);
  DDX_Text(pDX, IDC_YEAR, year_);
  // The upper limit keeps the year's offset from 1900, which OnWrite passes on, within 0 to 255:
  // 2155 - 1900 = 255.
  DDV_MinMaxUInt(pDX, year_, 1900, 2155);
  DDX_CBIndex(pDX, IDC_WEEKDAY, weekday_);
}

BOOL CTimeDateDialog::OnInitDialog() {
  CItemDialog::OnInitDialog();
  const struct {
    int spin, low, high;
  } spins[] = {{1005, 0, 23}, {1004, 0, 59}, {1003, 0, 59}, {1008, 1, 31}, {1010, 1, 12}, {1012, 1900, 2411}};
  for (const auto& s : spins) SendDlgItemMessage(s.spin, UDM_SETRANGE32, WPARAM(s.low), LPARAM(s.high));
  // The order fixes the meaning of weekday_: the list index is the day number with Sunday as 0, as
  // OnSystemTime also computes it.
  for (const char* day : {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})
    SendDlgItemMessage(IDC_WEEKDAY, CB_ADDSTRING, 0, LPARAM(day));
  Read();
  return TRUE;
}

// Time and date are gathered in locals, and the fields change after both reads have passed, so a
// failure never shows a new time beside an old date. The board counts years from 1900: 124 is
// shown as 2024.
void CTimeDateDialog::Read() {
  int h = 0, m = 0, s = 0, d = 0, mo = 0, y = 0, wd = 0;
  board_->ReadTime(&h, &m, &s);
  if (board_->ShowBoardErrors() == 1) {
    PostMessage(WM_CLOSE);
    return;
  }
  board_->ReadDate(&d, &mo, &y, &wd);
  if (board_->ShowBoardErrors() == 1) {
    PostMessage(WM_CLOSE);
    return;
  }
  hour_ = UINT(h), minute_ = UINT(m), second_ = UINT(s);
  day_ = UINT(d), month_ = UINT(mo), year_ = UINT(y + 1900), weekday_ = wd;
  UpdateData(FALSE);
}

void CTimeDateDialog::OnFieldKillFocus() {
  // The failing check's message takes the focus, which leaves the field again: that
  // leaving starts no second check.
  if (checking_) return;
  checking_ = true;
  UpdateData(TRUE);
  checking_ = false;
}

void CTimeDateDialog::OnWrite() {
  // The guard is set here too, because a failing check's message takes the focus from a field and
  // would otherwise start a second check through OnFieldKillFocus.
  checking_ = true;
  const BOOL valid = UpdateData(TRUE);
  checking_ = false;
  // Invalid input leaves the window open and the board's clock untouched.
  if (!valid) return;
  board_->WriteDate(int(day_), int(month_), int(year_ - 1900), weekday_);
  board_->ShowBoardErrors();
  board_->WriteTime(int(hour_), int(minute_), int(second_));
  board_->ShowBoardErrors();
  CloseItemWindow();
}

// Fills the fields from the PC's local time. Nothing reaches the board until the user confirms
// with OnWrite.
void CTimeDateDialog::OnSystemTime() {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  year_ = now.wYear > 9999 ? 1900 : now.wYear;
  month_ = now.wMonth > 12 ? 1 : now.wMonth;
  day_ = now.wDay > 31 ? 1 : now.wDay;
  // The week-day index: the day of the week counted from 1 for Sunday, less 1.
  UINT weekday = UINT(now.wDayOfWeek) + 1;
  if (weekday > 7) weekday = 1;
  weekday_ = int(weekday - 1);
  hour_ = now.wHour > 24 ? 0 : now.wHour;
  minute_ = now.wMinute > 59 ? 0 : now.wMinute;
  second_ = now.wSecond > 59 ? 0 : now.wSecond;
  UpdateData(FALSE);
}

void CTimeDateDialog::PostNcDestroy() {
  board_->CloseClock();
  board_->ShowBoardErrors();
  CItemDialog::PostNcDestroy();
}
