// The analog inputs of the input modules (T-A06, T-A07, T-A01 family, T-A05): the module
// context with its channel records, the "AIN" page and the input calibration wizard. One
// source, compiled into a_ta06, a_ta07, a_ta01 and a_ta05 with TARBUS_AIN_HEADER naming the
// plug-in's header, which holds its row (kAinRow, tarbus/ain_row.h) and the ids of its AIN
// template; each plug-in has its own copy of the classes.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include <atomic>
#include <string>
#include <vector>

#include "module_info.h"
#include "tarbus/ain_row.h"
#include "tarbus/frame.h"
#include "tarbus/graph_wnd.h"
#include "tarbus/loading_dialog.h"
#include "tarbus/power.h"
#include "tarbus/read_mode.h"
#include "tarbus/statistics.h"
#include TARBUS_AIN_HEADER

namespace tarbus {

inline constexpr AinModule kAinModule = kAinRow.module;
inline constexpr int kAinChannels = kAinRow.channels;

// The variant the shared sources are compiled in.
namespace variant {
inline constexpr bool kTA06 = kAinModule == AinModule::kTA06;
inline constexpr bool kTA07 = kAinModule == AinModule::kTA07;
inline constexpr bool kTA01 = kAinModule == AinModule::kTA01;
inline constexpr bool kTA05 = kAinModule == AinModule::kTA05;
}  // namespace variant

// A channel record as the page keeps it: every field any of the modules' records has. The
// driver gets it in the module's own form (Pack): T-A06 and T-A07 38 bytes (format, kind,
// first, last, read mode, a reserved word, then flags, sample mode, filter, sensor, trigger
// and a reserved double word, and the oversampling word); T-A05 14 bytes (kind, first,
// last, flags, read mode, range, oversampling); the T-A01 family 14 bytes (kind, first,
// last, flags, read mode, range, settle time in ns) with its two oversampling words kept
// beside, never passed to the driver.
struct AinRecord {
  WORD format = 0;
  WORD kind = 0;  // 0x0201 single-ended, 0x0202 differential, 0x0401 T-A05 configuration
  WORD first = 0;
  WORD last = 0;
  WORD readMode = 0;
  DWORD flags = 0;  // bit 1 raw data, bit 2 uncorrected
  DWORD sampleMode = 0;
  DWORD filter = 0;
  DWORD sensor = 0;
  DWORD trigger = 0;
  WORD range = 0;
  WORD settleTime = 0;
  WORD oversampling = 0;
  WORD hwOversampling = 0;
  WORD swOversampling = 0;
};
constexpr DWORD kAinRecordMax = 38;

// Writes the record in the module's form into out (kAinRecordMax bytes); its size.
DWORD Pack(const AinRecord& record, BYTE* out);

constexpr WORD kSingleEnded = 0x0201, kDifferential = 0x0202;
constexpr DWORD kRawData = 2, kUncorrected = 4;

// The list texts of a record's settings (a code without a text: its number).
CString SensorText(DWORD code);
CString SampleModeText(DWORD code);
CString FilterText(DWORD code);
CString TriggerText(DWORD code);
// The T-A01 family's list text of a range code.
CString ConverterRangeText(WORD range);

// An item of a combo box of the channel settings dialog: its text and the record's code.
struct SettingsItem {
  std::string text;
  DWORD code;
};
// The plug-in's items of the settings dialog's combo `combo` (its control id) for the
// channel on the sub type; the trigger edges follow the chosen sample mode.
std::vector<SettingsItem> SettingsItems(int combo, DWORD subType, DWORD channel, DWORD sampleMode);
// The items of the counts from `first` to `last` (each `factor` times the one before), each
// its number.
std::vector<SettingsItem> NumberItems(DWORD first, DWORD last, DWORD factor = 1);

// What one reading's worker (T-A07) is given: the channels to read, and the page to post
// each result to. It reads only; the page converts and shows.
struct ReadingWork {
  HWND page;
  int channels;
  DWORD handles[kAinChannels];
  DWORD open[kAinChannels];
  std::atomic<bool>* busy;
  std::atomic<bool>* stop;
};

}  // namespace tarbus

class CProppageAin;

// The module context: the channels' records and handles, the raw channels beside them, the
// T-A06's test-adapter channels and the T-A05's configuration channel.
class CModuleContext final : public CModuleInfo {
 public:
  static constexpr int kChannels = tarbus::kAinChannels;

  CModuleContext();
  ~CModuleContext();

  // T-A06, T-A07 and T-A05 answer every command with 0.
  SHORT Control(DWORD command) override;
  // The handle of the channel's record.
  virtual WORD GetChannelHandle(WORD channel, DWORD, DWORD* handle);
  // The channel's handle; for the +-10 V range also its text and limits (0), else 1.
  virtual WORD GetChannelHandle(WORD channel, DWORD, DWORD* handle, CString* rangeText, double* minimum, double* maximum);

