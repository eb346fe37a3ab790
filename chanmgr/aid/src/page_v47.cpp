// The parameter page of a V-47 counter: counting mode and submodes, input pins, output,
// command sources, interrupts and clock of one counter or a cascade of counters.
#include "chanaid_resource.h"
#include "digital_descriptors.h"
#include "sheet_config.h"

namespace {

// The item data is the value in its final bit position, so OnOK can OR the selected data of
// several lists into one word without shifting.
struct Item {
  const char* text;
  DWORD data;
};

// A mode is the low four bits or bit 12 alone, which is why the mask has a gap. A stored word of
// 0x2029 masked with 0x100F gives 9, "Frequency"; the remaining 0x2020 is the cascade bit of
// counters 0 to 1 and the autostart bit.
constexpr DWORD kModeBits = 0x100F, kMultiplePeriod = 0x1000;
const Item kModes[] = {{"Counter Up", 1},        {"Counter Down", 2}, {"Counter Up Down A", 3},
                       {"Counter Up Down B", 4}, {"Timer", 5},        {"Increment A", 6},
                       {"Increment B", 7},       {"Frequency", 9},    {"Pulsewidth", 10},
                       {"Period", 11},           {"Velocity", 12},    {"Multiple period", kMultiplePeriod}};
// These values reuse bits 0x40, 0x80 and 0x100 of kSubmodes. That works because the edge list is
// offered in modes 6 and 7 only, and no box with one of those bits is shown there.
const Item kEdges[] = {{"Single A", 0}, {"Single B", 0x40}, {"Double A", 0x80}, {"Double B", 0xC0}, {"Quadruple", 0x100}};
constexpr DWORD kEdgeBits = 0x1C0;
// ShowSubmodes selects these by position, not by data, so the order here must stay in step with
// the indexes 0, 1 and 2 it uses.
const Item kAutoloads[] = {{"No", 0}, {"Autoload", 0x400}, {"Autoreset", 0x200}};
// Indexed by the first counter, so the entries must stay in counter order.
const Item kOutputs[] = {{"DOUT-0", 1}, {"DOUT-1", 2}, {"DOUT-2", 4}};
const Item kTimes[] = {
    {"No", 0},
    {"10 MHz / 100 ns", 2},        {"5 MHz / 200 ns", 3},         {"2 MHz / 500 ns", 4},
    {"1 MHz / 1 \xB5s", 5},        {"500 KHz / 2 \xB5s", 6},      {"200 KHz / 5 \xB5s", 7},
    {"100 KHz / 10 \xB5s", 8},     {"50 KHz / 20 \xB5s", 9},      {"20 KHz / 50 \xB5s", 10},
    {"10 KHz / 100 \xB5s", 11},    {"5 KHz / 200 \xB5s", 12},     {"2 KHz / 500 \xB5s", 13},
    {"1 KHz / 1 ms", 14},          {"500 Hz / 2 ms", 15},         {"200 Hz / 5 ms", 16},
    {"100 Hz / 10 ms", 17},        {"50 Hz / 20 ms", 18},         {"20 Hz / 50 ms", 19},
    {"10 Hz / 100 ms", 20},
};

// The multiple period mode is 0x1000 and falls outside this range, so it gets no submode box and
// no autoload list.
bool Measuring(DWORD m) { return m >= 9 && m <= 12; }

// The submode boxes, their MODE bits and the modes that show them.
struct Submode {
  int id;
  DWORD bit;
  // Expects the mode already masked with kModeBits. A raw word such as 0x29 would match none of
  // the comparisons, although its mode is 9.
  bool (*shownFor)(DWORD mode);
};
const Submode kSubmodes[] = {
    {IDC_V47_AUTOSTART, 0x20, [](DWORD m) { return (m >= 1 && m <= 6) || Measuring(m); }},
    {IDC_V47_CONTINUE, 0x40, [](DWORD m) { return m == 5 || Measuring(m); }},
    {IDC_V47_EXTERN, 0x80, [](DWORD m) { return m == 5 || Measuring(m); }},
    {IDC_V47_AUTOFREEZE, 0x100, Measuring},
    {IDC_V47_OVERRIDE, 0x800, Measuring},
};

// The command lists: COMMANDINPUT bits and items (the stop list of counter 0 adds the
// underflows of the three counters).
struct Command {
  int combo, label;
  // Cuts this list's field out of the command word. The fields of the five commands don't overlap,
  // so OnOK can OR them together; a new command needs bits of its own.
  DWORD bits;
  // FillCommands adds all four items, so an entry with fewer would leave items with a null text.
  Item items[4];
};
const Command kCommands[] = {
    {IDC_V47_START, IDC_V47_LABEL_START, 0x30, {{"Intern", 0}, {"DIN-0", 0x10}, {"DIN-1", 0x20}, {"DIN-2", 0x30}}},
    {IDC_V47_STOP, IDC_V47_LABEL_STOP, 0x3C0, {{"Intern", 0}, {"DIN-1", 0x40}, {"DIN-2", 0x80}, {"DIN-3", 0xC0}}},
    {IDC_V47_LOAD, IDC_V47_LABEL_LOAD, 0xC00, {{"Intern", 0}, {"DIN-0", 0x400}, {"DIN-1", 0x800}, {"DIN-2", 0xC00}}},
    {IDC_V47_FREEZE, IDC_V47_LABEL_FREEZE, 0x3000, {{"Intern", 0}, {"DIN-1", 0x1000}, {"DIN-2", 0x2000}, {"DIN-3", 0x3000}}},
    {IDC_V47_RESET, IDC_V47_LABEL_RESET, 0xC000, {{"Intern", 0}, {"DIN-0", 0x4000}, {"DIN-1", 0x8000}, {"DIN-2", 0xC000}}},
};
const Item kStopUnderflows[] = {
    {"Underflow counter 0", 0x100}, {"Underflow counter 1", 0x200}, {"Underflow counter 2", 0x300}};
constexpr DWORD kInputBits = 0xF000;
constexpr int kInterruptBoxes = 10;

// The interrupt bits a mode offers on a counter.
DWORD Interrupts(DWORD mode, DWORD counter) {
  // Guards the three-element tables below against an index past their end.
  if (counter > 2) return 0;
  // Bit n belongs to the check box IDC_V47_INTERRUPT_FIRST + n. Counter 0 has bits 0 to 2, counter
  // 1 bits 4 to 6 and counter 2 bits 7 to 9; bit 3 is the extra "Invalid counter 0" box, so the
  // step between counters is not even.
  const DWORD overflow[] = {0x2, 0x20, 0x100}, underflow[] = {0x1, 0x10, 0x80}, end[] = {0x4, 0x40, 0x200};
  switch (mode) {
    case 1: return overflow[counter];
    case 2:
    case 5: return underflow[counter];
    case 3:
    case 4:
    case 6: return overflow[counter] | underflow[counter];
    case 7: return counter == 0 ? 0x2 : counter == 1 ? 0x1 : 0;
    case 9:
    case 10:
    case 11: return overflow[counter] | end[counter];
    // 0xE is overflow 0x2, end 0x4 and invalid 0x8, all of counter 0.
    case 12: return counter == 0 ? 0xE : 0;
    default: return 0;
  }
}

// The cascade bit of a counter range.
DWORD Cascade(DWORD first, DWORD last) {
  // These bits lie outside kModeBits, so they don't disturb the mode when the word is read back. A
  // range of one counter, such as 1 to 1, matches no line and gives 0.
  if (first == 0 && last == 1) return 0x2000;
  if (first == 1 && last == 2) return 0x4000;
  if (first == 0 && last == 2) return 0x8000;
  return 0;
}

// The controls that depend on the mode, besides the command lists and interrupt boxes, which
// HideAll handles itself. The exclusive box is here too, so whoever calls HideAll has to show it
// again.
const int kHidden[] = {
    IDC_V47_AUTOSTART,   IDC_V47_CONTINUE,     IDC_V47_EXTERN,     IDC_V47_AUTOFREEZE, IDC_V47_OVERRIDE,
    IDC_V47_GROUP_SUBMODE, IDC_V47_EDGE,       IDC_V47_LABEL_EDGE, IDC_V47_AUTOLOAD,   IDC_V47_LABEL_AUTOLOAD,
    IDC_V47_INPUT,       IDC_V47_LABEL_INPUT,  IDC_V47_OUTPUT,     IDC_V47_LABEL_OUTPUT, IDC_V47_TIME,
    IDC_V47_LABEL_TIME,  IDC_V47_GROUP_INTERRUPT, IDC_CHECK_EXCLUSIVE,
};

}  // namespace

