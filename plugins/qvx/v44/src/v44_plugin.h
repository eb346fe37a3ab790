// a_v44's dialog and its download procedure.
#pragma once

#include <afxwin.h>

class CMainDialog : public CDialog {
 public:
  explicit CMainDialog(BYTE slot);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override { DestroyWindow(); }
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override;
  afx_msg void OnClose() { DestroyWindow(); }
  afx_msg void OnDownload();
  afx_msg void OnResetMaster();
  DECLARE_MESSAGE_MAP()

 private:
  BYTE slot_;
  CFont font_;
};

// Hard reset, the master in stop mode, the download, a master reset and stop mode again;
// the outcome in a box.
void DownloadConfiguration(BYTE slot, const char* path);
