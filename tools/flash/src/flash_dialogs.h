// The flash library's application object, the Flash Assistant and the dialogs it opens.
#pragma once

#include <afxwin.h>

#include <afxcmn.h>
#include <afxdlgs.h>

#include "flash_records.h"

namespace flash {

// The library's application object: the INS folder the Assistant starts in, its help topic
// and the title of its boxes.
class CFlashApp : public CWinApp {
 public:
  CFlashApp();
  BOOL InitInstance() override;
  static CFlashApp& Get();

  CString m_insFolder;

 protected:
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()
};

// The modal Flash Assistant of a board of type 6, 7 or 8: its Tools menu loads an INS file,
// runs it from board RAM, writes, backs up, disables and erases the flash installation,
// replaces the Zox and shows the flash.
class CFlashAssistantDialog : public CDialog {
 public:
  CFlashAssistantDialog();

  CString m_insPath, m_infPath;
  CString m_zoxPath;
  WORD m_loaderTask = kLoaderTask;
  DWORD m_infSize = 0, m_programsSize = 0, m_loaderSize = 0;
  DWORD m_freeFlash = 0, m_osSectors = 0, m_installationSize = 0;
  CString m_text, m_status;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL DestroyWindow() override;
  void PostNcDestroy() override;

  afx_msg void OnFlashInformations();
  afx_msg void OnOpenIns();
  afx_msg void OnTestRam();
  afx_msg void OnWriteFlash();
  afx_msg void OnSaveFlash();
  afx_msg void OnDisableInstallation();
  afx_msg void OnEraseFlash();
  afx_msg void OnNewZox();
  DECLARE_MESSAGE_MAP()

 private:
  // Every command ends with an empty status line and the progress bar at 0.
  struct CommandEnd {
    CFlashAssistantDialog& dialog;
    ~CommandEnd() { dialog.Show("", 0); }
  };
  // The status line and the progress bar as a command shows them.
  void Show(const CString& status, int progress);
  void Progress(int progress);
  bool Loaded() const;
  void SetBareTitle();
  // The command's first checks: the error flag, and (for Test and Write) a loaded file.
  bool FlagClear();
  bool LoadedOrSay();
  // Sets flash mode 13 and waits for the program state as Write flash does; false after
  // its box.
  bool EnterProgramState();

  CProgressCtrl m_progress;
  HICON m_icon = nullptr;
  char m_savedFolder[300] = {};
};

// The header comment proposed before Write flash programs the header.
class CFlashCommentDialog : public CDialog {
 public:
  CFlashCommentDialog();
  CString m_comment;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

// The device, the header and the flash map of the board's flash.
class CFlashStatusDialog : public CDialog {
 public:
  CFlashStatusDialog();

  CString m_maker, m_device, m_size, m_sectors, m_organisation;
  CString m_autoStart, m_deviceEnd, m_headerAddress, m_loaderAddress, m_osStart, m_userStart;
  CString m_softState, m_identifier, m_sectorSize, m_autoEnd, m_installation;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnZox();
  afx_msg void OnUserArea();
  afx_msg void OnAutoInstall();
  afx_msg void OnLoader();
  afx_msg void OnHeader();
  afx_msg void OnAutoInstallFiles();
  DECLARE_MESSAGE_MAP()

 private:
  bool HeaderValid() const { return m_identifier == "0x55AAAA55h"; }
};

// The fields of the flash header, read when the dialog is made.
class CFlashHeaderDialog : public CDialog {
 public:
  CFlashHeaderDialog();

  CString m_identifier, m_version, m_recordOffset, m_loaderLength, m_autoStart, m_autoEnd;
  CString m_userStart, m_userEnd, m_osStart, m_date, m_comment, m_status;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

// The INF text of the auto installation, read back from the flash when the dialog is made.
class CFlashAutoInstallDialog : public CDialog {
 public:
  CFlashAutoInstallDialog();
  CString m_text;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

}  // namespace flash
