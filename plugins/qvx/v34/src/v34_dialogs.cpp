// The V-34's configuration and input/output dialogs.
#include "v34_dialogs.h"

#include "qvx_module/bit_button.h"
#include "qvx_module/plugin_app.h"
#include "qvx_module/routines.h"
#include "v34_ids.h"

using namespace v34;
using qvxmod::BitValue;
using qvxmod::SetBitValue;
using qvxmod::ShowBitValue;

namespace {

// The byte of `count` check boxes from `first` on, the first one bit 0.
BYTE ButtonsByte(CWnd* dialog, int first, int count) {
  // Bit i stands for the box `first + i`, so the ids must run without a gap; boxes 1 and 3 checked
  // give 0x0A. `count` may be at most 8, the width of the byte.
  BYTE value = 0;
  for (int i = 0; i < count; ++i)
    if (BitValue(dialog, first + i)) value |= BYTE(1u << i);
  return value;
}

// The way back from ButtonsByte: 0x15 over the six jumpers checks boxes 0, 2 and 4. CheckDlgButton
// sends no BN_CLICKED, so filling the boxes raises no reminder.
void CheckButtons(CWnd* dialog, int first, int count, unsigned bits) {
  for (int i = 0; i < count; ++i) dialog->CheckDlgButton(first + i, (bits >> i) & 1 ? BST_CHECKED : BST_UNCHECKED);
}

void SetLedButtons(CWnd* dialog, int first, unsigned bits) {
  for (int i = 0; i < kLeds; ++i) SetBitValue(dialog, first + i, (bits >> i) & 1);
}

void ShowLedButtons(CWnd* dialog, int first) {
  for (int i = 0; i < kLeds; ++i) ShowBitValue(dialog, first + i);
}

}  // namespace

// ---------------------------------------------------------------- configuration

BEGIN_MESSAGE_MAP(CV34Config, CConfigDialog)
ON_CBN_SELCHANGE(IDC_CFG_DCDC, OnDcdc)
ON_CONTROL_RANGE(BN_CLICKED, IDC_CFG_JUMPER0, IDC_CFG_JUMPER0 + kJumpers - 1, OnJumper)
ON_CONTROL_RANGE(BN_CLICKED, IDC_CFG_LED0, IDC_CFG_LED0 + kLeds - 1, OnLed)
ON_EN_KILLFOCUS(IDC_CFG_NW1, OnLeaveNetwork)
END_MESSAGE_MAP()

CV34Config::CV34Config(BYTE slot, CV34Module* module) : CConfigDialog(IDD_V34_CONFIG, slot, module), v34_(module) {}

void CV34Config::DoDataExchange(CDataExchange* pDX) {
  CConfigDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_CFG_NW1, nw1_);
  // Must follow its DDX_Text directly, as the check points at the control exchanged last. By then
  // nw1_ already holds the number, in range or not.
  DDV_MinMaxUInt(pDX, nw1_, 0, 10000);
}

void CV34Config::FillControls() {
  SendDlgItemMessage(IDC_CFG_DCDC, CB_SETCURSEL, WPARAM(v34_->dcdc), 0);  // past the list: none
  CheckButtons(this, IDC_CFG_JUMPER0, kJumpers, v34_->jumpers);
  SetLedButtons(this, IDC_CFG_LED0, v34_->leds);
  CheckButtons(this, IDC_CFG_LINK0, kLinks, v34_->links);
  // The text is set without UpdateData, so the member is set here too and agrees with the field.
  nw1_ = v34_->nw1;
  CString ohms;
  ohms.Format("%u", nw1_);
  SetDlgItemText(IDC_CFG_NW1, ohms);
}

