// The request and mask registers of the board CPU's two interrupt controllers, bit by bit,
// read on request or every 10 ms, and the edge on which the board's interrupt inputs
// trigger.
#pragma once

#include "item_dialogs.h"

class CInterruptDialog : public CItemDialog {
 public:
  static constexpr UINT IDD = 168;
  static ModelessItem item;
  enum : int {
    IDC_AUTO_READ = 1060, IDC_READ = 1034, IDC_EDGE = 1181,
    IDC_MASTER_LABEL = 1123,  // 1123 to 1130, rows 0 to 7
    IDC_SLAVE_LABEL = 1131,   // 1131 to 1138
  };
  // The bit fields of each register, row 0 first.
  static constexpr int kMasterIrr[8] = {1032, 1040, 1041, 1042, 1043, 1044, 1045, 1046};
  static constexpr int kMasterImr[8] = {1033, 1035, 1036, 1037, 1038, 1039, 1055, 1056};
  static constexpr int kSlaveIrr[8] = {1047, 1048, 1049, 1050, 1051, 1052, 1053, 1054};
  static constexpr int kSlaveImr[8] = {1057, 1065, 1066, 1067, 1068, 1069, 1070, 1071};

  CInterruptDialog() : CItemDialog(IDD, item, "krt32_help_interrupt.htm") {}

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnRead();
  afx_msg void OnAutoRead();
  afx_msg void OnEdgeChosen();
  DECLARE_MESSAGE_MAP()

 private:
  void Read();
};
