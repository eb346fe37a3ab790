// The lab board's four dialogs.
#include "qv2_dialogs.h"

#include <commctrl.h>

#include "board_io.h"
// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"
#include "qv2_ids.h"
#include "qvx_module/routines.h"

namespace qv2 {

namespace {

// The index of the volts item in the format combo boxes. The selected index is itself passed as
// the format to the conversion routines, so the order of the items matters.
constexpr int kFormatVolts = 2;
// The digital inputs' timer has to keep the id 1: OnCancelKillTimer, by which that dialog closes,
// stops timer 1 and no other.
constexpr UINT kDinTimer = 1, kAinTimer = 0;
constexpr UINT kDinPeriodMs = 500;

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

CString Number(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

// The text of a 12-bit value in a display format and range.
CString ValueText(int value, WORD format, WORD range) {
  // Zeroed, so the text is empty if the conversion writes nothing.
  char text[100] = {};
  ADValueToString(text, value, format, range, 12);
  return text;
}

int Selection(CWnd* dialog, int id) { return int(dialog->SendDlgItemMessage(id, CB_GETCURSEL, 0, 0)); }

// With no selection CB_GETCURSEL gives -1, which is no item to ask for data; the result is then 0,
// which is none of the range codes below.
DWORD_PTR SelectedData(CWnd* dialog, int id) {
  const int sel = Selection(dialog, id);
  return sel < 0 ? 0 : dialog->SendDlgItemMessage(id, CB_GETITEMDATA, WPARAM(sel), 0);
}

// A combo box with the items of a range list, their codes as item data, one selected.
struct RangeItem {
  const char* text;
  WORD code;
};
// The code is attached at the index CB_ADDSTRING returns, so it stays with its text even where a
// sorting combo box inserts the item elsewhere. `selected` is a position in the filled list, not a
// range code.
void FillRanges(CWnd* dialog, int id, const RangeItem* items, int count, int selected) {
  dialog->SendDlgItemMessage(id, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; ++i) {
    const int at = int(dialog->SendDlgItemMessage(id, CB_ADDSTRING, 0, LPARAM(items[i].text)));
    dialog->SendDlgItemMessage(id, CB_SETITEMDATA, WPARAM(at), LPARAM(items[i].code));
  }
  dialog->SendDlgItemMessage(id, CB_SETCURSEL, WPARAM(selected), 0);
}

// The order counts: CAoutDialog::OnInitDialog takes items 2 (code 101) and 3 (code 102) by
// position for the variants with one range, and the default is a position too.
const RangeItem kOutputRanges[] = {
    {"0 ... +5 V", 37}, {"0 ... +10 V", 38}, {"-5 ... +5 V", 101}, {"-10 ... +10 V", 102}, {"0 ... 20 mA", 129}};
constexpr int kOutputRangeDefault = 3;

const RangeItem kInputRanges[] = {
    {"-625 ... 0 mV", 66},    {"-1,25 ... 0 V", 67},          {"-2,5 ... 0 V", 68},     {"-5 ... 0 V", 69},
    {"-10 ... 0 V", 70},      {"0 ... 625 mV", 34},           {"0 ... 1,25 V", 35},     {"0 ... 2,5 V", 36},
    {"0 ... 5 V", 37},        {"0 ... 10 V", 38},             {"-312,5 .... 312,5 mV", 97}, {"-625 ... 625 mV", 98},
    {"-1,25 ... 1,25 V", 99}, {"-2,5 ... 2,5 V", 100},        {"-5 ... 5 V", 101},      {"-10 ... 10 V", 102}};
// Position 15 is code 102, the value OnInitDialog puts into range_ and opens the channels with;
// the three have to change together.
constexpr int kInputRangeDefault = 15;
constexpr RangeItem kInputBipolar5 = {"-5 ... +5 V", 101}, kInputBipolar10 = {"-10 ... +10 V", 102};

}  // namespace

// ---------------------------------------------------------------- digital outputs

BEGIN_MESSAGE_MAP(CDoutDialog, CDialog)
ON_CONTROL_RANGE(BN_CLICKED, IDC_DOUT0, IDC_DOUT0 + 7, OnBit)
ON_BN_CLICKED(IDC_DOUT_ENABLE, OnEnable)
ON_BN_CLICKED(IDC_EXIT, OnExit)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CDoutDialog::CDoutDialog() { Create(IDD_DOUT, nullptr); }

// Runs inside Create, and so inside the constructor: the output channels must be open before the
// dialog object is made. The control byte goes to 0 before the bits are cleared, and the boxes and
// texts are then set to match what was written.
BOOL CDoutDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  g_boardIo.WriteControlByte(0);
  for (WORD n = 0; n < 8; ++n) g_boardIo.WriteOutputBit(n, 0);
  g_boardIo.ShowErrors();
  SetDlgItemText(IDC_DOUT_ENABLE, LoadText(IDS_OUTPUTS_DISABLED));
  CheckDlgButton(IDC_DOUT_ENABLE, BST_UNCHECKED);
  for (int n = 0; n < 8; ++n) {
    CheckDlgButton(IDC_DOUT0 + n, BST_UNCHECKED);
    SetDlgItemText(IDC_DOUT0 + n, "0");
  }
  return TRUE;
}

// The control ids are consecutive, so the distance from IDC_DOUT0 is the output's index: IDC_DOUT0
// + 3 writes channel 3.
void CDoutDialog::OnBit(UINT id) {
  const bool on = IsDlgButtonChecked(int(id)) == BST_CHECKED;
  g_boardIo.WriteOutputBit(WORD(id - IDC_DOUT0), on ? 1 : 0);
  SetDlgItemText(int(id), on ? "1" : "0");
  g_boardIo.ShowErrors();
}

// Only the control byte changes; the eight bits keep the values last written, and their boxes stay
// as they are.
void CDoutDialog::OnEnable() {
  const bool on = IsDlgButtonChecked(IDC_DOUT_ENABLE) == BST_CHECKED;
  g_boardIo.WriteControlByte(on ? 1 : 0);
  SetDlgItemText(IDC_DOUT_ENABLE, LoadText(on ? IDS_OUTPUTS_ENABLED : IDS_OUTPUTS_DISABLED));
  g_boardIo.ShowErrors();
}

// The last call the window makes on its object. It deletes the object, so the dialog must be
// created with new, and no member may be touched after it.
void CDoutDialog::PostNcDestroy() {
  g_boardIo.CloseDigitalOutputs();
  g_boardIo.ShowErrors();
  g_dialogs.open[kDout] = 0;
  delete this;
}

// ---------------------------------------------------------------- digital inputs

BEGIN_MESSAGE_MAP(CDinDialog, CDialog)
ON_BN_CLICKED(IDC_DIN_READ, OnRead)
ON_BN_CLICKED(IDC_DIN_AUTO, OnAuto)
ON_BN_CLICKED(IDC_EXIT, OnExit)
ON_WM_TIMER()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CDinDialog::CDinDialog() { Create(IDD_DIN, nullptr); }

void CDinDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  for (int n = 0; n < 16; ++n) DDX_Text(pDX, IDC_DIN0 + n, bits_[n]);
}

