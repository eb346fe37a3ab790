// The parameter pages of a lab-board counter and of a V-49 bus channel.
#include <cstdlib>

#include "chanaid_resource.h"
#include "sheet_config.h"

namespace {

// The data word travels with the list entry, so the code later reads back a number rather than a
// text.
struct Item {
  const char* text;
  DWORD data;
};

// Counting modes of the lab board's counters (MODE bits 0-2); 4 is not offered.
const Item kQv2Modes[] = {{"Event", 0},         {"Frequency", 1},     {"Pulswidth", 2},    {"Period", 3},
                          {"Incremental 1", 5}, {"Incremental 2", 6}, {"Incremental 4", 7}};
// The data are already in their place within MODE, so OnOK can OR them in without shifting.
const Item kQv2Edges[] = {{"Positive", 0}, {"Negative", 0x8}};
const Item kQv2RefTimes[] = {{"Timer-A", 0}, {"IP-2", 0x10}};
const Item kQv2Inputs[] = {{"IP-8", 0x000},  {"IP-9", 0x100},  {"IP-10", 0x200}, {"IP-11", 0x300},
                           {"IP-12", 0x400}, {"IP-13", 0x500}, {"IP-14", 0x600}, {"IP-15", 0x700}};
// Bit 0x100 also belongs to the input list. The two meanings do not collide, because input shows
// for modes 0 to 3 and reset for 5 to 7.
const Item kQv2Resets[] = {{"Positive edge IP-1", 0}, {"Negative edge IP-1", 0x100}};
const Item kQv2Latches[] = {{"Positive edge IP-0", 0}, {"Negative edge IP-0", 0x200}};
const Item kQv2ReadModes[] = {{"Direct", kModeDirect}, {"Latch", kModeLatch}};

constexpr DWORD kQv2ModeBits = 0x7, kQv2Autostart = 0x40, kQv2Wide = 0x8000;

// One list of the counter page: its label, its items, the MODE bits it sets and the
// counting modes that show it.
struct Qv2List {
  int combo, label;
  const Item* items;
  int count;
  // Picks this list's part out of a stored MODE word, so it has to cover the data of its items.
  DWORD bits;
  bool (*shownFor)(DWORD mode);
};
bool Counting(DWORD m) { return m <= 3; }
// Frequency (1) is left out, as it takes a reference time in place of an edge.
bool EdgeCounting(DWORD m) { return m == 0 || m == 2 || m == 3; }
bool Frequency(DWORD m) { return m == 1; }
bool Incremental(DWORD m) { return m >= 5 && m <= 7; }
bool Offered(DWORD m) { return m != 4; }

// Expands to two initialisers, the array and its length, filling items and count together.
#define ITEMS(a) a, static_cast<int>(std::size(a))
const Qv2List kQv2Lists[] = {
    {IDC_QV2_EDGE, IDC_QV2_LABEL_EDGE, ITEMS(kQv2Edges), 0x8, EdgeCounting},
    {IDC_QV2_INPUT, IDC_QV2_LABEL_INPUT, ITEMS(kQv2Inputs), 0x700, Counting},
    {IDC_QV2_REFTIME, IDC_QV2_LABEL_REFTIME, ITEMS(kQv2RefTimes), 0x10, Frequency},
    {IDC_QV2_RESET, IDC_QV2_LABEL_RESET, ITEMS(kQv2Resets), 0x100, Incremental},
    {IDC_QV2_LATCH, IDC_QV2_LABEL_LATCH, ITEMS(kQv2Latches), 0x200, Incremental},
};
#undef ITEMS

// An unsigned decimal number as the page's digits-only edits hold it; FALSE when empty.
BOOL ReadDecimal(const CString& text, DWORD* value) {
  if (text.IsEmpty()) return FALSE;
  unsigned long long v = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char c = text[i];
    // Reading stops at the first other character: 12a gives 12, and a text that starts with one
    // gives 0 and TRUE.
    if (c < '0' || c > '9') break;
    v = v * 10 + static_cast<unsigned>(c - '0');
    // Clamping inside the loop also keeps v from wrapping on long input: 4294967296 becomes
    // 4294967295 and further digits leave it there.
    if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;  // as large as the field holds
  }
  *value = static_cast<DWORD>(v);
  return TRUE;
}

}  // namespace

// ---------------------------------------------------------------- lab-board counter

BEGIN_MESSAGE_MAP(CPageQV2Counter, CChannelPage)
ON_CBN_SELENDOK(IDC_QV2_MODE, OnSelendokMode)
END_MESSAGE_MAP()

