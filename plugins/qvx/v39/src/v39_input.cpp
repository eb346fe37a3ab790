// A_V39's input dialog: the 16 inputs in their ranges, single-ended or as differential
// pairs, shown by the link type of their group.
#include "qvx_module/plugin_app.h"
#include "v39_dialogs.h"

using namespace v39;

namespace {

// Shows the inputs' readings and lets the user choose range, display and pairing for each. Setting
// up gives every input default values, lets the link type of its group override them, and then
// opens the channels. Reading uses the same range and pairing fields to find the open channel, so
// a handler that changes either one must open the new combination as well. The fields live in the
// module, and the display mode affects only how a reading is formatted. These two values are
// positions in the mode box.
constexpr BYTE kDisplayDec = 0, kDisplayPhysical = 2;
constexpr BYTE kStartRange = 15;
// Range 2 ends at 2,5 V; times the current links' factor of 8 that is 20 mA.
constexpr BYTE kCurrentRangeIndex = 2;

// The inputs of a group in dialog order: left column (0 to 3 or 4 to 7), then right.
void GroupInputs(int group, int out[8]) {
  // Group B gives 4, 5, 6, 7, 12, 13, 14, 15. SetUpGroup counts on out[k + 4] being the
  // differential partner of out[k].
  const int base = group == kGroupA ? 0 : 4;
  for (int k = 0; k < 4; ++k) {
    out[k] = base + k;
    out[k + 4] = base + k + 8;
  }
}

}  // namespace

