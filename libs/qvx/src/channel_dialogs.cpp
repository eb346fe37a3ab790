// The LED and timer windows.
#include "channel_dialogs.h"

ModelessItem CLedDialog::item;
ModelessItem CTimerDialog::item;

namespace {
constexpr int kTimers = 3;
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
  if (board_->boardType == 2) {
    GetDlgItem(IDC_EXTERNAL_LABEL)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_EXTERNAL)->ShowWindow(SW_HIDE);
  }
  board_->WriteLed(0, 0);
  board_->WriteLed(1, 0);
  if (board_->ShowBoardErrors() == 1) PostMessage(WM_CLOSE);
  return TRUE;
}

void CLedDialog::Toggle(int button, SHORT led) {
  const bool on = IsDlgButtonChecked(button) == BST_CHECKED;
  SetDlgItemText(button, on ? "1" : "0");
  board_->WriteLed(led, on ? 1 : 0);
  board_->ShowBoardErrors();
}

void CLedDialog::PostNcDestroy() {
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
  board_->TimerRange();
  clock_ = board_->timerClock;
  for (int t = 0; t < kTimers; ++t) max_[t] = board_->timerMax[t];
  CItemDialog::OnInitDialog();
  if (board_->boardType == 2) {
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
  const int t = int(id) - kStartButton[0];
  if (t < 0 || t >= kTimers) return;
  ReadIntervals();
  if (IsDlgButtonChecked(id) == BST_CHECKED) {
    board_->StartTimer(WORD(t), interval_[t]);
    SetDlgItemText(id, "Started");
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
