// The carrier sheet's life: its pages by carrier type, its window, its close and its end.
#include "tboard_sheet.h"

#include <afxwin.h>

#include "tarbus/frame.h"
#include "tboard_pages.h"
#include "tmodule_pages.h"

namespace {

constexpr DWORD kSheetStyle = 0x90CA0000u;  // popup, visible, caption, system menu, minimize box

}  // namespace

BEGIN_MESSAGE_MAP(CPropsheetTBoard, CPropertySheet)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CPropsheetTBoard::CPropsheetTBoard(WORD board, DWORD carrierType, WORD slot, WORD) {
  carrierInfo = new CCarrierInfo(slot);
  if (WORD code = carrierInfo->SetCarrierType(board, WORD(carrierType))) {
    carrierInfo->ShowError(code);
    return;
  }

  generalPage = new CProppageGeneralBoard(carrierInfo);
  AddPage(generalPage);
  eepromPage = new CProppageEeprom;
  eepromPage->moduleInfo = carrierInfo;
  AddPage(eepromPage);
  switch (WORD(carrierType)) {
    case 238:
      AddPage(orb238LedPage = new CProppageORB238LED(carrierInfo));
      AddPage(orb238BlockPage = new CProppageORB238Block);
      break;
    case 242: AddPage(orb2426LedPage = new CProppageORB2426LED(carrierInfo)); break;
    case 243: AddPage(orb243LedPage = new CProppageORB243LED(carrierInfo)); break;
    case 244: AddPage(orb244LedPage = new CProppageORB244LED(carrierInfo)); break;
    case 1536: AddPage(orb1536LedPage = new CProppageORB1536LED(carrierInfo)); break;
    default: break;
  }

  // The chip's model name alone: a carrier sheet names no position.
  SetTitle(carrierInfo->GetModelName(), 0);
  HWND parent = tarbus::OpeningParent();
  if (!Create(parent ? CWnd::FromHandle(parent) : nullptr, kSheetStyle, 0)) {
    if (GetSafeHwnd()) DestroyWindow();
    return;
  }
  created_ = true;
  SendMessage(WM_SETICON, ICON_BIG, LPARAM(CTarbusPluginApp::Get().sheetIcon));
}

// The pages first, then the carrier information they point to.
CPropsheetTBoard::~CPropsheetTBoard() {
  delete generalPage;
  delete eepromPage;
  delete orb1536LedPage;
  delete orb238LedPage;
  delete orb238BlockPage;
  delete orb2426LedPage;
  delete orb243LedPage;
  delete orb244LedPage;
  delete carrierInfo;
}

void CPropsheetTBoard::OnClose() { DestroyWindow(); }

void CPropsheetTBoard::PostNcDestroy() {
  CPropertySheet::PostNcDestroy();
  if (created_) delete this;
}
