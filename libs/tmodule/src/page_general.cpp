// The General page ("Info"): the module's identity beside its picture.
#include <afxwin.h>

#include "module_info.h"
#include "pages_internal.h"
#include "tmodule_pages.h"
#include "tmodule_resource.h"

namespace {

// The picture of a module type and sub type.
UINT ModulePicture(DWORD type, DWORD subType) {
  // Types 36, 50 and 253 each stand for several modules, so the sub type picks among them, and a
  // pair not listed falls to IDB_MODULE_NONE. Type 36 with sub type 6 gives IDB_MODULE_T_A03,
  // while sub type 4 gives IDB_MODULE_NONE.
  switch (type) {
    case 11: return IDB_MODULE_P11;
    case 12: return IDB_MODULE_P12;
    case 14: return IDB_MODULE_P14;
    case 16: return IDB_MODULE_T_D10;
    case 20: return IDB_MODULE_T_A07;
    case 21: return IDB_MODULE_T_A06;
    case 24: case 25: case 26: case 27: case 28: case 29: return IDB_MODULE_T_D04_09;
    case 32: return IDB_MODULE_T_A05;
    case 36:
      if (subType == 1 || subType == 2 || subType == 3 || subType == 9) return IDB_MODULE_T_A01;
      if (subType >= 5 && subType <= 8) return IDB_MODULE_T_A03;
      return IDB_MODULE_NONE;
    case 40: return IDB_MODULE_T_D02;
    case 42: return IDB_MODULE_T_X04;
    case 43: return IDB_MODULE_T_D01;
    case 44: case 45: return IDB_MODULE_T_M02;
    case 46: return IDB_MODULE_T_X03;
    case 50:
      if (subType <= 1) return IDB_MODULE_T_O02;
      if (subType <= 3) return IDB_MODULE_T_O01;
      return IDB_MODULE_NONE;
    case 54: return IDB_MODULE_T_C01;
    case 58: return IDB_MODULE_T_F03;
    case 68: case 69: return IDB_MODULE_SSI;
    case 74: return IDB_MODULE_TYPE74;
    case 81: return IDB_MODULE_T_N02;
    case 82: return IDB_MODULE_T_S04;
    case 84: return IDB_MODULE_T_S03;
    case 88: return IDB_MODULE_T_S02;
    case 91: return IDB_MODULE_T_F01;
    case 98: return IDB_MODULE_TYPE98;
    case 112: return IDB_MODULE_T_M01;
    case 128: return IDB_MODULE_T_X01;
    case 253: return subType == 1 ? IDB_MODULE_T_S01 : IDB_MODULE_NONE;
    default: return IDB_MODULE_NONE;
  }
}

}  // namespace

IMPLEMENT_DYNCREATE(CProppageGeneral, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageGeneral, CPropertyPage)
ON_COMMAND(ID_HELP, OnHelp)
ON_WM_TIMER()
END_MESSAGE_MAP()

CProppageGeneral::CProppageGeneral() : CPropertyPage(IDD_PROPPAGE_GENERAL) {}

CProppageGeneral::~CProppageGeneral() = default;

// DDX_Control binds the members to their controls on the first pass, which
// CPropertyPage::OnInitDialog starts. Before that the edits have no window to write to.
void CProppageGeneral::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PICTURE, pictureStatic);
  DDX_Control(pDX, IDC_EDIT_BOARD_ID, boardIdEdit);
  DDX_Control(pDX, IDC_EDIT_DATE, dateEdit);
  DDX_Control(pDX, IDC_EDIT_STATE, stateEdit);
  DDX_Control(pDX, IDC_EDIT_SERIAL, serialEdit);
  DDX_Control(pDX, IDC_EDIT_CHIP_DESIGN, chipDesignEdit);
  DDX_Control(pDX, IDC_EDIT_SLOT_LAYER, slotLayerEdit);
  DDX_Control(pDX, IDC_EDIT_VERSION, versionEdit);
  DDX_Control(pDX, IDC_EDIT_TYPE, typeEdit);
  DDX_Control(pDX, IDC_EDIT_DESCRIPTION, descriptionEdit);
}

