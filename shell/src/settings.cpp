/*
 * Shows the settings sheet and carries its values between the frame and the pages. OnSettings
 * picks pages by board type, copies the frame's values into them, runs the sheet modally and
 * copies the values back only after OK, so Cancel changes nothing. The Zox and time-out pages turn
 * their `setting` into control values in OnInitDialog and back in OnOK. A page whose tab is never
 * opened runs neither and returns its setting as it came.
 */
#include "settings.h"

#include <commdlg.h>

#include "krt1.h"
#include "krt32_app.h"
#include "main_frame.h"
#include "shell_resource.h"

namespace {

// The values are the positions of the radio buttons in the dialog template, as DDX_Radio counts
// them.
enum { kNoAutoload = 0, kRom = 1, kRam = 2 };

void ShowControl(CWnd& page, int id, bool show) {
  if (CWnd* control = page.GetDlgItem(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// The frame keeps time-outs and task numbers in 16 bits: a larger number would be cut.
void ExchangeWord(CDataExchange* pDX, int id, UINT& value) {
  // The range check must directly follow the exchange of the same control, because a failed check
  // puts the focus on the control exchanged last. Without it 70000 would be stored as 70000 -
  // 65536 = 4464.
  DDX_Text(pDX, id, value);
  DDV_MinMaxUInt(pDX, value, 0, 65535);
}

// The page structure keeps only the pointer to the title, so the text is copied into a member that
// lives as long as the page. Call it before the page is added to a sheet.
void UseTitle(PROPSHEETPAGE& psp, CString& storage, const CString& text) {
  storage = text;
  psp.dwFlags |= PSP_USETITLE;
  psp.pszTitle = storage;
}

}  // namespace

// ---------------------------------------------------------------- Zox page

BEGIN_MESSAGE_MAP(CProppageSettingsZox, CPropertyPage)
  ON_BN_CLICKED(IDC_ZOX_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CProppageSettingsZox::CProppageSettingsZox() : CPropertyPage(IDD) {}

void CProppageSettingsZox::SetCaption(const CString& text) { UseTitle(m_psp, caption_, text); }

void CProppageSettingsZox::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Radio(pDX, IDC_ZOX_NO_AUTOLOAD, radioChoice);
  DDX_Text(pDX, IDC_ZOX_FILE, fileText);
}

// The stored text decides the choice: empty means no autoload, "ROM" the ROM, and anything else is
// the name of a RAM file. The base class has already filled the controls by then, hence the second
// UpdateData at the end.
BOOL CProppageSettingsZox::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (setting.IsEmpty()) {
    radioChoice = kNoAutoload;
  } else if (setting == "ROM") {
    radioChoice = kRom;
  } else {
    radioChoice = kRam;
    fileText = setting;
  }
  if (boardType == 2) {
    ShowControl(*this, IDC_ZOX_ROM, false);
    radioChoice = kRam;
  }
  // The button is hidden, not removed, so the other two keep their numbers 1 and 2.
  if (boardType == 2 || boardType == 6 || boardType == 7 || boardType == 8) ShowControl(*this, IDC_ZOX_NO_AUTOLOAD, false);
  UpdateData(FALSE);
  return TRUE;
}

// The reverse of OnInitDialog. "RAM:" with an empty file name stores an empty text, which reads as
// no autoload next time.
void CProppageSettingsZox::OnOK() {
  switch (radioChoice) {
    case kNoAutoload: setting = ""; break;
    case kRom: setting = "ROM"; break;
    case kRam: setting = fileText; break;
    default: break;
  }
  CPropertyPage::OnOK();
}

void CProppageSettingsZox::OnBrowse() {
  // Fetches the current choice first, since the UpdateData(FALSE) after a selection rewrites all
  // controls from the members.
  UpdateData(TRUE);
  char previous[MAX_PATH + 1] = {};
  ::GetCurrentDirectoryA(sizeof previous, previous);
  char base[MAX_PATH + 1] = {};
  GetKrt32Path(base);
  const CString folder = CString(base) + "\\zox";
  ::SetCurrentDirectoryA(folder);

  char name[MAX_PATH + 1] = "*.*";
  // The filter is a list of pairs closed by two nulls; the literal supplies the second one.
  static const char kFilter[] = "Zox (*.*)\0*.*\0";
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = m_hWnd;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.lpstrInitialDir = folder;
  ofn.Flags = OFN_HIDEREADONLY;
  if (GetOpenFileNameA(&ofn)) {
    fileText = name;
    UpdateData(FALSE);
  }
  ::SetCurrentDirectoryA(previous);
}

// ---------------------------------------------------------------- time-out page

CProppageSettingsTimeout::CProppageSettingsTimeout() : CPropertyPage(IDD) {}

void CProppageSettingsTimeout::SetCaption(const CString& text) { UseTitle(m_psp, caption_, text); }

void CProppageSettingsTimeout::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  ExchangeWord(pDX, IDC_TIMEOUT_VALUE, value);
}

BOOL CProppageSettingsTimeout::OnInitDialog() {
  // Set before the base call, which does the first data exchange and so shows the value.
  value = setting;
  CPropertyPage::OnInitDialog();
  return TRUE;
}

void CProppageSettingsTimeout::OnOK() {
  setting = value;
  CPropertyPage::OnOK();
}

// ---------------------------------------------------------------- MDD page

CProppageSettingsQvxMdd::CProppageSettingsQvxMdd() : CPropertyPage(IDD) {}

void CProppageSettingsQvxMdd::SetCaption(const CString& text) { UseTitle(m_psp, caption_, text); }

void CProppageSettingsQvxMdd::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_MDD_USE, useMdd);
  ExchangeWord(pDX, IDC_MDD_TASK, taskNumber);
}

