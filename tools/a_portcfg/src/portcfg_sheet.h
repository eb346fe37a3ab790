// The serial-interface sheet of one interface position, and the library's application
// object with its list of open sheets.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

#include "port_registry.h"
#include "portcfg_pages.h"

namespace portcfg {

// Closes what an interface record holds open and frees it.
void FreeInterface(PortInterface* ifc);

// "&Ok": closes the sheet by its closing rules.
class CCloseSheetButton : public CButton {
 protected:
  afx_msg void OnClicked();
  DECLARE_MESSAGE_MAP()
};

// "&Cancel": closes the sheet without questions.
class CMarkCloseButton : public CButton {
 public:
  PortInterface* m_ifc = nullptr;

 protected:
  afx_msg void OnClicked();
  DECLARE_MESSAGE_MAP()
};

class CMainPropSheet : public CPropertySheet {
 public:
  // Takes the record (freed with the sheet).
  CMainPropSheet(CWnd* parent, PortInterface* ifc);
  ~CMainPropSheet() override;

  // Shows the sheet for the interface as the registry, hardware and driver now stand: the
  // installation wizard (modal; 0) while the driver does not know the device, else the
  // modeless sheet (its window).
  HWND Show();
  // Writes the device subkey, restarts the driver and tells the user the outcome.
  void InstallDevice();
  // Has the Tasklist page write "QV<type><kind>.INS" into the program folder (without the
  // board reset for the flash); m_insPath then holds its path. On failure the Tasklist
  // page is shown.
  bool PrepareInsFile(const char* kind, bool forFlash);
  // qvxcomld's LoadInterface for the interface's COM name; true when the call succeeded.
  bool CallLoadInterface();

  PortInterface* m_ifc;
  CMainPropSheet* m_next = nullptr;
  bool m_windowOpen = false;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  afx_msg void OnClose();
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

 private:
  void AddButtons();
  void ProgramFlash();
  void InstallNow();
  void SaveInsFile();

  CWnd* m_parent;
  // Asks the Tasklist page (by its message when it has a window).
  LRESULT WriteIns(WPARAM command, LPARAM name = 0);

  CPPageGeneral m_general;
  CPPageZOXCom m_tasklist;
  CPPageRTProg m_rtprog;
  CPPageDriver m_driver;
  CPPageTest m_test;
  CCloseSheetButton m_ok;
  CMarkCloseButton m_cancel;
  CString m_insPath;  // the generated INS file, any length
};

class CPortCfgApp : public CWinApp {
 public:
  CPortCfgApp();
  int ExitInstance() override;

  static CPortCfgApp& Get();
  // The sheet of this interface position, or null.
  CMainPropSheet* Find(uint32_t board, uint32_t slot, uint32_t index) const;
  void Link(CMainPropSheet* sheet);
  void Unlink(CMainPropSheet* sheet);

 private:
  CMainPropSheet* m_sheets = nullptr;
};

}  // namespace portcfg