CPageQV2Counter::CPageQV2Counter(CChannelContext* context)
    : CChannelPage(IDD_PAGE_QV2_COUNTER, context, "channeldlg_qv2counter.htm") {}

BOOL CPageQV2Counter::OnInitDialog() {
  CChannelPage::OnInitDialog();
  m_initialising = TRUE;
  Combo(IDC_QV2_MODE).ResetContent();
  for (const Item& m : kQv2Modes) AddItem(IDC_QV2_MODE, m.text, m.data);
  int mode = 0;
  m_context->GetMode(&mode);
  // A stored mode of 4 matches no entry. OnOK then finds no selection and keeps the MODE word.
  SelectData(IDC_QV2_MODE, static_cast<DWORD>(mode) & kQv2ModeBits);
  // The whole word goes in here so that the lists can show the stored bits too; OnSelendokMode
  // passes the bare counting mode.
  ShowMode(static_cast<DWORD>(mode));
  m_initialising = FALSE;
  return TRUE;
}

void CPageQV2Counter::ShowMode(DWORD mode) {
  // Everything is hidden and emptied first, because OnOK treats visibility as the sign that a
  // control counts.
  for (const Qv2List& l : kQv2Lists) {
    Show(l.combo, FALSE);
    Show(l.label, FALSE);
    Combo(l.combo).ResetContent();
  }
  Show(IDC_COMBO_READMODE, FALSE);
  Show(IDC_LABEL_READMODE, FALSE);
  Combo(IDC_COMBO_READMODE).ResetContent();
  for (int id : {IDC_QV2_AUTOSTART, IDC_QV2_32BIT, IDC_CHECK_EXCLUSIVE}) {
    Show(id, FALSE);
    Tick(id, FALSE);
  }

  const DWORD counting = mode & kQv2ModeBits;
  for (const Qv2List& l : kQv2Lists) {
    if (!l.shownFor(counting)) continue;
    Show(l.combo, TRUE);
    Show(l.label, TRUE);
    for (int i = 0; i < l.count; ++i) AddItem(l.combo, l.items[i].text, l.items[i].data);
    // MODE 0x302 is pulse width with input bits 0x300, so the input list selects IP-11 and the
    // edge list Positive.
    SelectData(l.combo, mode & l.bits);
  }
  if (Offered(counting)) {
    Show(IDC_QV2_AUTOSTART, TRUE);
    Tick(IDC_QV2_AUTOSTART, (mode & kQv2Autostart) != 0);
  }
  if (EdgeCounting(counting)) {
    Show(IDC_QV2_32BIT, TRUE);
    Tick(IDC_QV2_32BIT, (mode & kQv2Wide) != 0);
  }
  if (Incremental(counting)) {
    Show(IDC_COMBO_READMODE, TRUE);
    Show(IDC_LABEL_READMODE, TRUE);
    for (const Item& r : kQv2ReadModes) AddItem(IDC_COMBO_READMODE, r.text, r.data);
    // "Direct" unless the stored read mode is one of the two.
    int readMode = 0;
    if (!m_context->GetReadMode(&readMode) || !SelectData(IDC_COMBO_READMODE, static_cast<DWORD>(readMode)))
      Combo(IDC_COMBO_READMODE).SetCurSel(0);
  }
  Show(IDC_CHECK_EXCLUSIVE, TRUE);
  int flags = 0;
  m_context->GetFlags(&flags);
  Tick(IDC_CHECK_EXCLUSIVE, (flags & 1) != 0);
}

// The new counting mode alone: its lists at their first values, its boxes unticked.
void CPageQV2Counter::OnSelendokMode() {
  DWORD counting = 0;
  if (SelectedData(IDC_QV2_MODE, &counting)) ShowMode(counting);
}

