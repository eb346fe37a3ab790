// The V-06/A's configuration and input dialogs.
#include "v06_dialogs.h"

#include "qvx_module/bcd_word.h"
#include "qvx_module/plugin_app.h"
#include "v06_ids.h"

using namespace v06;

namespace {

bool Checked(CWnd* dialog, int id) { return dialog->IsDlgButtonChecked(id) == BST_CHECKED; }

// Exactly 1 shows as checked; a 0, or another value such as 2, shows as unchecked.
void Check(CWnd* dialog, int id, DWORD on) { dialog->CheckDlgButton(id, on == 1 ? BST_CHECKED : BST_UNCHECKED); }

}  // namespace

// ---------------------------------------------------------------- configuration

BEGIN_MESSAGE_MAP(CV06Config, CConfigDialog)
ON_CONTROL_RANGE(BN_CLICKED, IDC_CFG_B3_12, IDC_CFG_B3_34, OnJumper)
ON_CONTROL_RANGE(EN_CHANGE, IDC_CFG_NW1, IDC_CFG_NW4, OnNetworkChange)
ON_CONTROL_RANGE(EN_KILLFOCUS, IDC_CFG_NW1, IDC_CFG_NW4, OnLeaveNetwork)
END_MESSAGE_MAP()

CV06Config::CV06Config(BYTE slot, CV06Module* module) : CConfigDialog(IDD_V06_CONFIG, slot, module), v06_(module) {}

void CV06Config::DoDataExchange(CDataExchange* pDX) {
  CConfigDialog::DoDataExchange(pDX);
  // The four edit ids follow one another, 1004 to 1007, so the index picks the control. When
  // DDX_Text meets a text that is no number, it leaves this loop by an exception: with NW 2
  // unreadable, network_[0] is already new while network_[1] to network_[3] keep their earlier
  // values.
  for (int i = 0; i < kNetworks; ++i) DDX_Text(pDX, IDC_CFG_NW1 + i, network_[i]);
}

void CV06Config::FillControls() {
  Check(this, IDC_CFG_DIN0_IRQE, v06_->din0IrqE);
  Check(this, IDC_CFG_DIN1_IRQB, v06_->din1IrqB);
  Check(this, IDC_CFG_B3_12, v06_->jumperB3Pins12);
  Check(this, IDC_CFG_B3_34, v06_->jumperB3Pins34);
  for (int i = 0; i < kNetworks; ++i) {
    // The BCD word becomes plain ohms: 0x0470 gives 470. The top digit may go beyond 9, so 0xA000
    // gives 10000.
    network_[i] = qvxmod::DecodeBcdWord(v06_->networkBcd[i]);
    CString ohms;
    ohms.Format("%u", network_[i]);
    SetDlgItemText(IDC_CFG_NW1 + i, ohms);  // a change like a typed one: the reminder follows
  }
}

void CV06Config::CollectControls() {
  // A text that is no number gets the validation message; the edits before it are taken,
  // the others keep what they showed.
  UpdateData(TRUE);
  // The cast keeps the low 16 bits of the number: 65606 becomes 70 and is stored as 0x0070.
  for (int i = 0; i < kNetworks; ++i) v06_->networkBcd[i] = qvxmod::EncodeBcdWord(WORD(network_[i]));
  v06_->din0IrqE = Checked(this, IDC_CFG_DIN0_IRQE) ? 1 : 0;
  v06_->din1IrqB = Checked(this, IDC_CFG_DIN1_IRQB) ? 1 : 0;
  v06_->jumperB3Pins12 = Checked(this, IDC_CFG_B3_12) ? 1 : 0;
  v06_->jumperB3Pins34 = Checked(this, IDC_CFG_B3_34) ? 1 : 0;
}

void CV06Config::Inform(UINT string) {
  CString text;
  text.LoadString(string);
  ::MessageBoxA(m_hWnd, text, "", MB_OK | MB_ICONINFORMATION);
}

void CV06Config::OnJumper(UINT id) {
  // The box has already changed its state when BN_CLICKED arrives, so this is the new state and
  // the text says what to do to reach it.
  const bool set = Checked(this, int(id));
  if (int(id) == IDC_CFG_B3_12) Inform(set ? IDS_SET_B3_12 : IDS_REMOVE_B3_12);
  else Inform(set ? IDS_SET_B3_34 : IDS_REMOVE_B3_34);
}

void CV06Config::OnNetworkChange(UINT) { v06_->networkChanged = 1; }

void CV06Config::OnLeaveNetwork(UINT) {
  if (v06_->networkChanged != 1) return;
  // Cleared before the message box opens, because the box takes the focus and runs its own message
  // loop; a further EN_KILLFOCUS then ends at the check above.
  v06_->networkChanged = 0;
  Inform(IDS_CHANGE_NETWORK);
}

// ---------------------------------------------------------------- input

BEGIN_MESSAGE_MAP(CV06Input, CInOutDialog)
ON_CONTROL_RANGE(BN_CLICKED, IDC_IN_DIN0_IRQE, IDC_IN_DIN1_IRQB, OnConnection)
END_MESSAGE_MAP()

CV06Input::CV06Input(BYTE slot, CV06Module* module) : CInOutDialog(IDD_V06_INPUT, slot, module), v06_(module) {}

void CV06Input::SetUpChannels() {
  for (int k = 0; k < kInputs; ++k) SetDlgItemText(IDC_IN_DIN0 + k, "");
  v06_->ReadIrqLinks();
  // Posted rather than sent, so the rest of this function still runs on an existing window and the
  // close is handled afterwards.
  if (v06_->EndAccess() == 1) PostMessage(WM_CLOSE);
  Check(this, IDC_IN_DIN0_IRQE, v06_->din0IrqE);
  Check(this, IDC_IN_DIN1_IRQB, v06_->din1IrqB);
}

void CV06Input::ReadAll() {
  // One read supplies all 16 texts, so they show the same moment. 0x8001 puts 1 at DIN-0 and
  // DIN-15 and 0 at the others.
  const WORD w = v06_->ReadDin();
  for (int k = 0; k < kInputs; ++k) {
    CString text;
    text.Format("%d", (w >> k) & 1);
    SetDlgItemText(IDC_IN_DIN0 + k, text);
  }
}

void CV06Input::OnConnection(UINT id) {
  // The field has to be set before WriteIrqLinks, which builds the whole register value from both
  // fields.
  const DWORD on = Checked(this, int(id)) ? 1 : 0;
  if (int(id) == IDC_IN_DIN0_IRQE) v06_->din0IrqE = on;
  else v06_->din1IrqB = on;
  v06_->WriteIrqLinks();  // an error shows at the next EndAccess
}
