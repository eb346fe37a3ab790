// KRT32's application object: the board table, the driver libraries and what the command
// line decided.
#pragma once

#include <afxwin.h>

#include <cstdint>

#include "drivers.h"

// Board types the shell knows; 0xFFFF: the newer family's board information could not be read.
enum BoardTypeCode : uint16_t {
  kBoardQvx2 = 2, kBoardQvx6 = 6, kBoardQvx7 = 7, kBoardQvx8 = 8,
  kBoardOrb16 = 16, kBoardOrbP14 = 32, kBoardOrb238 = 238, kBoardOrb240 = 240, kBoardOrb241 = 241,
  kBoardOrb242 = 242, kBoardOrb243 = 243, kBoardOrb244 = 244, kBoardOrb768 = 768,
  kBoardOrb1024 = 1024, kBoardOrb1536 = 1536, kBoardUnknown = 0xFFFF,
};

// QUORINFO's connection kind: 0, 3 local; 1, 5 serial; 2, 4 remote server; 6 TCP/IP.
typedef int32_t ConnectionKind;

constexpr int kBoardCount = 100;

struct BoardEntry {
  int32_t present = 0;
  int32_t reacting = 0;
  int32_t boardType = 0;
  CString revisionText;
  CString variantText;
  CString listText;
  ConnectionKind connectionKind = 0;
};

class CSplashDialog;

class CKrt32App : public CWinApp {
 public:
  CKrt32App();

  BOOL InitInstance() override;
  int ExitInstance() override;

  // 0 when the start may go on, 1 when it must end (a message was shown).
  int ScanBoards();
  CString GetBoardTypeName(DWORD boardType, int32_t board, BYTE tarbus);
  // Shows a non-zero ORBW32 error in a box and clears it; returns the code.
  WORD ShowOrbError(WORD code);

  BoardEntry boards[kBoardCount];
  WORD listedBoards = 0;
  HMODULE qvxw32 = nullptr;
  HMODULE orbw32 = nullptr;
  QvxProcs qvx;
  OrbProcs orb;
  DWORD qvxLibVersion = 0;
  DWORD qvxLibDate = 0;
  CString qvxLibVersionText, qvxLibDateText, qvxDrvVersionText, qvxDrvDateText;
  CString orbLibVersionText, orbLibDateText, orbDrvVersionText, orbDrvDateText;
  BOOL ioPeek = FALSE;
  HMODULE quorinfo = nullptr;
  QuorinfoProcs quor;

 protected:
  afx_msg void OnAppAbout();
  DECLARE_MESSAGE_MAP()
};

// The running application.
inline CKrt32App* Krt32App() { return static_cast<CKrt32App*>(AfxGetApp()); }

// Start-up values that live for the whole run.
extern CSplashDialog* g_splashDialog;  // the splash notice until the first board has started
extern int32_t g_startBoard;           // board given with /b:, -1 when none
extern int g_resetAtStart;             // 1 when /r was given
extern WORD g_installResult;           // result of the /i: installation, 0 when none

// Takes the splash notice down, when it is up.
void DestroySplash();

extern bool g_installRequested;       // /i: was given with a file name

// What the command line asks for. The switches are sought, case-insensitively, anywhere in
// the line outside the /i: file name.
struct CommandLineSwitches {
  BOOL ioPeek = FALSE;     // /iopeek
  BOOL supervisor = FALSE; // /svmode
  BOOL help = FALSE;       // /h: the installation only checks and executes (flags 4)
  BOOL reset = FALSE;      // /r
  int32_t board = -1;      // /b:<n>
  BOOL install = FALSE;    // /i: followed by a file name
  CString installFile;     // its Windows path (a host path turned into its Z:\ form)
  CString installFolder;   // the text up to its last backslash, empty when none
};
CommandLineSwitches ParseCommandLine(const CString& commandLine);

// The process exit status for an installation result: the result when it is below 256,
// else its low 8 bits, or 255 when those are 0, so that a failure never reads as success.
int ExitStatusForResult(DWORD result);

class CSplashDialog : public CDialog {
 public:
  CSplashDialog() : CDialog(IDD_SPLASH_ID) {}
  enum { IDD_SPLASH_ID = 181 };

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
};

class CBoardStatusDialog : public CDialog {
 public:
  CBoardStatusDialog() : CDialog(IDD_STATUS_ID) {}
  enum { IDD_STATUS_ID = 4002 };

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

class CAboutDialog : public CDialog {
 public:
  CAboutDialog() : CDialog(IDD_ABOUT_ID) {}
  enum { IDD_ABOUT_ID = 100 };

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
};
