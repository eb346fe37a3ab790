// The "Flash" page of a CPU module: its flash description, installations and loader
// version, a dump of both headers at the supervisor levels, and the operations that erase
// the flash, install an INS file, write a new ROM Zox and show the INF texts. The writing
// operations run on worker threads behind the modal status dialog.
//
// The creator sets installer.cpuHandle, board, slot, layer, moduleType and flashUnit (3)
// before it adds the page to a sheet.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include "flash_installer.h"
#include "flash_resource.h"

class KRT_EXPORT CProppageFlash : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageFlash)

 public:
  CProppageFlash();
  ~CProppageFlash() override;

  // 0 shown; 1 a read failed (its box has been shown).
  DWORD DisplayInfo();
  DWORD DisplayHeaderInfo();
  // Repaints the page at once and dispatches at most one pending message.
  void UpdateDisplay();

  CEdit loaderEdit;
  CButton writeInsButton;
  CButton showInsButton;
  CEdit headerEdit;
  CListBox headerList;
  CStatic textStatic;
  CProgressCtrl progress;
  CEdit sizeEdit;
  CEdit sectorSizeEdit;
  CEdit sectorsEdit;
  CEdit manufacturerEdit;
  CFlashInstaller installer;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnButtonFlashErase();
  afx_msg void OnButtonFlashWriteins();
  afx_msg void OnButtonFlashNewZox();
  afx_msg void OnButtonFlashShowIns();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()
};
