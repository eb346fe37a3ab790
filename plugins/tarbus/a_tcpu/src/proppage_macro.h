// The "Macro" tab of the CPU module's sheet: PC-macro commands typed as hexadecimal bytes
// or picked from the prepared list, sent to the module's operating system and logged with
// the status and answer bytes it gives back.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

class CCpuModule;

class CProppageMacro : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageMacro)

 public:
  static constexpr DWORD kBufferSize = 65536;
  static constexpr DWORD kAnswerCapacity = 65500;
  static constexpr DWORD kStatusCapacity = 6;

  CProppageMacro();
  ~CProppageMacro() override;

  BOOL PreTranslateMessage(MSG* msg) override;

  CButton uncheckedBox;  // "Disable format check of macro"
  CEdit answerLog;
  CComboBox commandBox;
  CCpuModule* cpuModule = nullptr;
  CFont* commandFont = nullptr;  // owned

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSend();
  afx_msg void OnDelete();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void Log(const CString& line);
};
