// The T-D02's "DIO/LED" page.
#include <afxwin.h>

#include "orbw32.h"
#include "tarbus/loading_dialog.h"
#include "td02.h"
#include "win32/module.h"

using namespace td02;

namespace {

// Runs the page that switches line groups between input and output, reads and drives them, sets
// the LED and shows the supply currents. OnInitDialog opens the channels and sets ready_ as its
// last step; until then OnSetActive leaves the single lines alone and Repeating() reports no work.
// The groupStates in the context are shared with the timer pages and decide which groups
// ReadInputs polls and which single lines OnSetActive opens or hides. The timer is re-armed after
// each pass, not left running.
constexpr char kOrb[] = "orbw32.dll";
const w32::LazyProc<decltype(::orb_read_channel_uchar)> orb_read_channel_uchar_(kOrb, "orb_read_channel_uchar");
const w32::LazyProc<decltype(::orb_write_channel_uchar)> orb_write_channel_uchar_(kOrb, "orb_write_channel_uchar");
const w32::LazyProc<decltype(::orb_channel_control)> orb_channel_control_(kOrb, "orb_channel_control");

constexpr UINT_PTR kTimer = 1;
constexpr UINT kPeriodMs = 100;
constexpr WORD kLibraryMissing = 0x0101;
constexpr int kPowerEdits[3] = {IDC_POWER_3V3, IDC_POWER_12V, IDC_POWER_M12V};
// The order matters: entry k belongs to the frame IDC_SINGLE_BOX_FIRST + k, which the resource
// table numbers in group order.
constexpr int kSingleLines[6] = {16, 17, 18, 36, 37, 38};
constexpr DWORD kToOutput = 171, kToInput = 172;

// The value is zeroed first, so a caller has a defined byte even when the library function is
// missing. That case comes back as an ordinary error code.
WORD ReadByte(DWORD handle, BYTE* value) {
  *value = 0;
  return orb_read_channel_uchar_ ? WORD(orb_read_channel_uchar_(handle, value)) : kLibraryMissing;
}
WORD WriteByte(DWORD handle, BYTE value) {
  return orb_write_channel_uchar_ ? WORD(orb_write_channel_uchar_(handle, value)) : kLibraryMissing;
}
WORD Control(DWORD handle, DWORD code) {
  DWORD none = 0;
  return orb_channel_control_ ? WORD(orb_channel_control_(handle, code, 0, &none)) : kLibraryMissing;
}

Record GroupRecord(int g) { return {{0x0103, kGroupLines[g].first, kGroupLines[g].last, 1, 0, 1, 1}}; }
bool SingleLine(int g) { return kGroupLines[g].first == kGroupLines[g].last; }

}  // namespace

BEGIN_MESSAGE_MAP(CProppageDio, CPropertyPage)
ON_WM_TIMER()
ON_CONTROL_RANGE(BN_CLICKED, IDC_DIN_FIRST, IDC_DIN_FIRST + kGroups - 1, OnDin)
ON_CONTROL_RANGE(BN_CLICKED, IDC_DOUT_FIRST, IDC_DOUT_FIRST + kGroups - 1, OnDout)
ON_CONTROL_RANGE(BN_CLICKED, IDC_LINE_FIRST, IDC_LINE_FIRST + 38, OnLine)
ON_BN_CLICKED(IDC_READ_DINS, OnReadDins)
ON_BN_CLICKED(IDC_AUTO_READ_DINS, OnAutoReadDins)
ON_BN_CLICKED(IDC_LED, OnLed)
END_MESSAGE_MAP()

CProppageDio::CProppageDio(CModuleContext* moduleContext)
    : CPropertyPage(IDD_PROPPAGE_DIO), context(moduleContext), power_(kPowerEdits) {}

// Checks the group's "DIN" (0) or "DOUT" (1).
void CProppageDio::SelectDirection(int g, int direction) {
  // Changes the page only: neither the hardware direction nor groupStates is touched, so callers
  // set those themselves.
  directions[g] = direction;
  CheckDlgButton(IDC_DIN_FIRST + g, direction == 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_DOUT_FIRST + g, direction == 1 ? BST_CHECKED : BST_UNCHECKED);
}

// Shows or hides everything of a single line: its button, label, radios and group box.
void CProppageDio::ShowLine(int line, int show) {
  const int g = GroupOf(line);
  for (int id : {IDC_LINE_FIRST + line, IDC_LABEL_FIRST + line, IDC_DIN_FIRST + g, IDC_DOUT_FIRST + g})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(show);
}