  WORD OpenChannel(DWORD index);
  // Opens the channel calibrated, else (the error cleared) uncorrected; the driver's code.
  WORD OpenWithFallback(DWORD index);
  WORD CloseChannel(DWORD index);
  WORD OpenRawChannel(DWORD index);
  WORD CloseRawChannel(DWORD index);
  WORD OpenAdapterChannel(DWORD index);
  WORD CloseAdapterChannel(DWORD index);
  WORD OpenConfiguration();
  // Opens a record of the module's form on the module's driver into *handle.
  WORD OpenRecord(const tarbus::AinRecord& record, DWORD* handle);

  tarbus::AinRecord records[kChannels] = {};
  DWORD handles[kChannels] = {};
  DWORD openFlags[kChannels] = {};
  tarbus::AinRecord rawRecords[kChannels] = {};
  DWORD rawHandles[kChannels] = {};
  DWORD rawOpenFlags[kChannels] = {};
  tarbus::AinRecord configuration = {};
  DWORD configurationHandle = 0;
  WORD rangeCodes[kChannels] = {};
  tarbus::AdapterRecord adapterRecord = {};
  DWORD adapterHandles[3] = {};
  DWORD testAdapter = 0;
  WORD adapterRevision = 0;
  CProppageAin* ainPage = nullptr;  // while the AIN page's window exists
};

// The "AIN" page: the module's channels opened calibrated (uncorrected where the module
// refuses) and listed with their settings, read once or periodically, one channel in the
// strip chart, the input calibration wizard and erasing the module's calibration.
class CProppageAin : public CPropertyPage {
 public:
  explicit CProppageAin(CModuleContext* context);
  ~CProppageAin() override;

  BOOL PreTranslateMessage(MSG* msg) override;
  // T-A07: ends continuous reading and waits until a reading in progress has ended, so that
  // another page may take a channel over.
  void EndReading();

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
  DWORD channelCount = 4;
  DWORD settingsChanged = 0;  // T-A01: the channel settings were changed
  DWORD lastEdited = 0;       // T-A01: the channel last double-clicked
  std::atomic<bool> busy{false};  // T-A07: a reading runs
  std::atomic<bool> stop{false};  // T-A07: no more readings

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
  afx_msg void OnDestroy();
  afx_msg LRESULT OnReading(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  int ChannelCount() const;
  bool Used(int input) const;
  void FillGraphCombo();
  void SetUpRecord(int channel);
  bool OpenChannels();
  void InsertColumns();
  void FillRows();
  void FillChannelRow(DWORD channel);
  void RefreshChannelRows();
  int Read();
  int ReadOnce();
  int ReadListed();
  int StartReading();
  void ShowReading(int row, DWORD channel, INT32 value, double converted);
  void ShowRaw(int row, int value, unsigned hex);
  int ReadPowerConsumption();
  tarbus::PowerReadout power_;  // T-A06
  void StopWorker();
  void JoinWorker();
  void ReopenInputPair(DWORD channel);
  int RowOf(DWORD channel);
  tarbus::ReadingWork work_ = {};
  CWinThread* worker_ = nullptr;
};

// The channel settings dialog: the settings the channel's record can take on the module's
// variant (the plug-in's item lists), written into the record and the channel reopened so
// that the driver takes them; the page's row brought up to date; the channel's
// calibration erased on request. The page sets the fields and runs it.
class CDialogAinSettings : public CDialog {
 public:
  explicit CDialogAinSettings(CWnd* parent = nullptr);

  CModuleContext* context = nullptr;
  DWORD channel = 0;
  DWORD lastChannel = 0;
  CListCtrl* channelList = nullptr;  // T-A06, T-A05: the page's list
  WORD hwOversampling = 1;           // T-A01 family
  WORD swOversampling = 1;
  WORD range = 0;                    // T-A05: the module's range of the channel

  virtual void OnResetChannelCalibration();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSelendokSampleMode();
  afx_msg void OnSelchangeRange();
  afx_msg void OnReset();
  DECLARE_MESSAGE_MAP()

 private:
  void Fill(int combo, DWORD present, DWORD sampleMode = 0);
  void FillTriggerCombo();
  // The code of the combo's selection; `kept` when nothing is selected.
  DWORD Selected(int combo, DWORD kept);
  void UpdateRow();
  UINT swEntry_ = 1;  // T-A01 family: the SW oversampling typed
};

namespace tarbus {

// A run of an expert page (statistics, frequency sweep) on one channel: it keeps the
// channel's record and open flag, and at its end, on every way out, puts the record back
// and reopens a channel that was open as the AIN page opens it (calibrated, else
// uncorrected), the open flag set by the result.
class ChannelRun {
 public:
  ChannelRun(CModuleContext* context, DWORD channel);
  ~ChannelRun();
  ChannelRun(const ChannelRun&) = delete;
  ChannelRun& operator=(const ChannelRun&) = delete;

