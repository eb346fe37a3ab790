#include "krt32_app.h"

#include "main_frame.h"
#include "shell_resource.h"

CSplashDialog* g_splashDialog = nullptr;
int32_t g_startBoard = -1;
int g_resetAtStart = 0;
WORD g_installResult = 0;

BEGIN_MESSAGE_MAP(CKrt32App, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

CKrt32App::CKrt32App() : CWinApp("KRT32") {}

BOOL CKrt32App::InitInstance() { return FALSE; }

int CKrt32App::ExitInstance() { return g_installResult; }

int CKrt32App::ScanBoards() { return 1; }

CString CKrt32App::GetBoardTypeName(DWORD boardType, int32_t board, BYTE tarbus) { return "Unknown board"; }

WORD CKrt32App::ShowOrbError(WORD code) { return code; }

void CKrt32App::OnAppAbout() {}

int ExitStatusForResult(DWORD result) {
  if (result < 256) return int(result);
  return (result & 0xFF) ? int(result & 0xFF) : 255;
}

void CSplashDialog::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }
BOOL CSplashDialog::OnInitDialog() { return CDialog::OnInitDialog(); }
void CBoardStatusDialog::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }
void CAboutDialog::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }
BOOL CAboutDialog::OnInitDialog() { return CDialog::OnInitDialog(); }
