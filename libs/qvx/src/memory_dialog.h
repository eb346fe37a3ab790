// The board memory window: sizes, a scrolling view of 160 bytes, address conversion, and
// the line editor and dump it opens.
#pragma once

#include "item_dialogs.h"

class CMemoryDialog : public CItemDialog {
 public:
  static constexpr UINT IDD = 130;
  static constexpr UINT kEditIdd = 170, kSaveIdd = 173;
  static ModelessItem item;

  enum : int {
    IDC_UPDATE = 1106, IDC_SAVE = 1021, IDC_SIZE = 1078, IDC_FREE = 1079, IDC_FREE_RANGE = 1080,
    IDC_PHYSICAL = 1007, IDC_SEGMENT = 1030, IDC_OFFSET = 1031, IDC_GOTO_ADDRESS = 1026, IDC_GOTO = 1025,
    IDC_VIEW = 1017, IDC_SCROLL = 1019,
  };

  CMemoryDialog() : CItemDialog(IDD, item, "krt32_help_memory.htm") {}

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnUpdate();
  afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
  afx_msg void OnViewSelChange();
  afx_msg void OnViewDblClk();
  afx_msg void OnPhysicalChange();
  afx_msg void OnSegmentChange();
  afx_msg void OnGoto();
  afx_msg void OnSave();
  DECLARE_MESSAGE_MAP()

 private:
  void Refresh();
  // Moves the view, refreshes it and, unless kept, sets the scroll position.
  void MoveTo(DWORD view, bool keepScroll = false);
  void Dump(const CString& file, DWORD start, DWORD stop, int lineSize, bool withAddress);

  CListBox view_;
  CScrollBar scroll_;
  CFont font_;
  bool converting_ = false;  // the conversion is writing the other fields
};
