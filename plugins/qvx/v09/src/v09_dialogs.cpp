// The V-09's configuration and output dialogs.
#include "v09_dialogs.h"

#include <commctrl.h>

#include "qvx_module/bit_button.h"
#include "qvx_module/calibration.h"
#include "qvx_module/plugin_app.h"
#include "v09_ids.h"

using namespace v09;

namespace {

// The range codes each kind of version offers, in the order of its range list.
constexpr WORD kURanges[] = {0x60F4, 0x6014, 0x6044};
constexpr WORD kIRanges[] = {0x0089};
// Every code in these tables has to be one that FindRange knows, because FillRangeList uses the
// entry it finds without a check. PickRange takes the list's entry number as the index here, so
// list and table must keep the same order.
constexpr WORD kUiRanges[] = {0x0089, 0x6086, 0x6884, 0x6214, 0x6046, 0x6244, 0x6248};

struct RangeList {
  const WORD* codes;
  int count;
};
// Versions 3 to 5 offer the same ranges as 0 to 2 but have four outputs. An unknown version gets a
// count of 0, so loops over the result do nothing.
RangeList RangesOf(int version) {
  switch (version) {
    case 0: case 3: return {kURanges, 3};
    case 1: case 4: return {kIRanges, 1};
    case 2: case 5: return {kUiRanges, 7};
    default: return {nullptr, 0};
  }
}

// The unit entry of a format list: by the version, and by the range in a "Ui" version.
const char* UnitEntry(int version, WORD range) {
  switch (version) {
    case 0: case 3: return "V";
    case 1: case 4: return "mA";
    case 2: case 5: return Unit(range);
    default: return "V/mA";
  }
}

// The output whose control of `ids` has `id`, or -1.
int OutputOf(const int (&ids)[kOutputs], int id) {
  for (int n = 0; n < kOutputs; ++n)
    if (ids[n] == id) return n;
  return -1;
}

// A value field's text as a code of its output's range, in the format its list shows.
short FieldCode(CWnd* dialog, int field, int format, WORD range, bool offsetBinary) {
  CString text;
  dialog->GetDlgItemText(field, text);
  // The selected entry's number is itself the mode, so the list must keep the order of the mode
  // values, with the unit at kPhysical.
  const int mode = int(dialog->SendDlgItemMessage(format, CB_GETCURSEL, 0, 0));
  return CodeFromText(range, mode, text, offsetBinary);
}
// The text of a slider's code in the format its output's list shows.
CString SliderText(CWnd* dialog, int slider, int format, WORD range, bool offsetBinary) {
  const int mode = int(dialog->SendDlgItemMessage(format, CB_GETCURSEL, 0, 0));
  const short code = short(dialog->SendDlgItemMessage(slider, TBM_GETPOS, 0, 0));
  return TextFromCode(range, mode, code, offsetBinary);
}

const qvxmod::OutputWizard kWizard = {
    .start = IDD_CAL_START,
    .select = IDD_CAL_SELECT,
    .reference1 = IDD_CAL_REFERENCE1,
    .true1 = IDD_CAL_TRUE1,
    .reference2 = IDD_CAL_REFERENCE2,
    .true2 = IDD_CAL_TRUE2,
    .result = IDD_CAL_RESULT,
    .instruction = IDC_CAL_INSTRUCTION,
    .outputList = IDC_CAL_OUTPUT,
    .prompt = IDC_CAL_PROMPT,
    .rangeText = IDC_CAL_RANGE_TEXT,
    .value = {IDC_CAL_REFERENCE1, IDC_CAL_TRUE1, IDC_CAL_REFERENCE2, IDC_CAL_TRUE2},
    .resultText = IDC_CAL_RESULT,
    .factors = IDC_CAL_FACTORS,
    .instructionString = IDS_CAL_INSTRUCTION,
    .promptStrings = {IDS_CAL_REFERENCE1, IDS_CAL_TRUE1, IDS_CAL_REFERENCE2, IDS_CAL_TRUE2},
    .successString = IDS_CAL_SUCCESS,
    .failureString = IDS_CAL_ERROR,
};

}  // namespace

// ---------------------------------------------------------------- configuration

CV09Config::CV09Config(BYTE slot, CV09Module* module) : CConfigDialog(IDD_V09_CONFIG, slot, module), v09_(module) {}