// Returns true when an error was shown. The close is posted, not sent: closing destroys the window
// and deletes this object, while bits_ and the controls are still used below and by the caller.
bool CDinDialog::ReadAndShow() {
  g_boardIo.ReadDigitalInputs();
  const bool failed = g_boardIo.ShowErrors() == 1;
  if (failed) PostMessage(WM_CLOSE);
  for (int n = 0; n < 16; ++n) bits_[n] = Number(g_boardIo.dinBit[n]);
  UpdateData(FALSE);
  return failed;
}

void CDinDialog::OnRead() { ReadAndShow(); }

void CDinDialog::OnAuto() {
  // Stopped in both cases, so a tick of the box starts a full new period and clearing it needs
  // nothing more than the button back.
  KillTimer(kDinTimer);
  if (IsDlgButtonChecked(IDC_DIN_AUTO) == BST_CHECKED) {
    GetDlgItem(IDC_DIN_READ)->EnableWindow(FALSE);
    SetTimer(kDinTimer, kDinPeriodMs, nullptr);
  } else {
    GetDlgItem(IDC_DIN_READ)->EnableWindow(TRUE);
  }
}

// The timer stops while it reads, so reads never overlap; after a reported error the
// dialog closes and reads no more.
void CDinDialog::OnTimer(UINT_PTR id) {
  if (id != kDinTimer) return CDialog::OnTimer(id);
  KillTimer(kDinTimer);
  if (!ReadAndShow()) SetTimer(kDinTimer, kDinPeriodMs, nullptr);
}

