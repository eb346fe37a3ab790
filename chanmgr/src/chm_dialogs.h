// QVXCHM's dialogs over a channel configuration: the INS-file settings, the board and
// module configuration sheet, and the channel read/write dialog.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

#include <vector>

#include "chm_model.h"
#include "chm_resource.h"
#include "mask_edit.h"

// Shows a topic of the channel manager's help file chm.chm (the library shows it through
// chm_show_help).
void ChmShowHelp(LPCSTR topic);

// The task number of the channel manager's board task and the INS file's name.
class CInsFileDialog : public CDialog {
 public:
  enum { IDD = IDD_CHM_INSFILE };
  // The defaults: task 12 and the configuration's name with ".ins" for its extension.
  explicit CInsFileDialog(const CString& configName, CWnd* parent = nullptr);

  UINT m_task;
  CString m_fileName;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()
};

class CPageConfigBoard : public CPropertyPage {
 public:
  enum { IDD = IDD_CHM_CONFIG_BOARD };
  explicit CPageConfigBoard(CChmModel& model);

  DWORD m_boardId = 0;
  int m_boardIndex = -1;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnTypeChanged();
  afx_msg void OnNumberChanged();
  DECLARE_MESSAGE_MAP()

 private:
  CHM_BOARD_INFO* Record();
  void ComposeName();
  void StoreChosenType();
  CChmModel& m_model;
  CComboBox m_types, m_numbers;
  std::vector<int> m_variants;  // the variant of each entry of the type list
  DWORD m_openedType = 0, m_openedVersion = 0;
};

class CPageConfigModule : public CPropertyPage {
 public:
  enum { IDD = IDD_CHM_CONFIG_MODULE };
  explicit CPageConfigModule(CChmModel& model);

  DWORD m_moduleId = 0;
  int m_moduleIndex = -1;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnTypeChanged();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  CHM_MODULE_INFO* Record();
  void StoreChosenType();
  CChmModel& m_model;
  CComboBox m_types;
  DWORD m_openedType = 0;
  BOOL m_typeFree = FALSE;
};

// One board (kind 1) or one module (kind 2) of the configuration, without Apply.
class CSheetConfig : public CPropertySheet {
 public:
  CSheetConfig(CChmModel& model, int kind, DWORD id);

  CPageConfigBoard m_pageBoard;
  CPageConfigModule m_pageModule;
};

// chm_config_board and chm_config_module on a model: 0 after OK, 1 otherwise.
int ChmConfigBoard(CChmModel& model, int card);
int ChmConfigModule(CChmModel& model, int card, int slot);

// The byte count the read/write dialog uses for a block channel whose driver reports
// `reported`: at most the largest block the block calls carry (their count is 16 bits).
DWORD ChmBlockLength(DWORD reported);

// Writes a value to an open channel and reads one back, in hexadecimal, by the channel's
// data kind. Modeless and without a parent: constructing it creates the window; it
// deletes itself when its window is destroyed.
class CReadWriteDialog : public CDialog {
 public:
  enum { IDD = IDD_CHM_READ_WRITE };
  CReadWriteDialog(CChmModel& model, DWORD channelId);

  CMaskEdit m_writeEdit, m_readEdit;
  DWORD m_channelId;
  DWORD m_card = 0;
  int m_channelIndex = -1;
  DWORD m_dataKind = 0;
  DWORD m_blockLength = 0;

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override {}
  void PostNcDestroy() override;
  afx_msg void OnWrite();
  afx_msg void OnRead();
  DECLARE_MESSAGE_MAP()

 private:
  // The channel when it still exists and is open; otherwise the box, the dialog ends and
  // null.
  CHM_CHANNEL_INFO* OpenChannel();
  // Shows a pending board error; TRUE (and the dialog ends) when there was one.
  BOOL EndOnBoardError();
  CChmModel& m_model;
};
