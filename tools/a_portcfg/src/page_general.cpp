// The General page: the interface's hardware, driver and task, and its COM name.
#include <cstdio>
#include <cstring>

#include "interface_logic.h"
#include "portcfg_pages.h"

namespace portcfg {

CPPageGeneral::CPPageGeneral(PortInterface& ifc) : CPropertyPage(IDD_PAGE_GENERAL), m_ifc(ifc) {}

void CPPageGeneral::SetText(int id, const std::string& text) { ::SetDlgItemTextA(m_hWnd, id, text.c_str()); }

BOOL CPPageGeneral::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // The control counts in hexadecimal from 1 to 0x3FF (1023). The range is set before the position
  // further down, which the control limits to it.
  HWND spin = ::GetDlgItem(m_hWnd, IDC_GENERAL_TASK_SPIN);
  ::SendMessageA(spin, UDM_SETBASE, 16, 0);
  ::SendMessageA(spin, UDM_SETRANGE32, 1, 0x3FF);

  // These defaults apply only when no configuration was stored; otherwise the names in the record
  // are shown unchanged.
  if (!(m_ifc.state & kConfigPresent)) {
    std::strcpy(m_ifc.configuration, "Quorva");
    std::strcpy(m_ifc.commProgramName, "SERLOOP.EXE");
  }
  // The box gets a single entry, the record's own configuration, and selects it, so
  // SaveToInterface normally reads the same name back.
  HWND config = ::GetDlgItem(m_hWnd, IDC_GENERAL_CONFIG);
  ::SendMessageA(config, CB_RESETCONTENT, 0, 0);
  ::SendMessageA(config, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_ifc.configuration));
  ::SendMessageA(config, CB_SETCURSEL, 0, 0);

  uint32_t used[4];
  const uint32_t highest = ScanSerialPorts(used);
  const ComChoices choices = ComList(m_ifc, used, highest);
  HWND com = ::GetDlgItem(m_hWnd, IDC_GENERAL_COM);
  for (int n : choices.numbers) {
    char name[16];
    std::snprintf(name, sizeof name, "COM%d", n);
    // The port number is attached as item data at the index CB_ADDSTRING returns. SaveToInterface
    // thus gets 3 for COM3 without parsing the text.
    const LRESULT at = ::SendMessageA(com, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    ::SendMessageA(com, CB_SETITEMDATA, WPARAM(at), LPARAM(n));
  }
  ::SendMessageA(com, CB_SETCURSEL, WPARAM(choices.selected), 0);

  ::SendMessageA(spin, UDM_SETPOS32, 0, LPARAM(m_ifc.commTask));

  SetText(IDC_GENERAL_CARD, std::to_string(m_ifc.board));
  SetText(IDC_GENERAL_CLOCK, ClockText(m_ifc.clockWord));
  SetText(IDC_GENERAL_INDEX, std::to_string(m_ifc.interfaceIndex));
  SetText(IDC_GENERAL_MODULE_TYPE, ModuleTypeText(m_ifc));
  SetText(IDC_GENERAL_MODULE, std::to_string(m_ifc.slot));
  // A null pointer must not reach the std::string parameter, so a missing name is shown as empty
  // text.
  SetText(IDC_GENERAL_PHYSICAL, m_ifc.physicalName ? m_ifc.physicalName : "");
  SetText(IDC_GENERAL_REVISION, RevisionText(m_ifc.revision));
  SetText(IDC_GENERAL_SCC, SccTypeText(m_ifc.sccType));
  // The length is bounded by the array, as a name that fills it has no terminator.
  SetText(IDC_GENERAL_PROGRAM, std::string(m_ifc.commProgramName, strnlen(m_ifc.commProgramName, sizeof m_ifc.commProgramName)));
  return TRUE;
}

BOOL CPPageGeneral::OnSetActive() {
  if (m_ifc.state & kWizard) {
    CWnd* sheet = GetParent();
    // The buttons belong to the sheet and not to the page, so they are set at each activation.
    // This page offers Next without Back.
    sheet->SendMessage(UM_INSTALL_DEVICE, PORTCFG_SET_WIZARD_BUTTONS, PSWIZB_NEXT);
    // Posted: a wizard takes its page's title as its caption once the page is shown.
    sheet->PostMessage(UM_INSTALL_DEVICE, PORTCFG_SET_TITLE,
                       reinterpret_cast<LPARAM>("Quorva Communication wizard - General"));
    // The task number is chosen when the programs are.
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_GENERAL_TASK), FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_GENERAL_TASK_SPIN), FALSE);
  }
  // Refreshed at each activation and not just at creation, because other pages change the state:
  // the Tasklist page, for one, sets or clears kProgramsRunning.
  SetText(IDC_GENERAL_TASK_STATUS, TaskStatusText(m_ifc.state));
  SetText(IDC_GENERAL_VERSION, DriverVersionText(m_ifc));
  SetText(IDC_GENERAL_DRIVER_STATUS, DriverStatusText(m_ifc.state));
  return CPropertyPage::OnSetActive();
}

BOOL CPPageGeneral::OnKillActive() {
  // The choices go into the record as the page is left, so that the page shown next works with
  // them.
  SaveToInterface();
  return CPropertyPage::OnKillActive();
}

void CPPageGeneral::SaveToInterface() {
  // A property page has no window until it is first shown. Without one there is nothing to read,
  // and the record keeps its values.
  if (!m_hWnd || !::IsWindow(m_hWnd)) return;
  HWND com = ::GetDlgItem(m_hWnd, IDC_GENERAL_COM);
  const LRESULT at = ::SendMessageA(com, CB_GETCURSEL, 0, 0);
  // Stands at -1 when no port is selected.
  const int number = at == CB_ERR ? -1 : int(::SendMessageA(com, CB_GETITEMDATA, WPARAM(at), 0));
  char configuration[64] = "";
  HWND config = ::GetDlgItem(m_hWnd, IDC_GENERAL_CONFIG);
  const LRESULT chosen = ::SendMessageA(config, CB_GETCURSEL, 0, 0);
  // CB_GETLBTEXT copies without a limit, so the length is tested first. It excludes the
  // terminator: 63 characters plus the zero just fit the 64 bytes, while a longer text leaves the
  // name empty.
  if (chosen != CB_ERR && ::SendMessageA(config, CB_GETLBTEXTLEN, WPARAM(chosen), 0) < LRESULT(sizeof configuration))
    ::SendMessageA(config, CB_GETLBTEXT, WPARAM(chosen), reinterpret_cast<LPARAM>(configuration));
  // Read as a number from the spin control, so the hexadecimal text needs no conversion.
  const uint32_t task = uint32_t(::SendMessageA(::GetDlgItem(m_hWnd, IDC_GENERAL_TASK_SPIN), UDM_GETPOS32, 0, 0));
  ApplyGeneralChoices(m_ifc, number, configuration, task);
}

}  // namespace portcfg