// Cancel, the Exit button and the close box share one way out, which stops the timer before the
// window is destroyed.
void CDinDialog::OnCancel() { qvxmod::OnCancelKillTimer(this); }
void CDinDialog::OnExit() { qvxmod::OnCancelKillTimer(this); }
void CDinDialog::OnClose() { qvxmod::OnCancelKillTimer(this); }

// The channel is closed only here, after the window has gone, so a read from a handler still finds
// it open.
void CDinDialog::PostNcDestroy() {
  g_boardIo.CloseDigitalInputs();
  g_boardIo.ShowErrors();
  g_dialogs.open[kDin] = 0;
  delete this;
}

// ---------------------------------------------------------------- analog outputs

BEGIN_MESSAGE_MAP(CAoutDialog, CDialog)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CAoutDialog::CAoutDialog() { Create(IDD_AOUT, nullptr); }

int CAoutDialog::Position(int n) { return int(SendDlgItemMessage(IDC_AOUT_SLIDER0 + n, TBM_GETPOS, 0, 0)); }

// TBM_SETPOS sends no WM_HSCROLL, so moving the slider from code does not write to the board.
void CAoutDialog::SetPosition(int n, int position) {
  SendDlgItemMessage(IDC_AOUT_SLIDER0 + n, TBM_SETPOS, TRUE, LPARAM(position));
}

// Only the second message redraws, so the slider is painted once with both limits in place. A
// trackbar keeps its position within the limits, so they must be set before a position that needs
// them.
void CAoutDialog::SetSliderRange(int n, int low, int high) {
  SendDlgItemMessage(IDC_AOUT_SLIDER0 + n, TBM_SETRANGEMIN, FALSE, LPARAM(low));
  SendDlgItemMessage(IDC_AOUT_SLIDER0 + n, TBM_SETRANGEMAX, TRUE, LPARAM(high));
}

WORD CAoutDialog::RangeCode(int n) { return WORD(SelectedData(this, IDC_AOUT_RANGE0 + n)); }

// Runs inside Create, so both output channels must already be open for their values to be read.
// The range comes before the position, as a trackbar's initial 0 to 100 would cut off a value such
// as 2047.
BOOL CAoutDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  g_dialogs.open[kAout] = 1;
  const BYTE variant = g_boardIo.variant;
  for (int n = 0; n < 2; ++n) {
    SetSliderRange(n, -2048, 2047);
    // These variants have one fixed range each: variant 1 gets item 2, -5 to +5 V, and variant 2
    // item 3, -10 to +10 V. Their correction box is hidden but still gets its selection below,
    // because Reopen reads it.
    if (variant == 1 || variant == 2) {
      FillRanges(this, IDC_AOUT_RANGE0 + n, &kOutputRanges[variant == 1 ? 2 : 3], 1, 0);
      GetDlgItem(IDC_AOUT_CORRECTION0 + n)->ShowWindow(SW_HIDE);
      GetDlgItem(IDC_AOUT_CORRECTION_LABEL0 + n)->ShowWindow(SW_HIDE);
    } else {
      FillRanges(this, IDC_AOUT_RANGE0 + n, kOutputRanges, 5, kOutputRangeDefault);
    }
    // The value edits hold what the conversion's buffer of 100 bytes takes.
    SendDlgItemMessage(IDC_AOUT_VALUE0 + n, EM_LIMITTEXT, 99, 0);
  }
  for (int n = 0; n < 2; ++n) {
    // Format and position are set before FormatValue, which builds the text from them.
    SendDlgItemMessage(IDC_AOUT_FORMAT0 + n, CB_SETCURSEL, kFormatVolts, 0);
    SetPosition(n, g_boardIo.ReadAnalogOutput(WORD(n)));
    SendDlgItemMessage(IDC_AOUT_CORRECTION0 + n, CB_SETCURSEL, 1, 0);  // "Off"
    FormatValue(n);
  }
  g_boardIo.ShowErrors();
  return TRUE;
}

