// The pages of the serial-interface sheet.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>

#include <mutex>
#include <string>

#include "port_registry.h"
#include "portcfg_ids.h"
#include "tasklist_logic.h"

namespace portcfg {

// What the assistant knows of the interface, and its COM name, configuration and task.
class CPPageGeneral : public CPropertyPage {
 public:
  explicit CPPageGeneral(PortInterface& ifc);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  // Copies the user's choices into the record (nothing before the page was first shown).
  void SaveToInterface();

 private:
  void SetText(int id, const std::string& text);
  PortInterface& m_ifc;
};

// The driver's page: installs the interface's device, removes it, or removes the driver
// with all its devices.
class CPPageDriver : public CPropertyPage {
 public:
  explicit CPPageDriver(PortInterface& ifc);

  BOOL OnSetActive() override;

 protected:
  afx_msg void OnInstallDevice();
  afx_msg void OnRemoveDevice();
  afx_msg void OnRemoveDriver();
  DECLARE_MESSAGE_MAP()

 private:
  PortInterface& m_ifc;
};

// The Tasklist page: the board-side programs, their folder and whether they run; it writes
// their program subkeys and the INS file (`UM_WRITE_INS`).
class CPPageZOXCom : public CPropertyPage {
 public:
  // Checks once whether the programs run.
  explicit CPPageZOXCom(PortInterface& ifc);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  LRESULT OnWizardNext() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Whether the programs run on the board (state bit 0x2000); chooses a free communication
  // task when the interface has none.
  bool CheckCommTasks();
  // Shows which of the five files the folder holds; true when all of them.
  bool RefreshPresence();
  // `UM_WRITE_INS`: the page's commands, also when it has no window.
  LRESULT WriteIns(WPARAM command, LPARAM name);

 protected:
  afx_msg void OnBrowse();
  afx_msg void OnFolderChange();
  afx_msg void OnFolderKillFocus();
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowTexts();
  void ShowPresence(const std::string& folder, bool* all);
  std::string EditedFolder() const;
  void SaveFolder();
  bool WriteInsFile(CString& name, bool reset);

  PortInterface& m_ifc;
  TaskList m_tasks;
  std::string m_folder;
  bool m_settingFolder = false;  // the page itself is writing the folder edit
};

// The Onboard programs page: the programs into the flash, installed now through qvxcomld,
// or saved as an INS file (the sheet's commands 2, 3 and 4); the starter service.
class CPPageRTProg : public CPropertyPage {
 public:
  explicit CPPageRTProg(PortInterface& ifc);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnWizardFinish() override;

  // Whether qvxcomld's service is installed; when it is not and `ask`, offers to install it.
  bool CheckStarterService(bool ask);
  // Stops and deletes the service and unregisters qvxcomld.
  bool RemoveStarterService();

 protected:
  afx_msg void OnFlash();
  afx_msg void OnInstallNow();
  afx_msg void OnSaveIns();
  afx_msg void OnAutoload();
  afx_msg void OnRemoveService();
  DECLARE_MESSAGE_MAP()

 private:
  PortInterface& m_ifc;
  bool m_servicePresent = false;
  bool m_autoload = false;
};

// The Test page's terminal: every typed character goes to the page first (UM_TERM_CHAR),
// then the edit shows it.
class CTermEdit : public CEdit {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The Test page: the interface's COM device as a terminal with its modem lines, served by
// a read thread and a line-state thread while it is open.
class CPPageTest : public CPropertyPage {
 public:
  explicit CPPageTest(PortInterface& ifc);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Ends both workers, then closes the port; nothing when it is not open.
  void ClosePort();

 private:
  enum : unsigned { kOutRts = 1, kOutDtr = 2, kOutBreak = 4 };
  static DWORD WINAPI ReadThread(LPVOID page);
  static DWORD WINAPI ModemThread(LPVOID page);
  void OnOpen();
  bool SetUpPort(HANDLE port);
  void OnRts();
  void OnDtr();
  void OnBreak();
  void OnTermChar(WPARAM character);
  void OnReceived();
  void OnLineEvents(DWORD events);
  void SetPortUi(bool open);
  void ShowInputLines();
  void ShowOutputLines();
  DWORD Selected(int id) const;

  PortInterface& m_ifc;
  CTermEdit m_terminal;
  HANDLE m_readThread = nullptr, m_modemThread = nullptr;
  bool m_open = false;
  unsigned m_outputs = 0;
  int m_flow = 0;
  std::mutex m_receivedMutex;
  std::string m_received;  // what the read thread took, until the page shows it
};

}  // namespace portcfg
