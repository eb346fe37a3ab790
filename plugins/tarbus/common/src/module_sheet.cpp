// The module sheet's life: its construction steps, its close and its end.
#include <afxdlgs.h>
#include <afxwin.h>

#include "krt1.h"
#include "tarbus/frame.h"
#include "tmodule_pages.h"

// Builds a modeless property sheet for one module and governs its lifetime. Build fills a fresh
// context, hands it to the standard pages, lets AddOwnPages and AddExpertPages add more, and then
// creates the window. Once that succeeds, created_ makes the sheet delete itself after its window
// is gone, and the destructor frees the pages.
IMPLEMENT_DYNAMIC(CTarbusSheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CTarbusSheet, CPropertySheet)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CTarbusSheet::CTarbusSheet() = default;

CTarbusSheet::~CTarbusSheet() { DeletePages(); }

// The pointers are nulled and the list cleared so that a second call deletes nothing twice.
void CTarbusSheet::DeletePages() {
  delete generalPage;
  delete eepromPage;
  delete eepromUserPage;
  for (CPropertyPage* page : ownedPages_) delete page;
  delete performancePage;
  generalPage = nullptr;
  eepromPage = nullptr;
  eepromUserPage = nullptr;
  performancePage = nullptr;
  ownedPages_.clear();
}

// Takes ownership of the page. The caption is kept as a pointer, so its text must stay valid until
// the sheet's window is created.
void CTarbusSheet::AddOwnedPage(CPropertyPage* page, const char* caption) {
  ownedPages_.push_back(page);
  if (caption) {
    page->m_psp.dwFlags |= PSP_USETITLE;
    page->m_psp.pszTitle = caption;
  }
  AddPage(page);
}

void CTarbusSheet::Build(const tarbus::SheetRow& row, DWORD board, DWORD boardType, DWORD slot, DWORD layer) {
  NewContext();
  CModuleInfo* context = Context();
  context->board = board;
  context->hostBoardType = boardType;
  context->slot = slot;
  context->layer = layer;
  // The pages read the identity when their windows are made, so it comes before Create.
  if (row.identify == tarbus::Identify::kBeforePages) context->ReadModuleInfo();

  generalPage = new CProppageGeneral;
  generalPage->moduleInfo = context;
  AddPage(generalPage);
  eepromPage = new CProppageEeprom;
  eepromPage->moduleInfo = context;
  AddPage(eepromPage);
  eepromUserPage = new CProppageEepromUser;
  eepromUserPage->moduleInfo = context;
  AddPage(eepromUserPage);

  AddOwnPages();
  if (row.identify == tarbus::Identify::kAfterOwnPages) context->ReadModuleInfo();

  // The performance page depends on the user level too: row.performance has no effect unless the
  // expert branch is entered.
  if (row.asksUserLevel && GetUserMode() != 0) {
    AddExpertPages();
    if (row.performance) {
      performancePage = new CProppagePerformance;
      performancePage->moduleInfo = context;
      AddPage(performancePage);
    }
  }
  if (row.identify == tarbus::Identify::kAfterAllPages) context->ReadModuleInfo();

  SetTitle(context->GetTitle(), 0);
  HWND parent = tarbus::OpeningParent();
  // On failure created_ is still false, so destroying a partly made window does not delete the
  // object under the caller.
  if (!Create(parent ? CWnd::FromHandle(parent) : nullptr, row.style, 0)) {
    if (GetSafeHwnd()) DestroyWindow();
    return;
  }
  created_ = true;
  SendMessage(WM_SETICON, ICON_BIG, LPARAM(CTarbusPluginApp::Get().sheetIcon));
}

void CTarbusSheet::OnClose() { DestroyWindow(); }

void CTarbusSheet::PostNcDestroy() {
  CPropertySheet::PostNcDestroy();
  if (created_) delete this;
}
