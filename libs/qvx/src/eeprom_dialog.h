// The EEPROM editor: the 16-bit words of one EEPROM area of the current board (the board's
// own, a module's, a serial controller's or a link adapter's), edited in decimal,
// hexadecimal and bits, written at once, saved to and loaded from KRT1's value files.
#pragma once

#include <afxwin.h>

#include "mask_edit.h"

class CEepromDialog : public CDialog {
 public:
  static constexpr UINT IDD = 146;
  enum : int {
    IDC_AREA = 1011, IDC_WORDS = 1000, IDC_DECIMAL = 1014, IDC_HEX = 1013, IDC_CHANGE = 1016, IDC_SAVE = 1021,
    IDC_LOAD = 1020, IDC_WRITE_LOADED = 1022, IDC_LOADED = 1104,
    IDC_BIT0 = 1051,  // bit i >= 1 is control 1066 + i (1067 to 1081)
  };
  static constexpr int BitButton(int bit) { return bit == 0 ? IDC_BIT0 : 1066 + bit; }

  CEepromDialog(const CString& title, CWnd* parent) : CDialog(IDD, parent), title_(title) {}

  // Set by every write to the board.
  BOOL Changed() const { return changed_; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  afx_msg void OnAreaChosen() { SelectArea(); }
  afx_msg void OnWordChosen();
  afx_msg void OnHexChanged();
  afx_msg void OnDecimalChanged();
  afx_msg void OnBitClicked(UINT id);
  afx_msg void OnChange();
  afx_msg void OnSave();
  afx_msg void OnLoad();
  afx_msg void OnWriteLoaded();
  DECLARE_MESSAGE_MAP()

 private:
  enum Shown : unsigned { kDecimal = 1, kHex = 2, kBits = 4, kAll = 7 };
  WORD Words() const;
  CString SectionKey() const;
  void SelectArea();
  void FillWords();
  void SelectWord(int index);
  void Show(unsigned what);
  void StepArea(int delta);

  WORD value_ = 0;
  UINT decimal_ = 0;
  int index_ = 0;
  WORD area_ = 0;
  BOOL changed_ = FALSE;
  CString title_;
  CMaskEdit hex_;
  bool showing_ = true;  // the displays are being set: their change notices are not edits
};
