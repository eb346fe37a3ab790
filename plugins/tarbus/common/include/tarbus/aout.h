// The analog outputs of the output modules (T-M02, T-M01, T-O05): their channel records,
// the calibration records, the "AOUT" page and the output calibration wizard's channel and
// range pages. One source, compiled into a_tm02, a_tm01 and a_to05 with
// TARBUS_AOUT_MODULE set to the plug-in's variant (tarbus::AoutModule); each plug-in has its
// own copy of the classes and their templates.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

#include <cstddef>

#include "module_info.h"
#include "tarbus/calibration_records.h"
#include "tarbus/frame.h"
#include "win32/types.h"

namespace tarbus {

enum class AoutModule { kTM02 = 0, kTM01 = 1, kTO05 = 2 };

// The output channel record of T-M02 and T-O05 (14 bytes).
#pragma pack(push, 1)
struct OutputRecord14 {
  WORD kind;
  WORD first;
  WORD last;
  WORD flags;  // bit 2: without calibration data
  WORD mode;
  WORD parameter;
  WORD range;
};
// The output (and input) channel record of T-M01 (30 bytes).
struct OutputRecord30 {
  WORD format;
  WORD kind;
  WORD first;
  WORD last;
  WORD flags;
  WORD mode;
  WORD parameter;
  WORD range;
  BYTE reserved1[4];
  WORD settleTime;
  BYTE reserved2[8];
};
#pragma pack(pop)
static_assert(sizeof(OutputRecord14) == 14 && offsetof(OutputRecord14, flags) == 6 && offsetof(OutputRecord14, range) == 12);
static_assert(sizeof(OutputRecord30) == 30 && offsetof(OutputRecord30, flags) == 8 && offsetof(OutputRecord30, range) == 14 &&
              offsetof(OutputRecord30, settleTime) == 20);

// The four outputs of a module context: its records (one of the two forms) and handles.
struct AoutChannels {
  BYTE* records = nullptr;  // four records of recordSize bytes
  DWORD recordSize = 14;
  DWORD* handles = nullptr;  // four handles, 0 = closed

  OutputRecord14* Short(int n) const { return reinterpret_cast<OutputRecord14*>(records + n * recordSize); }
  OutputRecord30* Long(int n) const { return reinterpret_cast<OutputRecord30*>(records + n * recordSize); }
  WORD& Flags(int n) const { return recordSize == 30 ? Long(n)->flags : Short(n)->flags; }
  WORD& Range(int n) const { return recordSize == 30 ? Long(n)->range : Short(n)->range; }
};

// The context's output operations (each returns the driver's code).
WORD OpenOutputChannel(CModuleInfo* context, const AoutChannels& outputs, int n);
WORD CloseOutputChannel(const AoutChannels& outputs, int n);
// A calibration channel on output (device 0x0203) or input (0x0202) `index` with `range`
// into *handle (a handle still open is closed first), uncorrected; on failure the handle is 0.
WORD OpenCalibrationChannel(CModuleInfo* context, DWORD recordSize, WORD device, WORD index, WORD range, DWORD* handle);

// What the output and input wizards' channel and range pages share. The channel page's
// Next: the selected item's data of the page's combo `list` as channel index (low word) and
// device code (high word; `device` with nothing selected).
void StoreChannelChoice(CWnd* page, UINT list, WORD device, DWORD* channelIndex, DWORD* deviceCode);
// The range page's display of the calibration channel's values and stamp in the page's
// field (a failing stamp read shows the box of the module's variant).
void ShowCalibrationText(CWnd* page, UINT field, CModuleInfo* context, DWORD handle);
// Writes the calibration stamp (format 1, "KRT32", the local date and time); the code.
WORD WriteCalibrationStamp(DWORD handle);

}  // namespace tarbus

class CPropsheetAoutCalib;

// The "AOUT" page: four outputs with their ranges, values, calibration states and the
// output calibration wizard.
class CProppageAout : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageAout)

 public:
  CProppageAout();
  ~CProppageAout() override;

  CModuleInfo* moduleInfo = nullptr;  // set by the sheet
  tarbus::AoutChannels outputs;       // the context's outputs, set by the sheet
  WORD notSent[4] = {};               // a key was pressed since the value was sent

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnRangeChange(UINT id);
  afx_msg void OnRangeEnd(UINT id);
  afx_msg void OnHelp();
  afx_msg void OnCalibration();
  afx_msg void OnReset(UINT id);
  afx_msg void OnResetAll();
  DECLARE_MESSAGE_MAP()

 private:
  void Send(int n);
  void ShowState(int n);
  WORD OpenWithFallback(int n);
  void ReopenAll();
  bool Erase(int n);
  CBrush white_;
};

// The wizard's channel page: which output to calibrate.
class CProppageAoutcalibSelcha : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageAoutcalibSelcha)

 public:
  CProppageAoutcalibSelcha();
  ~CProppageAoutcalibSelcha() override;

  CPropsheetAoutCalib* calibSheet = nullptr;
  CModuleInfo* moduleInfo = nullptr;
  CString pageTitle;

 protected:
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  DECLARE_MESSAGE_MAP()
};

// The wizard's range page: which range, with the output's calibration for it.
class CProppageAoutcalibSelran : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageAoutcalibSelran)

 public:
  CProppageAoutcalibSelran();
  ~CProppageAoutcalibSelran() override;

  CPropsheetAoutCalib* calibSheet = nullptr;
  CModuleInfo* moduleInfo = nullptr;
  CString pageTitle;

 protected:
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  afx_msg void OnSelchangeRange();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowCalibration();
};

// The sheet of an output module: the frame's pages and the "AOUT" page over the outputs
// of its context (a CModuleInfo with Outputs()).
template <class Context>
class AoutSheet : public TarbusSheet<Context> {
 public:
  AoutSheet(const tarbus::SheetRow& row, WORD board, DWORD boardType, WORD slot, WORD layer) {
    this->Build(row, board, boardType, slot, layer);
  }

  CProppageAout* aoutPage = nullptr;

 protected:
  AoutSheet() = default;  // a derived sheet builds itself, with pages of its own
  void AddOwnPages() override { AddAoutPage(); }
  void AddAoutPage() {
    aoutPage = new CProppageAout;
    aoutPage->moduleInfo = this->context;
    aoutPage->outputs = this->context->Outputs();
    this->AddOwnedPage(aoutPage, "AOUT");
  }
};