 private:
  CModuleContext* context_;
  DWORD channel_;
  AinRecord record_;
  DWORD open_;
};

// A run's progress dialog ("Processing Query", template 4003) on a worker thread behind the
// wait cursor; `aborted` (or null) learns of its "Abort" button. End() (or the end of the
// object) ends it, unless the user did, and waits for its thread.
class RunProgress {
 public:
  RunProgress(CWnd* owner, std::atomic<bool>* aborted);
  ~RunProgress();
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;
  void End();

 private:
  CWnd* owner_;
  CLoadingDialog dialog_;
  CWinThread* worker_ = nullptr;
  bool ended_ = false;
};

// The channel's record for a run at filter frequency `filter` (the module's form).
void FillRunRecord(CModuleContext* context, DWORD channel, DWORD filter);
// Opens the channel for a run: calibrated, else uncorrected with its box. On failure the
// open flag is cleared, the progress ended and the driver's error shown: false.
bool OpenForRun(CModuleContext* context, DWORD channel, RunProgress& progress);
// A digits-only edit's number as the pages read it: a 64-bit decimal number, its low 32 bits.
INT32 EditNumber(CWnd* page, int id);
// The pages' channel, threshold and oversampling lists.
void FillRunLists(CModuleContext* context, CComboBox& channels, CComboBox& threshold, CComboBox& oversampling);
// The module's driver loaded behind the "Loading MDD..." dialog (it reports its own errors).
void LoadDriver(CModuleContext* context);
// One sample of the open channel: `oversampling` readings averaged as the module's page
// averages them, the low `shift` bits cleared (arithmetically where samples are signed).
// The driver's code of a failed reading (T-A06: of the last), 0 when read.
WORD ReadSample(CModuleContext* context, DWORD channel, int shift, int oversampling, INT32* sample);

}  // namespace tarbus

// What the expert pages that run on one channel share (statistics, frequency sweep): the
// module context, the channel, threshold and oversampling lists, the result list, the
// graph and the abort flag.
class CRunPage : public CPropertyPage {
  DECLARE_DYNAMIC(CRunPage)

 public:
  CModuleContext* context = nullptr;
  CComboBox channelCombo, thresholdCombo, oversamplingCombo;
  CListBox resultList;
  CGraphWnd graph;
  std::atomic<bool> aborted{false};  // "Abort" pressed during the run

 protected:
  CRunPage(UINT templateId, CModuleContext* context);
  void DoDataExchange(CDataExchange* dx) override;
  // The graph over the page's frame with its y range and labels, the lists filled and the
  // module's driver loaded.
  void InitRun(int decimals, const char* yLabel, const char* xLabel);
  // The low bits to clear and the readings to average, as the lists say.
  int Shift() const;
  int Oversampling() const;
};

// The expert page "Statistics": N samples of a channel read (averaged, low bits cleared),
// their histogram drawn with the mean and the deviation and listed.
class CProppageStatistics : public CRunPage {
  DECLARE_DYNCREATE(CProppageStatistics)

 public:
  CProppageStatistics();
  explicit CProppageStatistics(CModuleContext* context);

  // Reads up to `count` samples into `values`; the number read, -1 for a closed channel.
  int ReadSamples(int channel, int count, INT32* values, int shift, int oversampling);
  double ComputeStatistics(int entryCount, tarbus::HistogramEntry* entries, double* mean);

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnStart();
  DECLARE_MESSAGE_MAP()
};

#ifdef TARBUS_FREQUENCY_RESPONSE
// The T-A06's "Frequ. resp." page over the context.
CPropertyPage* NewFrequencyResponsePage(CModuleContext* context);
#endif

// The sheet of an input module: the frame's pages (by the row's sheet) and the "AIN" page
// over its context. The T-A07's page ends its reading worker itself when its window goes,
// on every path (WM_CLOSE, or the host destroying the sheet), so the sheet closes as every
// sheet does.
class CAinSheet : public TarbusSheet<CModuleContext> {
 public:
  CAinSheet(WORD board, DWORD boardType, WORD slot, WORD layer) { Build(kAinRow.sheet, board, boardType, slot, layer); }

 protected:
  void AddOwnPages() override { AddOwnedPage(new CProppageAin(context)); }
  // "Statistics" (the T-A06 also "Frequ. resp."), before the frame's Performance.
  void AddExpertPages() override;
};