BOOL CProppageGeneral::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  timerPeriod = 300;
  // The picture depends on the module type and sub type, so this read has to come before
  // ModulePicture. moduleInfo must already be set when the dialog is created, since it is
  // dereferenced here without a test.
  if (WORD code = moduleInfo->ReadModuleInfo()) moduleInfo->ShowError(code);
  // The static control shows the bitmap's handle while pictureBitmap keeps owning it, so the
  // member has to live as long as the control displays it.
  if (pictureBitmap.LoadBitmap(ModulePicture(moduleInfo->moduleType, moduleInfo->subType)))
    pictureStatic.SetBitmap(HBITMAP(pictureBitmap.GetSafeHandle()));
  DisplayInfo();
  return TRUE;
}

// Reads the module anew, then fills the edits. A failed read is reported and returns 1 before an
// edit is touched; otherwise the result is 0.
DWORD CProppageGeneral::DisplayInfo() {
  if (WORD code = moduleInfo->ReadModuleInfo()) {
    moduleInfo->ShowError(code);
    return 1;
  }
  if (WORD code = moduleInfo->ReadChipVersion()) {
    moduleInfo->ShowError(code);
    return 1;
  }
  typeEdit.SetWindowText(moduleInfo->GetModelName());
  // With type 0 the model name above is still shown, and the else branch blanks the edits it
  // lists.
  if (moduleInfo->moduleType != 0) {
    CString text;
    versionEdit.SetWindowText(moduleInfo->GetVersionText());
    text.Format("%lu", moduleInfo->serialNumber);
    serialEdit.SetWindowText(text);
    stateEdit.SetWindowText(moduleInfo->GetProductionState());
    dateEdit.SetWindowText(moduleInfo->GetProductionDate());
    text.Format("%lu", moduleInfo->board);
    boardIdEdit.SetWindowText(text);
    text.Format("%lu / %lu", moduleInfo->slot, moduleInfo->layer);
    slotLayerEdit.SetWindowText(text);
    descriptionEdit.SetWindowText(moduleInfo->GetDescription());

    // The first chip version entry is shown as a letter with its number: 3 gives 3 + 64 = 67, so
    // "C (3)". 0xFFFFFFFF gives an empty text, and 0 or 27, which have no letter, give "- (0)" and
    // "- (27)".
    const DWORD v = moduleInfo->chipVersion[0];
    if (v == 0xFFFFFFFFu)
      text.Empty();
    else if (v >= 1 && v <= 26)
      text.Format("%lC (%lu)", DWORD(v + 64), v);
    else
      text.Format("- (%lu)", v);
    chipDesignEdit.SetWindowText(text);

    // Showing a module hides the supply-current controls. The null test lets a control be absent
    // from the dialog.
    for (int id : {IDC_EDIT_POWER_3V3, IDC_EDIT_POWER_12V, IDC_EDIT_POWER_M12V, IDC_LABEL_POWER_3V3, IDC_LABEL_POWER_12V,
                   IDC_LABEL_POWER_M12V, IDC_UNIT_POWER_3V3, IDC_UNIT_POWER_12V, IDC_UNIT_POWER_M12V, IDC_GROUP_POWER})
      if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
  } else {
    for (CEdit* edit : {&versionEdit, &serialEdit, &stateEdit, &boardIdEdit, &slotLayerEdit, &descriptionEdit,
                        &chipDesignEdit})
      edit->SetWindowText("");
  }
  return 0;
}

void CProppageGeneral::OnHelp() { tmodule::ShowHelp("krt32_help_tmodule_general.htm"); }

// The supply-current readout of a module on the test adapter; nothing in this system
// starts its timer.
void CProppageGeneral::OnTimer(UINT_PTR nIDEvent) {
  // The timer is stopped for the read and set again afterwards, so the period runs from the end of
  // one reading to the start of the next. Off the test adapter it stays stopped.
  KillTimer(timerId);
  if (moduleInfo && moduleInfo->onTestAdapter == 1) {
    double currents[3] = {};
    // A nonzero result leaves the last values standing in the edits, and the timer is still set
    // again for another try.
    if (moduleInfo->ReadPower(&currents[0], &currents[1], &currents[2]) == 0) {
      const int ids[3] = {IDC_EDIT_POWER_3V3, IDC_EDIT_POWER_12V, IDC_EDIT_POWER_M12V};
      for (int i = 0; i < 3; ++i) {
        CString text;
        text.Format("%.2f", currents[i]);
        SetDlgItemText(ids[i], text);
      }
    }
    timerId = DWORD(SetTimer(1, timerPeriod, nullptr));
  }
  CPropertyPage::OnTimer(nIDEvent);
}
