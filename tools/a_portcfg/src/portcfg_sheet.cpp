// The serial-interface sheet: its pages, wizard mode, buttons, closing rules and private
// commands.
#include "portcfg_sheet.h"

#include <cstdlib>
#include <string>

#include "com/com.h"
#include "com/oleauto.h"
#include "flash_api.h"
#include "kernel_driver.h"
#include "portcfg_ids.h"

namespace portcfg {

namespace {

// Runs the sheet of one interface, as a modal wizard while the driver does not know the device and
// as a modeless sheet otherwise. Pages send UM_INSTALL_DEVICE, and WindowProc passes each command
// to the method that installs the device, programs the flash, loads the tasks or saves an INS
// file. Writing INS files and checking tasks is left to the Tasklist page through WriteIns. Sheet,
// pages and Cancel button share one PortInterface record, whose state bits decide which pages
// appear and what OnClose asks. The sheet owns that record and frees it in its destructor.
constexpr const char* kInstallTitle = "Quorva communication";  // the device installation's boxes
constexpr DWORD kSheetStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
// qvxcomld's class `ComLoader`.
const CLSID kComLoaderClass = {0x98B8F0DD, 0x5A1F, 0x11D3, {0xAC, 0x3E, 0x00, 0x50, 0x04, 0x37, 0xF6, 0x5B}};

}  // namespace

// The click is reflected back to the button, which handles it itself, so the sheet's message map
// needs no entry for it.
BEGIN_MESSAGE_MAP(CCloseSheetButton, CButton)
ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

void CCloseSheetButton::OnClicked() { GetParent()->SendMessage(WM_CLOSE); }

BEGIN_MESSAGE_MAP(CMarkCloseButton, CButton)
ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

void CMarkCloseButton::OnClicked() {
  // The flag must be set before the message, because OnClose reads it during SendMessage. That
  // call may also delete the sheet and this button with it, so no member may be used after it.
  m_ifc->state |= kCloseQuietly;
  GetParent()->SendMessage(WM_CLOSE);
}

BEGIN_MESSAGE_MAP(CMainPropSheet, CPropertySheet)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CMainPropSheet::CMainPropSheet(CWnd* parent, PortInterface* ifc)
    : CPropertySheet("Serial interface", parent), m_ifc(ifc), m_parent(parent), m_general(*ifc), m_tasklist(*ifc), m_rtprog(*ifc), m_driver(*ifc), m_test(*ifc) {
  m_cancel.m_ifc = ifc;
}

// Also takes a partly filled record: null keys are skipped, and the driver handle counts as
// unopened when it is null or INVALID_HANDLE_VALUE. The record must come from calloc or malloc,
// since it is released with free.
void FreeInterface(PortInterface* ifc) {
  if (!ifc) return;
  if (ifc->deviceKey) ::RegCloseKey(ifc->deviceKey);
  if (ifc->serviceKey) ::RegCloseKey(ifc->serviceKey);
  if (ifc->driver && ifc->driver != INVALID_HANDLE_VALUE) ::CloseHandle(ifc->driver);
  std::free(ifc);
}

CMainPropSheet::~CMainPropSheet() {
  // Unlinking comes first so that Find cannot return a sheet that is being taken apart.
  CPortCfgApp::Get().Unlink(this);
  m_test.ClosePort();  // the port ends before its record
  FreeInterface(m_ifc);
  m_ifc = nullptr;
}

HWND CMainPropSheet::Show() {
  m_windowOpen = true;
  while (GetPageCount() > 0) RemovePage(0);
  AddPage(&m_general);
  AddPage(&m_tasklist);
  AddPage(&m_rtprog);
  // The wizard has just the three pages added so far. Code that wants the Driver page must
  // therefore check GetPageIndex first, as OnClose does.
  if (!(m_ifc->state & kDriverKnowsDevice)) {
    // The installation wizard: its run ends the sheet.
    m_ifc->state |= kWizard;
    SetWizardMode();
    DoModal();
    m_windowOpen = false;
    delete this;
    return nullptr;
  }
  AddPage(&m_driver);
  AddPage(&m_test);
  if (!Create(m_parent, kSheetStyle, 0)) {
    // Cleared first, because both branches below end with the sheet deleted.
    m_windowOpen = false;
    if (GetSafeHwnd()) DestroyWindow();  // the window's end deletes the sheet
    else delete this;
    return nullptr;
  }
  // Every page window made, General shown.
  SetActivePage(&m_rtprog);
  SetActivePage(&m_driver);
  // A page gets its window when it is first activated. From here on WriteIns reaches the Tasklist
  // page by message instead of by direct call.
  SetActivePage(&m_tasklist);
  SetActivePage(&m_general);
  const HICON icon = AfxGetApp()->LoadIcon(IDI_PORTCFG);
  SendMessage(WM_SETICON, ICON_BIG, LPARAM(icon));
  SendMessage(WM_SETICON, ICON_SMALL, LPARAM(icon));
  // AddButtons measures the active page, so it has to follow the page selection.
  AddButtons();
  return m_hWnd;
}

// "&Ok" right below the pages' right edge, "&Cancel" left of it; the sheet grows to hold them.
void CMainPropSheet::AddButtons() {
  // With left and top at zero, the mapped right and bottom are the button's width and height in
  // pixels.
  RECT size = {0, 0, 50, 14};
  ::MapDialogRect(m_hWnd, &size);
  const int w = size.right, h = size.bottom;
  RECT pages{}, client{}, frame{};
  ::GetWindowRect(GetActivePage()->m_hWnd, &pages);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&pages), 2);
  ::GetClientRect(m_hWnd, &client);
  ::GetWindowRect(m_hWnd, &frame);
  // The sheet grows by one and a half button heights: for a height of 23 that is 34 pixels, 23 for
  // the button and 11 as margin below it.
  SetWindowPos(nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + h * 3 / 2,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The client area was measured before the sheet grew, so its old bottom edge is where the added
  // strip begins.
  const int top = client.bottom;
  const int left = pages.right - w;
  m_ok.Create("&Ok", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, CRect(left, top, left + w, top + h), this,
              IDC_SHEET_OK);
  // The gap is half a button height. With a width of 75, a height of 23 and left at 325, Cancel
  // starts at 239 and ends at 314, 11 pixels before Ok.
  const int cancel = left - (w + h / 2);
  m_cancel.Create("&Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                  CRect(cancel, top, cancel + w, top + h), this, IDC_SHEET_CANCEL);
  m_ok.SetFont(GetFont());
  m_cancel.SetFont(GetFont());
}

void CMainPropSheet::OnClose() {
  PortInterface& ifc = *m_ifc;
  if (!(ifc.state & kCloseQuietly)) {
    // A device the user removed on purpose does not count as missing, so that case brings no
    // question about quitting without installing.
    const bool noDevice = !(ifc.state & (kDriverKnowsDevice | kDeviceRemoved));
    // These questions are asked only when the driver is open and the registry writable, since
    // otherwise the user could not act on them. A missing device takes precedence over changes,
    // and changes over a parameter error.
    if ((ifc.state & kDriverOpen) && (ifc.state & kRegistryWritable) &&
        (noDevice || (ifc.state & (kChanged | kParameterError)))) {
      const char* question = noDevice                  ? "Do you really want to quit\nwithout installing the device?"
                             : (ifc.state & kChanged) ? "Do you really want to\nloose your changes?"
                                                      : "Device is not installed\ncorrectly. Do you really\nwant to quit?";
      if (MessageBox(question, kMessageTitle, MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION) != IDYES) {
        if (GetPageIndex(&m_driver) >= 0) SetActivePage(&m_driver);
        return;
      }
    } else {
      m_general.SaveToInterface();
      if (!WriteIns(PORTCFG_CHECK_TASKS) &&
          MessageBox("You have not installed the\nnecessary realtime programs yet.\nDo you really want to quit?\n",
                     kMessageTitle, MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION) != IDYES) {
        SetActivePage(&m_rtprog);
        return;
      }
    }
  }
  WriteConfigurationList(ifc);
  m_windowOpen = false;
  // The modal wizard only ends its loop here, and Show deletes the sheet once DoModal has
  // returned. The modeless sheet is deleted inside DestroyWindow, so nothing may follow that call.
  if (!IsModeless()) {
    CPropertySheet::OnClose();
    return;
  }
  DestroyWindow();  // the sheet deletes itself with its window
}

void CMainPropSheet::PostNcDestroy() {
  CPropertySheet::PostNcDestroy();
  // Deleting a modal sheet here as well would free it twice, because Show does so itself.
  if (IsModeless()) delete this;
}

void CMainPropSheet::InstallDevice() {
  CWaitCursor wait;
  PortInterface& ifc = *m_ifc;
  if (ifc.state & kDeviceKnown) DeleteDeviceKey(ifc);
  m_general.SaveToInterface();
  // Starting from kReboot covers two cases at once: the driver did not restart, or it did but the
  // new port cannot be opened.
  enum class Outcome { kInstalled, kReboot, kFailed } outcome = Outcome::kReboot;
  if (WriteDeviceKey(ifc)) {
    WriteIns(PORTCFG_WRITE_PROGRAM_KEYS);
    ifc.state &= ~kChanged;
    if (RestartKernelDriver(ifc)) {
      // The name may fill its field without a terminator, hence strnlen. The device prefix is
      // needed for numbers above 9: COM12 opens only as \\.\COM12.
      const std::string port = std::string("\\\\.\\") + std::string(ifc.comName, strnlen(ifc.comName, sizeof ifc.comName));
      HANDLE device = ::CreateFileA(port.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr);
      if (device != INVALID_HANDLE_VALUE) {
        ::CloseHandle(device);
        outcome = Outcome::kInstalled;
      }
    }
    if (GetPageIndex(&m_rtprog) >= 0 && m_hWnd) SetActivePage(&m_rtprog);
  } else {
    ifc.state |= kCloseQuietly;
    PostMessage(WM_CLOSE);
    outcome = Outcome::kFailed;
  }
  switch (outcome) {
    case Outcome::kInstalled:
      MessageBox("Device successfully installed!\n", kInstallTitle, MB_OK);
      break;
    case Outcome::kReboot:
      ifc.state &= ~kDriverKnowsDevice;
      if (MessageBox("To use this device, your\nsystem has to be rebooted!\n\nDo you want to reboot now?", kInstallTitle,
                     MB_YESNO | MB_ICONSTOP) == IDYES)
        RebootSystem();
      break;
    case Outcome::kFailed:
      ifc.state &= ~kDriverKnowsDevice;
      MessageBox("Failed to install device!", kInstallTitle, MB_OK);
      break;
  }
}

bool CMainPropSheet::PrepareInsFile(const char* kind, bool forFlash) {
  // Board type 5 and kind FLASH give QV5FLASH.INS. WriteIns replaces this bare name with the full
  // path, which the callers then read from m_insPath.
  m_insPath.Format("QV%d%s.INS", int(m_ifc->boardType), kind);
  if (WriteIns(forFlash ? PORTCFG_WRITE_INS : PORTCFG_WRITE_INS_RESET, reinterpret_cast<LPARAM>(&m_insPath)))
    return true;
  SetActivePage(&m_tasklist);
  return false;
}

void CMainPropSheet::ProgramFlash() {
  if (!PrepareInsFile("FLASH", true)) return;
  WORD result = 0;
  {
    // The inner block ends the wait cursor before the message box appears.
    CWaitCursor wait;
    result = a_flash_program(WORD(m_ifc->boardType), WORD(m_ifc->board), "ROM", m_insPath,
                             "Quorva AUTOMATICALLY CREATED INSTALLATION FILE");
  }
  if (result == 0) MessageBox("Program files successfully\nburned into Flash Eeprom", kMessageTitle, MB_OK);
}

void CMainPropSheet::InstallNow() {
  if (CallLoadInterface()) WriteIns(PORTCFG_CHECK_TASKS);
}

bool CMainPropSheet::CallLoadInterface() {
  ::CoInitialize(nullptr);
  ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_NONE, RPC_C_IMP_LEVEL_IDENTIFY, nullptr,
                         EOAC_NONE, nullptr);
  bool invoked = false;
  IUnknown* object = nullptr;
  IDispatch* dispatch = nullptr;
  DISPID id = 0;
  OLECHAR name[] = u"LoadInterface";
  LPOLESTR names[] = {name};
  // Each step needs the pointer obtained by the one before, and the chain stops at the first
  // failure. Pointers not reached stay null, which the releases at the end rely on.
  if (SUCCEEDED(::CoCreateInstance(kComLoaderClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&object))) &&
      SUCCEEDED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) &&
      SUCCEEDED(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0x400, &id))) {
    const std::string com(m_ifc->comName, strnlen(m_ifc->comName, sizeof m_ifc->comName));
    const std::u16string wide(com.begin(), com.end());
    VARIANT argument;
    ::VariantInit(&argument);
    argument.vt = VT_BSTR;
    // The string belongs to this side of the call and is freed by VariantClear after Invoke.
    argument.bstrVal = ::SysAllocString(wide.c_str());
    DISPPARAMS parameters{&argument, nullptr, 1, 0};
    invoked = SUCCEEDED(dispatch->Invoke(id, IID_NULL, 0x400, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr));
    MessageBox(invoked ? "Communication tasks\nsuccessfully installed!" : "Error installing\ncommunication tasks!",
               kMessageTitle, MB_OK);
    dispatch->Release();
    // Set to null so that the release below acts only when the interface was obtained but the
    // method name was not found.
    dispatch = nullptr;
    ::VariantClear(&argument);
  } else {
    MessageBox("Could not connect to QVXCOMLD\nPerhaps service is not installed!\n", kMessageTitle, MB_OK);
  }
  if (dispatch) dispatch->Release();
  if (object) object->Release();
  ::CoFreeUnusedLibraries();
  return invoked;
}

