// A_V20's configuration and input/output dialogs.
#include "v20_dialogs.h"

#include <commctrl.h>

#include "qvx_module/bit_button.h"
#include "qvx_module/plugin_app.h"

using namespace v20;

namespace {

CString Text(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

// Gives -1 (CB_ERR) when nothing is selected, so callers that index an array with it check for
// that first.
int Selection(CWnd* dialog, int id) { return int(dialog->SendDlgItemMessage(id, CB_GETCURSEL, 0, 0)); }
short SliderPosition(CWnd* dialog, int id) { return short(dialog->SendDlgItemMessage(id, TBM_GETPOS, 0, 0)); }
// TBM_SETPOS sends no scroll message to the dialog, so moving the slider from a typed value does
// not come back through OnSlider.
void SetSliderPosition(CWnd* dialog, int id, int position) { dialog->SendDlgItemMessage(id, TBM_SETPOS, TRUE, position); }
// A value field's text as a code of `range` in the display mode its list shows.
short FieldCode(CWnd* dialog, int field, int mode, BYTE range, bool offsetBinary) {
  // CodeFromText keeps the code within the range's span, whatever was typed. With offsetBinary
  // true, the first two display modes give 0 to 4095, as the configuration slider needs; with
  // false the code is in the range's own span, as the output slider needs.
  CString text;
  dialog->GetDlgItemText(field, text);
  return CodeFromText(range, Selection(dialog, mode), text, offsetBinary);
}

// The DOUT numbers the configuration dialog shows: DOUT-0, DOUT-1, then the twelve channels.
constexpr BYTE kConfigDouts[] = {0, 1, 10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25};

}  // namespace

// ---------------------------------------------------------------- configuration

CV20Config::CV20Config(BYTE slot, CV20Module* module) : CConfigDialog(IDD_CONFIG, slot, module, false), v20_(module) {}

BOOL CV20Config::OnInitDialog() {
  // The limits must be in place before FillControls sets the position: a slider clips positions to
  // its range, which is 0 to 100 by default, while the value can be up to 4095.
  SendDlgItemMessage(IDC_CFG_AOUT_SLIDER, TBM_SETRANGEMIN, FALSE, 0);
  SendDlgItemMessage(IDC_CFG_AOUT_SLIDER, TBM_SETRANGEMAX, TRUE, 4095);
  // The entries are added in ascending order, so the list index is the address and can index
  // converterType directly.
  for (int a = 0; a < kAddresses; ++a) {
    CString number;
    number.Format("%hd", short(a));
    SendDlgItemMessage(IDC_CFG_ADDRESS, CB_ADDSTRING, 0, LPARAM(number.GetString()));
  }
  const BOOL result = CConfigDialog::OnInitDialog();
  // Offered from the start: the calibration has no other way in.
  if (CWnd* button = GetDlgItem(CPluginApp::Get().Ids().configCalibration)) button->EnableWindow(TRUE);
  return result;
}

void CV20Config::FillControls() {
  const CV20Module& m = *v20_;
  CheckDlgButton(IDC_CFG_PANEL_CONNECTED, m.panelConnected == 1 ? BST_CHECKED : BST_UNCHECKED);
  // The second button of the pair has the next id, so the jumper's 0 or 1 is simply added to the
  // first id.
  CheckRadioButton(IDC_CFG_B1, IDC_CFG_B1 + 1, IDC_CFG_B1 + (m.jumperB1 ? 1 : 0));
  const AoutRange* range = FindAoutRange(m.aoutRange);
  // A range code that FindAoutRange doesn't know gives -1, which leaves the list without a
  // selection.
  SendDlgItemMessage(IDC_CFG_AOUT_RANGE, CB_SETCURSEL, WPARAM(range ? range->listPosition : -1), 0);
  CheckRadioButton(IDC_CFG_B3, IDC_CFG_B3 + 1, IDC_CFG_B3 + (m.jumperB3 ? 1 : 0));
  // The value after reset is kept as 0 to 4095 for each range, hence the offset binary argument
  // (true) wherever this dialog converts it.
  SetSliderPosition(this, IDC_CFG_AOUT_SLIDER, m.aoutResetValue);
  SendDlgItemMessage(IDC_CFG_AOUT_MODE, CB_SETCURSEL, qvxmod::kPhysical, 0);
  SetFieldText(IDC_CFG_AOUT_VALUE, TextFromCode(m.aoutRange, qvxmod::kPhysical, short(m.aoutResetValue), true));
  // doutReset is indexed by DOUT number, not by position on screen; numbers 2 to 9 and 16 to 19
  // have no button here.
  for (BYTE n : kConfigDouts) qvxmod::SetBitValue(this, IDC_CFG_DOUT + n, m.doutReset[n]);
  EnablePanels();
  SendDlgItemMessage(IDC_CFG_PANEL, CB_SETCURSEL, 0, 0);
  SendDlgItemMessage(IDC_CFG_PANEL_TYPE, CB_SETCURSEL, m.panelType[0], 0);
  SendDlgItemMessage(IDC_CFG_ADDRESS, CB_SETCURSEL, 0, 0);
  SendDlgItemMessage(IDC_CFG_CONVERTER, CB_SETCURSEL, m.converterType[0], 0);
}

// The panel lists and the DOUT-0 and DOUT-1 buttons exclude each other: with a panel connected the
// lists are enabled and the two buttons greyed. Only the windows change; the settings behind the
// greyed controls are kept.
void CV20Config::EnablePanels() {
  const BOOL panels = v20_->panelConnected == 1;
  for (int id : {IDC_CFG_PANEL_GROUP, IDC_CFG_PANEL, IDC_CFG_PANEL_TYPE, IDC_CFG_ADDRESS, IDC_CFG_CONVERTER})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(panels);
  for (int n : {0, 1})
    for (int id : {IDC_CFG_DOUT + n, IDC_CFG_DOUT_LABEL + n})
      if (CWnd* w = GetDlgItem(id)) w->EnableWindow(!panels);
}

// The slider is the source and the text follows from it, so changing the display mode rewrites the
// text without changing the code.
void CV20Config::ShowResetValue() {
  const short position = SliderPosition(this, IDC_CFG_AOUT_SLIDER);
  SetFieldText(IDC_CFG_AOUT_VALUE, TextFromCode(v20_->aoutRange, Selection(this, IDC_CFG_AOUT_MODE), position, true));
}

void CV20Config::Hint() { ::MessageBoxA(m_hWnd, Text(IDS_CHANGE_JUMPERS), "", MB_OK | MB_ICONINFORMATION); }

BOOL CV20Config::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  CV20Module& m = *v20_;
  if (id == IDC_CFG_AOUT_VALUE) {
    // EN_CHANGE also comes when the program itself sets the text, hence the UserEdit condition.
    // Typing moves only the slider and leaves the text alone, so that the user can go on typing.
    if (code == EN_CHANGE && UserEdit()) {
      SetSliderPosition(this, IDC_CFG_AOUT_SLIDER, FieldCode(this, id, IDC_CFG_AOUT_MODE, m.aoutRange, true));
    } else if (code == EN_KILLFOCUS || code == EN_MAXTEXT) {
      ShowResetValue();
      // Enter only rewrites the text; the value is stored when the field loses focus.
      if (code == EN_KILLFOCUS) m.aoutResetValue = WORD(SliderPosition(this, IDC_CFG_AOUT_SLIDER));
    }
    return TRUE;
  }
  if (code == CBN_SELCHANGE) {
    const int item = Selection(this, id);
    const int panel = Selection(this, IDC_CFG_PANEL), address = Selection(this, IDC_CFG_ADDRESS);
    switch (id) {
      case IDC_CFG_AOUT_RANGE:
        // AoutRangeAt gives 0 for a position without a range, and the old range is then kept.
        if (const BYTE range = AoutRangeAt(item)) m.aoutRange = range;
        Hint();
        return TRUE;
      case IDC_CFG_PANEL:
        // One list serves all panels: picking a panel shows its stored type, and picking a type
        // stores it for the panel shown. CB_SETCURSEL sends no CBN_SELCHANGE, so showing a type
        // does not store it again. Addresses and converter types work the same way.
        if (panel >= 0 && panel < kPanels) SendDlgItemMessage(IDC_CFG_PANEL_TYPE, CB_SETCURSEL, m.panelType[panel], 0);
        return TRUE;
      case IDC_CFG_PANEL_TYPE:
        if (panel >= 0 && panel < kPanels && item >= 0) m.panelType[panel] = BYTE(item);
        return TRUE;
      case IDC_CFG_ADDRESS:
        if (address >= 0 && address < kAddresses)
          SendDlgItemMessage(IDC_CFG_CONVERTER, CB_SETCURSEL, m.converterType[address], 0);
        return TRUE;
      case IDC_CFG_CONVERTER:
        if (address >= 0 && address < kAddresses && item >= 0) m.converterType[address] = BYTE(item);
        return TRUE;
      case IDC_CFG_AOUT_MODE:
        ShowResetValue();
        return TRUE;
      default: break;
    }
  }
  if (code == BN_CLICKED) {
    if (id == IDC_CFG_PANEL_CONNECTED) {
      m.panelConnected = IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0;
      EnablePanels();
      return TRUE;
    }
    if (id == IDC_CFG_B1 || id == IDC_CFG_B1 + 1 || id == IDC_CFG_B3 || id == IDC_CFG_B3 + 1) {
      // Relies on both B1 ids being below the B3 ids. The offset from the pair's first id, 0 or 1,
      // is the jumper's value.
      const int first = id <= IDC_CFG_B1 + 1 ? IDC_CFG_B1 : IDC_CFG_B3;
      CheckRadioButton(first, first + 1, id);
      (first == IDC_CFG_B1 ? m.jumperB1 : m.jumperB3) = BYTE(id - first);
      Hint();
      return TRUE;
    }
    if (id >= IDC_CFG_DOUT && id < IDC_CFG_DOUT + kDoutEntries) {
      // The offset from IDC_CFG_DOUT is the DOUT number, and the check above keeps it inside
      // doutReset.
      m.doutReset[id - IDC_CFG_DOUT] = BYTE(qvxmod::ShowBitValue(this, id));
      return TRUE;
    }
  }
  return CConfigDialog::OnCommand(wParam, lParam);
}

