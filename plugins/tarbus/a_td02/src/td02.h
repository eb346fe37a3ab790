// a_td02: the T-D02 digital I/O and timer module's plug-in. Its module context (14 line
// groups, the LED, three timers and the T-X01 supply-sense channels), the "DIO/LED" page,
// the "TIMER-n" pages (sub type 1) and the timer settings dialog.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

#include "module_info.h"
#include "tarbus/frame.h"
#include "tarbus/power.h"

// Resources.
#define IDI_TD02 19000
#define IDD_TIMER_SETTINGS 19001
#define IDD_PROPPAGE_TIMER 106
#define IDD_PROPPAGE_DIO 107
// The "DIO/LED" page.
#define IDC_LINE_FIRST 19005     // line n: 19005 + n (0 .. 38)
#define IDC_DIN_FIRST 19044      // group g's "DIN": 19044 + g
#define IDC_DOUT_FIRST 19058     // group g's "DOUT": 19058 + g
#define IDC_LABEL_FIRST 19072    // line n's label: 19072 + n
#define IDC_READ_DINS 19111
#define IDC_AUTO_READ_DINS 19112
#define IDC_LED 19113
#define IDC_SINGLE_BOX_FIRST 19114  // the group boxes of lines 16, 17, 18, 36, 37, 38
#define IDC_POWER_GROUP 19129
#define IDC_POWER_3V3 19130
#define IDC_POWER_12V 19131
#define IDC_POWER_M12V 19132
#define IDC_POWER_LAST_LABEL 19138  // the labels and "mA" texts: 19133 .. 19138
// A "TIMER-n" page.
#define IDC_TIMER_SETTINGS 19120
#define IDC_SET_TIMER 19121
#define IDC_INITIAL_COUNT 19122
#define IDC_READ_TIMER 19123
#define IDC_ACTUAL_COUNT 19124
#define IDC_SOFTWARE_GATE 19125
#define IDC_SETTINGS_TEXT 19126
#define IDC_AUTO_READ 19127
// The timer settings dialog.
#define IDC_TS_MODE 19123
#define IDC_TS_CLOCK 19124
#define IDC_TS_GATE 19125
#define IDC_TS_COUNTING 19126
#define IDC_TS_OUT 19127

namespace td02 {

constexpr int kGroups = 14;
// Each group's lines.
struct Group {
  WORD first, last;
};
inline constexpr Group kGroupLines[kGroups] = {{0, 3},   {4, 7},   {8, 11},  {12, 15}, {16, 16}, {17, 17}, {18, 18},
                                               {20, 23}, {24, 27}, {28, 31}, {32, 35}, {36, 36}, {37, 37}, {38, 38}};
// The single-line groups that timers 0 and 1 can use (clock, gate, out), by timer.
inline constexpr int kTimerGroups[2][3] = {{4, 5, 6}, {11, 12, 13}};

// Group states.
constexpr WORD kUnopened = 0, kInput = 0x0101, kOutput = 0x0102, kUsedByTimer = 0x0501;

// Timer wiring word and mode word.
constexpr WORD kClockLine = 2, kClock1MHz = 4, kGateSoftware = 8, kGateTimer2 = 16, kGateLine = 32, kOutLine = 64,
               kOutNone = 128;
constexpr WORD kWiringStart = 0x8D, kModeStart = 0x23, kBcd = 16, kBinary = 32;

// A 14-byte channel record.
struct Record {
  WORD words[7];
};
static_assert(sizeof(Record) == 14);

// The group of a line, -1 for line 19 and beyond 38.
int GroupOf(int line);
// The settings text of a timer's record.
CString SettingsText(int timer, const Record& record);

}  // namespace td02

class CModuleContext final : public CModuleInfo {
 public:
  CModuleContext() = default;
  ~CModuleContext();

  WORD OpenGroup(int g);
  WORD CloseGroup(int g);
  WORD OpenLed();
  WORD OpenTimer(int t);
  WORD OpenAdapterChannel(int input);
  void CopyAdapterState();

  td02::Record groupRecords[td02::kGroups] = {};
  DWORD groupHandles[td02::kGroups] = {};
  WORD groupStates[td02::kGroups] = {};
  td02::Record ledRecord = {};
  DWORD ledHandle = 0;
  td02::Record timerRecords[3] = {};
  DWORD timerHandles[3] = {};
  tarbus::AdapterRecord adapterRecord = {};
  DWORD adapterHandles[3] = {};
  DWORD adapterPresent = 0;
  WORD adapterRevision = 0;
};

// The "DIO/LED" page: each group's direction, its outputs and inputs, the LED and, on a
// T-X01, the module's supply currents.
class CProppageDio : public CPropertyPage {
 public:
  explicit CProppageDio(CModuleContext* context);

  CModuleContext* context;
  int directions[td02::kGroups] = {};  // 0 "DIN", 1 "DOUT"

 protected:
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDin(UINT id);
  afx_msg void OnDout(UINT id);
  afx_msg void OnLine(UINT id);
  afx_msg void OnReadDins();
  afx_msg void OnAutoReadDins();
  afx_msg void OnLed();
  DECLARE_MESSAGE_MAP()

 private:
  void SelectDirection(int g, int direction);
  void ShowLine(int line, int show);
  void WriteOutputs(int g);
  // Reads every input group into its buttons; false after a read failed (its box shown).
  bool ReadInputs();
  bool Repeating() const;
  bool ready_ = false;
  bool powerStopped_ = false;  // a supply read failed: no more until the page is activated again
  tarbus::PowerReadout power_;
};

// A "TIMER-n" page: the timer's settings, its initial count, its count and its software gate.
class CProppageTimer : public CPropertyPage {
 public:
  CProppageTimer(CModuleContext* context, int timer);

  CModuleContext* context;
  int timer;
  DWORD initialCount = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnSettings();
  afx_msg void OnSetTimer();
  afx_msg void OnReadTimer();
  afx_msg void OnAutoRead();
  afx_msg void OnSoftwareGate();
  DECLARE_MESSAGE_MAP()

 private:
  bool ReadCount();
  void ShowSettings();
  void SendGate();
  WORD WriteCount();
};

// The modal settings of one timer's record.
class CDialogTimerSettings : public CDialog {
 public:
  CDialogTimerSettings(td02::Record* record, int timer, CWnd* parent = nullptr);

  td02::Record* record;
  int timer;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};
