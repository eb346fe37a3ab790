// The counter modules' dialogs and the test sheet.
#include "v47_dialogs.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "qvx_module/plugin_app.h"
#include "qvx_module/qvx_driver.h"
#include "v47_ids.h"

using namespace v47;

namespace {

// The three columns' counters and their records' defaults.
constexpr WORD kInputDefault[kCounters] = {0, 0x6000, 0x8000};
// One bit per counter: counter k drives output k, and no other output is offered for it.
constexpr WORD kOwnOutput[kCounters] = {1, 2, 4};
constexpr const char* kOwnOutputText[kCounters] = {"DOUT-0", "DOUT-1", "DOUT-2"};
constexpr const char* kUsedBy[3] = {"used by counter-0", "used by counter-1", "used by counter-2"};

// An entry of a combo box. The code works with `data`, never with the position, so lists may be
// reordered as long as the entry selected at the start stays first.
struct Item {
  const char* text;
  WORD data;
};

// `data` is the mode number held in the low four bits of modeWord. The up-counter must stay first:
// the counter page preselects entry 0, and the sheet starts its records with mode 1.
constexpr Item kModes[] = {
    {"Up-counter", 1}, {"Down-counter", 2}, {"Up/down-counter Type A", 3}, {"Up/down-counter Type B", 4},
    {"Timer", 5}, {"Incremental encoder Type A", 6}, {"Incremental encoder Type B", 7},
    {"Frequency measurement", 9}, {"Pulse width measurement", 10}, {"Period measuremnet", 11},
    {"Speed measurement", 12},
};
// The data goes into the `cascade` field of the lowest counter of the chain, and ChooseCascade
// compares against the same values.
constexpr Item kCascades[] = {{"No", 0}, {"Counter 0 - 1", 0x2000}, {"Counter 1 - 2", 0x4000}, {"Counter 0 - 1 - 2", 0x8000}};
constexpr Item kIrqLines[] = {{"No", 0},    {"IRQ-A", 1}, {"IRQ-B", 2}, {"IRQ-C", 3},
                              {"IRQ-D", 4}, {"IRQ-E", 5}, {"IRQ-F", 6}, {"NMI", 7}};

// The data is attached to the index that CB_ADDSTRING returns, which stays right even if the box
// sorts its entries. A negative result means that nothing was added, so no data is set.
void AddItem(CWnd* dialog, int id, const char* text, WORD data) {
  const LRESULT at = dialog->SendDlgItemMessage(id, CB_ADDSTRING, 0, LPARAM(text));
  if (at >= 0) dialog->SendDlgItemMessage(id, CB_SETITEMDATA, WPARAM(at), LPARAM(data));
}

// Selects the first item whose data is `data`; none when no item has it. False then.
bool SelectData(CWnd* dialog, int id, DWORD data) {
  const int n = int(dialog->SendDlgItemMessage(id, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (DWORD(dialog->SendDlgItemMessage(id, CB_GETITEMDATA, WPARAM(i), 0)) == data) {
      dialog->SendDlgItemMessage(id, CB_SETCURSEL, WPARAM(i), 0);
      return true;
    }
  // The selection is left as it was. After Fill that means none, because the list has just been
  // reset; in the interrupt line's list the preset "No" remains.
  return false;
}

// The selected item's data; false when none is selected.
bool SelectedData(CWnd* dialog, int id, WORD* data) {
  const LRESULT at = dialog->SendDlgItemMessage(id, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers -1 without a selection. `*data` is then untouched, so callers set their
  // default beforehand.
  if (at < 0) return false;
  *data = WORD(dialog->SendDlgItemMessage(id, CB_GETITEMDATA, WPARAM(at), 0));
  return true;
}

bool IsChecked(CWnd* dialog, int id) { return dialog->IsDlgButtonChecked(id) == BST_CHECKED; }

// A whole decimal number, optionally signed, blanks around it allowed; nothing else.
bool ParseDecimal(const CString& text, int64_t* value) {
  const char* s = text.GetString();
  while (*s == ' ' || *s == '\t') ++s;
  // Steps over one sign, so that the next check sees the first digit. It turns away "", "-", "- 5"
  // and "+-5" before strtoll runs.
  const char* digits = s + (*s == '-' || *s == '+');
  // The cast matters for characters above 127: as a negative char they would be outside what
  // isdigit accepts.
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
  // strtoll sets errno on overflow but never clears it, so an old ERANGE would otherwise reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(s, &end, 10);
  // 9223372036854775808 is one above the largest value and ends here; strtoll would return the
  // limit in its place.
  if (errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Anything but blanks after the digits fails: " -12 " gives -12, while "12a" and "1.5" are
  // refused.
  if (*end != 0) return false;
  *value = int64_t(parsed);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- EEPROM configuration

CV47Config::CV47Config(BYTE slot, CV47Module* module) : CConfigDialog(IDD_V47_CONFIG, slot, module), v47_(module) {}

void CV47Config::FillControls() {
  CString revision;
  // Revision 1 becomes 1 + 64 = 65, the letter A; 2 becomes B.
  revision.Format("%c", char(v47_->revision + 64));
  SetDlgItemText(IDC_CFG_REVISION, revision);
}

// ---------------------------------------------------------------- counter configuration

CCounterConfigDialog::CCounterConfigDialog(CV47Module* module, WORD k)
    : CDialog(IDD_COUNTER_CONFIG), module_(module), k_(k < kCounters ? k : 0) {}

void CCounterConfigDialog::Enable(int id, bool enable) {
  if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
}
void CCounterConfigDialog::Check(int id, bool checked) { CheckDlgButton(id, checked ? BST_CHECKED : BST_UNCHECKED); }
bool CCounterConfigDialog::Checked(int id) { return IsChecked(this, id); }
// A control that the template lacks counts as disabled, which makes Data return 0 for it.
bool CCounterConfigDialog::IsEnabled(int id) {
  CWnd* w = GetDlgItem(id);
  return w && w->IsWindowEnabled();
}

// Rebuilds a list and selects the entry whose data is `selected`; a negative value selects none.
// Enabling belongs to it, because Data ignores disabled boxes. A value that no entry has leaves
// the box without a selection, and OnOK then stores 0 for it.
void CCounterConfigDialog::Fill(int id, std::initializer_list<std::pair<const char*, WORD>> items, int selected) {
  Enable(id);
  SendDlgItemMessage(id, CB_RESETCONTENT, 0, 0);
  for (const auto& [text, data] : items) AddItem(this, id, text, data);
  if (selected >= 0) SelectData(this, id, DWORD(selected));
}

// A disabled box or one without a selection gives 0, which is neutral when OnOK joins the parts
// with OR.
WORD CCounterConfigDialog::Data(int id) {
  WORD data = 0;
  if (!IsEnabled(id) || !SelectedData(this, id, &data)) return 0;
  return data;
}

// Turns the counter's record into control states, offering only what its mode knows. OnOK goes the
// other way, so a field added here needs its counterpart there, with the same bits.
BOOL CCounterConfigDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  const CounterRecord& r = module_->counters[k_];
  // modeWord holds the mode in bits 0 to 3 and its options in bits 5 to 11. For example 0x3C9 is
  // mode 9 with 0x40, 0x80, 0x100 and 0x200: Continue, Extern, Autofreeze and Autoreset.
  const WORD m = r.modeWord & 0xF, sub = r.modeWord & 0xFE0;
  auto bit = [&](WORD b) { return (r.modeWord & b) != 0; };

  Fill(IDC_CC_READ_MODE, {{"Direct", 1}, {"Latch", 2}}, r.readMode);
  if (m >= 1 && m <= 4) {
    Enable(IDC_CC_AUTOSTART);
    Check(IDC_CC_AUTOSTART, sub == 0x20);
  }
  if (m == 5) {
    for (int id : {IDC_CC_AUTOSTART, IDC_CC_CONTINUE, IDC_CC_EXTERN}) Enable(id);
    Check(IDC_CC_AUTOSTART, bit(0x20));
    Check(IDC_CC_CONTINUE, bit(0x40));
    Check(IDC_CC_EXTERN, bit(0x80));
  } else {
    if (m == 6) {
      Enable(IDC_CC_AUTOSTART);
      Check(IDC_CC_AUTOSTART, bit(0x20));
    }
    // In modes 6 and 7 the bits 0x40 to 0x100 form one edge code, not separate options: 0xC0 means
    // "Double B" here, but Continue plus Extern in mode 9.
    if (m == 6 || m == 7) {
      Enable(IDC_CC_EDGE_LABEL);
      Fill(IDC_CC_EDGE, {{"Single A", 0}, {"Single B", 0x40}, {"Double A", 0x80}, {"Double B", 0xC0}, {"Quadruple", 0x100}},
           r.modeWord & 0x1C0);
    }
    if (m >= 9 && m <= 12) {
      for (int id : {IDC_CC_AUTOSTART, IDC_CC_CONTINUE, IDC_CC_EXTERN, IDC_CC_AUTOFREEZE, IDC_CC_AUTOLOAD_LABEL,
                     IDC_CC_OVERRIDE})
        Enable(id);
      // Autoload and Autoreset share one list, so only one can be shown; 0x400 wins if both bits
      // are set.
      Fill(IDC_CC_AUTOLOAD, {{"No", 0}, {"Autoload", 0x400}, {"Autoreset", 0x200}},
           bit(0x400) ? 0x400 : bit(0x200) ? 0x200 : 0);
      Check(IDC_CC_AUTOSTART, bit(0x20));
      Check(IDC_CC_CONTINUE, bit(0x40));
      Check(IDC_CC_EXTERN, bit(0x80));
      Check(IDC_CC_AUTOFREEZE, bit(0x100));
      Check(IDC_CC_OVERRIDE, bit(0x800));
    }
    // Mode 7 on counter 0 is tied to DIN-6 and DIN-7, the same 0x3000 that SetModeDefaults stores.
    if (k_ == 0 && m == 7) {
      Fill(IDC_CC_INPUT, {{"DIN-6 DIN-7", 0x3000}}, r.inputSelect & 0xF000);
    } else if (k_ == 0) {
      Fill(IDC_CC_INPUT,
           {{"DIN-0 DIN-1", 0}, {"DIN-2 DIN-3", 0x1000}, {"DIN-4 DIN-5", 0x2000}, {"DIN-6 DIN-7", 0x3000},
            {"DIN-8 DIN-9", 0x4000}, {"DIN-10 DIN-11", 0x5000}},
           r.inputSelect & 0xF000);
    } else {
      // Counters 1 and 2 have a single fixed input, so the default is selected whatever the record
      // holds, and OnOK writes it back.
      Fill(IDC_CC_INPUT, {{k_ == 1 ? "DIN-6" : "DIN-4", kInputDefault[k_]}}, kInputDefault[k_]);
    }
  }
  // Any of the values 1, 2 and 4 is shown as the counter's own output. A record of counter 1
  // holding 1 shows DOUT-1, and OnOK stores 2.
  Fill(IDC_CC_OUTPUT, {{"No", 0}, {kOwnOutputText[k_], kOwnOutput[k_]}},
       r.outputSelect == 1 || r.outputSelect == 2 || r.outputSelect == 4 ? kOwnOutput[k_] : 0);

  // `control` is divided into separate fields: start in bits 4 and 5, stop in 6 to 9, load in 10
  // and 11, freeze in 12 and 13, reset in 14 and 15. Start by DIN-0, load by DIN-1 and reset by
  // DIN-2 make 0x10 | 0x800 | 0xC000 = 0xC810.
  Fill(IDC_CC_START, {{"Intern", 0}, {"DIN-0", 0x10}, {"DIN-1", 0x20}, {"DIN-2", 0x30}}, r.control & 0x30);
  if (k_ == 0)
    Fill(IDC_CC_STOP,
         {{"Intern", 0}, {"DIN-1", 0x40}, {"DIN-2", 0x80}, {"DIN-3", 0xC0}, {"Underflow counter 0", 0x100},
          {"Underflow counter 1", 0x200}, {"Underflow counter 2", 0x300}},
         r.control & 0x3C0);
  else
    Fill(IDC_CC_STOP, {{"Intern", 0}, {"DIN-1", 0x40}, {"DIN-2", 0x80}, {"DIN-3", 0xC0}}, r.control & 0x3C0);
  Fill(IDC_CC_LOAD, {{"Intern", 0}, {"DIN-0", 0x400}, {"DIN-1", 0x800}, {"DIN-2", 0xC00}}, r.control & 0xC00);
  Fill(IDC_CC_FREEZE, {{"Intern", 0}, {"DIN-1", 0x1000}, {"DIN-2", 0x2000}, {"DIN-3", 0x3000}}, r.control & 0x3000);
  Fill(IDC_CC_RESET, {{"Intern", 0}, {"DIN-0", 0x4000}, {"DIN-1", 0x8000}, {"DIN-2", 0xC000}}, r.control & 0xC000);

  // The interrupt boxes by bit: underflow, overflow and end of counter k, invalid of counter 0.
  static constexpr int kUnder[kCounters] = {0, 4, 7}, kOver[kCounters] = {1, 5, 8}, kEnd[kCounters] = {2, 6, 9};
  auto enableBit = [&](int b) { Enable(kInterruptBoxes[b]); };
  // Each mode enables just the interrupts it offers; counter 2 in mode 1, for example, gets bit 8.
  // Mode 7 takes its bits from counter 0's group for counter 1 too: bit 1 for counter 0, bit 0 for
  // counter 1. Mode 12 offers interrupts on counter 0 only.
  switch (m) {
    case 1: enableBit(kOver[k_]); break;
    case 2: case 5: enableBit(kUnder[k_]); break;
    case 3: case 4: case 6: enableBit(kOver[k_]), enableBit(kUnder[k_]); break;
    case 7:
      if (k_ == 0) enableBit(1);
      else if (k_ == 1) enableBit(0);
      break;
    case 9: case 10: case 11: enableBit(kOver[k_]), enableBit(kEnd[k_]); break;
    case 12:
      if (k_ == 0) enableBit(1), enableBit(2), enableBit(3);
      break;
    default: break;
  }
  // All ten boxes are set from the record, enabled or not, since OnOK collects all ten and would
  // otherwise drop the bits of the disabled ones.
  for (int b = 0; b < 10; ++b) Check(kInterruptBoxes[b], (r.interrupts >> b & 1) != 0);

  if (m == 5 || m == 9 || m == 10 || m == 11) {
    Enable(IDC_CC_TIME_LABEL);
    // The data are codes, not positions: after "No" they go on with 2. \xB5 is the micro sign of
    // the Windows code page, and the escape ends at the s because that is no hex digit.
    Fill(IDC_CC_TIME,
         {{"No", 0}, {"10 MHz / 100 ns", 2}, {"5 MHz / 200 ns", 3}, {"2 MHz / 500 ns", 4}, {"1 MHz / 1 \xB5s", 5},
          {"500 KHz / 2 \xB5s", 6}, {"200 KHz / 5 \xB5s", 7}, {"100 KHz / 10 \xB5s", 8}, {"50 KHz / 20 \xB5s", 9},
          {"20 KHz / 50 \xB5s", 10}, {"10 KHz / 100 \xB5s", 11}, {"5 KHz / 200 \xB5s", 12}, {"2 KHz / 500 \xB5s", 13},
          {"1 KHz / 1 ms", 14}, {"500 Hz / 2 ms", 15}, {"200 Hz / 5 ms", 16}, {"100 Hz / 10 ms", 17},
          {"50 Hz / 20 ms", 18}, {"20 Hz / 50 ms", 19}, {"10 Hz / 100 ms", 20}},
         r.timeBase);
  }
  return TRUE;
}

// Writes the controls back into the record but touches no hardware. The counter page calls
// ApplyRecords after the dialog closes, and that reopens the channels whose `changed` is set.
void CCounterConfigDialog::OnOK() {
  CounterRecord& r = module_->counters[k_];
  r.changed = 1;
  WORD readMode = 0;
  // Unlike the fields below, the read mode keeps its old value when nothing is selected.
  if (SelectedData(this, IDC_CC_READ_MODE, &readMode)) r.readMode = readMode;
  // Only the mode number is kept. The options are collected afresh, otherwise one that was
  // unticked would stay set.
  WORD mode = r.modeWord & 0xF;
  if (Checked(IDC_CC_AUTOSTART)) mode |= 0x20;
  if (Checked(IDC_CC_AUTOFREEZE)) mode |= 0x100;
  if (Checked(IDC_CC_CONTINUE)) mode |= 0x40;
  if (Checked(IDC_CC_EXTERN)) mode |= 0x80;
  if (Checked(IDC_CC_OVERRIDE)) mode |= 0x800;
  // The edge code shares bits with Continue, Extern and Autofreeze. They do not meet, because
  // OnInitDialog fills the edge list in modes 6 and 7 and ticks those three boxes in other modes
  // only.
  mode |= Data(IDC_CC_EDGE);
  mode |= Data(IDC_CC_AUTOLOAD);
  r.modeWord = mode;
  r.inputSelect = Data(IDC_CC_INPUT);
  r.outputSelect = Data(IDC_CC_OUTPUT);
  r.control = WORD(Data(IDC_CC_START) | Data(IDC_CC_STOP) | Data(IDC_CC_LOAD) | Data(IDC_CC_FREEZE) | Data(IDC_CC_RESET));
  WORD interrupts = 0;
  for (int b = 0; b < 10; ++b)
    if (Checked(kInterruptBoxes[b])) interrupts |= WORD(1u << b);
  r.interrupts = interrupts;
  r.timeBase = Data(IDC_CC_TIME);
  EndDialog(IDOK);
}

// ---------------------------------------------------------------- counter page

BEGIN_MESSAGE_MAP(CPageCounter, CPropertyPage)
ON_WM_TIMER()
END_MESSAGE_MAP()

CPageCounter::CPageCounter() : CPropertyPage(IDD_PAGE_COUNTER) {}

BOOL CPageCounter::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  for (WORD k = 0; k < kCounters; ++k) {
    // The speed measurement, data 12, is offered for counter 0 alone; the test below leaves it out
    // of the other two lists.
    const int list = kColumns[k].mode;
    for (const Item& item : kModes)
      if (k == 0 || item.data != 12) AddItem(this, list, item.text, item.data);
    SendDlgItemMessage(list, CB_SETCURSEL, 0, 0);
  }
  for (const Item& item : kCascades) AddItem(this, IDC_CASCADE, item.text, item.data);
  SendDlgItemMessage(IDC_CASCADE, CB_SETCURSEL, 0, 0);
  return TRUE;
}

// Polling runs only while the page is shown. `stopped_` is cleared before the timer starts, as
// OnTimer does nothing while it is set.
BOOL CPageCounter::OnSetActive() {
  stopped_ = 0;
  SetTimer(kCounterTimer, kPollMs, nullptr);
  return CPropertyPage::OnSetActive();
}

BOOL CPageCounter::OnKillActive() {
  // KillTimer does not take back a WM_TIMER that is already in the queue. The flag makes OnTimer
  // drop such a late one, which would otherwise start the timer again.
  stopped_ = 1;
  KillTimer(kCounterTimer);
  return CPropertyPage::OnKillActive();
}

// Maps a control's id back to its counter through kColumns. Handled commands return TRUE; all
// others go on to the base class. The comma expressions run the action first and then yield TRUE.
BOOL CPageCounter::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == CBN_SELCHANGE) {
    for (WORD k = 0; k < kCounters; ++k)
      if (id == kColumns[k].mode) return ChooseMode(k), TRUE;
    if (id == IDC_CASCADE) return ChooseCascade(), TRUE;
  }
  if (code == BN_CLICKED) {
    for (WORD k = 0; k < kCounters; ++k) {
      const CounterColumn& c = kColumns[k];
      if (id == c.configuration) {
        CCounterConfigDialog dialog(module, k);
        dialog.DoModal();
        // Runs after Cancel too. It then still unticks the auto-read boxes and goes through the
        // records whose `changed` is set.
        ApplyRecords();
        return TRUE;
      }
      if (id == c.start) return module->StartCounter(k), module->CheckErrors(), TRUE;
      if (id == c.stop) return module->StopCounter(k), module->CheckErrors(), TRUE;
      if (id == c.reset) return module->ResetCounter(k), module->CheckErrors(), TRUE;
      if (id == c.freeze) return module->FreezeCounter(k), TRUE;
      if (id == c.load) return OnLoadValue(k), TRUE;
      if (id == c.read) {
        CString text;
        if (ReadValueText(k, &text)) SetDlgItemText(c.value, text);
        return TRUE;
      }
      if (id == c.autoRead) return TRUE;  // the timer reads the checked counters
    }
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// Takes the edit's text, hands the value to WriteCounter and then gives the load command. The
// order matters: the load has to come after the value it is meant for.
void CPageCounter::OnLoadValue(WORD k) {
  CString text;
  GetDlgItemText(kColumns[k].loadEdit, text);
  int64_t value = 0;
  // A text that is no decimal number loads nothing.
  if (!ParseDecimal(text, &value)) return;
  module->WriteCounter(k, value);
  module->LoadCounter(k);
}

void CPageCounter::OnTimer(UINT_PTR id) {
  if (id != kCounterTimer) {
    CPropertyPage::OnTimer(id);
    return;
  }
  // The timer is used as a single shot: stopped on entry and set again at the end. A slow round of
  // reads therefore cannot pile up further ticks or be entered a second time.
  KillTimer(kCounterTimer);
  if (stopped_) return;
  for (WORD k = 0; k < kCounters; ++k) {
    if (!IsChecked(this, kColumns[k].autoRead)) continue;
    CString text;
    if (!ReadValueText(k, &text)) {
      // A failed read ends the polling: the box is unticked and the timer is not set again, so the
      // status texts stand still too until the page is next activated.
      CheckDlgButton(kColumns[k].autoRead, BST_UNCHECKED);
      return;
    }
    SetDlgItemText(kColumns[k].value, text);
  }
  if (module->CheckErrors() != 0) return;
  BYTE status[3] = {};
  module->ReadStatus(status);
  if (module->CheckErrors() != 0) return;
  // Bit 0 of a counter's status byte tells that it runs; the other bits are ignored.
  for (WORD k = 0; k < kCounters; ++k) SetDlgItemText(kColumns[k].status, (status[k] & 1) ? "RUNNING" : "STOPPED");
  // Asked again, since the page may have been left while the reads were under way.
  if (!stopped_) SetTimer(kCounterTimer, kPollMs, nullptr);
}

// Shared by the Read button and the timer. It gives false for a counter that is not wanted or
// after an error, and `text` is then left alone, so the old value stays on show.
bool CPageCounter::ReadValueText(WORD k, CString* text) {
  CounterRecord& r = module->counters[k];
  if (r.wanted == 0) return false;
  // Read mode 1, "Direct", freezes the counter before each read. With 2, "Latch", the read is made
  // without a freeze, which is left to the Freeze button or the configured input.
  if (r.readMode == 1) module->FreezeCounter(k);
  const int64_t value = module->ReadCounter(k);
  if (module->CheckErrors() != 0) return false;
  text->Format("%I64d", value);
  return true;
}

// Stops the counter, replaces its settings by the mode's defaults and applies them, so options
// chosen earlier in the configuration dialog are lost on every change of mode.
void CPageCounter::ChooseMode(WORD k) {
  module->StopCounter(k);
  WORD m = 0;
  SelectedData(this, kColumns[k].mode, &m);
  CounterRecord& r = module->counters[k];
  r.modeWord = m;
  SetModeDefaults(k, m);
  r.changed = 1;
  if (k == 0) {
    CounterRecord& c1 = module->counters[1];
    // Mode 7 on counter 0 takes counter 1 out of use. Its modeWord of 7 doubles as a marker: when
    // counter 0 goes to another mode, the marker is found and counter 1 comes back as an
    // up-counter.
    if (m == 7) {
      c1.wanted = 0, c1.changed = 1, c1.modeWord = 7;
    } else if (c1.modeWord == 7) {
      c1.wanted = 1, c1.changed = 1, c1.modeWord = 1;
    }
  }
  ApplyRecords();
}

// Puts the record into the mode's starting state. Timer mode becomes 0x45, that is 5 with
// Continue; modes 9 to 12 get 0x3C0 added, so mode 10 becomes 0x3CA. An unknown mode returns early
// and keeps its output, control, interrupt and time settings.
void CPageCounter::SetModeDefaults(WORD k, WORD m) {
  CounterRecord& r = module->counters[k];
  r.changed = 1;
  r.inputSelect = kInputDefault[k];
  r.readMode = 1;
  if (m >= 1 && m <= 4) r.modeWord = m;
  else if (m == 5) r.modeWord = 0x45;
  else if (m == 6 || m == 7) r.modeWord = m;
  else if (m >= 9 && m <= 12) r.modeWord = WORD(m | 0x3C0);
  else return;
  r.outputSelect = r.control = r.interrupts = r.timeBase = r.auxWord = 0;
  // Overrides the default set above, since this mode works on DIN-6 and DIN-7.
  if (m == 7) r.inputSelect = 0x3000;
}

// Works out which counters stand alone. In a chain the lowest counter keeps the cascade value and
// the ones above it are not wanted, so ApplyRecords closes and hides them.
void CPageCounter::ChooseCascade() {
  WORD cascade = 0;
  CounterRecord* c = module->counters;
  if (SelectedData(this, IDC_CASCADE, &cascade)) {
    // "Counter 0 - 1" (0x2000) drops counter 1 and keeps 2; "Counter 1 - 2" (0x4000) keeps 1 and
    // drops 2; "Counter 0 - 1 - 2" (0x8000) drops both; "No" keeps both.
    const DWORD wanted1 = cascade == 0 || cascade == 0x4000, wanted2 = cascade == 0 || cascade == 0x2000;
    c[0].wanted = 1, c[1].wanted = wanted1, c[2].wanted = wanted2;
    c[0].cascade = cascade == 0x2000 || cascade == 0x8000 ? cascade : 0;
    c[1].cascade = cascade == 0x4000 ? cascade : 0;
    c[2].cascade = 0;
  }
  for (WORD k = 0; k < kCounters; ++k) c[k].changed = 1;
  ApplyRecords();
}

// A negative id in kColumns stands for a control that the column does not have, and it is passed
// over.
void CPageCounter::ShowColumn(WORD k, bool show) {
  const CounterColumn& c = kColumns[k];
  for (int id : {c.group, c.modeGroup, c.mode, c.configuration, c.commandGroup, c.reset, c.stop, c.start, c.freeze,
                 c.load, c.loadLabel, c.loadEdit, c.readGroup, c.autoRead, c.read, c.valueLabel, c.value,
                 c.statusLabel, c.status})
    if (CWnd* w = id >= 0 ? GetDlgItem(id) : nullptr) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Brings the hardware and the page in line with the records. All changed channels are stopped and
// closed before the first one is opened, so a counter that joins a cascade is no longer open on
// its own when the lower counter opens with it.
void CPageCounter::ApplyRecords() {
  // Auto-read ends with every apply; the user has to tick it again for the new settings.
  for (const CounterColumn& c : kColumns) CheckDlgButton(c.autoRead, BST_UNCHECKED);
  CounterRecord* r = module->counters;
  if (r[0].changed) {
    module->CheckErrors();
    module->StopCounter(0);
    module->CheckErrors();
    module->CloseCounterChannel(0);
    module->CheckErrors();
  }
  for (WORD k = 1; k < kCounters; ++k)
    if (r[k].changed) {
      module->StopCounter(k);
      module->CloseCounterChannel(k);
    }
  if (r[0].changed) {
    // Drops any error left by the closing loop, which does not check for itself, so that it is not
    // taken for a failure of the opening.
    qvxw::qv8_clear_error();
    module->OpenCounterChannel(0);
  }
  for (WORD k = 1; k < kCounters; ++k) {
    if (!r[k].changed) continue;
    if (r[k].wanted == 1) module->OpenCounterChannel(k);
    // A counter absorbed by a cascade or by mode 7 stays closed, and its whole column disappears.
    ShowColumn(k, r[k].wanted == 1);
    r[k].changed = 0;
  }
  module->CheckErrors();
}

// ---------------------------------------------------------------- interrupt page

CPageInt::CPageInt() : CPropertyPage(IDD_PAGE_INT) {}

BOOL CPageInt::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  const DWORD v = module->ReadIntMask();
  // The word read has the masks in bits 0 to 15 and the edges in bits 16 to 27; a set bit means
  // unmasked, or the edge "-". 0x00020001 ticks mask 0 and edge 1. Boxes whose bit is clear keep
  // the template's text.
  for (int n = 0; n < 16; ++n)
    if (v >> n & 1) {
      CheckDlgButton(IDC_INT_MASK0 + n, BST_CHECKED);
      SetDlgItemText(IDC_INT_MASK0 + n, "unmasked");
    }
  for (int n = 0; n < 12; ++n)
    if (v >> (16 + n) & 1) {
      CheckDlgButton(IDC_INT_EDGE0 + n, BST_CHECKED);
      SetDlgItemText(IDC_INT_EDGE0 + n, "-");
    }
  for (const Item& item : kIrqLines) AddItem(this, IDC_INT_IRQ_LINE, item.text, item.data);
  SendDlgItemMessage(IDC_INT_IRQ_LINE, CB_SETCURSEL, 0, 0);
  SelectData(this, IDC_INT_IRQ_LINE, module->ReadIrqLine());  // above 7: "No" stays
  return TRUE;
}

// Collects all 28 boxes into one word at every click, because the mask is written as a whole. It
// must keep the bit layout that OnInitDialog reads; bits 28 to 31 are written as 0.
void CPageInt::WriteBoxes() {
  DWORD v = 0;
  for (int n = 0; n < 16; ++n) {
    const bool on = IsChecked(this, IDC_INT_MASK0 + n);
    SetDlgItemText(IDC_INT_MASK0 + n, on ? "unmasked" : "masked");
    if (on) v |= 1u << n;
  }
  for (int n = 0; n < 12; ++n) {
    const bool on = IsChecked(this, IDC_INT_EDGE0 + n);
    SetDlgItemText(IDC_INT_EDGE0 + n, on ? "-" : "+");
    if (on) v |= 1u << (16 + n);
  }
  module->WriteIntMask(v);
}

BOOL CPageInt::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // One test per group is enough only while the ids of the 16 mask boxes and of the 12 edge boxes
  // run without gaps.
  if (code == BN_CLICKED &&
      ((id >= IDC_INT_MASK0 && id < IDC_INT_MASK0 + 16) || (id >= IDC_INT_EDGE0 && id < IDC_INT_EDGE0 + 12)))
    return WriteBoxes(), TRUE;
  if (code == CBN_SELCHANGE && id == IDC_INT_IRQ_LINE) {
    WORD line = 0;
    if (SelectedData(this, IDC_INT_IRQ_LINE, &line)) module->WriteIrqLine(BYTE(line));
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------- DIN/DOUT/LED page

BEGIN_MESSAGE_MAP(CPageDinDoutLed, CPropertyPage)
ON_WM_TIMER()
END_MESSAGE_MAP()

CPageDinDoutLed::CPageDinDoutLed() : CPropertyPage(IDD_PAGE_DIN_DOUT_LED) {}

// Bit k of `routing` says that counter k drives output k. That output's box gives way to a "used
// by" text and its channel is not opened. With routing 5, outputs 0 and 2 are taken and only box 1
// remains. Output 3 has no bit here.
void CPageDinDoutLed::ShowRouting(BYTE routing, bool openChannels) {
  for (WORD k = 0; k < 3; ++k) {
    CWnd* box = GetDlgItem(IDC_DOUT0 + k);
    CWnd* used = GetDlgItem(IDC_DOUT_USED0 + k);
    if (routing >> k & 1) {
      if (box) box->ShowWindow(SW_HIDE);
      SetDlgItemText(IDC_DOUT_USED0 + k, kUsedBy[k]);
      if (used) used->ShowWindow(SW_SHOW);
    } else {
      if (box) box->ShowWindow(SW_SHOW);
      if (used) used->ShowWindow(SW_HIDE);
      if (openChannels) {
        module->OpenDoutChannel(k);
        module->CheckErrors();
      }
    }
  }
}

BOOL CPageDinDoutLed::OnSetActive() {
  // The routing has to be read first, because it decides which of outputs 0 to 2 this page may
  // open.
  ShowRouting(module->ReadRouting(), true);
  // Output 3 cannot be taken by a counter, so it is opened without asking the routing.
  module->OpenDoutChannel(3);
  module->CheckErrors();
  module->OpenLedChannel(0);
  module->CheckErrors();
  module->OpenLedChannel(1);
  module->CheckErrors();
  module->OpenDinChannel();
  module->CheckErrors();
  stopped_ = 0;
  return CPropertyPage::OnSetActive();
}

BOOL CPageDinDoutLed::OnKillActive() {
  // Set before the channels are closed, so a timer message still in the queue does not read from a
  // closed input channel.
  stopped_ = 1;
  KillTimer(kDioTimer);
  module->CloseDoutChannels();
  module->CheckErrors();
  module->CloseDinChannel();
  module->CheckErrors();
  module->CloseLedChannels();
  module->CheckErrors();
  return CPropertyPage::OnKillActive();
}

bool CPageDinDoutLed::ReadDinText() {
  const WORD w = module->ReadDin();
  if (module->CheckErrors() != 0) return false;
  // One read covers all twelve inputs, bit n for DIN-n: 0x0005 shows 1 for inputs 0 and 2 and 0
  // for the rest.
  for (int n = 0; n < 12; ++n) {
    CString text;
    text.Format("%hu", WORD(w >> n & 1));
    SetDlgItemText(IDC_DIN0 + n, text);
  }
  return true;
}

// Updates the display only; channels are opened by OnSetActive.
bool CPageDinDoutLed::RefreshRouting() {
  ShowRouting(module->ReadRouting(), false);
  return module->CheckErrors() == 0;
}

BOOL CPageDinDoutLed::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED) {
    // BN_CLICKED arrives after an automatic check box has changed, so this is already the new
    // state.
    const bool on = IsChecked(this, id);
    if (id == IDC_LED0 || id == IDC_LED1) {
      SetDlgItemText(id, on ? "1" : "0");
      module->WriteLed(WORD(id == IDC_LED0 ? 0 : 1), on ? 1 : 0);
      return TRUE;
    }
    if (id >= IDC_DOUT0 && id < IDC_DOUT0 + 4) {
      SetDlgItemText(id, on ? "1" : "0");
      // The distance from the first id is the output's number, 0 to 3, so these four ids must be
      // consecutive.
      module->WriteDout(WORD(id - IDC_DOUT0), on ? 1 : 0);
      return TRUE;
    }
    if (id == IDC_DIO_READ) return ReadDinText(), TRUE;
    if (id == IDC_DIO_AUTO) {
      if (on) SetTimer(kDioTimer, kPollMs, nullptr);
      else KillTimer(kDioTimer);
      return TRUE;
    }
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

void CPageDinDoutLed::OnTimer(UINT_PTR id) {
  if (id != kDioTimer) {
    CPropertyPage::OnTimer(id);
    return;
  }
  KillTimer(kDioTimer);
  if (stopped_) return;
  // A failed input read skips the routing. If either fails, automatic reading is unticked and the
  // timer stays off until the user ticks it again.
  if ((IsChecked(this, IDC_DIO_AUTO) && !ReadDinText()) || !RefreshRouting()) {
    CheckDlgButton(IDC_DIO_AUTO, BST_UNCHECKED);
    return;
  }
  if (!stopped_) SetTimer(kDioTimer, kPollMs, nullptr);
}

// ---------------------------------------------------------------- the sheet

BEGIN_MESSAGE_MAP(CSheetTest, CPropertySheet)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CSheetTest::CSheetTest(const CString& title, CWnd* parent, BYTE slot, CV47Module* module)
    : CPropertySheet(title, parent), module_(module), parent_(parent), slot_(slot) {
  // The pages use `module` without testing it, so it is set before they are added and can be
  // created.
  pageCounter_.module = module;
  pageInt_.module = module;
  pageDinDoutLed_.module = module;
  AddPage(&pageCounter_);
  AddPage(&pageInt_);
  AddPage(&pageDinDoutLed_);
}

// Creates the modeless sheet and settles who deletes it. Creation can fail after the window
// existed; PostNcDestroy has then already deleted the object, and no member may be touched. The
// local flag, reached through `gone_`, tells this apart from a failure without a window. Since the
// object may be deleted in here, the caller must not rely on its pointer afterwards.
void CSheetTest::MakeOrDelete() {
  bool gone = false;
  gone_ = &gone;
  const BOOL made = Create(parent_);
  if (gone) return;
  // The flag lives on this function's stack, so the pointer must not outlast the call.
  gone_ = nullptr;
  if (made) return;
  // With a window, destroying it leads to PostNcDestroy, which deletes the object; deleting it
  // here as well would do so twice.
  if (GetSafeHwnd()) DestroyWindow();
  else delete this;
}

BOOL CSheetTest::OnInitDialog() {
  module_->sheetOpen = 1;
  const BOOL result = CPropertySheet::OnInitDialog();

  // Room below the pages for "Exit", one button's height more than before.
  RECT button = {0, 0, 50, 15};
  ::MapDialogRect(m_hWnd, &button);
  const int w = button.right, h = button.bottom;
  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // The window grows by two button heights, while `client` still holds the old size. With h = 24
  // it gains 48 pixels: the button starts 12 below the old edge, ends at 36 and leaves 12 beneath
  // it.
  SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + 2 * h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const CRect place(client.right - 10 - w, client.bottom + h / 2, client.right - 10, client.bottom + h / 2 + h);
  if (exit_.Create("Exit", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, place, this, IDC_SHEET_EXIT))
    exit_.SetFont(GetFont());

  CounterRecord* r = module_->counters;
  // Each opening starts from fresh records: up-counter, direct reading, default input. This agrees
  // with the first entries that the counter page preselects.
  for (WORD k = 0; k < kCounters; ++k) {
    r[k] = CounterRecord{};
    r[k].wanted = r[k].changed = 1;
    r[k].readMode = 1;
    r[k].modeWord = 1;
    r[k].inputSelect = kInputDefault[k];
  }
  r[0].auxWord = 1;

  module_->CheckErrors();
  // The command channel is opened before the counters' channels.
  module_->OpenCommandChannel();
  module_->CheckErrors();
  module_->OpenCounterChannel(0);
  module_->CheckErrors();
  // Only this type opens counters 1 and 2; for another type they are marked as not wanted.
  if (module_->typeId == kV47) {
    module_->OpenCounterChannel(1);
    module_->CheckErrors();
    module_->OpenCounterChannel(2);
    module_->CheckErrors();
  } else {
    r[1].wanted = r[2].wanted = 0;  // still changed: the counter page hides them at its first apply
  }
  module_->CheckErrors();
  return result;
}

BOOL CSheetTest::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Exit is a child of the sheet and not of a page, so its click arrives here. The sheet is
  // modeless and is therefore closed by destroying its window.
  if (LOWORD(wParam) == IDC_SHEET_EXIT && HIWORD(wParam) == BN_CLICKED) {
    DestroyWindow();
    return TRUE;
  }
  return CPropertySheet::OnCommand(wParam, lParam);
}

// Last step of the window's life, and the place where a sheet that had a window is deleted, so it
// must come from new. The module is told and MakeOrDelete's flag is set first, since members are
// gone after the delete.
void CSheetTest::PostNcDestroy() {
  module_->CheckErrors();
  module_->sheetOpen = 0;
  if (gone_) *gone_ = true;
  delete this;
}
