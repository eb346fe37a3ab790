// The generic module sheet: a_tmodule's own pages for any Tarbus module, opened through the
// export a_tmodule in the form of a module plug-in's entry.
#include <afxwin.h>

#include "a_tmodule.h"
#include "module_info.h"
#include "pages_internal.h"
#include "tmodule_pages.h"
#include "tmodule_resource.h"

namespace {

class CPropsheetTModule : public CPropertySheet {
  DECLARE_DYNAMIC(CPropsheetTModule)

 public:
  CPropsheetTModule(DWORD board, DWORD boardType, DWORD slot, DWORD layer);
  ~CPropsheetTModule() override;

  // Makes the sheet's window: modeless, owned by the calling thread's main window.
  BOOL CreateSheet();

  HICON sheetIcon = nullptr;
  CProppageGeneral* generalPage = nullptr;
  CProppageEeprom* eepromPage = nullptr;
  CProppageEepromUser* eepromUserPage = nullptr;
  CProppagePerformance* performancePage = nullptr;
  CModuleInfo moduleObject;

 protected:
  // Set once the sheet's window stands: from then on the window's end frees the sheet.
  bool created_ = false;

  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNAMIC(CPropsheetTModule, CPropertySheet)

BEGIN_MESSAGE_MAP(CPropsheetTModule, CPropertySheet)
END_MESSAGE_MAP()

constexpr DWORD kSheetStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
static_assert(kSheetStyle == 0x90CE0000u);

CPropsheetTModule::CPropsheetTModule(DWORD board, DWORD, DWORD slot, DWORD layer) {
  moduleObject.board = board;
  moduleObject.slot = slot;
  moduleObject.layer = layer;
  generalPage = new CProppageGeneral;
  generalPage->moduleInfo = &moduleObject;
  AddPage(generalPage);
  eepromPage = new CProppageEeprom;
  eepromPage->moduleInfo = &moduleObject;
  AddPage(eepromPage);
  eepromUserPage = new CProppageEepromUser;
  eepromUserPage->moduleInfo = &moduleObject;
  AddPage(eepromUserPage);
  if (tmodule::UserMode() != 0) {
    performancePage = new CProppagePerformance;
    performancePage->moduleInfo = &moduleObject;
    AddPage(performancePage);
  }
  moduleObject.ReadModuleInfo();  // errors show again on the General page
  SetTitle(moduleObject.GetTitle(), 0);
}

CPropsheetTModule::~CPropsheetTModule() {
  delete generalPage;
  delete eepromPage;
  delete eepromUserPage;
  delete performancePage;
}

BOOL CPropsheetTModule::CreateSheet() {
  CWinThread* thread = AfxGetThread();
  CWnd* parent = thread ? thread->m_pMainWnd : nullptr;
  if (!Create(parent, kSheetStyle, 0)) {
    if (GetSafeHwnd()) DestroyWindow();
    return FALSE;
  }
  created_ = true;
  HINSTANCE holder = AfxFindResourceHandle(MAKEINTRESOURCE(IDI_MODULE_SHEET), RT_GROUP_ICON);
  sheetIcon = ::LoadIconA(holder, MAKEINTRESOURCE(IDI_MODULE_SHEET));
  SendMessage(WM_SETICON, ICON_BIG, LPARAM(sheetIcon));
  return TRUE;
}

void CPropsheetTModule::PostNcDestroy() {
  CPropertySheet::PostNcDestroy();
  if (created_) delete this;
}

}  // namespace

KRT_API HWND WINAPI a_tmodule(DWORD board, DWORD boardType, DWORD slot, DWORD layer, DWORD, DWORD) {
  auto* sheet = new CPropsheetTModule(LOWORD(board), boardType, LOWORD(slot), LOWORD(layer));
  if (!sheet->CreateSheet()) {
    // No window ends its life: it goes here, with its pages and module object.
    delete sheet;
    return nullptr;
  }
  return sheet->GetSafeHwnd();
}
