// The "DIO" page of the mixed modules, in the variant of the plug-in it is compiled into
// (TARBUS_AOUT_MODULE): T-M02 switches its eighteen channels in six groups of one driver
// channel each, T-M01 each channel by itself.
#include <afxwin.h>

#include "krt1.h"
#include "orbw32.h"
#include "tarbus/loading_dialog.h"
#include "tarbus/mixed.h"
#include "tarbus/mixed_ids.h"
#include "win32/module.h"

using tarbus::AoutModule;

namespace {

constexpr bool kTM02 = AoutModule(TARBUS_AOUT_MODULE) == AoutModule::kTM02;

constexpr char kOrb[] = "orbw32.dll";
#define ORB_PROC(name) const w32::LazyProc<decltype(::name)> name##_(kOrb, #name)
ORB_PROC(orb_channel_control);
ORB_PROC(orb_write_channel_ushort);
ORB_PROC(orb_read_channel_ushort);
ORB_PROC(orb_read_channel_ulong);
ORB_PROC(orb_clear_error);
#undef ORB_PROC
constexpr WORD kLibraryMissing = 0x0101;

constexpr UINT_PTR kTimer = 1;
constexpr WORD kDigitalKind = 0x0103;
constexpr DWORD kSwitchToOutput = 171, kSwitchToInput = 172;

// A group of channels with one direction and one driver channel.
struct Group {
  WORD first, last;
};
constexpr Group kTM02Groups[6] = {{0, 3}, {4, 7}, {8, 8}, {9, 12}, {13, 16}, {17, 17}};

// ---- What the two variants differ in.
constexpr int kGroups = kTM02 ? 6 : 18;
constexpr UINT kBox = kTM02 ? IDC_TM02_DIO_BOX0 : IDC_TM01_DIO_BOX0;
constexpr UINT kLabel = kTM02 ? IDC_TM02_DIO_LABEL0 : IDC_TM01_DIO_LABEL0;
constexpr UINT kDout = kTM02 ? IDC_TM02_DIO_DOUT0 : IDC_TM01_DIO_DOUT0;
constexpr const char* kHelpTopic = kTM02 ? "krt32_help_tm02_dio.htm" : "krt32_help_tm01_dio.htm";

constexpr Group GroupOf(int g) { return kTM02 ? kTM02Groups[g] : Group{WORD(g), WORD(g)}; }

}  // namespace

namespace tarbus {

WORD OpenDigitalChannels(CModuleInfo* context, const DioChannels& d) {
  WORD first = 0;
  for (int g = 0; g < kGroups; ++g) {
    const Group group = GroupOf(g);
    if (d.records.recordSize == 30) *d.records.Long(g) = OutputRecord30{1, kDigitalKind, group.first, group.last, 1, 1, 1, 0, {}, 0, {}};
    else *d.records.Short(g) = OutputRecord14{kDigitalKind, group.first, group.last, 1, 1, 1, 0};
    d.directions[g] = kDigitalIn;
    const WORD code = OpenChannel(context->mddHandle, d.records.recordSize, d.records.At(g), &d.handles[g]);
    if (code && orb_clear_error_) orb_clear_error_();
    if (code && !first) first = code;
  }
  return first;
}

}  // namespace tarbus

IMPLEMENT_DYNCREATE(CProppageDio, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageDio, CPropertyPage)
ON_CONTROL_RANGE(BN_CLICKED, IDC_DIO_DIN0, IDC_DIO_DIN0 + kGroups - 1, OnDirection)
ON_CONTROL_RANGE(BN_CLICKED, kDout, kDout + kGroups - 1, OnDirection)
ON_CONTROL_RANGE(BN_CLICKED, kBox, kBox + 17, OnChannelBox)
ON_BN_CLICKED(IDC_DIO_READ, OnReadDins)
ON_BN_CLICKED(IDC_DIO_AUTO_READ, OnAutoRead)
ON_WM_TIMER()
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CProppageDio::CProppageDio() : CPropertyPage(IDD_DIO) {}
CProppageDio::~CProppageDio() = default;

void CProppageDio::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  for (int g = 0; g < kGroups; ++g) {
    if (dx->m_bSaveAndValidate) {
      direction[g] = IsDlgButtonChecked(kDout + g) == BST_CHECKED ? 1 : 0;
    } else {
      CheckDlgButton(IDC_DIO_DIN0 + g, direction[g] ? BST_UNCHECKED : BST_CHECKED);
      CheckDlgButton(kDout + g, direction[g] ? BST_CHECKED : BST_UNCHECKED);
    }
  }
}