// The slider's position is the value, and the edit only displays it. Setting the text of a
// single-line edit raises EN_CHANGE, so OnCommand converts the text back and sets the slider from
// it; this ends there, since SetPosition notifies nobody.
void CAoutDialog::FormatValue(int n) {
  SetDlgItemText(IDC_AOUT_VALUE0 + n,
                 ValueText(Position(n), WORD(Selection(this, IDC_AOUT_FORMAT0 + n)), RangeCode(n)));
}

// A range or correction applies only to a newly opened channel, so the output is closed and opened
// again. The value is then read through the new channel, written back through it and shown. It is
// a raw count and is not converted between ranges: if 2047 is read after a change from -10 ... +10
// V to 0 ... +10 V, the slider goes from the top of its travel to the middle.
void CAoutDialog::Reopen(int n) {
  const WORD flags = Selection(this, IDC_AOUT_CORRECTION0 + n) == 1 ? kUncorrected : kCorrected;
  const WORD range = RangeCode(n);
  // Codes 101 and 102 are the ranges with both signs; the others start at 0. Either way the slider
  // has the 4096 steps of a 12-bit value.
  if (range == 101 || range == 102)
    SetSliderRange(n, -2048, 2047);
  else
    SetSliderRange(n, 0, 4095);
  g_boardIo.CloseAnalogOutput(WORD(n));
  g_boardIo.OpenAnalogOutput(WORD(n), range, flags);
  const SHORT v = g_boardIo.ReadAnalogOutput(WORD(n));
  g_boardIo.WriteAnalogOutput(WORD(n), v);
  SetPosition(n, v);
  FormatValue(n);
  g_boardIo.ShowErrors();
}

// Both outputs are written whichever one changed. The close is posted because the calling handler
// is still running on this object, which closing deletes.
void CAoutDialog::WriteOutputs() {
  g_boardIo.WriteAnalogOutput(0, SHORT(Position(0)));
  g_boardIo.WriteAnalogOutput(1, SHORT(Position(1)));
  if (g_boardIo.ShowErrors() == 1) PostMessage(WM_CLOSE);
}

BOOL CAoutDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  // Notifications of an edit while the dialog's controls are going have nothing to act on.
  if (!GetDlgItem(IDC_AOUT_SLIDER0) || !GetDlgItem(IDC_AOUT_SLIDER0 + 1)) return CDialog::OnCommand(wParam, lParam);
  for (int n = 0; n < 2; ++n) {
    if ((id == IDC_AOUT_RANGE0 + n || id == IDC_AOUT_CORRECTION0 + n) && code == CBN_SELCHANGE) {
      Reopen(n);
      return TRUE;
    }
    if (id == IDC_AOUT_FORMAT0 + n && code == CBN_SELCHANGE) {
      FormatValue(n);
      return TRUE;
    }
    // Typing moves the slider only. The text is not reformatted, which would change it under the
    // caret, and nothing is written to the board yet.
    if (id == IDC_AOUT_VALUE0 + n && code == EN_CHANGE) {
      CString text;
      GetDlgItemText(id, text);
      SetPosition(n, StringToDAValue(text, WORD(Selection(this, IDC_AOUT_FORMAT0 + n)), RangeCode(n), 12));
      return TRUE;
    }
    // Leaving the edit, or reaching its limit of 99 characters, replaces the typed text by the one
    // for the slider's position, then writes the outputs. An entry beyond the range thus shows the
    // value the slider could take.
    if (id == IDC_AOUT_VALUE0 + n && (code == EN_KILLFOCUS || code == EN_MAXTEXT)) {
      FormatValue(n);
      WriteOutputs();
      return TRUE;
    }
  }
  if (id == IDC_AOUT_SET && code == BN_CLICKED) {
    WriteOutputs();
    return TRUE;
  }
  if (id == IDC_EXIT && code == BN_CLICKED) {
    // Destroying the window deletes this object through PostNcDestroy, so the handler returns
    // without using a member.
    DestroyWindow();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CAoutDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // A trackbar passes its window handle in lParam; it is 0 for the window's own scroll bar, which
  // goes to the base class. The slider has already moved when the message comes, so FormatValue
  // sees the new position.
  const int id = message == WM_HSCROLL && lParam ? ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) : 0;
  if (id != IDC_AOUT_SLIDER0 && id != IDC_AOUT_SLIDER0 + 1) return CDialog::OnWndMsg(message, wParam, lParam, result);
  FormatValue(id - IDC_AOUT_SLIDER0);
  WriteOutputs();
  if (result) *result = 0;
  return TRUE;
}

