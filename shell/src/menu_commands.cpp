// The menu's tools: the INS editor and execution, the channel manager, the versions box,
// the board switch program, the Windows CE wizards, the error-code viewer, the channel
// manager's help, the user levels and the change of an older-family board's type.
#include "a_qvx.h"
#include "a_tmodule.h"
#include "krt1.h"
#include "krt32_app.h"
#include "main_frame.h"
#include "qvx_error_text.h"
#include "shell_resource.h"
#include "win32/sysinfo.h"

namespace {

// QVXCHM's two entries of the menu command, bound by name at first use.
typedef int(WINAPI* ChmInitConfigProc)(const char* path);
typedef int(WINAPI* ChmShowConfigProc)(int mode, int a, int b, int c);

constexpr DWORD kChannelManagerVersion = 0x07430300;

// The channel manager's library, loaded at the first use; its entries or the host's box.
FARPROC ChannelManagerEntry(CMainFrame& frame, const char* entry) {
  HMODULE module = ::GetModuleHandleA("QVXCHM");
  if (!module) module = ::LoadLibraryA("QVXCHM");
  if (!module) {
    frame.MessageBox(LoadShellString(IDS_DLL_NOT_LOADED), nullptr, MB_OK);
    return nullptr;
  }
  FARPROC proc = ::GetProcAddress(module, entry);
  if (!proc) frame.MessageBox(LoadShellString(IDS_FUNCTION_NOT_LOADED), nullptr, MB_OK);
  return proc;
}

// The part of the versions box of one driver family.
CString VersionPart(const char* family, bool loaded, const CString& drvVersion, const CString& drvDate,
                    const CString& libVersion, const CString& libDate) {
  CString text = CString(family) + ":\r\n";
  if (!loaded) return text + "No board installed.";
  return text + "Driver Version: " + drvVersion + "\r\nDriver Date: " + drvDate + "\r\n" + "Library Version: " +
         libVersion + "\r\nLibrary Date: " + libDate + "\r\n";
}

// The Windows version the board-type change asks for.
void HostWindowsVersion(DWORD* platform, DWORD* minor) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) {
    *platform = *minor = 0;
    return;
  }
  *platform = info.dwPlatformId;
  *minor = info.dwMinorVersion;
}

}  // namespace

// ---------------------------------------------------------------- INS

void CMainFrame::OnInsEditor() {
  a_qvx_ins(DWORD(currentBoardType));
  PostMessage(WM_COMMAND, IDC_START);
}

void CMainFrame::OnInsExecute() {
  a_qvx_install(nullptr, 23);
  PostMessage(WM_COMMAND, IDC_START);
}

// ---------------------------------------------------------------- channel manager

void CMainFrame::OnChannelManager() {
  CKrt32App* app = Krt32App();
  if (!app->qvxw32) {
    MessageBox("No QVX driver or library available. Please install QVX driver.", nullptr, MB_OK);
    return;
  }
  if (app->qvxLibVersion < kChannelManagerVersion) {
    MessageBox("Old QVX library version (< 7.C.003). Please update QVX driver and library.", nullptr, MB_OK);
    return;
  }
  CloseAllPluginWindows();
  auto init = reinterpret_cast<ChmInitConfigProc>(ChannelManagerEntry(*this, "chm_init_config"));
  if (!init) return;
  auto show = reinterpret_cast<ChmShowConfigProc>(ChannelManagerEntry(*this, "chm_show_config"));
  if (!show) return;
  init("");
  show(0, 0, 0, 0);
  PostMessage(WM_COMMAND, IDC_START);
}

void CMainFrame::OnHelpChannelManager() { ShowHelpFile("chm.chm", "", 0); }

// ---------------------------------------------------------------- versions

void CMainFrame::OnShowVersions() {
  const CKrt32App* app = Krt32App();
  CString text = VersionPart("QVX", app->qvxw32 != nullptr, app->qvxDrvVersionText, app->qvxDrvDateText,
                             app->qvxLibVersionText, app->qvxLibDateText);
  text += "\r\n" + CString('_', 57) + "\r\n\r\n";
  text += VersionPart("ORB", app->orbw32 != nullptr, app->orbDrvVersionText, app->orbDrvDateText,
                      app->orbLibVersionText, app->orbLibDateText);
  MessageBox(text, "KRT32 - Software Versions", MB_ICONINFORMATION);
}

// ---------------------------------------------------------------- board switch

