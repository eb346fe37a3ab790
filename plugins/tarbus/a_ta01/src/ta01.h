// The T-A01 family's plug-in (module type 36: T-A01/F, /M, /S, T-A04/M, T-A03/F, /S,
// T-A02/L, /5, T-A01/F/i, /F50): its module context with the analog-input channels, and
// its AIN page.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include "module_info.h"
#include "tarbus/graph_wnd.h"

// Resources.
#define IDD_PROPPAGE_AIN 109
#define IDI_TA01 8001
#define IDC_CHANNEL_LIST 8000
#define IDC_SINGLE_READ 8001
#define IDC_CONTINUOUS_READ 8003
#define IDC_GRAPH 8004
#define IDC_GRAPH_CHANNEL 8005
#define IDC_CALIBRATION 8008
#define IDC_HINT 8011
#define IDC_RESET_CALIBRATION 8016
#define IDC_REPETITION 8018

// The 14-byte analog-input record of the module's driver, and the two oversampling words
// the page keeps behind it (not passed to the driver).
#pragma pack(push, 2)
struct AinRecord {
  WORD kind;  // 0x0201 single-ended, 0x0202 differential
  WORD first;
  WORD last;
  WORD flags;  // bit 1 raw data, bit 2 uncorrected
  WORD readMode;
  WORD range;
  WORD settleTime;  // ns
  WORD hwOversampling;
  WORD swOversampling;
};
#pragma pack(pop)
static_assert(sizeof(AinRecord) == 18);
constexpr DWORD kRecordSize = 14;

constexpr int kChannels = 20;
constexpr WORD kSingleEnded = 0x0201, kDifferential = 0x0202;
constexpr WORD kRawData = 2, kUncorrected = 4;

class CModuleContext final : public CModuleInfo {
 public:
  CModuleContext();
  ~CModuleContext();

  // Each takes the channel's kind: single-ended channels 0 to 19, differential 0 to 9.
  WORD OpenChannel(DWORD index, WORD kind);
  WORD CloseChannel(DWORD index, WORD kind);
  WORD OpenRawChannel(DWORD index, WORD kind);
  WORD CloseRawChannel(DWORD index, WORD kind);

  AinRecord records[kChannels] = {};
  DWORD handles[kChannels] = {};
  DWORD openFlags[kChannels] = {};
  AinRecord rawRecords[kChannels] = {};
  DWORD rawHandles[kChannels] = {};
  DWORD rawOpenFlags[kChannels] = {};
  DWORD furtherHandles[kChannels] = {};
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
  WORD period = 100;
  DWORD settingsChanged = 0;
  DWORD lastEdited = 0;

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
  DECLARE_MESSAGE_MAP()

 private:
  bool Used(int input) const;
  int Read();
  void RefreshChannelRows();
};