void CPageQV2Counter::OnOK() {
  m_context->SetDevice(Config().deviceType);
  m_context->SetIndexFirst(0);
  m_context->SetIndexLast(0);
  // Replaces the whole FLAGS word, so bits other than bit 0 are cleared.
  m_context->SetFlags(Ticked(IDC_CHECK_EXCLUSIVE) ? 1 : 0);
  // A hidden read mode list leaves the stored READMODE as it was.
  if (IsShown(IDC_COMBO_READMODE)) {
    DWORD readMode = 0;
    if (SelectedData(IDC_COMBO_READMODE, &readMode))
      m_context->SetReadMode(static_cast<int>(readMode));
    else
      Complain("Wrong read mode");
  }
  // A stored counting mode the list does not offer keeps the whole MODE word.
  DWORD mode = 0;
  if (SelectedData(IDC_QV2_MODE, &mode)) {
    for (const Qv2List& l : kQv2Lists) {
      DWORD bits = 0;
      // mode already holds the counting mode. Incremental 2 (6) with negative reset (0x100),
      // negative latch (0x200) and autostart (0x40) gives 0x346. Hidden lists are passed over, so
      // bits of another mode cannot slip in.
      if (IsShown(l.combo) && SelectedData(l.combo, &bits)) mode |= bits;
    }
    if (IsShown(IDC_QV2_AUTOSTART) && Ticked(IDC_QV2_AUTOSTART)) mode |= kQv2Autostart;
    if (IsShown(IDC_QV2_32BIT) && Ticked(IDC_QV2_32BIT)) mode |= kQv2Wide;
    m_context->SetMode(static_cast<int>(mode));
  }
  // Has to follow the last setter, as the text is made from the block.
  m_context->BuildCpsText();
  *Config().status = static_cast<int>(CHM_STATUS_CONFIGURED);
  CChannelPage::OnOK();
}

// ---------------------------------------------------------------- V-49 bus channel

namespace {
constexpr DWORD kCanNoInterrupt = 0x10, kCanExclusiveBuffer = 0x20, kCanRemote = 0x40;
}  // namespace

BEGIN_MESSAGE_MAP(CPageV49Can, CChannelPage)
ON_BN_CLICKED(IDC_CAN_REMOTE, OnRemote)
END_MESSAGE_MAP()

CPageV49Can::CPageV49Can(CChannelContext* context) : CChannelPage(IDD_PAGE_V49_CAN, context, "channeldlg_v49can.htm") {}

BOOL CPageV49Can::OnInitDialog() {
  CChannelPage::OnInitDialog();
  // The zeros are what the page shows if the type lacks a parameter, since a getter then leaves
  // its argument alone.
  int canId = 0, timeout = 0, flags = 0;
  m_context->GetCanId(&canId);
  m_context->GetTimeout(&timeout);
  m_context->GetFlags(&flags);
  CString text;
  Show(IDC_CAN_ID, TRUE);
  text.Format("%lu", static_cast<DWORD>(canId));
  SetDlgItemText(IDC_CAN_ID, text);
  Show(IDC_CAN_TIMEOUT, TRUE);
  text.Format("%lu", static_cast<DWORD>(timeout));
  SetDlgItemText(IDC_CAN_TIMEOUT, text);
  const struct {
    int id;
    DWORD bit;
  } boxes[] = {{IDC_CAN_EXCLUSIVE_BUFFER, kCanExclusiveBuffer}, {IDC_CAN_REMOTE, kCanRemote},
               {IDC_CAN_NO_INTERRUPT, kCanNoInterrupt}};
  for (const auto& b : boxes) {
    Show(b.id, TRUE);
    Tick(b.id, (static_cast<DWORD>(flags) & b.bit) != 0);
  }
  // On a kDevBusIn channel the user cannot set this box; OnRemote makes it follow the remote box,
  // and OnOK reads the tick although the box is disabled.
  if (Config().deviceType == kDevBusIn) GetDlgItem(IDC_CAN_NO_INTERRUPT)->EnableWindow(FALSE);
  return TRUE;
}

// A remote frame received raises no interrupt of its own.
void CPageV49Can::OnRemote() {
  // On other devices the two boxes stay independent.
  if (Config().deviceType == kDevBusIn) Tick(IDC_CAN_NO_INTERRUPT, Ticked(IDC_CAN_REMOTE));
}

void CPageV49Can::OnOK() {
  CString text;
  DWORD value = 0;
  // An emptied edit leaves its parameter as it was.
  GetDlgItemText(IDC_CAN_ID, text);
  if (ReadDecimal(text, &value)) m_context->SetCanId(static_cast<int>(value));
  // Built from zero, so FLAGS bits outside these three do not survive; exclusive buffer with
  // remote gives 0x60.
  DWORD flags = 0;
  if (Ticked(IDC_CAN_EXCLUSIVE_BUFFER)) flags |= kCanExclusiveBuffer;
  if (Ticked(IDC_CAN_REMOTE)) flags |= kCanRemote;
  if (Ticked(IDC_CAN_NO_INTERRUPT)) flags |= kCanNoInterrupt;
  m_context->SetFlags(static_cast<int>(flags));
  // A disabled edit keeps the stored time-out.
  if (GetDlgItem(IDC_CAN_TIMEOUT)->IsWindowEnabled()) {
    GetDlgItemText(IDC_CAN_TIMEOUT, text);
    if (ReadDecimal(text, &value)) m_context->SetTimeout(static_cast<int>(value));
  }
  CChannelPage::OnOK();
}