void CV09Config::FillControls() {
  CV09Module& m = *v09_;
  if (m.version < kVersions) {
    SendDlgItemMessage(IDC_CFG_VERSION, CB_SETCURSEL, m.version, 0);
  } else {
    // FillControls can run more than once on the same list. Once the extra entry is there the
    // count is above kVersions, so it is not added twice.
    if (SendDlgItemMessage(IDC_CFG_VERSION, CB_GETCOUNT, 0, 0) <= kVersions)
      SendDlgItemMessage(IDC_CFG_VERSION, CB_ADDSTRING, 0, LPARAM("unknown"));
    SendDlgItemMessage(IDC_CFG_VERSION, CB_SETCURSEL, kVersions, 0);
  }
  const BOOL upper = m.version >= 3;  // four outputs, or unknown
  for (int n = 2; n < kOutputs; ++n)
    for (int id : {IDC_CFG_RANGE + n, kConfigValue[n], kFormat[n], kSlider[n]})
      if (CWnd* w = GetDlgItem(id)) w->EnableWindow(upper);

  qvxmod::SetBitValue(this, IDC_CFG_DOUT, m.doutResetValue ? 1 : 0);
  for (int j = 0; j < 4; ++j) CheckDlgButton(IDC_CFG_SUPPLY + j, m.supplyJumper[j] ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_CFG_DCDC, m.dcdcConverter ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_CFG_DCDC_B5, m.dcdcJumperB5 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_CFG_DCDC_B6, m.dcdcJumperB6 ? BST_CHECKED : BST_UNCHECKED);
  for (int n = 0; n < kOutputs; ++n) {
    CheckDlgButton(ComponentId(n, kDaConverter), m.components[n][0] ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(ComponentId(n, kJumper), m.components[n][1] ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(ComponentId(n, kResistors), m.components[n][2] ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(ComponentId(n, kJumperPair), m.components[n][3] ? BST_CHECKED : BST_UNCHECKED);
    // Values 0 and 1 are their own entries, 3 is entry 2, and 2 has no entry, so -1 clears the
    // selection.
    const int amplifier = m.amplifier[n] == 3 ? 2 : m.amplifier[n] == 2 ? -1 : m.amplifier[n];
    SendDlgItemMessage(ComponentId(n, kAmplifier), CB_SETCURSEL, WPARAM(amplifier), 0);
  }

  // The range lists come first because FillRangeList replaces the unit entry of the format list.
  // Deleting a selected entry leaves a list without a selection, so kPhysical is selected
  // afterwards.
  for (int n = 0; n < kOutputs; ++n) FillRangeList(n);
  for (int n = 0; n < kOutputs; ++n) {
    SendDlgItemMessage(kFormat[n], CB_SETCURSEL, kPhysical, 0);
    SendDlgItemMessage(kSlider[n], TBM_SETRANGEMIN, FALSE, 0);
    // The reset value is an offset binary code, so the slider runs from 0 to 4095 whatever the
    // range is. The span is set before the position because a trackbar limits a position to its
    // current span.
    SendDlgItemMessage(kSlider[n], TBM_SETRANGEMAX, TRUE, 4095);
    SendDlgItemMessage(kSlider[n], TBM_SETPOS, TRUE, m.resetValue[n]);
    SetFieldText(kConfigValue[n], TextFromCode(m.range[n], kPhysical, short(m.resetValue[n]), true));
  }
}

void CV09Config::FillRangeList(int n) {
  const CV09Module& m = *v09_;
  const int list = IDC_CFG_RANGE + n;
  SendDlgItemMessage(list, CB_RESETCONTENT, 0, 0);
  const RangeList ranges = RangesOf(m.version);
  for (int i = 0; i < ranges.count; ++i) {
    SendDlgItemMessage(list, CB_ADDSTRING, 0, LPARAM(FindRange(ranges.codes[i])->listText));
    // A version with one range shows it selected even if the EEPROM holds another code, and
    // range[n] keeps that code. With several ranges, an unlisted code leaves the list without a
    // selection.
    if (ranges.codes[i] == m.range[n] || ranges.count == 1) SendDlgItemMessage(list, CB_SETCURSEL, WPARAM(i), 0);
  }
  SendDlgItemMessage(kFormat[n], CB_DELETESTRING, kPhysical, 0);
  SendDlgItemMessage(kFormat[n], CB_INSERTSTRING, kPhysical, LPARAM(UnitEntry(m.version, m.range[n])));
}

void CV09Config::PickVersion(int entry) {
  if (entry < 0 || entry >= kVersions) return;
  const Version& v = kVersionTable[entry];
  // The pick goes into the plug-in's copy of the EEPROM words and is then decoded, so version,
  // supply jumpers and ranges follow from the same words. Nothing is written to the module here.
  WORD* image = v09_->image;
  image[2] = v.word2;
  image[3] = v.word3;
  image[4] = v.word4;
  image[5] = v.supplyDefault;
  for (int n = 0; n < kOutputs; ++n) image[6 + n] = v.rangeDefault;
  v09_->DecodeEeprom();  // unsaved edits give way to the image's values
  Fill();
}

void CV09Config::PickRange(int n) {
  const int entry = int(SendDlgItemMessage(IDC_CFG_RANGE + n, CB_GETCURSEL, 0, 0));
  const int version = v09_->version;
  // Versions 1 and 4 have a single range and an unknown version has none, so for them range[n]
  // stays as it was. The reset code is not converted in any case: after a change of range the same
  // code stands for another voltage or current.
  if (version == 0 || version == 3 || version == 2 || version == 5) {
    const RangeList ranges = RangesOf(version);
    if (entry >= 0 && entry < ranges.count) v09_->range[n] = ranges.codes[entry];
  }
  Fill();
  Hint(IDS_HINT_RANGE + UINT(n));
}

void CV09Config::ShowValue(int n) {
  SetFieldText(kConfigValue[n], SliderText(this, kSlider[n], kFormat[n], v09_->range[n], true));
}

void CV09Config::Hint(UINT id) {
  CString text;
  text.LoadString(id);
  ::MessageBoxA(m_hWnd, text, "", MB_OK | MB_ICONINFORMATION);
}

BOOL CV09Config::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  CV09Module& m = *v09_;
  if (code == CBN_SELCHANGE) {
    if (id == IDC_CFG_VERSION) return PickVersion(int(SendDlgItemMessage(id, CB_GETCURSEL, 0, 0))), TRUE;
    if (id >= IDC_CFG_RANGE && id < IDC_CFG_RANGE + kOutputs) return PickRange(id - IDC_CFG_RANGE), TRUE;
    if (const int n = OutputOf(kFormat, id); n >= 0) return ShowValue(n), TRUE;
  }
  if (const int n = OutputOf(kConfigValue, id); n >= 0) {
    // A text that the program sets, as ShowValue does, must not feed back into the slider. While
    // the user types, reset value and slider follow but the text is left alone; it is rewritten
    // from the slider when the field loses the focus.
    if (code == EN_CHANGE && UserEdit()) {
      const short value = FieldCode(this, id, kFormat[n], m.range[n], true);
      m.resetValue[n] = WORD(value);
      SendDlgItemMessage(kSlider[n], TBM_SETPOS, TRUE, value);
    } else if (code == EN_KILLFOCUS) {
      ShowValue(n);
    }
    return TRUE;
  }
  if (code == BN_CLICKED) {
    if (id == IDC_CFG_RESET_INIT) return m.resetInit = IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0, TRUE;
    if (id == IDC_CFG_DOUT) return m.doutResetValue = qvxmod::ShowBitValue(this, id), TRUE;
    if (id >= IDC_CFG_SUPPLY && id < IDC_CFG_SUPPLY + 4) {
      m.supplyJumper[id - IDC_CFG_SUPPLY] = IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0;
      Hint(IDS_HINT_SUPPLY + UINT(id - IDC_CFG_SUPPLY));
      return TRUE;
    }
  }
  return CConfigDialog::OnCommand(wParam, lParam);
}

void CV09Config::OnSlider(int id, UINT code) {
  const int n = OutputOf(kSlider, id);
  if (n < 0 || code == TB_ENDTRACK) return;
  v09_->resetValue[n] = WORD(SendDlgItemMessage(kSlider[n], TBM_GETPOS, 0, 0));
  ShowValue(n);
}

void CV09Config::OnCalibration() { qvxmod::RunOutputCalibration(this, v09_, kWizard); }

// ---------------------------------------------------------------- output

CV09Output::CV09Output(BYTE slot, CV09Module* module) : CInOutDialog(IDD_V09_OUTPUT, slot, module), v09_(module) {}

// An unknown version counts as above 2 and shows all four outputs. Which outputs are read and
// written is decided by FourOutputs instead.
bool CV09Output::Shown(int n) const { return n < 2 || v09_->version > 2; }

void CV09Output::SetUpChannels() {
  CV09Module& m = *v09_;
  qvxmod::SetBitValue(this, IDC_OUT_DOUT, m.doutResetValue ? 1 : 0);
  for (int n = 0; n < kOutputs; ++n) {
    const Range* r = FindRange(m.range[n]);  // an unknown range: the span 0 to 0
    // These sliders work in the range's own codes, unlike the 0 to 4095 of the configuration
    // dialog. The span must be in place before the held codes are set below, since the trackbar
    // limits them to it.
    SendDlgItemMessage(kSlider[n], TBM_SETRANGEMIN, FALSE, r ? r->min : 0);
    SendDlgItemMessage(kSlider[n], TBM_SETRANGEMAX, TRUE, r ? r->max : 0);
  }
  for (int n = 0; n < kOutputs; ++n) {
    if (!Shown(n)) {
      for (int id : {kFormat[n], kOutputValue[n], kSlider[n], kOutputGroup[n]})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
    } else if (m.version < kVersions) {
      SendDlgItemMessage(kFormat[n], CB_DELETESTRING, kPhysical, 0);
      SendDlgItemMessage(kFormat[n], CB_INSERTSTRING, kPhysical, LPARAM(UnitEntry(m.version, m.range[n])));
    }
    SendDlgItemMessage(kFormat[n], CB_SETCURSEL, kPhysical, 0);
  }
  // The outputs start from the codes they hold.
  for (int n = 0; n < kOutputs; ++n)
    if (n < 2 || FourOutputs(m.version)) SendDlgItemMessage(kSlider[n], TBM_SETPOS, TRUE, m.ReadChannelShort(BYTE(n)));
  for (int n = 0; n < kOutputs; ++n) ShowValue(n);
  // Writes back the codes just read, as limited by the sliders' spans, so an output of unknown
  // range is set to code 0.
  WriteAllOutputs();
}

void CV09Output::ShowValue(int n) {
  SetFieldText(kOutputValue[n], SliderText(this, kSlider[n], kFormat[n], v09_->range[n], false));
}

void CV09Output::WriteAllOutputs() {
  const int outputs = FourOutputs(v09_->version) ? 4 : 2;
  // The outputs are written together from their sliders, even when only one was moved, and
  // EndAccess() follows once for the group. On 1 the close is posted, so the dialog goes only
  // after the current handler has returned.
  for (int n = 0; n < outputs; ++n)
    v09_->WriteChannelShort(BYTE(n), short(SendDlgItemMessage(kSlider[n], TBM_GETPOS, 0, 0)));
  if (v09_->EndAccess() == 1) PostMessage(WM_CLOSE);
}

void CV09Output::OnDout() {
  v09_->WriteControlByte(BYTE(qvxmod::ShowBitValue(this, IDC_OUT_DOUT)));
  if (v09_->EndAccess() == 1) PostMessage(WM_CLOSE);
}

BOOL CV09Output::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == CBN_SELCHANGE)
    if (const int n = OutputOf(kFormat, id); n >= 0) return ShowValue(n), TRUE;
  if (const int n = OutputOf(kOutputValue, id); n >= 0) {
    // Typing moves the slider but writes nothing by itself. The outputs follow when the field is
    // left, on Enter, on a slider move or with the set button.
    if (code == EN_CHANGE && UserEdit()) {
      SendDlgItemMessage(kSlider[n], TBM_SETPOS, TRUE, FieldCode(this, id, kFormat[n], v09_->range[n], false));
    } else if ((code == EN_KILLFOCUS && IsWindowVisible()) || code == EN_MAXTEXT) {
      // Leaving the field (not as the dialog goes) or Enter in it.
      ShowValue(n);
      WriteAllOutputs();
    }
    return TRUE;
  }
  if (code == BN_CLICKED) {
    if (id == IDC_OUT_DOUT) return OnDout(), TRUE;
    if (id == IDC_OUT_SET) return WriteAllOutputs(), TRUE;
  }
  return CInOutDialog::OnCommand(wParam, lParam);
}

void CV09Output::OnSlider(int id, UINT code) {
  const int n = OutputOf(kSlider, id);
  // Skipping the end of a track spares a second write of the same codes.
  if (n < 0 || code == TB_ENDTRACK) return;
  ShowValue(n);
  WriteAllOutputs();
}

// ---------------------------------------------------------------- the module's dialogs

CConfigDialog* CV09Module::NewConfigDialog() { return new CV09Config(slot, this); }

CInOutDialog* CV09Module::NewInOutDialog() {
  // The channels are opened before the dialog exists because SetUpChannels reads and writes them.
  // If EndAccess() then gives 1, the caller gets a null pointer in place of a dialog.
  OpenOutputChannels();
  if (EndAccess() == 1) return nullptr;
  return new CV09Output(slot, this);
}
