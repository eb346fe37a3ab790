// The serial-interface sheet of one interface position, and the library's application
// object with its list of open sheets.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

#include "port_registry.h"
#include "portcfg_pages.h"

namespace portcfg {

// Closes what an interface record holds open and frees it.
void FreeInterface(PortInterface* ifc);

class CMainPropSheet : public CPropertySheet {
 public:
  // Takes the record (freed with the sheet).
  CMainPropSheet(CWnd* parent, PortInterface* ifc);
  ~CMainPropSheet() override;

  // Shows the sheet for the interface as the registry, hardware and driver now stand: the
  // installation wizard (modal; 0) while the driver does not know the device.
  HWND Show();

  PortInterface* m_ifc;
  CMainPropSheet* m_next = nullptr;
  bool m_windowOpen = false;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CWnd* m_parent;
  CPPageGeneral m_general;
  char m_insPath[260] = {};
};

class CPortCfgApp : public CWinApp {
 public:
  CPortCfgApp();
  int ExitInstance() override;

  static CPortCfgApp& Get();
  // The sheet of this interface position, or null.
  CMainPropSheet* Find(uint32_t board, uint32_t slot, uint32_t index) const;
  void Link(CMainPropSheet* sheet);
  void Unlink(CMainPropSheet* sheet);

 private:
  CMainPropSheet* m_sheets = nullptr;
};

}  // namespace portcfg