void CV20Config::OnSlider(int id, UINT code) {
  // TB_ENDTRACK only marks the end of a movement whose positions have already been handled.
  if (id != IDC_CFG_AOUT_SLIDER || code == TB_ENDTRACK) return;
  v20_->aoutResetValue = WORD(SliderPosition(this, id));
  ShowResetValue();
}

// ---------------------------------------------------------------- input/output

CV20InOut::CV20InOut(BYTE slot, CV20Module* module) : CInOutDialog(IDD_INOUT, slot, module), v20_(module) {}

// The relay buttons start from what the module reports now, but the analog output starts from its
// configured value after reset. The channels must already be open, which NewInOutDialog sees to.
void CV20InOut::SetUpChannels() {
  CV20Module& m = *v20_;
  for (int n = 0; n < kInputs; ++n) SendDlgItemMessage(IDC_IO_MODE + n, CB_SETCURSEL, qvxmod::kPhysical, 0);
  SendDlgItemMessage(IDC_IO_AOUT_MODE, CB_SETCURSEL, qvxmod::kPhysical, 0);
  CheckRadioButton(IDC_IO_SINGLE, IDC_IO_DIFFERENCE, IDC_IO_SINGLE);
  for (BYTE n : kDoutNumbers) qvxmod::SetBitValue(this, IDC_IO_DOUT + n, m.ReadChannelByte(n) == 1 ? 1 : 0);
  // Only range 1 uses signed codes. A reset value of 3000 then puts the slider at 3000 - 2048 =
  // 952, and 0 puts it at -2048; in the other ranges 3000 stays 3000.
  const bool bipolar = m.aoutRange == 1;
  SendDlgItemMessage(IDC_IO_AOUT_SLIDER, TBM_SETRANGEMIN, FALSE, bipolar ? -2048 : 0);
  SendDlgItemMessage(IDC_IO_AOUT_SLIDER, TBM_SETRANGEMAX, TRUE, bipolar ? 2047 : 4095);
  SetSliderPosition(this, IDC_IO_AOUT_SLIDER, bipolar ? int(m.aoutResetValue) - 2048 : int(m.aoutResetValue));
  // Opening the dialog drives AOUT-0 to its value after reset.
  ShowOutput();
  WriteOutput();
}

