// The modeless item dialogs' shared life, and the CPU and FPGA information dialogs.
#include "item_dialogs.h"

#include "krt1_calls.h"

ModelessItem CCpuDialog::item;
ModelessItem CFpgaDialog::item;

BEGIN_MESSAGE_MAP(CItemDialog, CDialog)
ON_BN_CLICKED(kExitButton, OnExit)
ON_WM_CLOSE()
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

void CItemDialog::CloseItemWindow() {
  KillTimer(1);
  DestroyWindow();
}

void CItemDialog::OnHelp() {
  if (helpTopic_) krt1::ShowHelpFile("krt32.chm", helpTopic_);
}

void CItemDialog::PostNcDestroy() {
  ItemClosed(item_);
  // A window that failed during creation leaves its object to Make.
  if (created_) delete this;
}

BOOL CCpuDialog::OnInitDialog() {
  // A snapshot of what the item's export had the board object read.
  type_ = CurrentBoard->cpuType;
  manufacturer_ = CurrentBoard->cpuManufacturer;
  revision_ = CurrentBoard->cpuRevision;
  coprocessor_ = CurrentBoard->cpuCoprocessor;
  clock_ = CurrentBoard->cpuClock;
  return CItemDialog::OnInitDialog();
}

void CCpuDialog::DoDataExchange(CDataExchange* pDX) {
  CItemDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_CPU_TYPE, type_);
  DDX_Text(pDX, IDC_CPU_MANUFACTURER, manufacturer_);
  DDX_Text(pDX, IDC_CPU_REVISION, revision_);
  DDX_Text(pDX, IDC_CPU_COPROCESSOR, coprocessor_);
  DDX_Text(pDX, IDC_CPU_CLOCK, clock_);
}

BOOL CFpgaDialog::OnInitDialog() {
  CItemDialog::OnInitDialog();
  SetDlgItemText(IDC_FPGA_INFO, CurrentBoard->fpgaText);
  return TRUE;
}