void CV34Config::CollectControls() {
  // CB_GETCURSEL gives -1 without a selection. An index of 9 from the image selects nothing in the
  // list of five; without the test below it would be replaced by BYTE(-1), 255.
  const int dcdc = int(SendDlgItemMessage(IDC_CFG_DCDC, CB_GETCURSEL, 0, 0));
  if (dcdc >= 0) v34_->dcdc = BYTE(dcdc);  // no selection: as it was
  v34_->jumpers = ButtonsByte(this, IDC_CFG_JUMPER0, kJumpers);
  v34_->leds = ButtonsByte(this, IDC_CFG_LED0, kLeds);
  v34_->links = ButtonsByte(this, IDC_CFG_LINK0, kLinks);
  UpdateData(TRUE);  // a refused number has had its message; what the exchange took stays
  v34_->nw1 = WORD(nw1_);
}

void CV34Config::Inform(UINT string) {
  CString text;
  text.LoadString(string);
  ::MessageBoxA(m_hWnd, text, "", MB_OK | MB_ICONINFORMATION);
}

void CV34Config::OnDcdc() { Inform(IDS_CHANGE_DCDC); }

void CV34Config::OnJumper(UINT) { Inform(IDS_CHANGE_JUMPERS); }

void CV34Config::OnLed(UINT) { ShowLedButtons(this, IDC_CFG_LED0); }

// Runs the exchange for its range check, so the message comes as the field is left; the module's
// nw1 waits for CollectControls.
void CV34Config::OnLeaveNetwork() { UpdateData(TRUE); }

// ---------------------------------------------------------------- input/output

BEGIN_MESSAGE_MAP(CV34InOut, CInOutDialog)
ON_WM_CLOSE()
ON_CONTROL_RANGE(BN_CLICKED, IDC_IO_LED0, IDC_IO_LED0 + kLeds - 1, OnLed)
ON_CONTROL_RANGE(BN_CLICKED, IDC_IO_LINK0, IDC_IO_LINK0 + kLinks - 1, OnLink)
END_MESSAGE_MAP()

CV34InOut::CV34InOut(BYTE slot, CV34Module* module) : CInOutDialog(IDD_V34_INOUT, slot, module), v34_(module) {
  timerId_ = 1;  // the library's one polling timer, whatever the slot
}

BOOL CV34InOut::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The plug-in gives the framework -1 as its Exit id, so the button is caught here ahead of the
  // base class.
  if (LOWORD(wParam) == IDC_IO_EXIT && HIWORD(wParam) == BN_CLICKED) {
    qvxmod::OnCancelKillTimer(this);
    return TRUE;
  }
  return CInOutDialog::OnCommand(wParam, lParam);
}

void CV34InOut::OnCancel() { qvxmod::OnCancelKillTimer(this); }

void CV34InOut::OnClose() { qvxmod::OnCancelKillTimer(this); }

void CV34InOut::CloseOnError() {
  // Posted and not called, because callers go on using the controls: SetUpChannels shows the value
  // it has just read after this returns.
  if (v34_->EndAccess() == 1) PostMessage(WM_CLOSE);
}

void CV34InOut::SetUpChannels() {
  const BYTE leds = v34_->ReadLeds();
  CloseOnError();
  SetLedButtons(this, IDC_IO_LED0, leds);
  const BYTE links = v34_->ReadLinks();
  CloseOnError();
  CheckButtons(this, IDC_IO_LINK0, kLinks, links);
}

void CV34InOut::ReadAll() {
  const BYTE din = v34_->ReadDin();
  for (int k = 0; k < kInputs; ++k) SetDlgItemText(IDC_IO_DIN0 + k, (din >> k) & 1 ? "1" : "0");
}

void CV34InOut::OnLed(UINT) {
  // The LED channel takes one byte, so a click on one button writes the state of all eight: with
  // 0x82 lit, LED-2 makes it 0x86.
  v34_->WriteLeds(ButtonsByte(this, IDC_IO_LED0, kLeds));
  ShowLedButtons(this, IDC_IO_LED0);
  CloseOnError();
}

void CV34InOut::OnLink(UINT) {
  v34_->WriteLinks(ButtonsByte(this, IDC_IO_LINK0, kLinks));
  CloseOnError();
}
