// The board's installed tasks as a tree, with their descriptor tables, parameters and data,
// and the change of one parameter or data byte.
#pragma once

#include <afxcmn.h>

#include "item_dialogs.h"

class CTaskDialog : public CItemDialog {
 public:
  static constexpr UINT IDD = 131;
  static constexpr UINT kParamIdd = 171;
  static ModelessItem item;

  enum : int { IDC_UPDATE = 1106, IDC_COUNT = 1080, IDC_TREE = 1088, IDC_DETAILS = 1148 };
  // Item data of the tree's nodes: the root 0, then these bases plus the task number.
  enum : DWORD { kTaskNode = 1000, kPdtNode = 3000, kTdtNode = 5000, kParameterNode = 7000, kDataNode = 9000 };

  CTaskDialog() : CItemDialog(IDD, item, "krt32_help_task.htm") {}

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnUpdate();
  afx_msg void OnTreeSelChanged(NMHDR* header, LRESULT* result);
  afx_msg void OnTreeDblClk(NMHDR* header, LRESULT* result);
  afx_msg void OnDetailsDblClk();
  DECLARE_MESSAGE_MAP()

 private:
  void BuildTree();
  void ShowDetails();
  DWORD SelectedNode() const;

  CTreeCtrl tree_;
  CListBox details_;
  CImageList images_;
};
