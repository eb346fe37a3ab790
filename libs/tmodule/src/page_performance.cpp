// The Performance page: runs the outside performance test (performance.dll's TestModule)
// on the module with the settings chosen and shows its report.
#include <afxwin.h>

#include <cstring>
#include <vector>

#include "module_info.h"
#include "pages_internal.h"
#include "tmodule_pages.h"
#include "tmodule_resource.h"

using namespace tmodule;

IMPLEMENT_DYNCREATE(CProppagePerformance, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppagePerformance, CPropertyPage)
ON_BN_CLICKED(IDC_BUTTON_START_TEST, OnButtonStartTest)
END_MESSAGE_MAP()

CProppagePerformance::CProppagePerformance() : CPropertyPage(IDD_PROPPAGE_PERFORMANCE) {}

CProppagePerformance::~CProppagePerformance() = default;

void CProppagePerformance::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_EDIT_REPORT, outputEdit);
  DDX_Control(pDX, IDC_COMBO_SPEED, speedCombo);
  DDX_Control(pDX, IDC_COMBO_CACHE, cacheCombo);
  DDX_Control(pDX, IDC_CHECK_ASSEMBLER, assemblerCheck);
  DDX_Control(pDX, IDC_COMBO_LEVEL, levelCombo);
}

BOOL CProppagePerformance::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Courier is tried when Courier New can't be created. The edit uses the font without owning it,
  // so outputFont is a member and lives as long as the page.
  if (outputFont.CreatePointFont(85, "Courier New") || outputFont.CreatePointFont(85, "Courier"))
    outputEdit.SetFont(&outputFont, TRUE);

  performanceLibrary = LoadLibraryA("performance.dll");
  if (!performanceLibrary) {
    AfxMessageBox("Error!\r\n\r\nCould not find \"performance.dll\".", MB_ICONSTOP);
    return TRUE;
  }
  testModule = reinterpret_cast<TestModuleProc>(GetProcAddress(performanceLibrary, "TestModule"));
  // Returning early leaves the combo boxes empty, yet the page opens. OnButtonStartTest tests
  // testModule and does nothing when it is null.
  if (!testModule) {
    AfxMessageBox("Error!\r\n\r\nCould not find function \"TestModule\" within \"performance.dll\".", MB_ICONSTOP);
    return TRUE;
  }

  struct Choice {
    const char* text;
    DWORD data;
  };
  // AddString returns the position the text received, so the data lands on the right entry.
  // selected is a position, not a data value: 2 in the cache list is "write back (3)", whose data
  // is 3.
  auto fill = [](CComboBox& combo, std::initializer_list<Choice> choices, int selected) {
    for (const Choice& c : choices) combo.SetItemData(combo.AddString(c.text), c.data);
    combo.SetCurSel(selected);
  };
  fill(levelCombo, {{"0 (no error checking)", 0}, {"10 (strict error checking)", 10}}, 0);
  fill(speedCombo,
       {{"100 MHz", 100}, {"66 MHz", 66}, {"33 MHz", 33}, {"16 MHz", 16}, {"8 MHz", 8}, {"4 MHz", 4}, {"2 MHz", 2},
        {"1 MHz", 1}},
       0);
  fill(cacheCombo, {{"off (1)", 1}, {"write through (2)", 2}, {"write back (3)", 3}}, 2);
  return TRUE;
}

void CProppagePerformance::OnButtonStartTest() {
  if (!testModule) return;
  CWaitCursor wait;
  // The buffer serves both directions: it hands the driver folder to TestModule and brings back
  // the report, or the error text when the test fails.
  std::vector<char> buffer(kBufferSize, 0);
  const CString folder = Krt32Path() + "\\driver\\";
  // Copying at most kBufferSize - 1 characters leaves the last zero in place, so the folder is
  // terminated whatever its length.
  strncpy(buffer.data(), folder, kBufferSize - 1);

  // GetCurSel gives -1 when nothing is selected, and the test then receives 0 for that setting.
  auto selected = [](CComboBox& combo) {
    const int index = combo.GetCurSel();
    return index < 0 ? DWORD(0) : DWORD(combo.GetItemData(index));
  };
  const DWORD assembler = assemblerCheck.GetCheck() == BST_CHECKED ? 1 : 0;
  const WORD result = testModule(LOWORD(moduleInfo->board), LOWORD(moduleInfo->slot), LOWORD(moduleInfo->layer),
                                 selected(speedCombo), selected(cacheCombo), selected(levelCombo), assembler,
                                 kBufferSize, buffer.data());
  // Whatever the library wrote, the text ends inside the buffer.
  buffer[kBufferSize - 1] = 0;
  // A result of 0 means the buffer holds the report; with another result its text is shown as the
  // error and the old report stays in the edit.
  if (result == 0) {
    outputEdit.SetWindowText(buffer.data());
  } else {
    AfxMessageBox(CString("Error!\r\n") + buffer.data(), MB_ICONSTOP);
  }
}