BEGIN_MESSAGE_MAP(CPageV47Counter, CChannelPage)
ON_CBN_SELENDOK(IDC_V47_MODE, OnSelendokMode)
ON_CBN_SELENDOK(IDC_COMBO_FIRST, OnSelendokFirst)
END_MESSAGE_MAP()

CPageV47Counter::CPageV47Counter(CChannelContext* context)
    : CChannelPage(IDD_PAGE_V47_COUNTER, context, "channeldlg_v47counter.htm") {}

// Gives 0 when nothing is selected. No entry of kModes has that value, so the fill methods then
// offer no submodes, interrupts or clock.
DWORD CPageV47Counter::Mode() {
  DWORD mode = 0;
  return SelectedData(IDC_V47_MODE, &mode) ? mode : 0;
}

// Gives 0 for an empty selection as well as for counter 0. OnInitDialog makes sure that one item
// is selected before anything relies on this.
DWORD CPageV47Counter::First() {
  DWORD first = 0;
  return SelectedData(IDC_COMBO_FIRST, &first) ? first : 0;
}

// Emptying the lists matters as much as hiding them: AddItem appends, and ShowSubmodes does not
// clear the edge and autoload lists, so their items would double at each change of mode.
void CPageV47Counter::HideAll() {
  for (int id : kHidden) Show(id, FALSE);
  for (const Command& c : kCommands) {
    Show(c.combo, FALSE);
    Show(c.label, FALSE);
    Combo(c.combo).ResetContent();
  }
  for (int id : {IDC_V47_EDGE, IDC_V47_AUTOLOAD, IDC_V47_INPUT, IDC_V47_OUTPUT, IDC_V47_TIME}) Combo(id).ResetContent();
  for (int i = 0; i < kInterruptBoxes; ++i) Show(IDC_V47_INTERRUPT_FIRST + i, FALSE);
}

