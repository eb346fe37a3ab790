// The CPU module's sheet: its page table, construction, close and end.
#include "propsheet_orb.h"

#include "cpu_module.h"
#include "flash_page.h"
#include "proppage_display.h"
#include "proppage_macro.h"
#include "proppage_memory.h"
#include "proppage_os.h"
#include "proppage_rtc.h"
#include "proppage_sysdrv.h"
#include "proppage_task.h"
#include "proppage_tcpip.h"
#include "proppage_wlan.h"
#include "tmodule_pages.h"

namespace tcpu {

namespace {

constexpr DWORD kSheetStyle = 0x90CA0000u;  // popup, visible, caption, system menu, minimize box
constexpr DWORD kFlashUnit = 3;

bool CpuType(DWORD type) { return type == 11 || type == 12 || type == 14; }
bool RomOrRam(DWORD os) { return os == 1 || os == 2; }

// One row per page, in tab order: its flag (0: none) and what else it needs.
struct PageRow {
  Page page;
  // One common bit is enough: a flag word of 0x200 admits both the kTcpip row (0x200) and the
  // kWlan row (0x300), as far as their fits test agrees.
  DWORD flags;
  bool (*fits)(DWORD type, DWORD os);
};
// The constructor adds pages in this order, so moving a row moves its tab. With all flags set,
// module type 14 under OS type 1 loses the clock, memory, display and system driver pages and
// keeps the other nine.
const PageRow kPageRows[] = {
    {Page::kGeneral, 0x1, [](DWORD, DWORD) { return true; }},
    {Page::kOs, 0x2, [](DWORD, DWORD) { return true; }},
    {Page::kTasks, 0x20, [](DWORD t, DWORD os) { return CpuType(t) && (RomOrRam(os) || os == 6); }},
    {Page::kRealTimeClock, 0x400, [](DWORD t, DWORD os) { return (t == 11 || t == 12) && RomOrRam(os); }},
    {Page::kMemory, 0x8, [](DWORD t, DWORD os) { return t != 14 || os == 0; }},
    {Page::kMacro, 0x4, [](DWORD, DWORD) { return true; }},
    {Page::kDisplay, 0x80, [](DWORD t, DWORD) { return t == 11 || t == 12; }},
    {Page::kEeprom, 0x10, [](DWORD, DWORD) { return true; }},
    {Page::kEepromUser, 0, [](DWORD, DWORD) { return true; }},
    {Page::kFlash, 0x40, [](DWORD t, DWORD os) { return CpuType(t) && RomOrRam(os); }},
    {Page::kSystemDriver, 0x100, [](DWORD t, DWORD os) { return (t == 11 || t == 12) && RomOrRam(os); }},
    {Page::kTcpip, 0x200, [](DWORD t, DWORD os) { return (t == 12 && RomOrRam(os)) || t == 14; }},
    {Page::kWlan, 0x300, [](DWORD t, DWORD os) { return (t == 12 && RomOrRam(os)) || t == 14; }},
};

}  // namespace

// Both the flag and the module must allow the page; a row with flag 0 depends on its fits test
// alone. A page without a row is refused.
bool SheetHasPage(Page page, DWORD flags, DWORD moduleType, DWORD osType) {
  for (const PageRow& row : kPageRows)
    if (row.page == page) return (row.flags == 0 || (flags & row.flags) != 0) && row.fits(moduleType, osType);
  return false;
}

}  // namespace tcpu

using tcpu::Page;

CCpuPluginApp::CCpuPluginApp() : CTarbusPluginApp(1020) {}

IMPLEMENT_DYNAMIC(CPropsheetOrb, CPropertySheet)

BEGIN_MESSAGE_MAP(CPropsheetOrb, CPropertySheet)
ON_WM_CREATE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CPropsheetOrb::CPropsheetOrb(CCpuModule* module, DWORD pageFlags, HWND parent) : cpuModule(module) {
  cpuModule->ReadModuleInfo();  // a failure is not reported: the pages see the type it left
  for (const tcpu::PageRow& row : tcpu::kPageRows)
    if (tcpu::SheetHasPage(row.page, pageFlags, cpuModule->moduleType, cpuModule->osType))
      if (CPropertyPage* page = NewPage(row.page)) {
        // The pointer is what lets the destructor free the page, since AddPage does not take
        // ownership of the object.
        SetPointer(row.page, page);
        AddPage(page);
      }
  SetTitle(cpuModule->GetTitle(), 0);
  // When this fails, created_ is not yet set, so destroying a half-made window does not delete the
  // object inside its own constructor. OpenCpuSheet finds no window handle and deletes the sheet.
  if (!Create(parent ? CWnd::FromHandle(parent) : nullptr, tcpu::kSheetStyle, 0)) {
    if (GetSafeHwnd()) DestroyWindow();
    return;
  }
  created_ = true;
  SendMessage(WM_SETICON, ICON_BIG, LPARAM(CTarbusPluginApp::Get().sheetIcon));
}

