// The CPU module's sheet: its pages chosen by the host's page flags, the module type and
// the operating system, over one connected CCpuModule that it owns.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

#include "tarbus/frame.h"

class CCpuModule;
class CProppageOs;
class CProppageTask;
class CProppageMemory;
class CProppageMacro;
class CProppageDisplay;
class CProppageTcpipConfig;
class CProppageWlanConfig;
class CProppageRtc;
class CProppageGeneral;
class CProppageEeprom;
class CProppageEepromUser;
class CProppageFlash;

// The plug-in's application object: the sheets' big icon (icon 1020), a_tmodule's pages.
class CCpuPluginApp : public CTarbusPluginApp {
 public:
  CCpuPluginApp();
};

namespace tcpu {

// The sheet's pages in tab order.
enum class Page {
  kGeneral, kOs, kTasks, kRealTimeClock, kMemory, kMacro, kDisplay, kEeprom, kEepromUser, kFlash,
  kSystemDriver, kTcpip, kWlan,
};

// Whether the sheet opens with the page, by the host's page flags, the module type and the
// OS type.
bool SheetHasPage(Page page, DWORD flags, DWORD moduleType, DWORD osType);

}  // namespace tcpu

class CPropsheetOrb : public CPropertySheet {
  DECLARE_DYNAMIC(CPropsheetOrb)

 public:
  // Steps after the connection and the OS query: the module's identity, the pages, the
  // title and the modeless window owned by `parent` with the plug-in's icon. The sheet owns
  // `module` from here. When the window could not be made, GetSafeHwnd() stays null and
  // the caller deletes the sheet.
  CPropsheetOrb(CCpuModule* module, DWORD pageFlags, HWND parent);
  // Deletes the pages that exist, then the CPU-module object (ending the connection).
  ~CPropsheetOrb() override;

  // The page's pointer, null until the page exists.
  CPropertyPage* PageOf(tcpu::Page page) const;
  // Makes the page and appends it to the tab row, unless the sheet has it or it does not
  // exist in this plug-in; the page's pointer afterwards.
  CPropertyPage* AppendPage(tcpu::Page page);
  // Removes the page from the tab row and deletes it, when the sheet has it.
  void DropPage(tcpu::Page page);

  // The System Driver tab's page is a CProppageSystemDriver.
  CProppageOs* osPage = nullptr;
  CProppageTask* taskPage = nullptr;
  CProppageMemory* memoryPage = nullptr;
  CProppageMacro* macroPage = nullptr;
  CProppageDisplay* displayPage = nullptr;
  CPropertyPage* systemDriverPage = nullptr;
  CProppageTcpipConfig* tcpipPage = nullptr;
  CProppageWlanConfig* wlanPage = nullptr;
  CProppageRtc* rtcPage = nullptr;
  CProppageGeneral* generalPage = nullptr;
  CProppageEeprom* eepromPage = nullptr;
  CProppageEepromUser* eepromUserPage = nullptr;
  CProppageFlash* flashPage = nullptr;
  CCpuModule* cpuModule = nullptr;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT create);
  afx_msg void OnClose();
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

 private:
  // A new page object given what it needs, or null for a page this plug-in lacks.
  CPropertyPage* NewPage(tcpu::Page page);
  void SetPointer(tcpu::Page page, CPropertyPage* value);

  bool created_ = false;  // from then on the window's end frees the sheet
};

// The entry's body: connects a CPU-module object and reads its OS (a failure shows its box
// and frees the object: 0), then opens the sheet over it; its window, or 0.
HWND OpenCpuSheet(HWND parent, DWORD board, DWORD boardType, DWORD slot, DWORD layer, DWORD pageFlags);