BOOL CPageV47Counter::OnInitDialog() {
  CChannelPage::OnInitDialog();
  // While this is set, the fill methods select what is stored; once it is cleared, a refill starts
  // most lists at their first item.
  m_initialising = TRUE;
  HideAll();
  CString text;
  int stored = 0;
  Combo(IDC_COMBO_FIRST).ResetContent();
  for (DWORD i = 0; i <= 2; ++i) {
    text.Format("COUNTER-%lu", i);
    AddItem(IDC_COMBO_FIRST, text, i);
  }
  m_context->GetIndexFirst(&stored);
  // SelectData leaves the list without a selection when it finds nothing, so the first counter is
  // chosen here. FillLast reads that selection and must come after this line.
  if (!SelectData(IDC_COMBO_FIRST, static_cast<DWORD>(stored))) Combo(IDC_COMBO_FIRST).SetCurSel(0);
  FillLast();
  Combo(IDC_V47_MODE).ResetContent();
  for (const Item& m : kModes) AddItem(IDC_V47_MODE, m.text, m.data);
  int mode = 0;
  m_context->GetMode(&mode);
  SelectData(IDC_V47_MODE, static_cast<DWORD>(mode) & kModeBits);
  // Takes the stored word rather than Mode(), because the submode, edge and autoload bits are gone
  // from the list's item data.
  ShowSubmodes(static_cast<DWORD>(mode));
  Show(IDC_CHECK_EXCLUSIVE, TRUE);
  int flags = 0;
  m_context->GetFlags(&flags);
  Tick(IDC_CHECK_EXCLUSIVE, (flags & 1) != 0);
  FillSignals(Mode());
  m_initialising = FALSE;
  return TRUE;
}

