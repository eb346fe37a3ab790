// The interrupt-controller window.
#include "interrupt_dialog.h"

// Shows the IRR and IMR bytes of the board's master and slave interrupt controllers bit by bit,
// and sets the edge of the interrupt inputs. Read fills the fields, called once by OnRead or
// repeatedly by OnTimer while automatic reading is ticked. Board access goes through the shared
// CurrentBoard, which must be set before the window opens. After each reading a ShowBoardErrors
// result of 1 closes the window.
ModelessItem CInterruptDialog::item;

namespace {

constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kFirstPollMs = 1, kPollMs = 10;

// The row labels of the serial-interface board (type 6) and of the CPU boards (7, 8).
const char* const kMasterLabels[2][8] = {
    {"IRQ-0 (PC - RBF)", "IRQ-1 (Temp.)", "IRQ-2 (Slave)", "IRQ-3 (Res.)", "IRQ-4 (SCC3)", "IRQ-5 (SCC2)",
     "IRQ-6 (SCC1)", "IRQ-7 (Cooler)"},
    {"IRQ-0 (PC - RBF)", "IRQ-1 (LVB - IRQ-F)", "IRQ-2 (Slave)", "IRQ-3 (LVB - IRQ-A)", "IRQ-4 (LVB - IRQ-B)",
     "IRQ-5 (LVB - IRQ-C)", "IRQ-6 (LVB - IRQ-D)", "IRQ-7 (LVB - IRQ-E)"},
};
const char* const kSlaveLabels[2][8] = {
    {"IRQ-0 (SCC1)", "IRQ-1 (Timer-A)", "IRQ-2 (Timer-B)", "IRQ-3 (Timer-C)", "IRQ-4 (Clock - Timer-D)",
     "IRQ-5 (St3 - IRQ-G)", "IRQ-6 (IRQ-H)", "IRQ-7 (PC - TBE)"},
    {"IRQ-0 (SCC)", "IRQ-1 (Timer-A)", "IRQ-2 (Timer-B)", "IRQ-3 (Timer-C)", "IRQ-4 (Clock - Timer-D)",
     "IRQ-5 (St1 - IRQ-G)", "IRQ-6 (RS232 B - IRQ-H)", "IRQ-7 (PC - TBF)"},
};

const struct {
  const char* text;
  BOOL negative;
} kEdges[] = {{"positive", FALSE}, {"negative", TRUE}};

}  // namespace

BEGIN_MESSAGE_MAP(CInterruptDialog, CItemDialog)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_READ, OnRead)
ON_BN_CLICKED(IDC_AUTO_READ, OnAutoRead)
ON_CBN_SELCHANGE(IDC_EDGE, OnEdgeChosen)
END_MESSAGE_MAP()

BOOL CInterruptDialog::OnInitDialog() {
  CItemDialog::OnInitDialog();
  // Every type other than 6 gets the second set of labels.
  const int set = CurrentBoard->boardType == 6 ? 0 : 1;
  for (int row = 0; row < 8; ++row) {
    // The label controls need consecutive IDs in row order.
    SetDlgItemText(IDC_MASTER_LABEL + row, kMasterLabels[set][row]);
    SetDlgItemText(IDC_SLAVE_LABEL + row, kSlaveLabels[set][row]);
  }
  // Through both edges, so that the inputs end on the positive one whatever they were set to.
  CurrentBoard->SetInterruptEdge(FALSE);
  CurrentBoard->SetInterruptEdge(TRUE);
  CurrentBoard->SetInterruptEdge(FALSE);
  for (const auto& e : kEdges) {
    // The edge is stored at the index the list returns, so it stays with its text wherever the
    // list puts the entry.
    const int at = int(SendDlgItemMessage(IDC_EDGE, CB_ADDSTRING, 0, LPARAM(e.text)));
    SendDlgItemMessage(IDC_EDGE, CB_SETITEMDATA, WPARAM(at), LPARAM(e.negative));
  }
  // CB_SETCURSEL sends no CBN_SELCHANGE, so OnEdgeChosen does not run here.
  SendDlgItemMessage(IDC_EDGE, CB_SETCURSEL, 0);
  return TRUE;
}

void CInterruptDialog::Read() {
  // All four registers are read before any text is set, which keeps the readings close together in
  // time.
  const BYTE masterIrr = CurrentBoard->ReadMasterIrr();
  const BYTE slaveIrr = CurrentBoard->ReadSlaveIrr();
  const BYTE masterImr = CurrentBoard->ReadMasterImr();
  const BYTE slaveImr = CurrentBoard->ReadSlaveImr();
  const struct {
    BYTE value;
    const int* fields;
  } registers[] = {{masterIrr, kMasterIrr}, {slaveIrr, kSlaveIrr}, {masterImr, kMasterImr}, {slaveImr, kSlaveImr}};
  for (const auto& r : registers)
    for (int bit = 0; bit < 8; ++bit) {
      CString text;
      // Bit 0 goes to the first field: 0x05 shows 1 in fields 0 and 2 and 0 in the others.
      text.Format("%d", (r.value >> bit) & 1);
      SetDlgItemText(r.fields[bit], text);
    }
}

void CInterruptDialog::OnRead() {
  Read();
  // Posted, not sent, so this handler returns before the window closes.
  if (CurrentBoard->ShowBoardErrors() == 1) PostMessage(WM_CLOSE);
}

void CInterruptDialog::OnAutoRead() {
  // Stops a pending poll in both cases; ticking the box then starts a new one.
  KillTimer(kPollTimer);
  if (IsDlgButtonChecked(IDC_AUTO_READ) == BST_CHECKED) {
    GetDlgItem(IDC_READ)->EnableWindow(FALSE);
    SetTimer(kPollTimer, kFirstPollMs, nullptr);
  } else {
    GetDlgItem(IDC_READ)->EnableWindow(TRUE);
  }
}

void CInterruptDialog::OnTimer(UINT_PTR id) {
  if (id != kPollTimer) return;
  // The timer works as a one-shot: it is set again only after a reading without a closing error,
  // so slow readings cannot overlap or pile up.
  KillTimer(kPollTimer);
  Read();
  if (CurrentBoard->ShowBoardErrors() == 1)
    PostMessage(WM_CLOSE);
  else
    SetTimer(kPollTimer, kPollMs, nullptr);
}

void CInterruptDialog::OnEdgeChosen() {
  const int at = int(SendDlgItemMessage(IDC_EDGE, CB_GETCURSEL));
  // CB_GETCURSEL gives -1 when nothing is selected.
  if (at < 0) return;
  CurrentBoard->SetInterruptEdge(BOOL(SendDlgItemMessage(IDC_EDGE, CB_GETITEMDATA, WPARAM(at))));
}