void CAoutDialog::PostNcDestroy() {
  g_boardIo.CloseAnalogOutput(0);
  g_boardIo.CloseAnalogOutput(1);
  g_boardIo.ShowErrors();
  g_dialogs.open[kAout] = 0;
  delete this;
}

// ---------------------------------------------------------------- analog inputs

BEGIN_MESSAGE_MAP(CAinDialog, CDialog)
ON_BN_CLICKED(IDC_AIN_EXIT, OnExit)
ON_WM_TIMER()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CAinDialog::CAinDialog() { Create(IDD_AIN, nullptr); }

// The range check follows the exchange of its own field, as MFC requires. On a bad number it shows
// a message and makes UpdateData return FALSE, but DDX_Text has by then stored the number in
// period_.
void CAinDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_AIN_PERIOD, period_);
  DDV_MinMaxUInt(pDX, period_, 1, 65535);
}

// The check box for differential mode is not part of the row, so it stays usable when the row is
// hidden.
void CAinDialog::ShowRow(int n, bool show) {
  for (int id : {AinLabel(n), AinValue(n), AinFormat(n), AinRange(n)}) GetDlgItem(id)->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

BOOL CAinDialog::OnInitDialog() {
  // Set ahead of the base call, whose data exchange copies it into the edit.
  period_ = 1000;
  CDialog::OnInitDialog();  // shows the period
  g_dialogs.open[kAin] = 1;
  const BYTE variant = g_boardIo.variant;
  for (int n = 0; n < 16; ++n) {
    // Variant 1 has eight inputs, all differential: their boxes are ticked and locked, and rows 8
    // to 15 are hidden.
    if (variant == 1) {
      if (n < 8) {
        CheckDlgButton(AinDifferential(n), BST_CHECKED);
        GetDlgItem(AinDifferential(n))->EnableWindow(FALSE);
        FillRanges(this, AinRange(n), &kInputBipolar5, 1, 0);
      } else {
        ShowRow(n, false);
      }
    } else if (variant == 2) {
      FillRanges(this, AinRange(n), &kInputBipolar10, 1, 0);
    } else {
      FillRanges(this, AinRange(n), kInputRanges, 16, kInputRangeDefault);
    }
    // The code of the range selected just above. range_, format_ and mode_ hold the settings that
    // ReadInputs uses, so they must follow each change of the controls.
    range_[n] = variant == 1 ? 101 : 102;
    SendDlgItemMessage(AinFormat(n), CB_ADDSTRING, 0, LPARAM("V"));
    // Selecting index 2 counts on two items being in the list before the added "V".
    SendDlgItemMessage(AinFormat(n), CB_SETCURSEL, kFormatVolts, 0);
    format_[n] = kFormatVolts;
  }
  // OpenAnalogInput closes a handle that is not 0, so values left from an earlier dialog are
  // cleared before the first opening.
  for (DWORD& h : g_boardIo.ainSingle) h = 0;
  for (DWORD& h : g_boardIo.ainDiff) h = 0;
  if (variant == 1) {
    for (WORD n = 0; n < 8; ++n) {
      mode_[n] = kDifferential;
      g_boardIo.OpenAnalogInput(n, 101, kDifferential);
    }
  } else {
    for (WORD n = 0; n < 16; ++n) {
      mode_[n] = kSingleEnded;
      g_boardIo.OpenAnalogInput(n, 102, kSingleEnded);
    }
  }
  // Posted, because Create is still running in the constructor and a direct close would delete the
  // object under it.
  if (g_boardIo.ShowErrors() == 1) PostMessage(WM_CLOSE);
  return TRUE;
}

// A differential input k also stands for row k + 8, which is then hidden and not read. With
// mode_[2] differential, input 2 is read as a pair and input 10 is skipped, while the others are
// read singly.
void CAinDialog::ReadInputs() {
  auto read = [this](int n) {
    const SHORT value = g_boardIo.ReadAnalogInput(WORD(n), mode_[n]);
    SetDlgItemText(AinValue(n), ValueText(value, format_[n], range_[n]));
  };
  if (g_boardIo.variant == 1) {
    for (int n = 0; n < 8; ++n) read(n);
    return;
  }
  for (int n = 0; n < 8; ++n) read(n);
  for (int k = 0; k < 8; ++k)
    if (mode_[k] == kSingleEnded) read(k + 8);
}

// The period of a checked box comes from its edit; a number outside 1 to 65535 has had the
// exchange's message, and reading stays manual with the last valid period.
void CAinDialog::OnAuto() {
  // Kept because a rejected number overwrites period_: an entry of 70000 would otherwise remain
  // there and be used by the next OnTimer.
  const DWORD valid = period_;
  const bool checked = IsDlgButtonChecked(IDC_AIN_AUTO) == BST_CHECKED;
  if (!UpdateData(TRUE)) {
    // With the box cleared, a bad number does not matter: the last valid period is restored and
    // the code below stops the timer as usual.
    period_ = valid;
    if (checked) {
      CheckDlgButton(IDC_AIN_AUTO, BST_UNCHECKED);
      GetDlgItem(IDC_AIN_READ)->EnableWindow(TRUE);
      KillTimer(kAinTimer);
      return;
    }
  }
  if (checked) {
    GetDlgItem(IDC_AIN_READ)->EnableWindow(FALSE);
    SetTimer(kAinTimer, period_, nullptr);
  } else {
    GetDlgItem(IDC_AIN_READ)->EnableWindow(TRUE);
    KillTimer(kAinTimer);
  }
}

BOOL CAinDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id == IDC_AIN_READ && code == BN_CLICKED) {
    ReadInputs();
    if (g_boardIo.ShowErrors() == 1) PostMessage(WM_CLOSE);
    return TRUE;
  }
  if (id == IDC_AIN_AUTO && code == BN_CLICKED) {
    OnAuto();
    return TRUE;
  }
  for (int k = 0; k < 8; ++k)
    if (id == AinDifferential(k) && code == BN_CLICKED) {
      // The input keeps its range and changes its mode. Ticking box 3 hides row 11 and opens
      // differential input 3; the single-ended channels 3 and 11 stay open, so row 11 can be read
      // again as soon as the box is cleared.
      const bool differential = IsDlgButtonChecked(id) == BST_CHECKED;
      mode_[k] = differential ? kDifferential : kSingleEnded;
      ShowRow(k + 8, !differential);
      g_boardIo.OpenAnalogInput(WORD(k), range_[k], mode_[k]);
      g_boardIo.ShowErrors();
      return TRUE;
    }
  for (int n = 0; n < 16; ++n) {
    if (id == AinRange(n) && code == CBN_SELCHANGE) {
      range_[n] = WORD(SelectedData(this, id));
      // For inputs 8 to 15 the mode is the single-ended one from OnInitDialog, as the check boxes
      // change only the first eight.
      g_boardIo.OpenAnalogInput(WORD(n), range_[n], mode_[n]);
      g_boardIo.ShowErrors();
      return TRUE;
    }
    if (id == AinFormat(n) && code == CBN_SELCHANGE) {
      // The formats are only noted here; the values shown change with the next read.
      for (int m = 0; m < 16; ++m) format_[m] = WORD(Selection(this, AinFormat(m)));
      return TRUE;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CAinDialog::OnTimer(UINT_PTR id) {
  if (id != kAinTimer) return CDialog::OnTimer(id);
  // Stopped during the read and while an error box is open, so no tick comes in between. The next
  // period counts from the end of the read, and after an error the timer stays off until the
  // posted close arrives.
  KillTimer(kAinTimer);
  ReadInputs();
  if (g_boardIo.ShowErrors() == 1)
    PostMessage(WM_CLOSE);
  else
    SetTimer(kAinTimer, period_, nullptr);
}

void CAinDialog::OnExit() {
  KillTimer(kAinTimer);
  DestroyWindow();
}

// Both handle tables are closed, whatever modes were used, before the registry marks the dialog as
// closed and the object deletes itself.
void CAinDialog::PostNcDestroy() {
  g_boardIo.CloseAnalogInputs();
  g_dialogs.open[kAin] = 0;
  delete this;
}

}  // namespace qv2
