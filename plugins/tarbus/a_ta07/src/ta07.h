// The T-A07 plug-in: its module context with the analog-input channels, and its AIN page,
// whose readings run on a worker thread of their own.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include <atomic>

#include "module_info.h"
#include "tarbus/graph_wnd.h"

// Resources.
#define IDD_PROPPAGE_AIN 1006
#define IDI_TA07 4000
#define IDC_CHANNEL_LIST 8000
#define IDC_SINGLE_READ 8001
#define IDC_CONTINUOUS_READ 8003
#define IDC_GRAPH 8004
#define IDC_GRAPH_CHANNEL 8005
#define IDC_CALIBRATION 4000
#define IDC_RESET_CALIBRATION 4010
#define IDC_REPETITION 4068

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
#pragma pack(pop)
static_assert(sizeof(AinRecord) == 38);

constexpr int kChannels = 8;
constexpr DWORD kRawData = 2, kUncorrected = 4;

class CModuleContext final : public CModuleInfo {
 public:
  CModuleContext();
  ~CModuleContext();

  SHORT Control(DWORD) override { return 0; }
  virtual WORD GetChannelHandle(WORD channel, DWORD, DWORD* handle);

  WORD OpenChannel(DWORD index);
  WORD CloseChannel(DWORD index);
  WORD OpenRawChannel(DWORD index);
  WORD CloseRawChannel(DWORD index);

  AinRecord records[kChannels] = {};
  DWORD handles[kChannels] = {};
  DWORD openFlags[kChannels] = {};
  AinRecord rawRecords[kChannels] = {};
  DWORD rawHandles[kChannels] = {};
};

// What one reading's worker is given: the channels to read, and the page to post each
// result to. It reads only; the page converts and shows.
struct ReadingWork {
  HWND page;
  int channels;
  DWORD handles[kChannels];
  DWORD open[kChannels];
  std::atomic<bool>* busy;
  std::atomic<bool>* stop;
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
  std::atomic<bool> busy{false};
  std::atomic<bool> stop{false};
  DWORD channelCount = 4;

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
  afx_msg void OnDestroy();
  afx_msg LRESULT OnReading(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  int Read();
  void FillChannelRow(DWORD channel);
  void StopWorker();
  ReadingWork work_ = {};
  CWinThread* worker_ = nullptr;
};