void CMainPropSheet::SaveInsFile() {
  if (!PrepareInsFile("TEMP", false)) return;
  const CString temporary = m_insPath;
  CFileDialog save(FALSE, "INS", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, this);
  // Existing files may be overwritten because the dialog has already asked. Cancelling the dialog
  // skips the copy, and the temporary file is deleted either way.
  if (save.DoModal() == IDOK) ::CopyFileA(temporary, save.GetPathName(), FALSE);
  ::DeleteFileA(temporary);
}

LRESULT CMainPropSheet::WriteIns(WPARAM command, LPARAM name) {
  // SendMessage returns only after the page has finished, so name may point to a string of the
  // caller.
  if (m_tasklist.m_hWnd && ::IsWindow(m_tasklist.m_hWnd)) return m_tasklist.SendMessage(UM_WRITE_INS, command, name);
  return m_tasklist.WriteIns(command, name);
}

LRESULT CMainPropSheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_INSTALL_DEVICE) {
    switch (wParam) {
      case PORTCFG_INSTALL_DEVICE:
        InstallDevice();
        return 0;
      case PORTCFG_PROGRAM_FLASH:
        ProgramFlash();
        return 0;
      case PORTCFG_INSTALL_NOW:
        InstallNow();
        return 0;
      case PORTCFG_SAVE_INS:
        SaveInsFile();
        return 0;
      case PORTCFG_SET_WIZARD_BUTTONS:
        // Posted, not sent, so that the buttons change after the page's activation has completed;
        // a page may ask for this from OnSetActive.
        PostMessage(PSM_SETWIZBUTTONS, 0, lParam);
        return 0;
      case PORTCFG_SET_TITLE:
        SetTitle(reinterpret_cast<LPCSTR>(lParam), PSH_PROPTITLE);
        return 0;
      default:
        return 0;
    }
  }
  return CPropertySheet::WindowProc(message, wParam, lParam);
}

}  // namespace portcfg