// From the first counter up to counter 2; a list that cannot select the stored last
// counter (or any refill after the start) takes the first and stores it.
void CPageV47Counter::FillLast() {
  const ComboRef last = Combo(IDC_COMBO_LAST);
  last.ResetContent();
  CString text;
  // With counter 1 as the first, the list holds counters 1 and 2, so the last counter can't come
  // before the first.
  for (DWORD i = First(); i <= 2; ++i) {
    text.Format("COUNTER-%lu", i);
    AddItem(IDC_COMBO_LAST, text, i);
  }
  int stored = -1;
  m_context->GetIndexLast(&stored);
  // If nothing could be read, stored is still -1, which becomes 0xFFFFFFFF and matches no item.
  if (m_initialising && SelectData(IDC_COMBO_LAST, static_cast<DWORD>(stored))) return;
  last.SetCurSel(0);
  // Item 0 is the first counter itself. It is stored at once, not only when OnOK runs.
  m_context->SetIndexLast(static_cast<int>(last.GetItemData(0)));
}

void CPageV47Counter::ShowSubmodes(DWORD mode) {
  const DWORD counting = mode & kModeBits;
  BOOL any = FALSE;
  for (const Submode& s : kSubmodes) {
    const BOOL shown = s.shownFor(counting);
    Show(s.id, shown);
    // A hidden box is always unticked, since its bit may mean something else. In the word 0x46 the
    // mode is 6, so 0x40 selects the edge "Single B" and must not tick the continue box.
    Tick(s.id, shown && (mode & s.bit) != 0);
    any = any || shown;
  }
  Show(IDC_V47_GROUP_SUBMODE, any);
  if (counting == 6 || counting == 7) {
    Show(IDC_V47_EDGE, TRUE);
    Show(IDC_V47_LABEL_EDGE, TRUE);
    for (const Item& e : kEdges) AddItem(IDC_V47_EDGE, e.text, e.data);
    // A stored combination that is not in the list, such as 0x140, falls back to "Single A".
    if (!SelectData(IDC_V47_EDGE, mode & kEdgeBits)) Combo(IDC_V47_EDGE).SetCurSel(0);
  }
  if (Measuring(counting)) {
    Show(IDC_V47_AUTOLOAD, TRUE);
    Show(IDC_V47_LABEL_AUTOLOAD, TRUE);
    for (const Item& a : kAutoloads) AddItem(IDC_V47_AUTOLOAD, a.text, a.data);
    // If both bits are set, 0x400 wins and "Autoload" is selected.
    Combo(IDC_V47_AUTOLOAD).SetCurSel((mode & 0x400) ? 1 : (mode & 0x200) ? 2 : 0);
  }
}

