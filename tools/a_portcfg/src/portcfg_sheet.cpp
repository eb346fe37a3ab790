// The serial-interface sheet: its pages, wizard mode and private commands.
#include "portcfg_sheet.h"

#include <cstdlib>

#include "portcfg_ids.h"

namespace portcfg {

CMainPropSheet::CMainPropSheet(CWnd* parent, PortInterface* ifc)
    : CPropertySheet("Serial interface", parent), m_ifc(ifc), m_parent(parent), m_general(*ifc) {}

void FreeInterface(PortInterface* ifc) {
  if (!ifc) return;
  if (ifc->deviceKey) ::RegCloseKey(ifc->deviceKey);
  if (ifc->serviceKey) ::RegCloseKey(ifc->serviceKey);
  if (ifc->driver && ifc->driver != INVALID_HANDLE_VALUE) ::CloseHandle(ifc->driver);
  std::free(ifc);
}

CMainPropSheet::~CMainPropSheet() {
  CPortCfgApp::Get().Unlink(this);
  FreeInterface(m_ifc);
  m_ifc = nullptr;
}

HWND CMainPropSheet::Show() {
  m_windowOpen = true;
  while (GetPageCount() > 0) RemovePage(0);
  AddPage(&m_general);
  // The installation wizard: its run ends the sheet.
  m_ifc->state |= kWizard;
  SetWizardMode();
  DoModal();
  m_windowOpen = false;
  delete this;
  return nullptr;
}

LRESULT CMainPropSheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_INSTALL_DEVICE) {
    switch (wParam) {
      case PORTCFG_SET_WIZARD_BUTTONS:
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
