// The "System Driver" tab of the CPU module's sheet: the module's system-driver table,
// edited through the driver wizard, saved as an INS file and installed into the flash.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

class CCpuModule;
class CProppageSystemDriver;

// The driver list: the Delete key removes the selected driver.
class CSysdrvListBox : public CListBox {
 public:
  int VKeyToItem(UINT key, UINT index) override;

  CProppageSystemDriver* page = nullptr;
};

class CProppageSystemDriver : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageSystemDriver)

 public:
  CProppageSystemDriver();
  ~CProppageSystemDriver() override;

  void RemoveDriver();

  CButton createInsButton;
  CEdit versionEdit;
  CEdit dateEdit;
  CEdit userNameEdit;
  CEdit descriptionEdit;
  CSysdrvListBox driverList;
  CCpuModule* cpuModule = nullptr;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnEditDriver();
  afx_msg void OnCreateIns();
  afx_msg void OnInstall();
  afx_msg void OnAddDriver();
  afx_msg void OnRemoveDriver();
  afx_msg void OnMoveUp();
  afx_msg void OnMoveDown();
  afx_msg void OnContextMenu(CWnd* window, CPoint point);
  afx_msg void OnDescriptionChange();
  afx_msg void OnUserNameChange();
  DECLARE_MESSAGE_MAP()

 private:
  // Reads the installed table and shows it; false (box shown, table emptied) on failure.
  bool ReadTable();
  void RefreshList();
  // The entry the selected item names, or -1.
  int SelectedEntry();
  void Move(int step);
  // Writes the table's INS text to path in text mode; false (box shown) when it cannot.
  bool WriteIns(const CString& path);
};