void CV39Input::ShowRow(int input, bool show) {
  // Control ids lie in blocks of 16 per kind, so id + input finds the row's control.
  for (int id : {IDC_IN_LABEL, IDC_IN_VALUE, IDC_IN_MODE, IDC_IN_RANGE})
    if (CWnd* c = GetDlgItem(id + input)) c->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CV39Input::SetUpGroup(int group) {
  const BYTE code = group == kGroupA ? v39_->linkA : v39_->linkB;
  int inputs[8];
  GroupInputs(group, inputs);
  auto range = [&](int n) { return GetDlgItem(IDC_IN_RANGE + n); };
  auto mode = [&](int n) { return GetDlgItem(IDC_IN_MODE + n); };
  auto fillRanges = [&](int column) {
    for (int n : inputs)
      for (int r = 0; r < kRanges; ++r) range(n)->SendMessage(CB_ADDSTRING, 0, LPARAM(InputRangeText(column, r)));
  };
  const char* unit = nullptr;
  switch (code) {
    case 1: case 2: case 3: case 13: case 14: case 10: case 15:
      fillRanges(RangeColumn(code));
      unit = "V";
      break;
    case 11:
      for (int n : inputs) v39_->displayMode[n] = kDisplayDec;
      fillRanges(0);
      for (int n : inputs) mode(n)->SendMessage(CB_SETCURSEL, kDisplayDec);
      break;
    default: break;
  }
  // The unit is appended behind "Dec" and "Hex" and so becomes item 2, the physical display.
  if (unit)
    for (int n : inputs) mode(n)->SendMessage(CB_ADDSTRING, 0, LPARAM(unit));
  for (int n : inputs) range(n)->SendMessage(CB_SETCURSEL, kStartRange);
  if (IsCurrentLink(code)) {
    for (int n : inputs) {
      range(n)->SendMessage(CB_ADDSTRING, 0, LPARAM(kCurrentRange));
      // Item 0 stands for the current range here although the range index is 2. The box is
      // disabled below, so OnCommand cannot take the 0 for a range.
      range(n)->SendMessage(CB_SETCURSEL, 0);
      mode(n)->SendMessage(CB_ADDSTRING, 0, LPARAM("mA"));
    }
  }
  if (code == 8) {  // four differential current inputs
    for (int k = 0; k < 4; ++k) {
      const int n = inputs[k];
      range(n)->EnableWindow(FALSE);
      CheckDlgButton(IDC_IN_DIFFERENTIAL + n, BST_CHECKED);
      GetDlgItem(IDC_IN_DIFFERENTIAL + n)->EnableWindow(FALSE);
      // Inputs k + 4 in the list are the second halves of the pairs and have no reading of their
      // own.
      ShowRow(inputs[k + 4], false);
      v39_->rangeIndex[n] = kCurrentRangeIndex;
      v39_->differential[n] = 1;
    }
  } else if (code == 9) {  // eight single-ended current inputs
    for (int n : inputs) {
      range(n)->EnableWindow(FALSE);
      v39_->rangeIndex[n] = kCurrentRangeIndex;
    }
    for (int k = 0; k < 4; ++k) {
      CheckDlgButton(IDC_IN_DIFFERENTIAL + inputs[k], BST_UNCHECKED);
      GetDlgItem(IDC_IN_DIFFERENTIAL + inputs[k])->EnableWindow(FALSE);
    }
  }
  for (int n : inputs) mode(n)->SendMessage(CB_SETCURSEL, kDisplayPhysical);
}

void CV39Input::SetUpChannels() {
  for (int n = 0; n < kInputs; ++n) {
    // Defaults come first, because SetUpGroup overwrites them for current links and the channels
    // are opened from the result.
    v39_->rangeIndex[n] = kStartRange;
    v39_->differential[n] = 0;
    v39_->displayMode[n] = kDisplayPhysical;
  }
  SetUpGroup(kGroupA);
  SetUpGroup(kGroupB);
  for (int n = 0; n < kInputs; ++n) v39_->OpenChannel(BYTE(n), v39_->rangeIndex[n], v39_->differential[n]);
  CheckAccess();
}

void CV39Input::CheckAccess() {
  // Posted rather than closed at once, so that the running handler or set-up finishes first.
  if (module_->EndAccess() == 1) PostMessage(WM_CLOSE);
}

void CV39Input::ReadAll() {
  for (int n = 0; n < kInputs; ++n) {
    // With pair 2 differential, input 10 is skipped, since its terminal is already part of AIN-2's
    // reading.
    if (n >= 8 && v39_->differential[n - 8]) continue;  // read with its partner
    const short raw = v39_->ReadInput(BYTE(n), v39_->rangeIndex[n], v39_->differential[n]);
    SetDlgItemText(IDC_IN_VALUE + n, v39_->FormatValue(BYTE(n), raw));
  }
}

void CV39Input::TearDownChannels() {
  v39_->CloseAllChannels();
  module_->EndAccess();
}

BOOL CV39Input::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == CBN_SELCHANGE && id >= IDC_IN_RANGE && id < IDC_IN_RANGE + kInputs) {
    const int n = id - IDC_IN_RANGE;
    const int item = int(SendDlgItemMessage(id, CB_GETCURSEL));
    if (item >= 0 && item < kRanges) v39_->rangeIndex[n] = BYTE(item);
    // ReadInput only looks up handles, so the new range needs its channel before the next ReadAll.
    // The old range's channel stays open for a later return.
    v39_->OpenChannel(BYTE(n), v39_->rangeIndex[n], v39_->differential[n]);
    CheckAccess();
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id >= IDC_IN_MODE && id < IDC_IN_MODE + kInputs) {
    const int item = int(SendDlgItemMessage(id, CB_GETCURSEL));
    if (item >= 0) v39_->displayMode[id - IDC_IN_MODE] = BYTE(item);
    return TRUE;
  }
  if (code == BN_CLICKED && id >= IDC_IN_DIFFERENTIAL && id < IDC_IN_DIFFERENTIAL + 8) {
    const int n = id - IDC_IN_DIFFERENTIAL;
    v39_->differential[n] = IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0;
    // The partner's row disappears while the pair is differential and comes back with it
    // single-ended.
    ShowRow(n + 8, !v39_->differential[n]);
    v39_->OpenChannel(BYTE(n), v39_->rangeIndex[n], v39_->differential[n]);
    CheckAccess();
    return TRUE;
  }
  return CInOutDialog::OnCommand(wParam, lParam);
}
