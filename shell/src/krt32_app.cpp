/*
 * Takes the shell from its command line to its exit code. InitInstance parses the switches, shows
 * the splash and scans the boards; only when the scan returns 0 does it go on, either to an
 * installation, after which the program ends, or to the main frame. ScanBoards loads the driver
 * libraries into their function tables and fills the board list, and the naming and error helpers
 * call through the same tables, so they test for a missing ORBW32 first. The globals carry the
 * splash, the start options and the installation's result beyond InitInstance.
 */
#include "krt32_app.h"

#include <cstdio>
#include <cstdlib>

#include "a_qvx.h"
#include "a_tmodule.h"
#include "krt1.h"
#include "main_frame.h"
#include "shell_resource.h"
#include "user/driver.h"
#include "win32/path.h"
#include "win32/registry.h"

// Owned here and freed by DestroySplash; null when no splash exists.
CSplashDialog* g_splashDialog = nullptr;
int32_t g_startBoard = -1;
int g_resetAtStart = 0;
// Becomes the value of ExitInstance; stays 0 for a start without an installation.
WORD g_installResult = 0;
bool g_installRequested = false;

namespace {

constexpr char kVersionText[] = KRT32_VERSION_TEXT " (" KRT32_VERSION_DATE ")";

// The result of an installation that was asked for but could not run.
constexpr WORD kInstallNotRun = 519;

// Raw record for QUORINFO. The first four bytes tell the callee its size, so SetSize must run
// before the call. Fields are put together byte by byte, low byte first, which needs no alignment:
// a size of 0x120 is stored as 20 01 00 00.
struct QuorBoardRecord {
  BYTE bytes[QUOR_BOARD_RECORD_SIZE] = {};
  void SetSize(DWORD size) {
    for (int i = 0; i < 4; ++i) bytes[i] = BYTE(size >> (8 * i));
  }
  // The offset is not checked and must leave four bytes in the record. The shifts are done
  // unsigned and cast at the end, so a set top bit gives a negative value.
  int32_t I32(int offset) const {
    DWORD v = 0;
    for (int i = 0; i < 4; ++i) v |= DWORD(bytes[offset + i]) << (8 * i);
    return int32_t(v);
  }
};

WORD Low16(DWORD v) { return WORD(v & 0xFFFF); }

bool NeedsQvxw32(int32_t type) { return type == 2 || type == 6 || type == 7 || type == 8; }

// Types that only ORBW32 can drive; 16 and 32 are kept as configured when ORBW32 is missing.
bool NeedsOrbw32(int32_t type) {
  switch (type) {
    case 16: case 32: case 238: case 240: case 241: case 242: case 243: case 244: case 768: case 1024: case 1536:
      return true;
    default:
      return false;
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CKrt32App, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

CKrt32App::CKrt32App() : CWinApp("KRT32") {}

// Can be called at any time and repeatedly. The window is tested on its own because the object
// also exists when Create has failed.
void DestroySplash() {
  if (!g_splashDialog) return;
  if (g_splashDialog->m_hWnd) g_splashDialog->DestroyWindow();
  delete g_splashDialog;
  g_splashDialog = nullptr;
}

// ---------------------------------------------------------------- command line

CommandLineSwitches ParseCommandLine(const CString& commandLine) {
  CommandLineSwitches sw;
  // Two copies of equal length: switches are found in the lower-case one, and the same index is
  // then used in the original.
  CString original = commandLine;
  CString lower = commandLine;
  lower.MakeLower();

  // The installation file: the text behind "/i:" up to the first blank, taken from the line
  // as given (its case matters on the host). A quote in front of "/i:" (an argument the
  // program's command line quoted because it holds a blank) makes it run to the closing quote.
  int at = lower.Find("/i:");
  if (at >= 0) {
    // For "/b:2 /i:C:\In\a.txt" the switch is at 5, the name starts at 8 and ends at 19, the end
    // of the line.
    int start = at + 3;
    int end;
    bool quoted = at > 0 && original[at - 1] == '"';
    if (quoted) {
      end = original.Find('"', start);
      // Without a closing quote the name runs to the end of the line.
      if (end < 0) end = original.GetLength();
    } else {
      end = start;
      while (end < original.GetLength() && original[end] != ' ' && original[end] != '\t') ++end;
    }
    CString file = original.Mid(start, end - start);
    // Cut the file name out of the line in which the switches are sought.
    int cutFrom = quoted ? at - 1 : at;
    int cutTo = quoted && end < original.GetLength() ? end + 1 : end;
    // A path may itself contain "/h" or "/r", as "/root/x" does, and would switch on help or reset
    // if it stayed in. The blank keeps the text before and behind the cut from joining into a new
    // switch.
    lower = lower.Left(cutFrom) + " " + lower.Mid(cutTo);
    // A name, relative or absolute, means the file it names from the folder the program was
    // started in, whatever folder an installation makes current later.
    if (!file.IsEmpty() && file[0] == '/')
      file = w32::HostToWindows(file.GetString()).c_str();
    else if (!file.IsEmpty())
      file = w32::FullWindowsPathFrom(file.GetString(), w32::StartWindowsDirectory()).c_str();
    // A bare "/i:" with no name behind it does not ask for an installation.
    if (!file.IsEmpty()) {
      sw.install = TRUE;
      sw.installFile = file;
      int slash = file.ReverseFind('\\');
      // "C:\In\a.txt" gives "C:\In", without the trailing backslash.
      if (slash >= 0) sw.installFolder = file.Left(slash);
    }
  }

  sw.ioPeek = lower.Find("/iopeek") >= 0;
  sw.supervisor = lower.Find("/svmode") >= 0;
  // Only the beginning is compared, so "/h" and "/help" both count; the same goes for "/r" and
  // "/reset".
  sw.help = lower.Find("/h") >= 0;
  sw.reset = lower.Find("/r") >= 0;
  int b = lower.Find("/b:");
  if (b >= 0) {
    int start = b + 3;
    int end = start;
    while (end < lower.GetLength() && lower[end] != ' ' && lower[end] != '\t') ++end;
    CString number = lower.Mid(start, end - start);
    char* stop = nullptr;
    const char* text = number.GetString();
    int64_t value = std::strtoll(text, &stop, 10);
    // Without a leading number the preset board stays. Text behind the digits is ignored, so
    // "/b:2x" gives 2.
    if (stop != text) sw.board = int32_t(value);
  }
  return sw;
}

// ---------------------------------------------------------------- start and end

BOOL CKrt32App::InitInstance() {
  Enable3dControls();
  LoadStdProfileSettings(0);
  SetRegistryKey("Quorva");

  const CommandLineSwitches sw = ParseCommandLine(m_lpCmdLine ? m_lpCmdLine : "");
  g_installRequested = sw.install;
  // Without a display the program runs on unseen; a user who started it to see it is told
  // why nothing appears (a batch installation needs no windows).
  if (!sw.install && user::NoDisplayFound())
    std::fprintf(stderr, "krt32: no display found: running without windows; set DISPLAY, or QT_QPA_PLATFORM=offscreen, to see them\n");
  // An installation that was asked for and does not run must not read as success.
  g_installResult = sw.install ? kInstallNotRun : 0;

  g_splashDialog = new CSplashDialog;
  if (g_splashDialog->Create(CSplashDialog::IDD_SPLASH_ID, nullptr)) {
    g_splashDialog->ShowWindow(SW_SHOW);
    g_splashDialog->UpdateWindow();
  }

  // ScanBoards has already told the user why. Returning FALSE leads on to ExitInstance, so a
  // requested installation that gets no further than this ends with 519.
  if (ScanBoards() == 1) {
    DestroySplash();
    return FALSE;
  }

  SetUserMode(0);
  ioPeek = sw.ioPeek;
  if (sw.supervisor) SetUserMode(1);

  if (sw.install) {
    DestroySplash();
    // The file name was made absolute while parsing, so changing the folder here does not alter
    // which file is meant.
    if (!sw.installFolder.IsEmpty()) SetCurrentDirectoryA(sw.installFolder);
    g_installResult = Low16(a_qvx_install(sw.installFile, sw.help ? 4 : 23));
    return FALSE;
  }

  // Set before the frame is created, so that code running inside LoadFrame already sees both
  // values.
  g_startBoard = sw.board;
  g_resetAtStart = sw.reset ? 1 : 0;

  HKEY key = nullptr;
  if (CreateReg("SOFTWARE\\Quorva\\KRT32\\SETTINGS", &key) == 1) {
    DWORD mode = 0;
    // The stored mode can only raise the user mode: a clear bit 0 does not undo "/svmode".
    if (ReadRegDword(key, "mode", &mode) == 1 && (mode & 1)) SetUserMode(1);
    RegCloseKey(key);
  }

  auto* frame = new CMainFrame;
  m_pMainWnd = frame;
  if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
    // A frame window normally deletes itself when its creation fails, so the pointer must not be
    // used or deleted afterwards.
    m_pMainWnd = nullptr;
    DestroySplash();
    AfxMessageBox("Error!\r\n\r\nUnable to create MDI Frame-Window! KRT32 is closed.", MB_ICONSTOP);
    return FALSE;
  }
  frame->ShowWindow(m_nCmdShow);
  if (GetUserMode() != 0) {
    CString title;
    title.LoadString(IDS_TITLE_SUPERVISOR);
    frame->SetWindowText(title);
  }
  frame->UpdateWindow();

  Inita_tmodule();
  return TRUE;
}

int CKrt32App::ExitInstance() { return g_installResult; }

// ---------------------------------------------------------------- board scan

int CKrt32App::ScanBoards() {
  // Each library is loaded only while its handle is null, so a rescan keeps the ones already
  // bound.
  if (!quorinfo) {
    HMODULE module = LoadLibraryA("quorinfo.dll");
    if (module && quor.Bind(module)) quorinfo = module;
  }
  if (!quorinfo) {
    AfxMessageBox("Error!\r\n\r\nCould not find \"quorinfo.dll\".\r\nPlease (re)install Quorva driver!", MB_ICONSTOP);
    return 1;
  }

  // A library whose functions are not all there counts as missing.
  if (!qvxw32) {
    HMODULE module = LoadLibraryA("qvxw32.dll");
    // The handle is set only when every function was found. Otherwise the table is emptied, so
    // that no half-filled table remains.
    if (module && qvx.Bind(module)) qvxw32 = module;
    else qvx = QvxProcs{};
  }
  // ORBW32 is initialised once, when it is loaded: the frame's one orb_exit_lib at the end
  // and the Windows CE wizards' exit/init pair must balance it, so a rescan initialises
  // nothing again.
  if (!orbw32) {
    HMODULE module = LoadLibraryA("orbw32.dll");
    if (module && orb.Bind(module)) {
      orbw32 = module;
      orb.orb_init_lib(0);
    } else {
      orb = OrbProcs{};
    }
  }
  // One family's library is enough to go on; whether it suits the boards found is checked after
  // the scan.
  if (!qvxw32 && !orbw32) {
    AfxMessageBox("Error!\r\n\r\nCould not find a Quorva library!\r\nPlease install Quorva driver.", MB_ICONSTOP);
    return 1;
  }

  listedBoards = 0;
  // A rescan must not keep boards that have gone: the loop below skips a board without parameters
  // and does not touch its entry.
  for (BoardEntry& entry : boards) entry.present = 0;
  CBoardStatusDialog status;
  if (status.Create(CBoardStatusDialog::IDD_STATUS_ID, nullptr)) {
    status.ShowWindow(SW_SHOW);
    status.UpdateWindow();
  }

  for (int board = 0; board < kBoardCount; ++board) {
    QuorBoardRecord record;
    record.SetSize(QUOR_BOARD_RECORD_SIZE);
    if (quor.quor_get_board_parameters(DWORD(board), record.bytes) != 0) continue;
    BoardEntry& entry = boards[board];
    int32_t reacting = 1;
    int32_t type = record.I32(12);
    const ConnectionKind kind = record.I32(8);
    // Taken from the configured type before ORBW32 replaces it, so that a board that cannot be
    // identified is still named as a Tarbus board.
    const BYTE tarbus = (type == 16 || type == 32) ? 1 : 0;
    if (tarbus && orbw32) {
      BYTE info[64] = {};
      WORD error = Low16(orb.orb_get_board_info(WORD(board), info));
      if (error != 0) {
        orb.orb_clear_error();
        type = kBoardUnknown;
        // These two codes mark the board as not reacting, without a box. Other errors show their
        // box and leave it marked as reacting.
        if (error == 1800 || error == 513) reacting = 0;
        else ShowOrbError(error);
      } else {
        // Two bytes, low one first: 00 06 gives 1536.
        type = int32_t(info[0] | (info[1] << 8));
      }
    }
    // The suffix choice below ends in a catch-all meant for kind 6, so other values have to be
    // turned away here.
    if (kind < 0 || kind > 6) {
      entry.present = 0;
      entry.reacting = 0;
      entry.boardType = 0;
      continue;
    }
    const char* suffix = (kind == 0 || kind == 3)   ? "[local]"
                         : (kind == 1 || kind == 5) ? "[serial]"
                         : (kind == 2 || kind == 4) ? "[remote server]"
                                                    : "[TCP/IP Ethernet]";
    entry.present = 1;
    entry.reacting = reacting;
    entry.boardType = type;
    entry.connectionKind = kind;
    entry.listText.Format("Board %d: %s %s", board, GetBoardTypeName(DWORD(type), board, tarbus), suffix);
    ++listedBoards;
  }

  // Keeps the status notice on the screen for at least half a second when the scan is quick.
  Sleep(500);
  if (status.m_hWnd) status.DestroyWindow();

  // Runs after the scan, when the types are final. A board configured as 16 or 32 keeps that type
  // without ORBW32 and is caught by the second check.
  for (const BoardEntry& entry : boards) {
    if (!entry.present) continue;
    if (NeedsQvxw32(entry.boardType) && !qvxw32) {
      AfxMessageBox("Error!\r\n\r\nCould not find Quorva library \"QVXW32.DLL\"!\r\nPlease install driver.", MB_ICONSTOP);
      return 1;
    }
    if (NeedsOrbw32(entry.boardType) && !orbw32) {
      AfxMessageBox("Error!\r\n\r\nCould not find Quorva library \"ORBW32.DLL\"!\r\nPlease install all Quorva drivers.",
                    MB_ICONSTOP);
      return 1;
    }
  }

  // Not a failure: after the message the scan still returns 0 and the program starts with an empty
  // list.
  if (listedBoards == 0)
    AfxMessageBox("Error!\r\n\r\nNo Quorva boards installed!\r\nPlease install a board.", MB_ICONSTOP);

  if (qvxw32) {
    DWORD version = 0, date = 0, drvVersion = 0, drvDate = 0;
    char text[256] = {};
    qvx.qv8_get_lib_version(&version, &date);
    qvx.qv8_get_qvxdrv_version(&drvVersion, &drvDate);
    qvxLibVersion = version;
    qvxLibDate = date;
    qvx.qv8_create_version_string(text, version);
    qvxLibVersionText = text;
    qvx.qv8_create_date_string(text, date);
    qvxLibDateText = text;
    // A version of 0 stands for a driver that is not there; the library's own texts are set either
    // way.
    if (drvVersion == 0) {
      qvxDrvVersionText = "not installed";
      qvxDrvDateText = "";
    } else {
      qvx.qv8_create_version_string(text, drvVersion);
      qvxDrvVersionText = text;
      qvx.qv8_create_date_string(text, drvDate);
      qvxDrvDateText = text;
    }
  }
  if (orbw32) {
    DWORD version = 0, date = 0;
    char versionText[64] = {}, dateText[64] = {};
    orb.orb_get_lib_version(&version, &date);
    orb.orb_get_version_string(version, date, versionText, dateText);
    orbLibVersionText = versionText;
    orbLibDateText = dateText;
    // Cleared so that the library's numbers cannot pass for the driver's if the next call writes
    // nothing.
    version = date = 0;
    orb.orb_get_drv_version(&version, &date);
    orb.orb_get_version_string(version, date, versionText, dateText);
    orbDrvVersionText = versionText;
    orbDrvDateText = dateText;
  }
  return 0;
}

CString CKrt32App::GetBoardTypeName(DWORD boardType, int32_t board, BYTE tarbus) {
  switch (boardType) {
    case 2: return "QVX-2";
    case 6: return "QVX-6";
    case 7: return "QVX-7";
    case 8: return "QVX-8";
    case 16: return "ORB-16";
    case 32: return "ORB-P14";
    case 238: return "ORB-238";
    case 240: return "ORB-240";
    case 241: return "ORB-241";
    case 242: {
      // Stays at 0xFFFF when ORBW32 is missing or the query fails, which ends in the "ORB-242/x"
      // name.
      WORD variant = 0xFFFF;
      if (orbw32) {
        BYTE info[64] = {};
        // The variant is in bytes 2 and 3 of the module in slot 9, layer 0: 01 00 gives
        // "ORB-242/4".
        if (Low16(orb.orb_get_module_info(WORD(board), 9, 0, info)) == 0) variant = WORD(info[2] | (info[3] << 8));
        else orb.orb_clear_error();
      }
      switch (variant) {
        case 0: return "ORB-242/3";
        case 1: return "ORB-242/4";
        case 2: return "ORB-242/6";
        default: return "ORB-242/x";
      }
    }
    case 243: return "ORB-243";
    case 244: return "ORB-244";
    case 768: return "ORB-768";
    case 1024: return "ORB-1024";
    case 1536: return "ORB-1536";
    default: return tarbus ? "Tarbus board (unknown)" : "Unknown board";
  }
}

WORD CKrt32App::ShowOrbError(WORD code) {
  if (code == 0) return 0;
  char text[1001] = {};
  // One less than the buffer, whose zeroed last byte then ends the text.
  WORD length = 1000;
  if (orbw32) orb.orb_get_error_message(code, &length, text);
  CString message;
  // Code 1281 shows as 0x501. The dashes appear when the library is missing or supplies no text.
  message.Format("ERROR (0x%x):\n%s", code, text[0] ? text : "---");
  AfxMessageBox(message, MB_ICONSTOP);
  if (orbw32) orb.orb_clear_error();
  return code;
}

void CKrt32App::OnAppAbout() {
  CAboutDialog about;
  about.DoModal();
}

// Folds a result into the range 0 to 255 without turning a failure into 0: 519 is 0x207 and gives
// 7, while 512 has a zero low byte and gives 255.
int ExitStatusForResult(DWORD result) {
  if (result < 256) return int(result);
  return (result & 0xFF) ? int(result & 0xFF) : 255;
}

// ---------------------------------------------------------------- notices

void CSplashDialog::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CSplashDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Set at run time from the same constant as the About box, so both show one version.
  SetDlgItemText(IDC_NOTICE_TEXT, CString("KRT32 ") + kVersionText);
  return TRUE;
}

void CBoardStatusDialog::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

void CAboutDialog::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CAboutDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(IDC_ABOUT_MAKER, KRT32_MAKER_NAME);
  SetDlgItemText(IDC_ABOUT_VERSION, kVersionText);
  SetDlgItemText(IDC_ABOUT_NOTICE, KRT32_MAKER_NOTICE);
  return TRUE;
}
