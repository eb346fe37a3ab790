// The OS page: the operating system's texts, Zox loading and the sheet's OS-dependent pages.
#include "proppage_os.h"

#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cpu_module.h"
#include "krt1.h"
#include "orb_calls.h"
#include "propsheet_orb.h"
#include "tcpu_resource.h"

namespace {

// Shows which operating system the CPU module runs and lets the user load a Zox image from a file
// or start the one in ROM. RefreshOsInfo is the centre: it runs when the page opens and again
// after a successful load or start, rereads the OS through cpuModule, and from OS and module type
// sets the two buttons and adds or drops pages of the sheet. Both cpuModule and sheet must
// therefore be set before the page's window is created. A failed call shows its error box and
// leaves texts, buttons and pages as they were.
constexpr DWORD kRomZoxPauseMs = 5000;  // an ORB-P14 may answer the start with an error and run after
constexpr size_t kZoxPathBuffer = 1000;

// The process's current folder, whole (a host path can be longer than MAX_PATH).
CString CurrentDirectory() {
  // GetCurrentDirectoryA returns the length without the terminator when the path fits, but the
  // needed size when it does not. A result at or above the buffer size therefore means "too
  // small", and the second call repeats with enough room.
  std::vector<char> buffer(MAX_PATH + 1);
  DWORD n = GetCurrentDirectoryA(DWORD(buffer.size()), buffer.data());
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = GetCurrentDirectoryA(DWORD(buffer.size()), buffer.data());
  }
  // A result of 0 is a failed call and gives an empty string.
  return n ? CString(buffer.data()) : CString();
}

const char* ZoxFilter(DWORD moduleType) {
  switch (moduleType) {
    case 11: return "Zox (ORBP11-*.??r)|ORBP11-*.??r||";
    case 12: return "Zox (ORBP12-*.??r)|ORBP12-*.??r||";
    default: return "Zox (*.*)|*.*||";
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CProppageOs, CPropertyPage)
ON_BN_CLICKED(IDC_LOAD_ZOX, OnLoadZox)
ON_BN_CLICKED(IDC_ROM_ZOX, OnRomZox)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CProppageOs::CProppageOs() : CPropertyPage(IDD_PROPPAGE_OS) {}

CProppageOs::~CProppageOs() = default;

void CProppageOs::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_OS_TYPE, typeEdit);
  DDX_Control(pDX, IDC_OS_VERSION, versionEdit);
  DDX_Control(pDX, IDC_OS_DATE, dateEdit);
  DDX_Control(pDX, IDC_LOAD_ZOX, loadZoxButton);
  DDX_Control(pDX, IDC_ROM_ZOX, romZoxButton);
}

BOOL CProppageOs::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  RefreshOsInfo();
  return TRUE;
}

void CProppageOs::RefreshOsInfo() {
  if (WORD code = cpuModule->ReadOsInfo()) {
    cpuModule->ShowError(code);
    return;
  }
  const DWORD os = cpuModule->osType;
  const DWORD type = cpuModule->moduleType;
  typeEdit.SetWindowText(cpuModule->GetOsTypeText());
  // For kMiniZox the version and date fields are not written and keep what they showed before.
  if (os != CCpuModule::kMiniZox) {
    versionEdit.SetWindowText(cpuModule->GetOsVersionText());
    dateEdit.SetWindowText(cpuModule->GetOsDateText() + " " + cpuModule->GetOsDateSuffix());
  }
  using tcpu::Page;
  switch (os) {
    case CCpuModule::kMiniZox:
      if (type == 11 || type == 12) {
        loadZoxButton.EnableWindow(TRUE);
        romZoxButton.EnableWindow(TRUE);
      } else if (type == 14) {
        // Type 14 gets no loading from a file here, just the start from ROM.
        loadZoxButton.EnableWindow(FALSE);
        romZoxButton.EnableWindow(TRUE);
      }
      if (type == 11 || type == 12 || type == 14) {
        sheet->DropPage(Page::kTasks);
        sheet->DropPage(Page::kFlash);
      }
      break;
    case CCpuModule::kRomZox:
    case CCpuModule::kRamZox:
    case CCpuModule::kCezox:
      loadZoxButton.EnableWindow(FALSE);
      romZoxButton.EnableWindow(FALSE);
      if (type == 11 || type == 12) {
        sheet->AppendPage(Page::kTasks);
        sheet->AppendPage(Page::kFlash);
        sheet->AppendPage(Page::kSystemDriver);
        // The TCP/IP page is added for type 12 alone; type 11 gets the three pages above.
        if (type == 12) sheet->AppendPage(Page::kTcpip);
      } else if (type == 14) {
        sheet->DropPage(Page::kMemory);
      }
      break;
    default:
      break;  // buttons and pages stay as they are
  }
}

void CProppageOs::OnLoadZox() {
  std::string filter = ZoxFilter(cpuModule->moduleType);
  // The dialog wants its filter parts separated by null characters and closed by two of them. The
  // text is held in a std::string because that keeps embedded nulls, where a plain C string would
  // end at the first one.
  std::replace(filter.begin(), filter.end(), '|', '\0');
  const CString saved = CurrentDirectory();
  char base[MAX_PATH + 1] = {};
  GetKrt32Path(base);
  const CString folder = CString(base) + "\\zox";
  std::vector<char> name(kZoxPathBuffer * 4, '\0');
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetSafeHwnd();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = DWORD(name.size());
  ofn.lpstrInitialDir = folder;
  ofn.Flags = OFN_HIDEREADONLY;
  const BOOL chosen = GetOpenFileNameA(&ofn);
  // The file dialog can change the process's current folder, so the saved one is put back before
  // the result is looked at, on cancel as well.
  SetCurrentDirectoryA(saved);
  if (!chosen) return;
  CWaitCursor wait;
  char path[kZoxPathBuffer] = {};
  // At most 999 characters are copied; the last byte of the zeroed array stays as the terminator.
  std::strncpy(path, name.data(), sizeof path - 1);
  if (WORD code = orbcall::Call(orbcall::orb_load_zox, cpuModule->cpuHandle, static_cast<const char*>(path)))
    cpuModule->ShowError(code);
  else
    RefreshOsInfo();
}

void CProppageOs::OnRomZox() {
  // The same call as for a file, with the word "ROM" in place of the path.
  WORD code = orbcall::Call(orbcall::orb_load_zox, cpuModule->cpuHandle, "ROM");
  if (code == 0) {
    RefreshOsInfo();
    return;
  }
  if (cpuModule->moduleType != 14) {
    cpuModule->ShowError(code);
    return;
  }
  // Type 14 may still come up after an error, so the error is cleared, the pause gives the module
  // time, and a version read then decides.
  orbcall::Call(orbcall::orb_clear_error);
  ::Sleep(kRomZoxPauseMs);
  // The version bytes are not used; the code of the call alone tells whether the system answers,
  // and RefreshOsInfo does its own read.
  BYTE information[14] = {};
  code = orbcall::Call(orbcall::orb_get_os_version, cpuModule->cpuHandle, static_cast<void*>(information));
  if (code == 0)
    RefreshOsInfo();
  else
    cpuModule->ShowError(code);
}

void CProppageOs::OnHelp() { ShowHelpFile("krt32.chm", "krt32_help_orbp11_os.htm", 0); }
