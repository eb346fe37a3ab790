// The modeless dialogs of the older family's board items, and the life they share.
#pragma once

#include <afxwin.h>

#include "board_items.h"

// A modeless item dialog: made from its template without a parent; Exit, closing the
// window and Escape destroy it (killing its polling timer 1 first), and when its window is
// gone it clears its item and deletes itself. The help command opens its topic, if any.
class CItemDialog : public CDialog {
 public:
  static constexpr int kExitButton = 1014;

  CItemDialog(UINT idd, ModelessItem& item, const char* helpTopic) : idd_(idd), item_(item), helpTopic_(helpTopic) {}

  // Creates the dialog object and its window; null when the window could not be made.
  template <class Dialog>
  static CWnd* Make() {
    auto* dialog = new Dialog;
    if (!dialog->Create(dialog->idd_, nullptr)) {
      if (!dialog->created_) delete dialog;
      return nullptr;
    }
    dialog->created_ = true;
    return dialog;
  }

  // The routine that ends every item window: timer 1 goes, then the window.
  void CloseItemWindow();

 protected:
  void OnOK() override { CloseItemWindow(); }
  void OnCancel() override { CloseItemWindow(); }
  afx_msg void OnExit() { CloseItemWindow(); }
  afx_msg void OnClose() { CloseItemWindow(); }
  afx_msg void OnHelp();
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

 private:
  UINT idd_;
  ModelessItem& item_;
  const char* helpTopic_;
  bool created_ = false;
};

// What the current board object read about the processor (IDD 129).
class CCpuDialog : public CItemDialog {
 public:
  static constexpr UINT IDD = 129;
  static ModelessItem item;

  CCpuDialog() : CItemDialog(IDD, item, "krt32_help_cpu.htm") {}

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  CString type_, manufacturer_, revision_, coprocessor_, clock_;
};

// The versions of the board's programmable logic (IDD 176).
class CFpgaDialog : public CItemDialog {
 public:
  static constexpr UINT IDD = 176;
  static ModelessItem item;

  CFpgaDialog() : CItemDialog(IDD, item, nullptr) {}

 protected:
  BOOL OnInitDialog() override;
};

// Control ids of the dialogs' templates.
enum : int {
  IDC_CPU_TYPE = 1072,
  IDC_CPU_MANUFACTURER = 1073,
  IDC_CPU_REVISION = 1074,
  IDC_CPU_COPROCESSOR = 1075,
  IDC_CPU_CLOCK = 1076,
  IDC_FPGA_INFO = 1178,
};