// The sheet owns its pages and the module. The pages go first because they hold plain pointers to
// the module. Pages that were not made are null, which delete ignores.
CPropsheetOrb::~CPropsheetOrb() {
  for (const tcpu::PageRow& row : tcpu::kPageRows) {
    delete PageOf(row.page);
    SetPointer(row.page, nullptr);
  }
  delete cpuModule;
  cpuModule = nullptr;
}

// Makes a page and connects it to the module, but neither records nor adds it: the caller does
// both, with SetPointer and AddPage. The pages only borrow the module and must not free it.
CPropertyPage* CPropsheetOrb::NewPage(Page page) {
  switch (page) {
    case Page::kGeneral: {
      auto* p = new CProppageGeneral;
      p->moduleInfo = cpuModule;
      return p;
    }
    case Page::kOs: {
      auto* p = new CProppageOs;
      p->cpuModule = cpuModule;
      p->sheet = this;
      return p;
    }
    case Page::kTasks: {
      auto* p = new CProppageTask;
      p->cpuModule = cpuModule;
      return p;
    }
    case Page::kMemory: {
      auto* p = new CProppageMemory;
      p->cpuModule = cpuModule;
      return p;
    }
    case Page::kMacro: {
      auto* p = new CProppageMacro;
      p->cpuModule = cpuModule;
      return p;
    }
    case Page::kEeprom: {
      auto* p = new CProppageEeprom;
      p->moduleInfo = cpuModule;
      return p;
    }
    case Page::kEepromUser: {
      auto* p = new CProppageEepromUser;
      p->moduleInfo = cpuModule;
      return p;
    }
    case Page::kFlash: {
      auto* p = new CProppageFlash;
      // The installer gets single values instead of the module pointer, so they must be final by
      // now: the module is connected before the sheet exists, and the constructor calls
      // ReadModuleInfo before it makes pages.
      CFlashInstaller& in = p->installer;
      in.board = cpuModule->board;
      in.slot = cpuModule->slot;
      in.layer = cpuModule->layer;
      in.moduleType = cpuModule->moduleType;
      in.cpuHandle = cpuModule->cpuHandle;
      in.flashUnit = tcpu::kFlashUnit;
      return p;
    }
    case Page::kSystemDriver: {
      auto* p = new CProppageSystemDriver;
      p->cpuModule = cpuModule;
      return p;
    }
    case Page::kRealTimeClock: {
      auto* p = new CProppageRtc;
      p->cpuModule = cpuModule;
      return p;
    }
    case Page::kTcpip: {
      auto* p = new CProppageTcpipConfig;
      p->cpuModule = cpuModule;
      return p;
    }
    case Page::kDisplay: {
      auto* p = new CProppageDisplay;
      p->displayTask.cpuHandle = cpuModule->cpuHandle;
      return p;
    }
    case Page::kWlan: {
      auto* p = new CProppageWlanConfig;
      p->cpuModule = cpuModule;
      return p;
    }
    default:
      return nullptr;  // the pages of the other tabs are not part of this plug-in yet
  }
}

// Null means that the sheet does not have the page at present; AppendPage and DropPage rely on
// this. A new page kind needs its case here and in SetPointer and NewPage.
CPropertyPage* CPropsheetOrb::PageOf(Page page) const {
  switch (page) {
    case Page::kGeneral: return generalPage;
    case Page::kOs: return osPage;
    case Page::kTasks: return taskPage;
    case Page::kRealTimeClock: return rtcPage;
    case Page::kMemory: return memoryPage;
    case Page::kMacro: return macroPage;
    case Page::kDisplay: return displayPage;
    case Page::kEeprom: return eepromPage;
    case Page::kEepromUser: return eepromUserPage;
    case Page::kFlash: return flashPage;
    case Page::kSystemDriver: return systemDriverPage;
    case Page::kTcpip: return tcpipPage;
    case Page::kWlan: return wlanPage;
  }
  return nullptr;
}