BOOL CProppageDio::OnInitDialog() {
  for (int& d : direction) d = 0;
  CPropertyPage::OnInitDialog();
  for (WORD n = 0; n < 18; ++n) {
    CString label;
    label.Format("Channel-%hu:", n);
    SetDlgItemText(kLabel + n, label);
    GetDlgItem(kBox + n)->EnableWindow(FALSE);
  }
  BeginWaitCursor();
  moduleInfo->loadingDialog = new CLoadingDialog;
  if (const int loaded = moduleInfo->LoadMdd()) {
    if (kTM02) moduleInfo->ShowError(WORD(loaded));
    EndWaitCursor();
    return TRUE;
  }
  if (WORD code = tarbus::OpenDigitalChannels(moduleInfo, digital)) moduleInfo->ShowError(code);
  EndWaitCursor();
  return TRUE;
}

// A DIN or DOUT radio: the group's direction in the module, its boxes enabled for an
// output, and an output written at once. The direction word follows the choice even when
// the module refused it, so that the user sees the failure and can switch again.
void CProppageDio::OnDirection(UINT id) {
  UpdateData(TRUE);
  const int g = int(id >= kDout ? id - kDout : id - IDC_DIO_DIN0);
  const bool output = direction[g] == 1;
  const Group group = GroupOf(g);
  for (int n = group.first; n <= group.last; ++n) GetDlgItem(kBox + n)->EnableWindow(output);
  const WORD code = orb_channel_control_ ? WORD(orb_channel_control_(digital.handles[g], output ? kSwitchToOutput : kSwitchToInput, 0, nullptr))
                                         : kLibraryMissing;
  digital.directions[g] = output ? tarbus::kDigitalOut : tarbus::kDigitalIn;
  if (kTM02 && code) {
    moduleInfo->ShowError(code);
    return;
  }
  if (output) {
    GetDlgItem(kBox + group.first)->SetFocus();
    WriteOutputs(g);
  }
  if (code) moduleInfo->ShowError(code);
}

void CProppageDio::OnChannelBox(UINT id) {
  const int n = int(id - kBox);
  for (int g = 0; g < kGroups; ++g) {
    const Group group = GroupOf(g);
    if (n >= group.first && n <= group.last && digital.directions[g] == tarbus::kDigitalOut) WriteOutputs(g);
  }
}

// The group's outputs as its boxes are checked: bit k is channel first + k.
void CProppageDio::WriteOutputs(int g) {
  const Group group = GroupOf(g);
  WORD word = 0;
  for (int n = group.first; n <= group.last; ++n)
    if (IsDlgButtonChecked(kBox + n) == BST_CHECKED) word |= WORD(1u << (n - group.first));
  const WORD code = orb_write_channel_ushort_ ? WORD(orb_write_channel_ushort_(digital.handles[g], word)) : kLibraryMissing;
  if (code) moduleInfo->ShowError(code);
}

// One pass over the inputs into their boxes. A group whose read fails keeps its boxes; the
// pass answers the first failing code, shown once.
WORD CProppageDio::ReadInputs() {
  WORD first = 0;
  for (int g = 0; g < kGroups; ++g) {
    if (digital.directions[g] != tarbus::kDigitalIn) continue;
    DWORD word = 0;
    WORD code = kLibraryMissing;
    if (kTM02 && orb_read_channel_ushort_) {
      WORD w = 0;
      code = WORD(orb_read_channel_ushort_(digital.handles[g], &w));
      word = w;
    } else if (!kTM02 && orb_read_channel_ulong_) {
      code = WORD(orb_read_channel_ulong_(digital.handles[g], &word));
    }
    if (code) {
      if (orb_clear_error_) orb_clear_error_();
      if (!first) first = code;
      continue;
    }
    const Group group = GroupOf(g);
    for (int n = group.first; n <= group.last; ++n)
      CheckDlgButton(kBox + n, word >> (n - group.first) & 1 ? BST_CHECKED : BST_UNCHECKED);
  }
  if (first) moduleInfo->ShowError(first);
  return first;
}

void CProppageDio::OnReadDins() { ReadInputs(); }

void CProppageDio::OnAutoRead() {
  if (IsDlgButtonChecked(IDC_DIO_AUTO_READ) == BST_CHECKED) timer = SetTimer(kTimer, 100, nullptr);
  else KillTimer(kTimer);
}

// A failed pass stops the automatic reading while the box stays checked.
void CProppageDio::OnTimer(UINT_PTR id) {
  if (id == kTimer) {
    KillTimer(kTimer);
    if (ReadInputs() == 0) timer = SetTimer(kTimer, 100, nullptr);
  }
  CPropertyPage::OnTimer(id);
}

void CProppageDio::OnHelp() { ShowHelpFile("krt32.chm", kHelpTopic, 0); }