// Input and output of the first counter: the single pins of the modes 1, 2 and 5, pin
// pairs otherwise.
void CPageV47Counter::FillInputOutput(DWORD mode) {
  static const char* const kPins[] = {"DIN-0", "DIN-2", "DIN-4", "DIN-6", "DIN-8", "DIN-10"};
  static const char* const kPairs[] = {"DIN-0 DIN-1", "DIN-2 DIN-3", "DIN-4 DIN-5",
                                       "DIN-6 DIN-7", "DIN-8 DIN-9", "DIN-10 DIN-11"};
  const bool single = mode == 1 || mode == 2 || mode == 5;
  const DWORD first = First();
  Combo(IDC_V47_INPUT).ResetContent();
  Show(IDC_V47_INPUT, TRUE);
  Show(IDC_V47_LABEL_INPUT, TRUE);
  if (first == 0) {
    // Counter 0 has the codes 0x0000 to 0x5000, one step of 0x1000 for each entry. Counters 1 and
    // 2 have one fixed code each, so DIN-6 is 0x3000 for counter 0 but 0x6000 for counter 1.
    for (DWORD i = 0; i < 6; ++i) AddItem(IDC_V47_INPUT, single ? kPins[i] : kPairs[i], i << 12);
  } else if (first == 1) {
    AddItem(IDC_V47_INPUT, single ? kPins[3] : kPairs[3], 0x6000);
  } else {
    AddItem(IDC_V47_INPUT, single ? kPins[2] : kPairs[2], 0x8000);
  }
  int input = 0;
  // After the start the stored input is not consulted, because the offered pins may have changed
  // with the mode or the counter.
  if (!(m_initialising && m_context->GetCounterInput(&input) &&
        SelectData(IDC_V47_INPUT, static_cast<DWORD>(input) & kInputBits)))
    Combo(IDC_V47_INPUT).SetCurSel(0);

  Combo(IDC_V47_OUTPUT).ResetContent();
  Show(IDC_V47_OUTPUT, TRUE);
  Show(IDC_V47_LABEL_OUTPUT, TRUE);
  AddItem(IDC_V47_OUTPUT, "No", 0);
  if (first <= 2) AddItem(IDC_V47_OUTPUT, kOutputs[first].text, kOutputs[first].data);
  int output = 0;
  m_context->GetCounterOutput(&output);
  Combo(IDC_V47_OUTPUT).SetCurSel(m_initialising && (output == 1 || output == 2 || output == 4) ? 1 : 0);
}

void CPageV47Counter::FillCommands() {
  int stored = 0;
  m_context->GetCommandInput(&stored);
  for (const Command& c : kCommands) {
    Combo(c.combo).ResetContent();
    Show(c.combo, TRUE);
    Show(c.label, TRUE);
    for (const Item& i : c.items) AddItem(c.combo, i.text, i.data);
    if (c.combo == IDC_V47_STOP && First() == 0)
      for (const Item& i : kStopUnderflows) AddItem(c.combo, i.text, i.data);
    // Each list picks its own field from the shared word. A stored 0x4110 selects DIN-0 for start
    // (0x10), the underflow of counter 0 for stop (0x100) and DIN-0 for reset (0x4000); load and
    // freeze stay at "Intern".
    if (!(m_initialising && SelectData(c.combo, static_cast<DWORD>(stored) & c.bits))) Combo(c.combo).SetCurSel(0);
  }
}

void CPageV47Counter::FillInterrupts(DWORD mode) {
  const DWORD offered = Interrupts(mode, First());
  int stored = 0;
  m_context->GetInterrupt(&stored);
  Show(IDC_V47_GROUP_INTERRUPT, offered != 0);
  for (int i = 0; i < kInterruptBoxes; ++i) {
    const DWORD bit = 1u << i;
    Show(IDC_V47_INTERRUPT_FIRST + i, (offered & bit) != 0);
    // The tick follows the stored bit even when the box is hidden; OnOK leaves hidden boxes out.
    Tick(IDC_V47_INTERRUPT_FIRST + i, (static_cast<DWORD>(stored) & bit) != 0);
  }
}

void CPageV47Counter::FillSignals(DWORD mode) {
  FillInputOutput(mode);
  FillCommands();
  FillInterrupts(mode);
  Combo(IDC_V47_TIME).ResetContent();
  // Velocity, mode 12, is a measuring mode but gets no clock list.
  if (mode == 5 || (mode >= 9 && mode <= 11)) {
    Show(IDC_V47_TIME, TRUE);
    Show(IDC_V47_LABEL_TIME, TRUE);
    for (const Item& t : kTimes) AddItem(IDC_V47_TIME, t.text, t.data);
    int time = 0;
    m_context->GetTime(&time);
    // There is no fallback here: a stored code that is not in the list leaves the selection empty,
    // and OnOK then writes 0, the same as "No".
    SelectData(IDC_V47_TIME, static_cast<DWORD>(time));
  }
}