BOOL CProppageDio::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  for (int g = 0; g < kGroups; ++g) SelectDirection(g, 0);
  for (int n = 0; n <= 38; ++n) {
    CString label;
    label.Format("Channel-%hu:", WORD(n));
    SetDlgItemText(IDC_LABEL_FIRST + n, label);
    GetDlgItem(IDC_LINE_FIRST + n)->EnableWindow(FALSE);
  }
  if (context->subType == 2) {
    for (int k = 0; k < 6; ++k) {
      ShowLine(kSingleLines[k], SW_HIDE);
      GetDlgItem(IDC_SINGLE_BOX_FIRST + k)->ShowWindow(SW_HIDE);
    }
  }
  // Leaving here keeps ready_ false, so a later activation neither opens lines nor starts the
  // timer.
  if (!tarbus::LoadDriver(this, context)) return TRUE;
  context->CopyAdapterState();
  for (int g = 0; g < kGroups; ++g) {
    context->groupRecords[g] = GroupRecord(g);
    if (SingleLine(g)) {
      // Single lines are not opened here, since a timer may claim them. OnSetActive rebuilds the
      // record and opens those still marked kUnopened.
      context->groupRecords[g].words[0] = 0;
      context->groupStates[g] = kUnopened;
      continue;
    }
    context->groupStates[g] = kInput;
    if (WORD code = context->OpenGroup(g)) context->ShowError(code);
  }
  context->ledRecord = {{0x0402, 0, 0, 0, 0, 1, 1}};
  if (WORD code = context->OpenLed()) context->ShowError(code);
  BYTE led = 0;
  if (WORD code = ReadByte(context->ledHandle, &led)) {
    context->ShowError(code);
    return TRUE;
  }
  CheckDlgButton(IDC_LED, led ? BST_CHECKED : BST_UNCHECKED);
  if (context->adapterPresent == 1) {
    tarbus::OpenSupplyChannels(context, 2);
    SetTimer(kTimer, kPeriodMs, nullptr);
  } else {
    // Walks the whole ID range of the supply block; the null check allows for IDs in it that have
    // no control.
    for (int id = IDC_POWER_GROUP; id <= IDC_POWER_LAST_LABEL; ++id)
      if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
  }
  ready_ = true;
  return TRUE;
}

// The single lines as the timer pages left them: used by a timer, or (again) an input.
BOOL CProppageDio::OnSetActive() {
  const BOOL active = CPropertyPage::OnSetActive();
  // Must be cleared before Repeating() is asked, or an earlier failed reading would keep the
  // supply currents stopped.
  powerStopped_ = false;
  if (Repeating()) SetTimer(kTimer, kPeriodMs, nullptr);
  if (!ready_ || context->subType == 2) return active;
  for (int line : kSingleLines) {
    const int g = GroupOf(line);
    if (context->groupStates[g] == kUsedByTimer) {
      for (int id : {IDC_LINE_FIRST + line, IDC_DIN_FIRST + g, IDC_DOUT_FIRST + g}) GetDlgItem(id)->ShowWindow(SW_HIDE);
      SetDlgItemText(IDC_LABEL_FIRST + line, "Used by TIMER");
    } else if (context->groupStates[g] == kUnopened) {
      context->groupRecords[g] = GroupRecord(g);
      context->groupStates[g] = kInput;
      if (WORD code = context->OpenGroup(g)) context->ShowError(code);
      SelectDirection(g, 0);
      ShowLine(line, SW_SHOW);
      GetDlgItem(IDC_LINE_FIRST + line)->EnableWindow(FALSE);
      CString label;
      label.Format("Channel-%d", line);
      SetDlgItemText(IDC_LABEL_FIRST + line, label);
    }
  }
  return active;
}

BOOL CProppageDio::OnKillActive() {
  KillTimer(kTimer);
  return CPropertyPage::OnKillActive();
}

// True while a tick still has something to do: supply currents that have not failed, or checked
// automatic reading of the inputs.
bool CProppageDio::Repeating() const {
  return ready_ && ((context->adapterPresent == 1 && !powerStopped_) || IsDlgButtonChecked(IDC_AUTO_READ_DINS) == BST_CHECKED);
}