// The casts are unchecked, so value must be null or the object NewPage made for the same page.
void CPropsheetOrb::SetPointer(Page page, CPropertyPage* value) {
  switch (page) {
    case Page::kGeneral: generalPage = static_cast<CProppageGeneral*>(value); break;
    case Page::kOs: osPage = static_cast<CProppageOs*>(value); break;
    case Page::kTasks: taskPage = static_cast<CProppageTask*>(value); break;
    case Page::kRealTimeClock: rtcPage = static_cast<CProppageRtc*>(value); break;
    case Page::kMemory: memoryPage = static_cast<CProppageMemory*>(value); break;
    case Page::kMacro: macroPage = static_cast<CProppageMacro*>(value); break;
    case Page::kDisplay: displayPage = static_cast<CProppageDisplay*>(value); break;
    case Page::kEeprom: eepromPage = static_cast<CProppageEeprom*>(value); break;
    case Page::kEepromUser: eepromUserPage = static_cast<CProppageEepromUser*>(value); break;
    case Page::kFlash: flashPage = static_cast<CProppageFlash*>(value); break;
    case Page::kSystemDriver: systemDriverPage = value; break;
    case Page::kTcpip: tcpipPage = static_cast<CProppageTcpipConfig*>(value); break;
    case Page::kWlan: wlanPage = static_cast<CProppageWlanConfig*>(value); break;
  }
}

// Adds the page as the last tab, whatever its place in the table, and without asking SheetHasPage.
// A second call returns the page already there, so no page appears twice; null means NewPage has
// none of this kind.
CPropertyPage* CPropsheetOrb::AppendPage(Page page) {
  if (CPropertyPage* existing = PageOf(page)) return existing;
  CPropertyPage* made = NewPage(page);
  if (!made) return nullptr;
  SetPointer(page, made);
  AddPage(made);
  return made;
}

// The order matters: the sheet must let go of the page before it is deleted, and the pointer is
// cleared so that the destructor does not delete it again and AppendPage can make a new one.
void CPropsheetOrb::DropPage(Page page) {
  CPropertyPage* existing = PageOf(page);
  if (!existing) return;
  RemovePage(existing);
  delete existing;
  SetPointer(page, nullptr);
}

int CPropsheetOrb::OnCreate(LPCREATESTRUCT create) {
  // Called before the base class's OnCreate so that the setting is in place when the tabs are
  // built.
  EnableStackedTabs(FALSE);  // one row of scrolling tabs
  return CPropertySheet::OnCreate(create);
}

// The sheet is modeless, so closing it means destroying its window; PostNcDestroy then frees the
// sheet, and with it the pages and the module.
void CPropsheetOrb::OnClose() { DestroyWindow(); }

void CPropsheetOrb::PostNcDestroy() {
  CPropertySheet::PostNcDestroy();
  // The window is gone, so nothing else would free a sheet that was opened. This must stay the
  // last statement, as no member may be touched after it. Without created_ the sheet belongs to
  // OpenCpuSheet, which deletes it.
  if (created_) delete this;
}

// Returns the sheet's window, or null on any failure. After success the caller owns nothing,
// because the sheet frees itself when its window is destroyed.
HWND OpenCpuSheet(HWND parent, DWORD board, DWORD boardType, DWORD slot, DWORD layer, DWORD pageFlags) {
  // The module is connected and its OS read before the sheet exists, so that a failure
  // frees only the module and leaves nothing behind that the entry would read.
  CCpuModule* module = nullptr;
  CPropsheetOrb* sheet = nullptr;
  try {
    module = new CCpuModule;
    module->board = board;
    module->hostBoardType = boardType;
    module->slot = slot;
    module->layer = layer;
    WORD code = module->Connect();
    // Read only after a successful connect, and before the sheet is made, because the constructor
    // chooses pages by osType.
    if (code == 0) code = module->ReadOsInfo();
    if (code != 0) {
      module->ShowError(code);
      delete module;
      return nullptr;
    }
    sheet = new CPropsheetOrb(module, pageFlags, parent);
  } catch (...) {
    // sheet is assigned only after its constructor has returned. If the constructor throws, the
    // sheet's destructor does not run, so the module has to be freed here; if creating the module
    // itself threw, the pointer is null and delete does nothing.
    if (!sheet) delete module;
    return nullptr;  // no exception may reach the host
  }
  HWND hwnd = sheet->GetSafeHwnd();
  if (!hwnd) delete sheet;  // no window, so no PostNcDestroy frees it
  return hwnd;
}
