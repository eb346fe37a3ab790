// a_tmodule's calibration wizards, exported whole: the two wizard sheets with their range
// table, and the pages of the fixed steps. A module plug-in builds a wizard of them: it
// creates a sheet, switches it to wizard mode, points each page's calibSheet at it, adds the
// library's start page, pages of its own (channel, range), the value pages and the finished
// page, gives the sheet a channel handle and a range (SetRange) before the first value page
// shows, and runs it modally. Each value page checks its entry against the sheet's range and
// sends it to the channel as a calibration command; the module computes its calibration.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

#include "win32/types.h"

// The calibration commands of the value pages (orb_channel_control, 4 bytes: the value in
// millionths of the range's unit).
enum CalibCommand : DWORD {
  kCalibFirstReference = 101,
  kCalibSecondReference = 102,
  kCalibFirstActual = 103,
  kCalibSecondActual = 104,
};

// One range the sheets know: its code, text and the limits of a value entered for it.
struct CalibRange {
  DWORD code;
  const char* text;
  double min;
  double max;
  bool outputs;  // the output sheet knows it too
};

// The wizard sheet of analog-input calibration. The library never closes its channel.
class KRT_EXPORT CPropsheetAinCalib : public CPropertySheet {
  DECLARE_DYNAMIC(CPropsheetAinCalib)

 public:
  CPropsheetAinCalib();
  explicit CPropsheetAinCalib(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CPropsheetAinCalib(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CPropsheetAinCalib() override;

  // 0 for a code of the sheet's table (text and limits set), else 1 (they stay); the code
  // is kept in rangeCode either way.
  WORD SetRange(DWORD code);
  WORD SetIndex(DWORD index);
  WORD SetDevice(DWORD device);

  DWORD channelHandle = 0;
  CString rangeText;
  double rangeMin = 0.0;
  double rangeMax = 0.0;
  DWORD channelIndex = 0;
  DWORD deviceCode = 0;
  DWORD rangeCode = 0;

 protected:
  DECLARE_MESSAGE_MAP()
};

// The wizard sheet of analog-output calibration; it closes its channel when it goes.
class KRT_EXPORT CPropsheetAoutCalib : public CPropertySheet {
  DECLARE_DYNAMIC(CPropsheetAoutCalib)

 public:
  CPropsheetAoutCalib();
  explicit CPropsheetAoutCalib(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CPropsheetAoutCalib(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CPropsheetAoutCalib() override;

  WORD SetRange(DWORD code);
  WORD SetIndex(DWORD index);
  WORD SetDevice(DWORD device);

  DWORD channelHandle = 0;
  CString rangeText;
  double rangeMin = 0.0;
  double rangeMax = 0.0;
  DWORD channelIndex = 0;
  DWORD deviceCode = 0;
  DWORD rangeCode = 0;

 protected:
  DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------- the input wizard

class KRT_EXPORT CProppageAincalibStart : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageAincalibStart)

 public:
  CProppageAincalibStart();
  ~CProppageAincalibStart() override;

  CEdit instructionEdit;
  CString instructionShown;
  CPropsheetAinCalib* calibSheet = nullptr;
  CString instructionText;
  CString pageTitle;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnSetActive() override;
  afx_msg void OnSetfocusInstruction();
  DECLARE_MESSAGE_MAP()
};

class KRT_EXPORT CProppageAincalibRefval1 : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageAincalibRefval1)

 public:
  CProppageAincalibRefval1();
  ~CProppageAincalibRefval1() override;

  CStatic signalLabel;
  CStatic rangeLabel;
  CStatic countBox;
  CStatic valuesLabel;
  CStatic averageLabel;
  double signalValue = 0.0;
  CPropsheetAinCalib* calibSheet = nullptr;
  CString pageTitle;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  DECLARE_MESSAGE_MAP()
};

class KRT_EXPORT CProppageAincalibRefval2 : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageAincalibRefval2)

 public:
  CProppageAincalibRefval2();
  ~CProppageAincalibRefval2() override;

  CStatic signalLabel;
  CStatic rangeLabel;
  CStatic countBox;
  CStatic valuesLabel;
  CStatic averageLabel;
  double signalValue = 0.0;
  CPropsheetAinCalib* calibSheet = nullptr;
  CString pageTitle;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  DECLARE_MESSAGE_MAP()
};

class KRT_EXPORT CProppageAincalibFinished : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageAincalibFinished)

 public:
  CProppageAincalibFinished();
  ~CProppageAincalibFinished() override;

  CPropsheetAinCalib* calibSheet = nullptr;
  CString pageTitle;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnSetActive() override;
  DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------- the output wizard

class KRT_EXPORT CProppageAoutcalibStart : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageAoutcalibStart)

 public:
  CProppageAoutcalibStart();
  ~CProppageAoutcalibStart() override;

  CEdit instructionEdit;
  CString instructionShown;
  CString instructionText;
  CPropsheetAoutCalib* calibSheet = nullptr;
  CString pageTitle;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnSetActive() override;
  afx_msg void OnSetfocusInstruction();
  DECLARE_MESSAGE_MAP()
};

// The four value pages share one form: the range text, the caption, the entry.
#define KRT_AOUT_VALUE_PAGE(Name)                       \
  class KRT_EXPORT Name : public CPropertyPage {        \
    DECLARE_DYNCREATE(Name)                             \
                                                        \
   public:                                              \
    Name();                                             \
    ~Name() override;                                   \
                                                        \
    CStatic rangeLabel;                                 \
    CStatic signalLabel;                                \
    double signalValue = 0.0;                           \
    CPropsheetAoutCalib* calibSheet = nullptr;          \
    CString pageTitle;                                  \
                                                        \
   protected:                                           \
    void DoDataExchange(CDataExchange* pDX) override;   \
    BOOL OnSetActive() override;                        \
    LRESULT OnWizardNext() override;                    \
    DECLARE_MESSAGE_MAP()                               \
  };
KRT_AOUT_VALUE_PAGE(CProppageAoutcalibRefval1)
KRT_AOUT_VALUE_PAGE(CProppageAoutcalibActval1)
KRT_AOUT_VALUE_PAGE(CProppageAoutcalibRefval2)
KRT_AOUT_VALUE_PAGE(CProppageAoutcalibActval2)
#undef KRT_AOUT_VALUE_PAGE

class KRT_EXPORT CProppageAoutcalibFinished : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageAoutcalibFinished)

 public:
  CProppageAoutcalibFinished();
  ~CProppageAoutcalibFinished() override;

  CPropsheetAoutCalib* calibSheet = nullptr;
  CString pageTitle;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnSetActive() override;
  DECLARE_MESSAGE_MAP()
};
