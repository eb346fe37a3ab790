// The "Flash" page of the Windows CE CPU module ORB-P14: writes a Windows CE image, the
// Windows CE driver and the Cezox driver into the module's file system by FTP and runs the
// module's flasher Bootwriter on the image over Telnet, all inside the Start button's
// handler. Exported whole; no deliverable shows it: a creator sets m_dwIPAddress and
// m_dwSubnetMask and adds the page to a sheet of its own.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxinet.h>
#include <afxsock.h>
#include <afxwin.h>

#include "flash_wince_resource.h"

// A Telnet session gives up when the module sends nothing for this long (platform clock).
inline constexpr DWORD kWinceReceiveLimitMs = 120000;

class KRT_EXPORT CProppageFlashWinCE : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageFlashWinCE)

 public:
  CProppageFlashWinCE();
  ~CProppageFlashWinCE() override;

  CIPAddressCtrl maskCtrl;
  CIPAddressCtrl localIpCtrl;
  CIPAddressCtrl moduleIpCtrl;
  CStatic statusText;
  CProgressCtrl progress;
  CButton cezoxCheck;
  CButton driverCheck;
  CButton imageCheck;
  CButton cezoxBrowse;
  CButton startButton;
  CButton driverBrowse;
  CButton imageBrowse;
  CEdit driverEdit;
  CEdit cezoxEdit;
  CEdit imageEdit;
  CInternetSession session;
  CFtpConnection* ftp = nullptr;
  CAsyncSocket* socket = nullptr;
  // The module's address and mask, first octet in the most significant byte; 0.0.0.0
  // until the creator sets them.
  DWORD m_dwIPAddress = 0;
  DWORD m_dwSubnetMask = 0;
  CString imagePath;
  CString driverFolder;
  CString cezoxFolder;
  CString imageName;
  CString sendText;
  CString receiveText;
  CString moduleIp;
  CString localIp;
  char messageText[256] = {};
  int connected = 0;
  int inSubfolder = 0;
  int sent = 0;
  int toSend = 0;
  int telnetPort = 23;
  int localPort = 3000;
  int totalBytes = 0;
  int taskSize = 0;
  int depth = 0;

  // The steps of a run.
  void LoadWinceImage();
  void WriteWinceImage();
  void LoadWinceDriver();
  void LoadCezoxDriver();
  // The folder at or below `folder` that holds `fileName`; counts the bytes to upload.
  CString FindmyFile(CString folder, CString fileName);
  int Receive();
  int DoEcho();
  int DoSupp();
  int DoAsyncSendBuff();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  afx_msg void OnHelp();
  afx_msg void OnButtonStartWinceFlash();
  afx_msg void OnButtonBrosweWriteWinCeImage();
  afx_msg void OnButtonBrosweLoadWinCeDriver();
  afx_msg void OnButtonBrosweLoadCezoxDriver();
  afx_msg void OnCheckWriteWinceImage();
  afx_msg void OnCheckLoadWinceDriver();
  afx_msg void OnCheckLoadCezoxDriver();
  DECLARE_MESSAGE_MAP()

 private:
  // One check box's behaviour, on its own box, edit, Browse button and path.
  void CheckChanged(CButton& box, CEdit& edit, CButton& browse, CString& path);
  // One folder Browse button's behaviour: the chooser with its prompt, the folder and its edit.
  void BrowseFolder(const char* title, CString& folder, CEdit& edit);
  // Uploads every file of a local folder into the current FTP folder (a progress step each);
  // `checkTotal`: a file past the counted total shows "Fatal Error" first.
  void UploadFolder(const CString& folder, bool checkTotal);
  void Upload(const CString& localPath, const CString& name);
  void EndSession();
  // Receives until "Image successfully written" has come in what the module sent since
  // the command; false when the connection failed, closed or stayed silent too long.
  bool AwaitImageWritten();
};

// The folder chooser of the two driver Browse buttons.
class CFolderBrowser {
 public:
  CFolderBrowser();
  virtual ~CFolderBrowser();
  // TRUE when a folder was chosen; `path` holds it.
  BOOL Browse();

  CString path;
  CString root;
  CString preset;
  CString title;
  int image = 0;
};