void CMainFrame::OnOrbSwitch() {
  const CString program = baseFolder + "\\bin\\orb1536switch.exe";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(program, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    CString text;
    text.Format("CreateProcess(...) failed. GetLastError() = %lu", ::GetLastError());
    MessageBox(text, nullptr, MB_ICONSTOP);
    return;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
}

// ---------------------------------------------------------------- Windows CE wizards

// ORBW32 lets go of the boards while the wizard works over the serial link; without
// ORBW32 there is nothing to restart and the wizard runs alone.
void CMainFrame::RunSerialWizard(WORD(WINAPI* wizard)()) {
  CWaitCursor wait;
  CKrt32App* app = Krt32App();
  if (app->orbw32 && app->orb.orb_exit_lib && app->orb.orb_init_lib) {
    app->orb.orb_exit_lib();
    ::Sleep(2000);
    app->orb.orb_init_lib(0);
  }
  wizard();
}

void CMainFrame::OnUpdateWinCE() { RunSerialWizard(&a_update_wince); }

void CMainFrame::OnCleanBoot() { RunSerialWizard(&a_clean_boot); }

// ---------------------------------------------------------------- error codes

void CMainFrame::OnTarbusErrorCodes() { OpenModulePlugin("a_ttools", "a_errormsg", currentBoard, 0, 0, 0); }

// ---------------------------------------------------------------- user levels

void CMainFrame::SwitchUserMode(WORD mode, const char* message, UINT titleString) {
  SetUserMode(mode);
  MessageBox(message, nullptr, MB_OK);
  CString title = LoadShellString(titleString) + " (" KRT32_VERSION_TEXT ")";
  m_strTitle = title;
  SetWindowText(title);
  StartCurrentBoard(3);
}

void CMainFrame::OnUserMode() { SwitchUserMode(0, "The USER MODE is activated!", IDR_MAINFRAME); }

void CMainFrame::OnSupervisorMode() { SwitchUserMode(1, "The SUPERVISOR MODE ist activated!", IDS_TITLE_SUPERVISOR); }

void CMainFrame::OnSuperSupervisorMode() {
  SwitchUserMode(2, "The SUPER-SUPERVISOR MODE is activated!", IDS_TITLE_SUPER_SUPERVISOR);
}

// ---------------------------------------------------------------- board type

CBoardTypeDialog::CBoardTypeDialog(CWnd* parent) : CDialog(IDD, parent) {}

void CBoardTypeDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_BOARD_TYPE, boardType);
}

void CMainFrame::OnChangeBoardType() {
  if (GetUserMode() == 0) return;
  DWORD platform = 0, minor = 0;
  (windowsVersion ? windowsVersion : HostWindowsVersion)(&platform, &minor);
  CString keyPath;
  if (platform == 1 && minor == 0) {
    keyPath = "SYSTEM\\CURRENTCONTROLSET\\SERVICES\\VXD\\QVXDRV";
  } else if (platform == 2) {
    keyPath.Format("SYSTEM\\CURRENTCONTROLSET\\SERVICES\\QVXDRV\\QVX%hu", currentBoard);
  } else {
    MessageBox("Not supported at this PC operation system platform!", nullptr, MB_OK);
    return;
  }

  CBoardTypeDialog dialog(this);
  if (dialog.DoModal() != IDOK) return;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  WriteRegDword(key, "CardType", DWORD(dialog.boardType));
  RegCloseKey(key);

  // The driver's parameter set 4 carries the card type at byte 16. A set that could not be
  // read is never written back: it would put an unread block over the driver's parameters.
  CKrt32App* app = Krt32App();
  if (app->qvx.qv8_parameter_control) {
    BYTE block[256] = {};
    const WORD read = app->qvx.qv8_parameter_control(4, 1, block);
    if (read != 0) {
      char text[100] = {};
      qvx_error_text(text, BYTE(read >> 8), BYTE(read));
      MessageBox(text, nullptr, MB_ICONSTOP);
    } else {
      const DWORD type = DWORD(dialog.boardType);
      for (int i = 0; i < 4; ++i) block[16 + i] = BYTE(type >> (8 * i));
      app->qvx.qv8_parameter_control(4, 2, block);
    }
  }

  // The boards as the driver now reports them.
  CloseAllPluginWindows();
  app->ScanBoards();
  FillBoardList();
  HWND list = ::GetDlgItem(m_wndDlgBar2.m_hWnd, IDC_BOARD_LIST);
  const int count = list ? int(::SendMessageA(list, CB_GETCOUNT, 0, 0)) : 0;
  if (count == 0) {
    AfxMessageBox(IDS_NO_BOARD_INSTALLED, MB_ICONEXCLAMATION);
    return;
  }
  ::SendMessageA(list, CB_SETCURSEL, 0, 0);
  WORD board = WORD(::SendMessageA(list, CB_GETITEMDATA, 0, 0));
  for (int i = 0; i < count; ++i) {
    if (WORD(::SendMessageA(list, CB_GETITEMDATA, WPARAM(i), 0)) == selectedBoard) {
      ::SendMessageA(list, CB_SETCURSEL, WPARAM(i), 0);
      board = selectedBoard;
      break;
    }
  }
  currentBoard = board;
  currentBoardType = app->boards[currentBoard].boardType;
  StartCurrentBoard(3);
}