// The new mode alone: its submodes unticked, its lists at their first items; the
// interrupts and the clock still follow what is stored.
void CPageV47Counter::OnSelendokMode() {
  // HideAll does not empty the mode list, so the selection outlives the rebuild. The tick of the
  // exclusive box also survives being hidden and shown again.
  const DWORD mode = Mode();
  HideAll();
  ShowSubmodes(mode);
  Show(IDC_CHECK_EXCLUSIVE, TRUE);
  FillSignals(mode);
}

void CPageV47Counter::OnSelendokFirst() {
  FillLast();
  FillInputOutput(Mode());
}

void CPageV47Counter::OnOK() {
  // SelectedData leaves its target alone when nothing is selected, so a missing last counter means
  // a range of one.
  DWORD first = First(), last = first;
  SelectedData(IDC_COMBO_LAST, &last);
  m_context->SetDevice(Config().deviceType);
  m_context->SetIndexFirst(static_cast<int>(first));
  m_context->SetIndexLast(static_cast<int>(last));

  // A stored mode the list does not offer keeps the whole MODE word.
  DWORD mode = 0;
  if (SelectedData(IDC_V47_MODE, &mode)) {
    // Only shown controls count, as the same bit can belong to a box in one mode and to the edge
    // list in another. Frequency with autostart and autoload on counters 0 to 1 gives 9 + 0x20 +
    // 0x400 + 0x2000 = 0x2429.
    for (const Submode& s : kSubmodes)
      if (IsShown(s.id) && Ticked(s.id)) mode |= s.bit;
    for (int id : {IDC_V47_EDGE, IDC_V47_AUTOLOAD}) {
      DWORD bits = 0;
      if (IsShown(id) && SelectedData(id, &bits)) mode |= bits;
    }
    m_context->SetMode(static_cast<int>(mode | Cascade(first, last)));
  }
  m_context->SetFlags(IsShown(IDC_CHECK_EXCLUSIVE) && Ticked(IDC_CHECK_EXCLUSIVE) ? 1 : 0);
  m_context->SetReadMode(static_cast<int>(kModeDirect));
  m_context->SetWriteMode(static_cast<int>(kModeDirect));

  // A hidden or empty list counts as 0, so settings the current mode doesn't offer are cleared
  // rather than kept.
  auto shownData = [&](int id) {
    DWORD v = 0;
    return IsShown(id) && SelectedData(id, &v) ? v : 0;
  };
  m_context->SetCounterInput(static_cast<int>(shownData(IDC_V47_INPUT)));
  m_context->SetCounterOutput(static_cast<int>(shownData(IDC_V47_OUTPUT)));
  m_context->SetTime(static_cast<int>(shownData(IDC_V47_TIME)));
  DWORD commands = 0;
  for (const Command& c : kCommands) commands |= shownData(c.combo);
  m_context->SetCommandInput(static_cast<int>(commands));
  DWORD interrupts = 0;
  for (int i = 0; i < kInterruptBoxes; ++i)
    if (IsShown(IDC_V47_INTERRUPT_FIRST + i) && Ticked(IDC_V47_INTERRUPT_FIRST + i)) interrupts |= 1u << i;
  m_context->SetInterrupt(static_cast<int>(interrupts));
  // The driver reads 2 bytes per counter of the channel.
  m_context->SetCpsValue(kV47DataSizeOffset, 2, V47DataSize(static_cast<int>(first), static_cast<int>(last)));

  // Comes after the last setter. The status set next is no longer CHM_STATUS_NEW, so CPage1 won't
  // put the device defaults over these values when the sheet is opened again.
  m_context->BuildCpsText();
  *Config().status = static_cast<int>(CHM_STATUS_CONFIGURED);
  CChannelPage::OnOK();
}
