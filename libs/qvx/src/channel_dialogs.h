// Small item windows on a channel of the board object that their export opened: the LEDs
// and the timers. Each closes its channel when its window is gone.
#pragma once

#include "item_dialogs.h"

// Switches the board's internal and external LED (IDD 142).
class CLedDialog : public CItemDialog {
 public:
  static constexpr UINT IDD = 142;
  static ModelessItem item;
  enum : int { IDC_INTERNAL = 1017, IDC_EXTERNAL = 1016, IDC_EXTERNAL_LABEL = 1030 };

  CLedDialog() : CItemDialog(IDD, item, "krt32_help_led.htm"), board_(CurrentBoard) {}

 protected:
  BOOL OnInitDialog() override;
  void PostNcDestroy() override;
  afx_msg void OnInternal() { Toggle(IDC_INTERNAL, 0); }
  afx_msg void OnExternal() { Toggle(IDC_EXTERNAL, 1); }
  DECLARE_MESSAGE_MAP()

 private:
  void Toggle(int button, SHORT led);
  CBoard* board_;
};

// Starts and stops the board's timers A, B and C (IDD 145).
class CTimerDialog : public CItemDialog {
 public:
  static constexpr UINT IDD = 145;
  static ModelessItem item;
  enum : int {
    IDC_CLOCK = 1031, IDC_START_A = 1063, IDC_INTERVAL_A = 1007, IDC_RANGE_A = 1032, IDC_GROUP_C = 1035,
  };

  CTimerDialog() : CItemDialog(IDD, item, "krt32_help_timer.htm"), board_(CurrentBoard) {}

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void PostNcDestroy() override;
  afx_msg void OnIntervalKillFocus();
  afx_msg void OnStartStop(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  // Reads the fields; an interval above its known maximum becomes the maximum.
  bool ReadIntervals();

  CBoard* board_;
  UINT clock_ = 0;
  DWORD max_[3] = {};
  UINT interval_[3] = {};
};

// Reads and sets the board's real-time clock (IDD 143).
class CTimeDateDialog : public CItemDialog {
 public:
  static constexpr UINT IDD = 143;
  static ModelessItem item;
  enum : int {
    IDC_HOUR = 1000, IDC_MINUTE = 1001, IDC_SECOND = 1002, IDC_DAY = 1007, IDC_MONTH = 1009, IDC_YEAR = 1011,
    IDC_WEEKDAY = 1095, IDC_OK = 1027, IDC_CANCEL = 1028, IDC_UPDATE = 1106, IDC_SYSTEM_TIME = 1098,
  };

  CTimeDateDialog() : CItemDialog(IDD, item, "krt32_help_timedate.htm"), board_(CurrentBoard) {}

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void PostNcDestroy() override;
  afx_msg void OnFieldKillFocus();
  afx_msg void OnWrite();
  afx_msg void OnUpdate() { Read(); }
  afx_msg void OnSystemTime();
  DECLARE_MESSAGE_MAP()

 private:
  void Read();

  CBoard* board_;
  UINT hour_ = 0, minute_ = 0, second_ = 0, day_ = 1, month_ = 1, year_ = 1900;
  int weekday_ = -1;
  bool checking_ = false;  // a check of the fields is running (its message has the focus)
};