void CProppageDio::OnDout(UINT id) {
  const int g = int(id) - IDC_DOUT_FIRST;
  if (WORD code = Control(context->groupHandles[g], kToOutput)) context->ShowError(code);
  // The buttons are enabled before the focus moves, because a disabled control cannot take it.
  // WriteOutputs comes last, once the group is switched, and sends what the buttons show at that
  // moment, which may be the last input reading.
  for (int n = kGroupLines[g].first; n <= kGroupLines[g].last; ++n) GetDlgItem(IDC_LINE_FIRST + n)->EnableWindow(TRUE);
  context->groupStates[g] = kOutput;
  directions[g] = 1;
  GotoDlgCtrl(GetDlgItem(IDC_LINE_FIRST + kGroupLines[g].first));
  WriteOutputs(g);
}

// Disabling the buttons keeps clicks from reaching WriteOutputs, and kInput puts the group back
// into the passes of ReadInputs.
void CProppageDio::OnDin(UINT id) {
  const int g = int(id) - IDC_DIN_FIRST;
  if (WORD code = Control(context->groupHandles[g], kToInput)) context->ShowError(code);
  for (int n = kGroupLines[g].first; n <= kGroupLines[g].last; ++n) GetDlgItem(IDC_LINE_FIRST + n)->EnableWindow(FALSE);
  context->groupStates[g] = kInput;
  directions[g] = 0;
}

void CProppageDio::OnLine(UINT id) {
  const int g = GroupOf(int(id) - IDC_LINE_FIRST);
  if (g >= 0) WriteOutputs(g);
}

void CProppageDio::WriteOutputs(int g) {
  // Bit 0 is the group's first line: with the first and third buttons checked the byte is 0x01 |
  // 0x04 = 0x05. One byte carries the group, so it can have at most eight lines.
  BYTE bits = 0;
  for (int n = kGroupLines[g].first; n <= kGroupLines[g].last; ++n)
    if (IsDlgButtonChecked(IDC_LINE_FIRST + n) == BST_CHECKED) bits |= BYTE(1u << (n - kGroupLines[g].first));
  if (WORD code = WriteByte(context->groupHandles[g], bits)) context->ShowError(code);
}

// A group whose read fails keeps its buttons; the first failure is shown after the pass.
bool CProppageDio::ReadInputs() {
  WORD failure = 0;
  for (int g = 0; g < kGroups; ++g) {
    // Skips outputs, whose buttons hold the user's choice, as well as unopened lines and those
    // used by a timer.
    if (context->groupStates[g] != kInput) continue;
    BYTE bits = 0;
    if (WORD code = ReadByte(context->groupHandles[g], &bits)) {
      if (!failure) failure = code;
      tarbus::ClearError();
      continue;
    }
    // Setting a check from code sends no BN_CLICKED, so showing a reading does not trigger OnLine
    // and a write.
    for (int n = kGroupLines[g].first; n <= kGroupLines[g].last; ++n)
      CheckDlgButton(IDC_LINE_FIRST + n, (bits >> (n - kGroupLines[g].first) & 1) ? BST_CHECKED : BST_UNCHECKED);
  }
  if (failure) context->ShowError(failure);
  return failure == 0;
}

// The result can be dropped, as ReadInputs has already shown the failure.
void CProppageDio::OnReadDins() { ReadInputs(); }

void CProppageDio::OnAutoReadDins() {
  // Setting the same timer ID again restarts the running timer instead of adding one. Unchecking
  // needs no action here: the next tick finds Repeating() false, or goes on for the supply
  // currents alone.
  if (IsDlgButtonChecked(IDC_AUTO_READ_DINS) == BST_CHECKED) SetTimer(kTimer, kPeriodMs, nullptr);
}

void CProppageDio::OnLed() {
  if (WORD code = WriteByte(context->ledHandle, IsDlgButtonChecked(IDC_LED) == BST_CHECKED ? 1 : 0))
    context->ShowError(code);
}

// The supply currents (a failed reading stops them until the page is activated again) and,
// while "Auto Read DINs" is checked, the inputs (a failed read clears it).
void CProppageDio::OnTimer(UINT_PTR id) {
  if (id != kTimer) {
    CPropertyPage::OnTimer(id);
    return;
  }
  // Stopped during the pass, so the 100 ms count from the end of one pass to the next tick and
  // slow reads do not pile up.
  KillTimer(kTimer);
  if (context->adapterPresent == 1 && !powerStopped_ &&
      power_.Read(this, context, context->adapterHandles, context->adapterRevision) != 0)
    powerStopped_ = true;
  if (IsDlgButtonChecked(IDC_AUTO_READ_DINS) == BST_CHECKED && !ReadInputs())
    CheckDlgButton(IDC_AUTO_READ_DINS, BST_UNCHECKED);
  if (Repeating()) SetTimer(kTimer, kPeriodMs, nullptr);
}
