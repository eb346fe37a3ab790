// The "Display" tab of the CPU module's sheet (ORB-P11, ORB-P12 in kit boards): the
// display task (program 0xA002, driver\zoxtxtkb.exe) installed when it does not run, and
// the panel's type, font size, contrast, brightness and text sent to it at every change.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>

// The PC side of the display task. Every operation answers ORBW32's 16-bit code.
class CDisplayTask {
 public:
  static constexpr WORD kProgram = 0xA002;

  // Finds the task, or installs it from the installation's driver folder; then applies the
  // settings (their result unused). The code of the find, or of the install when it ran.
  WORD InstallTask();
  // Unless quick: the display type to the task and procedure 2. Then procedure 4's code.
  WORD ApplySettings(bool quick);
  WORD SetContrast(DWORD value);
  WORD GetContrast(DWORD* value);
  WORD SetBrightness(DWORD value);
  WORD GetBrightness(DWORD* value);
  WORD SetFontSize(DWORD value);
  WORD GetFontSize(DWORD* value);
  // The text's origin (a, b) and then `length` bytes of text; the text's code.
  WORD WriteText(WORD a, WORD b, const char* data, DWORD length);
  // The driver's box for a failure (nothing for 0); the code.
  WORD ShowTaskError(WORD code);

  DWORD displayType = 1;
  DWORD fontSize = 0;
  DWORD contrast = 0;
  DWORD brightness = 0;
  DWORD cpuHandle = 0;
  WORD taskNumber = 0;

 private:
  // A parameter word written, then the settings applied; a parameter word read.
  WORD SetWord(DWORD at, DWORD value, bool quick);
  WORD GetWord(DWORD at, DWORD* value);
};

class CProppageDisplay : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageDisplay)

 public:
  static constexpr int kMaxText = 9999;  // characters sent; a zero byte follows them

  CProppageDisplay();

  CComboBox typeList;
  CSliderCtrl brightnessSlider;
  CSliderCtrl contrastSlider;
  CComboBox fontList;
  CEdit textEdit;
  CDisplayTask displayTask;
  CFont textFont;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // WM_HSCROLL of either slider, taken here: the class library's scroll handler would take
  // the trackbars for scroll bars.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  afx_msg void OnTextChange();
  afx_msg void OnFontSize();
  afx_msg void OnDisplayType();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void SendText();
};
