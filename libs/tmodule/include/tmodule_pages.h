// a_tmodule's property pages, exported whole: the module plug-ins and the library's own
// module sheet construct them, point their moduleInfo at a module object that outlives
// them and add them to a sheet (after Inita_tmodule in the caller's module state).
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include "win32/types.h"

class CModuleInfo;

// "Info": who the module is, beside its picture.
class KRT_EXPORT CProppageGeneral : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageGeneral)

 public:
  CProppageGeneral();
  ~CProppageGeneral() override;

  // Fills the fields from a fresh identification; 0, or 1 after an error box.
  DWORD DisplayInfo();

  CStatic pictureStatic;
  CEdit boardIdEdit;
  CEdit dateEdit;
  CEdit stateEdit;
  CEdit serialEdit;
  CEdit chipDesignEdit;
  CEdit slotLayerEdit;
  CEdit versionEdit;
  CEdit typeEdit;
  CEdit descriptionEdit;
  CBitmap pictureBitmap;
  CModuleInfo* moduleInfo = nullptr;
  DWORD timerId = 0;
  WORD timerPeriod = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnHelp();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()
};

// "EEPROM": the decoded header and, for supervisors, every word, with the editor, saving
// and restoring.
class KRT_EXPORT CProppageEeprom : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageEeprom)

 public:
  CProppageEeprom();
  ~CProppageEeprom() override;

  // Rebuilds the list from the module (the words from the buffer while imageRead is 1).
  void DisplayData();

  CProgressCtrl progress;
  CListCtrl wordList;
  CModuleInfo* moduleInfo = nullptr;
  BYTE imageRead = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnDblclkListEepromReport(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnHelp();
  afx_msg void OnSaveEepromToFile();
  afx_msg void OnRestoreEepromFromFile();
  DECLARE_MESSAGE_MAP()

 private:
  // Bytes of the image the header describes: unit size x size x 1024, at most 10000.
  DWORD HeaderImageBytes() const;
  // The same, never more than the word buffer holds.
  DWORD ImageBytes() const;
  // Makes the word buffer hold at least `bytes`; false when it cannot.
  bool EnsureBuffer(DWORD bytes);
  // Writes words [0, count) of the buffer; the first failing code, or 0.
  WORD WriteWords(DWORD count);
};

// "EEPROM (User)": the module's EEPROM user area (area 11).
class KRT_EXPORT CProppageEepromUser : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageEepromUser)

 public:
  static constexpr int kMaxWords = 1000;

  CProppageEepromUser();
  ~CProppageEepromUser() override;

  // Reads the area when needed and rebuilds the list and the controls.
  void DisplayData();

  CListCtrl wordList;
  CStatic desiredSizeLabel;
  CStatic areaInfoText;
  CStatic maxInfoText;
  CButton createButton;
  CButton deleteButton;
  CEdit sizeEdit;
  WORD largestArea = 0;
  BYTE areaExists = 0;
  BYTE areaRead = 0;
  CModuleInfo* moduleInfo = nullptr;
  WORD areaWords[kMaxWords];
  WORD areaSize = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnButtonCreate();
  afx_msg void OnButtonDelete();
  afx_msg void OnDblclkListEeprom(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnHelp();
  afx_msg void OnSaveAreaToFile();
  afx_msg void OnRestoreAreaFromFile();
  DECLARE_MESSAGE_MAP()

 private:
  // The area exists but is larger than areaWords: only its size is known.
  bool TooLarge() const { return areaSize > kMaxWords; }
  // Writes words [0, count) of areaWords; the first failing code, or 0.
  WORD WriteWords(DWORD count);
};

// "Performance": runs the outside performance test of the module and shows its report.
class KRT_EXPORT CProppagePerformance : public CPropertyPage {
  DECLARE_DYNCREATE(CProppagePerformance)

 public:
  // The entry of performance.dll.
  typedef WORD(WINAPI* TestModuleProc)(WORD board, WORD slot, WORD layer, DWORD speed, DWORD cache, DWORD level,
                                       DWORD assembler, DWORD bufferSize, char* buffer);
  static constexpr DWORD kBufferSize = 10300;

  CProppagePerformance();
  ~CProppagePerformance() override;

  CEdit outputEdit;
  CComboBox speedCombo;
  CComboBox cacheCombo;
  CButton assemblerCheck;
  CComboBox levelCombo;
  CModuleInfo* moduleInfo = nullptr;
  TestModuleProc testModule = nullptr;
  HMODULE performanceLibrary = nullptr;
  CFont outputFont;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnButtonStartTest();
  DECLARE_MESSAGE_MAP()
};
