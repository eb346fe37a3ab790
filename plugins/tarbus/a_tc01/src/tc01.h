// a_tc01: the T-C01 counter module's plug-in. Its module context (three counters, the LED,
// the twelve inputs, the eight outputs and the T-X01 supply-sense channels), the "Counter"
// page with its settings dialog, and the "LED\DIN\DOUT" page.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

#include "module_info.h"
#include "tarbus/frame.h"
#include "tarbus/power.h"

// Resources.
#define IDI_TC01 26000
#define IDD_PROPPAGE_COUNTER 106
#define IDD_COUNTER_SETTINGS 26001
#define IDD_PROPPAGE_LED_DIN_DOUT 26003
// The "Counter" page.
#define IDC_POWER_GROUP 26020
#define IDC_POWER_3V3 26021
#define IDC_POWER_12V 26022
#define IDC_POWER_M12V 26023
#define IDC_POWER_LAST_LABEL 26029
// The settings dialog.
#define IDC_REFERENCE_TIME 26004
#define IDC_COUNTER_INPUT 26006
#define IDC_SETTINGS_MODE 26008
// The "LED\DIN\DOUT" page.
#define IDC_LED 26005
#define IDC_DIN_FIRST 26006   // DIN-0 .. DIN-11: 26006 .. 26017
#define IDC_DOUT_FIRST 26018  // DOUT-0 .. DOUT-7: 26018 .. 26025

namespace tc01 {

// The controls of counter i on the "Counter" page.
struct CounterIds {
  int mode, data, start, stop, settings;
};
inline constexpr CounterIds kCounterIds[3] = {
    {26000, 26001, 26002, 26003, 26004}, {26005, 26006, 26007, 26008, 26009}, {26015, 26016, 26017, 26018, 26019}};

// Counter modes (the record's first word).
constexpr WORD kTimer = 0x0501, kUp = 0x0602, kDown = 0x0603, kFrequency = 0x0605, kPulsewidth = 0x0606,
               kPeriod = 0x0607, kIncremental = 0x0609;

// The counter's 24-byte channel record.
#pragma pack(push, 2)
struct CounterRecord {
  WORD mode;
  WORD counter;
  WORD counter2;
  WORD word3;
  WORD word4;
  WORD word5;
  WORD word6;
  WORD clock;  // reference clock code, 0 external .. 20 = 10 Hz
  WORD word8;
  WORD pair;   // bit of the input pair: 1 DIN-0/1 .. 32 DIN-10/11
  DWORD value;
};
// The LED's, inputs' and outputs' 24-byte records: seven words, the rest 0.
struct IoRecord {
  WORD words[7];
  WORD rest[5];
};
#pragma pack(pop)
static_assert(sizeof(CounterRecord) == 24 && sizeof(IoRecord) == 24);

// Sets the record's fields for the mode chosen for counter `counter`.
void ChooseMode(CounterRecord& record, WORD mode, WORD counter);

}  // namespace tc01

class CModuleContext final : public CModuleInfo {
 public:
  CModuleContext() = default;
  virtual ~CModuleContext();

  WORD OpenCounter(int i);
  WORD CloseCounter(int i);
  WORD OpenLed();
  WORD CloseLed();
  WORD OpenDin();
  WORD CloseDin();
  WORD OpenDout();
  WORD CloseDout();
  WORD OpenAdapterChannel(int input);
  WORD CloseAdapterChannel(int input);
  void CopyAdapterState();

  tc01::CounterRecord counterRecords[3] = {};
  DWORD counterHandles[3] = {};
  tc01::IoRecord ledRecord = {};
  DWORD ledHandle = 0;
  tc01::IoRecord dinRecord = {};
  DWORD dinHandle = 0;
  tc01::IoRecord doutRecord = {};
  DWORD doutHandle = 0;
  tarbus::AdapterRecord adapterRecord = {};
  DWORD adapterHandles[3] = {};
  DWORD adapterPresent = 0;  // copy of the T-X01 present flag
  WORD adapterRevision = 0;  // copy of the T-X01 version
};

// The "Counter" page: each counter's mode, settings, start and stop, its reading every
// 100 ms while the page is active, and the module's supply currents on a T-X01.
class CProppageCounter : public CPropertyPage {
 public:
  explicit CProppageCounter(CModuleContext* context);

  DWORD data[3] = {};
  CModuleContext* context;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnModeChosen(UINT id);
  afx_msg void OnSettings(UINT id);
  afx_msg void OnStart(UINT id);
  afx_msg void OnStop(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  void EnableSetup(int i, BOOL enable);
  // Reads the open counters and the supply currents; false after a read failed.
  bool Refresh();
  tarbus::PowerReadout power_;
  bool ready_ = false;  // the driver loaded: the lists are filled and the timer may run
};

// The modal settings of one counter: its reference clock and input pair, as its mode
// allows them.
class CCounterSettingsDlg : public CDialog {
 public:
  CCounterSettingsDlg(CModuleContext* context, int counter, CWnd* parent = nullptr);

  CModuleContext* context;
  int counter;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// The "LED\DIN\DOUT" page: the LED and the outputs as the boxes are clicked, the inputs
// every 100 ms while the page is active.
class CProppageLedDinDout : public CPropertyPage {
 public:
  explicit CProppageLedDinDout(CModuleContext* context);

  CModuleContext* context;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnLed();
  afx_msg void OnDout(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  bool ReadInputs();
};