void CV20InOut::ReadAll() {
  short codes[kInputs] = {};
  // In differential mode AIN-1 is neither read nor shown, so its field keeps the last text while
  // it is greyed.
  for (int n = 0; n < kInputs; ++n)
    if (n != 1 || !differential_) codes[n] = v20_->ReadChannelShort(BYTE(n));
  for (int n = 0; n < kInputs; ++n)
    if (n != 1 || !differential_)
      SetDlgItemText(IDC_IO_VALUE + n, TextFromCode(1, Selection(this, IDC_IO_MODE + n), codes[n], false));
}

void CV20InOut::ShowOutput() {
  const short position = SliderPosition(this, IDC_IO_AOUT_SLIDER);
  SetFieldText(IDC_IO_AOUT_VALUE, TextFromCode(v20_->aoutRange, Selection(this, IDC_IO_AOUT_MODE), position, false));
}

void CV20InOut::WriteOutput() {
  v20_->WriteOutput(SliderPosition(this, IDC_IO_AOUT_SLIDER));
  CheckAccess();
}

void CV20InOut::CheckAccess() {
  // The close is posted, not carried out here, so the handler that called this can still finish
  // with a live window.
  if (module_->EndAccess() == 1) PostMessage(WM_CLOSE);
}

BOOL CV20InOut::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_IO_AOUT_VALUE) {
    // As in the configuration dialog, typing moves only the slider. The module gets the value on
    // Enter or when the field is left, so half-typed numbers never reach the output.
    if (code == EN_CHANGE && UserEdit()) {
      SetSliderPosition(this, IDC_IO_AOUT_SLIDER, FieldCode(this, id, IDC_IO_AOUT_MODE, v20_->aoutRange, false));
    } else if ((code == EN_KILLFOCUS && IsWindowVisible()) || code == EN_MAXTEXT) {
      // Leaving the field (not as the dialog goes) or Enter in it.
      ShowOutput();
      WriteOutput();
    }
    return TRUE;
  }
  // A new display mode only rewrites the text; nothing is written to the module.
  if (code == CBN_SELCHANGE && id == IDC_IO_AOUT_MODE) return ShowOutput(), TRUE;
  if (code == BN_CLICKED) {
    if (id == IDC_IO_SINGLE || id == IDC_IO_DIFFERENCE) {
      CheckRadioButton(IDC_IO_SINGLE, IDC_IO_DIFFERENCE, id);
      // ReadAll looks at this flag too, so from here on it leaves out AIN-1 in differential mode.
      differential_ = id == IDC_IO_DIFFERENCE ? 1 : 0;
      v20_->SetInputMode(differential_);
      CheckAccess();
      for (int c : {IDC_IO_LABEL + 1, IDC_IO_VALUE + 1, IDC_IO_MODE + 1})
        if (CWnd* w = GetDlgItem(c)) w->EnableWindow(!differential_);
      return TRUE;
    }
    if (id >= IDC_IO_DOUT && id < IDC_IO_DOUT + kDoutEntries) {
      // The offset is both the DOUT number and the number of the byte channel: the button at
      // IDC_IO_DOUT + 12 switches DOUT-12.
      const BYTE n = BYTE(id - IDC_IO_DOUT);
      v20_->WriteChannelByte(n, BYTE(qvxmod::ShowBitValue(this, id)));
      CheckAccess();
      return TRUE;
    }
  }
  return CInOutDialog::OnCommand(wParam, lParam);
}

void CV20InOut::OnSlider(int id, UINT code) {
  // Unlike in the configuration dialog, each movement of the slider is written to the module at
  // once.
  if (id != IDC_IO_AOUT_SLIDER || code == TB_ENDTRACK) return;
  ShowOutput();
  WriteOutput();
}

// ---------------------------------------------------------------- the module's dialogs

CConfigDialog* CV20Module::NewConfigDialog() { return new CV20Config(slot, this); }

CInOutDialog* CV20Module::NewInOutDialog() {
  // The channels are opened before the dialog exists because SetUpChannels reads and writes
  // through them. One EndAccess covers the whole group, and on an error no dialog is made.
  OpenIoChannels();
  if (EndAccess() == 1) return nullptr;
  return new CV20InOut(slot, this);
}
