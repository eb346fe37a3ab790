// The T-C01's "LED\DIN\DOUT" page.
#include <afxwin.h>

#include "orbw32.h"
#include "tarbus/loading_dialog.h"
#include "tc01.h"
#include "win32/module.h"

namespace {

constexpr char kOrb[] = "orbw32.dll";
const w32::LazyProc<decltype(::orb_read_channel_ushort)> orb_read_channel_ushort_(kOrb, "orb_read_channel_ushort");
const w32::LazyProc<decltype(::orb_write_channel_uchar)> orb_write_channel_uchar_(kOrb, "orb_write_channel_uchar");

constexpr UINT_PTR kTimer = 2;
constexpr UINT kPeriodMs = 100;
constexpr WORD kLibraryMissing = 0x0101;

// Shared by the LED and the outputs, which each take one byte. A missing library function comes
// back as an ordinary error code, so callers need a single check.
WORD WriteByte(DWORD handle, BYTE value) {
  return orb_write_channel_uchar_ ? WORD(orb_write_channel_uchar_(handle, value)) : kLibraryMissing;
}

// A record of seven words, the rest 0.
tc01::IoRecord Record(WORD kind, WORD first, WORD last, WORD w3, WORD w4, WORD w5, WORD w6) {
  // The arguments fill the words in order and the empty braces zero the last five, which makes up
  // the 24 bytes.
  return {{kind, first, last, w3, w4, w5, w6}, {}};
}

}  // namespace

BEGIN_MESSAGE_MAP(CProppageLedDinDout, CPropertyPage)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_LED, OnLed)
ON_CONTROL_RANGE(BN_CLICKED, IDC_DOUT_FIRST, IDC_DOUT_FIRST + 7, OnDout)
END_MESSAGE_MAP()

CProppageLedDinDout::CProppageLedDinDout(CModuleContext* moduleContext)
    : CPropertyPage(IDD_PROPPAGE_LED_DIN_DOUT), context(moduleContext) {}

BOOL CProppageLedDinDout::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (!tarbus::LoadDriver(this, context)) return TRUE;
  // The records must be filled before the loop below, because each open call passes its record on.
  // The second and third arguments span the channels: 0 to 11 for twelve inputs, 0 to 7 for eight
  // outputs.
  context->ledRecord = Record(0x0402, 0, 0, 0, 1, 1, 0);
  context->dinRecord = Record(0x0101, 0, 11, 0, 1, 0, 0);
  context->doutRecord = Record(0x0102, 0, 7, 0, 1, 1, 0);
  // An open that fails is reported and the loop goes on, so one failing channel does not keep the
  // others from being tried.
  for (WORD (CModuleContext::*open)() : {&CModuleContext::OpenLed, &CModuleContext::OpenDin, &CModuleContext::OpenDout})
    if (WORD code = (context->*open)()) context->ShowError(code);
  return TRUE;
}

BOOL CProppageLedDinDout::OnSetActive() {
  const BOOL active = CPropertyPage::OnSetActive();
  // No ready flag is needed here: while the input channel is not open, ReadInputs returns at once
  // and the timer merely idles.
  SetTimer(kTimer, kPeriodMs, nullptr);
  return active;
}

BOOL CProppageLedDinDout::OnKillActive() {
  KillTimer(kTimer);
  return CPropertyPage::OnKillActive();
}

void CProppageLedDinDout::OnLed() {
  const BYTE on = IsDlgButtonChecked(IDC_LED) == BST_CHECKED ? 1 : 0;
  if (WORD code = WriteByte(context->ledHandle, on)) context->ShowError(code);
}

void CProppageLedDinDout::OnDout(UINT) {
  BYTE outputs = 0;
  // The outputs are written as one byte, so the state of all eight boxes is gathered on every
  // click and the id is not needed. Boxes 1 and 6 give 0x02 | 0x40 = 0x42.
  for (int i = 0; i < 8; ++i)
    if (IsDlgButtonChecked(IDC_DOUT_FIRST + i) == BST_CHECKED) outputs |= BYTE(1u << i);
  if (WORD code = WriteByte(context->doutHandle, outputs)) context->ShowError(code);
}

// A failed read shows its box once: the timer is then not started again until the page
// is next activated.
void CProppageLedDinDout::OnTimer(UINT_PTR id) {
  if (id != kTimer) {
    CPropertyPage::OnTimer(id);
    return;
  }
  // Stopped while reading, so that ticks arriving during an open error box cannot start a second
  // read.
  KillTimer(kTimer);
  if (ReadInputs()) SetTimer(kTimer, kPeriodMs, nullptr);
}

bool CProppageLedDinDout::ReadInputs() {
  if (context->dinHandle == 0) return true;
  WORD value = 0;
  const WORD code = orb_read_channel_ushort_ ? WORD(orb_read_channel_ushort_(context->dinHandle, &value)) : kLibraryMissing;
  // Zeroing the value makes the loop clear all twelve boxes, so no stale inputs stay on show
  // behind the error box.
  if (code) value = 0;
  // Bit i drives box i: 0x0805 checks DIN-0, DIN-2 and DIN-11. The boxes need consecutive ids for
  // this.
  for (int i = 0; i < 12; ++i) CheckDlgButton(IDC_DIN_FIRST + i, (value >> i & 1) ? BST_CHECKED : BST_UNCHECKED);
  if (!code) return true;
  context->ShowError(code);
  return false;
}
