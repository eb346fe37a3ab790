// The mixed modules' own pages (T-M02, T-M01): the "DIO" page of their eighteen digital
// channels and the "AIN" page of their four inputs and four internal measuring points, with
// the settings dialog and the input calibration wizard's channel and range pages. One
// source each, compiled into a_tm02 and a_tm01 beside the output page (tarbus/aout.h) with
// TARBUS_AOUT_MODULE set to the plug-in's variant; each plug-in has its own copy of the
// classes. The contexts keep their records in the module's form (OutputRecord14 on T-M02,
// OutputRecord30 on T-M01); the pages reach them through the views below.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include "module_info.h"
#include "tarbus/aout.h"
#include "tarbus/graph_wnd.h"

namespace tarbus {

// A list of channel records in one of the two forms.
struct RecordList {
  BYTE* records = nullptr;
  DWORD recordSize = 14;

  OutputRecord14* Short(int n) const { return reinterpret_cast<OutputRecord14*>(records + n * recordSize); }
  OutputRecord30* Long(int n) const { return reinterpret_cast<OutputRecord30*>(records + n * recordSize); }
  BYTE* At(int n) const { return records + n * recordSize; }
  WORD& Flags(int n) const { return recordSize == 30 ? Long(n)->flags : Short(n)->flags; }
  WORD& Range(int n) const { return recordSize == 30 ? Long(n)->range : Short(n)->range; }
  WORD Mode(int n) const { return recordSize == 30 ? Long(n)->mode : Short(n)->mode; }
};

// The digital channels of a context: T-M02 six groups, T-M01 eighteen single channels; one
// record, handle and direction word each.
struct DioChannels {
  RecordList records;
  DWORD* handles = nullptr;
  WORD* directions = nullptr;
};
constexpr WORD kDigitalIn = 0x0101, kDigitalOut = 0x0102;

// The eight analog inputs of a context (0..3 the inputs, 4..7 the internal points): value
// and raw records, value handles with their open flags, raw handles.
struct MixedInputs {
  RecordList values;
  RecordList raws;
  DWORD* valueHandles = nullptr;
  DWORD* valueOpen = nullptr;  // 1 = open
  DWORD* rawHandles = nullptr;
};

// The context's operations on them (each returns the driver's code). Opening all digital
// channels fills their records, makes every direction an input and answers the first
// failing code.
WORD OpenDigitalChannels(CModuleInfo* context, const DioChannels& d);
WORD OpenInputChannel(CModuleInfo* context, const MixedInputs& in, int n);
WORD CloseInputChannel(const MixedInputs& in, int n);
WORD OpenRawInputChannel(CModuleInfo* context, const MixedInputs& in, int n);

}  // namespace tarbus

// The "DIO" page: each group (T-M02) or channel (T-M01) an input or an output, outputs set
// with their check boxes, inputs read on request or every 100 ms into them.
class CProppageDio : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageDio)

 public:
  CProppageDio();
  ~CProppageDio() override;

  CModuleInfo* moduleInfo = nullptr;  // set by the sheet
  tarbus::DioChannels digital;        // the context's digital channels, set by the sheet
  UINT_PTR timer = 0;
  int direction[18] = {};  // per group or channel: 0 "DIN", 1 "DOUT"

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnDirection(UINT id);
  afx_msg void OnChannelBox(UINT id);
  afx_msg void OnReadDins();
  afx_msg void OnAutoRead();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void WriteOutputs(int group);
  WORD ReadInputs();
};

// The "AIN" page: the eight channels opened calibrated (else without calibration data)
// with their raw channels, listed, read once or periodically, one in the strip chart; the
// settings dialog, the input calibration wizard and erasing all calibration.
class CProppageAin : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageAin)

 public:
  CProppageAin();
  ~CProppageAin() override;

  BOOL PreTranslateMessage(MSG* msg) override;

  CModuleInfo* moduleInfo = nullptr;  // set by the sheet
  tarbus::MixedInputs inputs;         // the context's inputs, set by the sheet
  CListCtrl channelList;
  CComboBox graphCombo;
  CGraphWnd graph;
  UINT_PTR timer = 0;
  DWORD graphChannel = 255;
  double graphMin = -1.0, graphMax = 1.0;
  WORD period = 100;
  WORD temperatureSlope = 2;  // mV per degree (T-M02)

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnSingleRead();
  afx_msg void OnContinuousRead();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnSelchangeGraphChannel();
  afx_msg void OnDblclkChannelList(NMHDR* header, LRESULT* result);
  afx_msg void OnCalibration();
  afx_msg void OnResetAllCalibration();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  bool OpenChannels();
  void InsertColumns();
  void FillRows();
  void RefreshRows();
  int Read();
  bool ReadTemperature(double* degrees);
  WORD ReopenCalibrated(int n, int row);
  void ShowCalibrationState(int n);
};

// The channel settings dialog of an input: its range (T-M02, applied at once) and erasing
// its calibration data.
class CDialogAinSettings : public CDialog {
 public:
  explicit CDialogAinSettings(CWnd* parent = nullptr);

  CModuleInfo* moduleInfo = nullptr;
  tarbus::MixedInputs inputs;
  DWORD channel = 0;
  DWORD channelAgain = 0;  // the page gives it twice; the dialog uses the first

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnSelchangeRange();
  afx_msg void OnResetCalibration();
  DECLARE_MESSAGE_MAP()

 private:
  WORD SelectedRange() const;
  void Apply();
  void EnableReset();
};

class CPropsheetAinCalib;

// The input wizard's channel page: which input to calibrate. Its Next is the output
// channel page's routine (tarbus::StoreChannelChoice).
class CProppageAincalibSelcha : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageAincalibSelcha)

 public:
  CProppageAincalibSelcha();
  ~CProppageAincalibSelcha() override;

  CPropsheetAinCalib* calibSheet = nullptr;
  CModuleInfo* moduleInfo = nullptr;
  CString pageTitle;

 protected:
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  DECLARE_MESSAGE_MAP()
};

// The input wizard's range page: which range, with the input's calibration for it (the
// output range page's display, tarbus::ShowCalibrationText).
class CProppageAincalibSelran : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageAincalibSelran)

 public:
  CProppageAincalibSelran();
  ~CProppageAincalibSelran() override;

  CPropsheetAinCalib* calibSheet = nullptr;
  CModuleInfo* moduleInfo = nullptr;
  CString pageTitle;
  tarbus::MixedInputs inputs;  // the AIN page's inputs

 protected:
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  afx_msg void OnSelchangeRange();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowCalibration();
};

// The sheet of a mixed module: the frame's pages, then "DIO", "AIN" and "AOUT" over its
// context (a CModuleInfo with Digital(), Inputs() and Outputs()).
template <class Context>
class MixedSheet : public AoutSheet<Context> {
 public:
  MixedSheet(const tarbus::SheetRow& row, WORD board, DWORD boardType, WORD slot, WORD layer) {
    this->Build(row, board, boardType, slot, layer);
  }

 protected:
  void AddOwnPages() override {
    auto* dio = new CProppageDio;
    dio->moduleInfo = this->context;
    dio->digital = this->context->Digital();
    this->AddOwnedPage(dio, "DIO");
    auto* ain = new CProppageAin;
    ain->moduleInfo = this->context;
    ain->inputs = this->context->Inputs();
    this->AddOwnedPage(ain, "AIN");
    this->AddAoutPage();
  }
};
