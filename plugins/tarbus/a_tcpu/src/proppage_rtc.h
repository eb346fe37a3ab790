// The "Real Time Clock" tab of the CPU module's sheet (ORB-P11, ORB-P12): the module's
// clock read into a date and a time picker, and set from them. Opening the page writes the
// clock's mode and the read date and time back, out-of-range fields corrected.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>

class CCpuModule;

class CProppageRtc : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageRtc)

 public:
  CProppageRtc();

  CDateTimeCtrl datePicker;
  CDateTimeCtrl timePicker;
  CCpuModule* cpuModule = nullptr;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnRead();
  afx_msg void OnSet();
  DECLARE_MESSAGE_MAP()

 private:
  // Both pickers at the local time of the clock's seven words.
  void ShowClock(const WORD* record);
};
