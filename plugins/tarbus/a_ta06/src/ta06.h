// The T-A06 plug-in: its module context with the analog-input channels, and its AIN page.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include "module_info.h"
#include "tarbus/graph_wnd.h"

// Resources.
#define IDD_PROPPAGE_AIN 1006
#define IDI_TA06 4000
#define IDC_CHANNEL_LIST 8000
#define IDC_SINGLE_READ 8001
#define IDC_CONTINUOUS_READ 8003
#define IDC_GRAPH 8004
#define IDC_GRAPH_CHANNEL 8005
#define IDC_CALIBRATION 4000
#define IDC_RESET_CALIBRATION 4001
#define IDC_REPETITION 4035
#define IDC_POWER_3V3 4037
#define IDC_POWER_12V 4038
#define IDC_POWER_M12V 4039
#define IDC_POWER_GROUP 4040
#define IDC_POWER_FIRST_LABEL 4041
#define IDC_POWER_LAST_LABEL 4046

// The 38-byte analog-input record of the module's driver.
#pragma pack(push, 2)
struct AinRecord {
  WORD format;
  WORD kind;
  WORD first;
  WORD last;
  WORD readMode;
  WORD reserved;
  DWORD flags;  // bit 1 raw data, bit 2 uncorrected
  DWORD sampleMode;
  DWORD filter;
  DWORD sensor;
  DWORD trigger;
  DWORD reserved2;
  WORD oversampling;
};
// The test adapter's supply-current record (20 bytes).
struct AdapterRecord {
  WORD kind;
  WORD first;
  WORD last;
  WORD flags;
  WORD readMode;
  WORD reserved;
  WORD range;
  INT32 input;  // 2 +3.3 V, 3 +12 V, 4 -12 V sense
  WORD averaging;
};
#pragma pack(pop)
static_assert(sizeof(AinRecord) == 38 && sizeof(AdapterRecord) == 20);

constexpr int kChannels = 8;
constexpr DWORD kRawData = 2, kUncorrected = 4;

class CModuleContext final : public CModuleInfo {
 public:
  CModuleContext();
  ~CModuleContext();

  SHORT Control(DWORD) override { return 0; }
  // The handle of the channel's record.
  virtual WORD GetChannelHandle(WORD channel, DWORD, DWORD* handle);

  WORD OpenChannel(DWORD index);
  WORD CloseChannel(DWORD index);
  WORD OpenRawChannel(DWORD index);
  WORD CloseRawChannel(DWORD index);
  WORD OpenAdapterChannel(DWORD index);
  WORD CloseAdapterChannel(DWORD index);

  AinRecord records[kChannels] = {};
  AinRecord rawRecords[kChannels] = {};
  DWORD handles[kChannels] = {};
  DWORD rawHandles[kChannels] = {};
  DWORD openFlags[kChannels] = {};
  DWORD rawOpenFlags[kChannels] = {};
  AdapterRecord adapterRecord = {};
  DWORD adapterHandles[3] = {};
  DWORD testAdapter = 0;
  WORD adapterRevision = 0;
};

class CProppageAin : public CPropertyPage {
 public:
  explicit CProppageAin(CModuleContext* context);
  ~CProppageAin() override;

  BOOL PreTranslateMessage(MSG* msg) override;

  CListCtrl channelList;
  CButton singleRead;
  CButton continuousRead;
  CComboBox graphCombo;
  CEdit repetitionEdit;
  CGraphWnd graph;
  CModuleContext* context;
  UINT_PTR timer = 0;
  DWORD graphChannel = 255;
  DWORD calibrationChannel = 0;
  WORD period = 100;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSingleRead();
  afx_msg void OnContinuousRead();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnSelchangeGraphChannel();
  afx_msg void OnDblclkChannelList(NMHDR* header, LRESULT* result);
  afx_msg void OnCalibration();
  afx_msg void OnResetAllCalibration();
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  int ChannelCount() const;
  int Read();
  int ReadPowerConsumption();
  void FillRows();
  bool warnedRevision_ = false;  // the unknown adapter revision was reported once
};
