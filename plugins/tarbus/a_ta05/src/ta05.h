// The T-A05 plug-in: its module context with the configuration channel and the analog-input
// channels, and its AIN page.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include "module_info.h"
#include "tarbus/graph_wnd.h"

// Resources.
#define IDD_PROPPAGE_AIN 1006
#define IDI_TA05 4000
#define IDC_CHANNEL_LIST 8000
#define IDC_SINGLE_READ 8001
#define IDC_CONTINUOUS_READ 8003
#define IDC_GRAPH 8004
#define IDC_GRAPH_CHANNEL 8005
#define IDC_CALIBRATION 4000
#define IDC_RESET_CALIBRATION 4001
#define IDC_REPETITION 4009

// The 14-byte analog-input record of the module's driver (also the configuration
// channel's, kind 0x0401).
#pragma pack(push, 2)
struct AinRecord {
  WORD kind;
  WORD first;
  WORD last;
  WORD flags;  // bit 1 raw data, bit 2 uncorrected
  WORD readMode;
  WORD range;
  WORD oversampling;
};
#pragma pack(pop)
static_assert(sizeof(AinRecord) == 14);

constexpr int kChannels = 4;
constexpr WORD kRawData = 2, kUncorrected = 4;

class CModuleContext final : public CModuleInfo {
 public:
  CModuleContext();
  ~CModuleContext();

  SHORT Control(DWORD) override { return 0; }
  // The channel's handle; for the +-10 V range also its text and limits (0), else 1.
  virtual WORD GetChannelHandle(WORD channel, DWORD, DWORD* handle, CString* rangeText, double* minimum,
                                double* maximum);

  WORD OpenChannel(DWORD index);
  WORD CloseChannel(DWORD index);
  WORD OpenRawChannel(DWORD index);
  WORD CloseRawChannel(DWORD index);
  WORD OpenConfiguration();

  AinRecord records[kChannels] = {};
  AinRecord configuration = {};
  DWORD handles[kChannels] = {};
  DWORD configurationHandle = 0;
  DWORD openFlags[kChannels] = {};
  WORD rangeCodes[kChannels] = {};
  AinRecord rawRecords[kChannels] = {};
  DWORD rawHandles[kChannels] = {};
  DWORD rawOpenFlags[kChannels] = {};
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
  DECLARE_MESSAGE_MAP()

 private:
  int Read();
};