BOOL CProppageSettingsQvxMdd::OnInitDialog() { return CPropertyPage::OnInitDialog(); }

void CProppageSettingsQvxMdd::OnOK() { CPropertyPage::OnOK(); }

// ---------------------------------------------------------------- the sheet

CPropsheetSettings::CPropsheetSettings() : CPropertySheet("Settings") {}

bool CMainFrame::HasSettingsPages() const {
  switch (currentBoardType) {
    case 2: case 6: case 7: case 8: case 16: case 1536: return true;
    default: return false;
  }
}

void CMainFrame::OnSettings() {
  if (!HasSettingsPages()) return;
  CPropsheetSettings sheet;
  CProppageSettingsZox zox, zoxP12;
  CProppageSettingsTimeout timeoutPage;
  CProppageSettingsQvxMdd mdd;
  timeoutPage.SetCaption("Reset Timeout");
  mdd.SetCaption("MDD");
  const int index = QvxTypeIndex(currentBoardType);
  const WORD type = WORD(currentBoardType);
  bool p11 = false, p12 = false;
  if (index >= 0) {
    zox.SetCaption("Zox-Autoload");
    zox.boardType = type;
    zox.setting = zoxImage[index];
    timeoutPage.setting = timeout[index];
    mdd.useMdd = installMdd[index];
    mdd.taskNumber = mddTask[index];
    sheet.AddPage(&zox);
    sheet.AddPage(&timeoutPage);
    sheet.AddPage(&mdd);
  } else {
    // Bit 0 adds the P11 page and bit 1 the P12 page; 3 adds both.
    const BYTE cpuTypes = FindCpuModuleTypes();
    p11 = (cpuTypes & 1) != 0;
    p12 = (cpuTypes & 2) != 0;
    zox.boardType = zoxP12.boardType = type;
    if (p11) {
      zox.SetCaption("Zox-Autoload ORB-P11");
      zox.setting = zoxOrbP11;
      sheet.AddPage(&zox);
    }
    if (p12) {
      zoxP12.SetCaption("Zox-Autoload ORB-P12");
      zoxP12.setting = zoxOrbP12;
      sheet.AddPage(&zoxP12);
    }
    timeoutPage.setting = timeout[4];
    sheet.AddPage(&timeoutPage);
  }
  if (sheet.DoModal() != IDOK) return;
  if (index >= 0) {
    zoxImage[index] = zox.setting;
    timeout[index] = WORD(timeoutPage.setting);
    installMdd[index] = mdd.useMdd;
    mddTask[index] = WORD(mdd.taskNumber);
  } else {
    // Only a page that was shown is copied back; otherwise its empty setting would erase the
    // stored one.
    if (p11) zoxOrbP11 = zox.setting;
    if (p12) zoxOrbP12 = zoxP12.setting;
    timeout[4] = WORD(timeoutPage.setting);
    SetTarbusTimeout(timeout[4]);
  }
}

void CMainFrame::OnUpdateSettings(CCmdUI* pCmdUI) { pCmdUI->Enable(HasSettingsPages()); }
