// The input modules' "Statistics" page and what it shares with the T-A06's frequency sweep:
// a run's hold on its channel, its progress dialog, its record, its opening, its lists and
// its readings, in the variant of the plug-in it is compiled into (TARBUS_AIN_HEADER).
//   T-A06: 24-bit signed codes, the low bits cleared arithmetically, "Abort" ends a run.
//   T-A07: 32-bit unsigned codes, cleared logically; filter "None" (the frequency is checked).
//   T-A01 family: 14-bit signed values of 20 inputs.
//   T-A05: 16-bit unsigned codes, averaged by integer division.
#include <afxwin.h>

#include <algorithm>
#include <memory>
#include <new>

#include "orbw32.h"
#include "tarbus/ain.h"
#include "user/resource.h"
#include "win32/module.h"

using namespace tarbus::variant;
using tarbus::AinRecord;
using tarbus::ClearError;
using tarbus::kUncorrected;

namespace {

constexpr int kStatisticsPage = 107, kProgressDialog = 4003;
constexpr int kChannelCombo = 4005, kStart = 4006, kThresholdCombo = 4007, kOversamplingCombo = 4008;
constexpr int kAmount = 4009, kResult = 4010, kFrequency = 4011, kStatus = 4013, kGraphFrame = 8004;
constexpr WORD kLibraryMissing = 0x0101;
constexpr DWORD kMaximumFrequency = 42000;

const w32::LazyProc<decltype(::orb_read_channel_long)> orb_read_channel_long_("orbw32.dll", "orb_read_channel_long");
const w32::LazyProc<decltype(::orb_read_channel_ulong)> orb_read_channel_ulong_("orbw32.dll", "orb_read_channel_ulong");
const w32::LazyProc<decltype(::orb_read_channel_ushort)> orb_read_channel_ushort_("orbw32.dll", "orb_read_channel_ushort");

// ---- Templates.
using namespace user::dlg;
constexpr DWORD kCombo = tarbus::ain_style::kDropDownList | kTabStop;
constexpr DWORD kNumber = 0x2000u | kTabStop;                       // ES_NUMBER
constexpr DWORD kResultList = 0x0080u | 0x0100u | 0x00200000u | kBorder;  // LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL
const user::DialogItem kStatisticsItems[] = {
    LText("Select channel:", -1, {7, 9, 70, 8}),
    ComboBox(kChannelCombo, {80, 7, 80, 100}, kCombo),
    LText(kTA06 ? "Threshold (LSB):" : "Treshhold (LSB):", -1, {7, 27, 70, 8}),
    ComboBox(kThresholdCombo, {80, 25, 80, 100}, kCombo),
    LText("Oversampling (SW):", -1, {7, 45, 70, 8}),
    ComboBox(kOversamplingCombo, {80, 43, 80, 100}, kCombo),
    LText("Amount of input values:", -1, {7, 63, 80, 8}),
    EditText(kAmount, {90, 61, 70, 12}, kNumber),
    LText("Sampling Frequency [Hz]:", -1, {7, 81, 80, 8}),
    EditText(kFrequency, {90, 79, 70, 12}, kNumber),
    LText("(1 - 42000)", -1, {90, 93, 70, 8}),
    PushButton("Start", kStart, {7, 106, 50, 14}),
    LText("-", kStatus, {62, 109, 110, 8}),
    ListBox(kResult, {7, 126, 165, 138}, kResultList | kTabStop),
    LText("", kGraphFrame, {180, 7, 193, 257}, tarbus::ain_style::kFrame),
};
const user::DialogTemplate kStatistics = {
    .style = tarbus::ain_style::kPage,
    .rect = {0, 0, 380, 270},
    .caption = "Statistics",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kStatisticsItems,
};
const user::DialogItem kProgressItems[] = {
    LText("Processing query...\nPlease wait.", -1, {14, 10, 120, 20}),
    PushButton("Abort", IDCANCEL, {50, 34, 50, 14}),
};
// The T-A06's box is 54 units high and takes both items; the others take only the first item, the
// text, in a box of 36. The "Abort" button and the flag that OnStart hands to RunProgress
// therefore belong to the same variant and must change together.
const user::DialogTemplate kProgress = {
    .style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 150, kTA06 ? 54 : 36},
    .caption = "Processing Query",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = std::span<const user::DialogItem>(kProgressItems, kTA06 ? 2 : 1),
};
const user::DialogEntry kDialogs[] = {{kStatisticsPage, &kStatistics}, {kProgressDialog, &kProgress}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

// The x values' format of the result list.
constexpr const char* kXFormat = kTA07 ? "%.0f" : kTA05 ? "%f" : "%.2f";
// Whether the samples are signed numbers.
constexpr bool kSigned = kTA06 || kTA01;

// The samples' low `shift` bits cleared, the sign kept where the samples are signed.
INT32 ClearLowBits(INT32 value, int shift) {
  // Clearing rounds towards minus infinity: with shift 1, 5 becomes 4 and -5 becomes -3 and then
  // -6. The left shift is done on the unsigned value so that no negative number is shifted left.
  // Shift 0 returns the value unchanged.
  if (kSigned) return INT32(uint32_t(value >> shift) << shift);
  return INT32(uint32_t(value) >> shift << shift);
}

}  // namespace

// ---- What the runs share.
namespace tarbus {

// Keeps the record and the open flag as they are before the run. It has to be constructed before
// FillRunRecord overwrites the record, because the destructor puts back what was found here.
ChannelRun::ChannelRun(CModuleContext* context, DWORD channel)
    : context_(context), channel_(channel), record_(context->records[channel]), open_(context->openFlags[channel]) {}

// Hands the channel back as it was before the run. The record is restored first, since the
// reopening below works from it. A channel that was not open is closed if it still has a handle
// and gets its old flag back; one that was open is opened again. Driver errors are cleared without
// a message, and a failed reopening shows only in the open flag, which becomes 0.
ChannelRun::~ChannelRun() {
  context_->records[channel_] = record_;
  if (open_ != 1) {
    if (context_->handles[channel_]) {
      if (context_->CloseChannel(channel_)) ClearError();
    }
    context_->openFlags[channel_] = open_;
    return;
  }
  // The saved record may carry the flag from an earlier fallback. It is taken off so that the
  // reopening tries the calibrated mode again and does not start out uncorrected.
  context_->records[channel_].flags &= ~kUncorrected;
  const WORD code = context_->OpenWithFallback(channel_);
  if (code) ClearError();
  context_->openFlags[channel_] = code ? 0 : 1;
}

// Shows the wait cursor and the progress dialog until End. The pointer to the abort flag is set
// before the dialog is started, so the dialog never runs without it; null means the run cannot be
// aborted from there.
RunProgress::RunProgress(CWnd* owner, std::atomic<bool>* aborted) : owner_(owner), dialog_(kProgressDialog) {
  owner_->BeginWaitCursor();
  dialog_.aborted = aborted;
  worker_ = BeginLoadingDialog(&dialog_);
}

RunProgress::~RunProgress() { End(); }

// May be called more than once: callers end the progress early, before they show an error box, and
// the destructor then finds ended_ set and does nothing. Without that check EndWaitCursor would be
// called twice for one BeginWaitCursor.
void RunProgress::End() {
  if (ended_) return;
  ended_ = true;
  EndLoadingDialog(&dialog_, worker_);
  owner_->EndWaitCursor();
}

// Replaces the whole record with the run's settings. Fields not named below fall back to
// AinRecord's defaults, so nothing of the user's settings reaches the run. The filter argument
// counts for the T-A06 alone; the T-A07 gets 0 and the other variants leave the field at its
// default.
void FillRunRecord(CModuleContext* context, DWORD c, DWORD filter) {
  AinRecord& r = context->records[c];
  const DWORD sub = context->subType;
  r = AinRecord{};
  r.first = r.last = WORD(c);
  if (kTA06 || kTA07) {
    r.format = 1;
    r.kind = kDifferential;
    r.readMode = 2;
    r.flags = kRawData;
    r.sampleMode = 8;
    r.filter = kTA06 ? filter : 0;
    // Example: with subtype 1, channel 3 gets sensor 0 and channel 4 gets 14, the code for PT 100.
    // With subtype 2 every channel gets 14, and on the T-A07 subtype 7 does so too.
    const bool pt100 = kTA06 ? (sub == 1 && c >= 4) || sub == 2 : (sub == 1 && c >= 4) || sub == 2 || sub == 7;
    r.sensor = pt100 ? 14 : 0;
    r.oversampling = 1;
  } else if (kTA01) {
    r.kind = sub == 9 ? kDifferential : kSingleEnded;
    r.readMode = 1;
    switch (sub) {
      case 7: r.range = 102, r.settleTime = 60000; break;
      case 8: r.range = 101, r.settleTime = 30000; break;
      case 9: r.range = 129, r.settleTime = 30000; break;
      default: r.range = 102, r.settleTime = 10000; break;
    }
    r.hwOversampling = r.swOversampling = 1;
  } else {
    r.kind = kDifferential;
    r.flags = kRawData;
    r.readMode = 1;
    r.range = 102;
    r.oversampling = 1;
  }
}

// Returns false after a failed opening, with the open flag at 0 and the error already shown, so
// the caller only has to leave. An uncorrected opening counts as success and is merely announced.
bool OpenForRun(CModuleContext* context, DWORD c, RunProgress& progress) {
  const WORD code = context->OpenWithFallback(c);
  if (code) {
    ClearError();
    context->openFlags[c] = 0;
    // The progress dialog goes away before the error box comes up.
    progress.End();
    context->ShowError(code);
    return false;
  }
  context->openFlags[c] = 1;
  if (context->records[c].flags & kUncorrected) {
    CString text;
    text.Format(" Channel AN-%d was opened in UNCORRECTED MODE \n because it is not calibrated yet.", int(c));
    // The T-A06's box has no icon (AfxMessageBox would add one).
    if (kTA06) ::MessageBoxA(::GetActiveWindow(), text, AfxGetAppName(), MB_OK);
    else AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
  }
  return true;
}

// Reads the leading number of the field: blanks are skipped, one sign is taken, and the first
// character that is no digit ends it. An empty field gives 0 and "12a" gives 12. Only the low 32
// bits are kept, so "3000000000" comes out as -1294967296, which OnStart turns down as less than
// 1.
INT32 EditNumber(CWnd* page, int id) {
  CString text;
  page->GetDlgItemText(id, text);
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  uint64_t n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) n = n * 10 + uint64_t(*p - '0');
  if (negative) n = ~n + 1;
  return INT32(uint32_t(n));
}

void FillRunLists(CModuleContext* context, CComboBox& channels, CComboBox& threshold, CComboBox& oversampling) {
  // Twenty channels for the T-A01 family, eight for the T-A06 of subtype 1, otherwise four.
  // OnStart takes the selected index as the channel number, so the entries must stay in ascending
  // order without gaps.
  const int count = kTA01 ? 20 : kTA06 && context->subType == 1 ? 8 : 4;
  for (int i = 0; i < count; ++i) {
    CString name;
    name.Format(i >= 4 && kTA06 ? "AIN-%hu (PT100)" : "AIN-%hu", WORD(i));
    channels.SetItemData(channels.AddString(name), DWORD_PTR(i));
  }
  channels.SetCurSel(0);
  threshold.SetItemData(threshold.AddString("off"), 0);
  // "off" is entry 0 and the number i is entry i, so the index is itself the count of low bits to
  // clear; CRunPage::Shift relies on this.
  for (int i = 1; i <= 8; ++i) {
    CString text;
    text.Format("%d", i);
    threshold.SetItemData(threshold.AddString(text), DWORD_PTR(i));
  }
  threshold.SetCurSel(0);
  // The powers of two from 1 to 256. Here index and number differ (index 3 is 8), so the number is
  // read back from the item data.
  for (int n = 1; n <= 256; n *= 2) {
    CString text;
    text.Format("%d", n);
    oversampling.SetItemData(oversampling.AddString(text), DWORD_PTR(n));
  }
  oversampling.SetCurSel(0);
}

void LoadDriver(CModuleContext* context) {
  context->loadingDialog = new CLoadingDialog;
  context->LoadMdd();
}

namespace {

// One reading of the channel as the module's driver gives it (T-A06: sign-extended from
// 24 bits); the driver's code.
WORD ReadOnce(CModuleContext* context, DWORD c, INT32* value) {
  const DWORD handle = context->handles[c];
  *value = 0;
  if (kTA07) {
    DWORD v = 0;
    const WORD code = orb_read_channel_ulong_ ? WORD(orb_read_channel_ulong_(handle, &v)) : kLibraryMissing;
    *value = INT32(v);
    return code;
  }
  if (kTA05) {
    // A 16-bit code widens to 0...65535 and is never negative.
    WORD v = 0;
    const WORD code = orb_read_channel_ushort_ ? WORD(orb_read_channel_ushort_(handle, &v)) : kLibraryMissing;
    *value = INT32(v);
    return code;
  }
  INT32 v = 0;
  const WORD code = orb_read_channel_long_ ? WORD(orb_read_channel_long_(handle, &v)) : kLibraryMissing;
  // Example: 0x800000 becomes 0xFF800000, that is -8388608, while 0x7FFFFF stays 8388607.
  if (kTA06 && (v & 0x800000)) v = INT32(uint32_t(v) | 0xFF000000u);  // 24-bit two's complement
  *value = v;
  return code;
}

}  // namespace

// Averages `oversampling` readings into one sample and then clears its low `shift` bits.
// `oversampling` must be at least 1, as it is the divisor; CRunPage::Oversampling sees to that.
// *sample is written only when 0 is returned.
WORD ReadSample(CModuleContext* context, DWORD c, int shift, int oversampling, INT32* sample) {
  double sum = 0;
  uint32_t integerSum = 0;
  WORD code = 0;
  for (int k = 0; k < oversampling; ++k) {
    INT32 value = 0;
    code = ReadOnce(context, c, &value);
    if (code && !kTA06) return code;  // the others check every reading
    // The cast keeps unsigned codes above 0x7FFFFFFF positive: 0x80000000 adds 2147483648, not its
    // negative. Even 256 such codes stay below 2^41, which a double holds exactly.
    sum += kSigned ? double(value) : double(uint32_t(value));
    integerSum += uint32_t(value);
  }
  if (code) return code;
  INT32 average;
  if (kTA05) {
    // The fraction is dropped: 3 and 4 average to 3. The sum cannot overflow with the page's
    // choices, as 256 * 65535 is 16776960.
    average = INT32(integerSum / uint32_t(oversampling));
  } else {
    average = INT32(uint32_t(RoundToNearestWide(sum / oversampling)));
    if (kTA01 && (average & 0x2000)) average = INT32(uint32_t(average) | 0xFFFFC000u);  // 14-bit two's complement
  }
  *sample = ClearLowBits(average, shift);
  return 0;
}

}  // namespace tarbus

// ---- The pages.
IMPLEMENT_DYNAMIC(CRunPage, CPropertyPage)

CRunPage::CRunPage(UINT templateId, CModuleContext* moduleContext) : CPropertyPage(templateId), context(moduleContext) {}

// Attaches the controls that InitRun fills. The base class's OnInitDialog triggers this exchange,
// so InitRun may only be called after it.
void CRunPage::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kChannelCombo, channelCombo);
  DDX_Control(dx, kThresholdCombo, thresholdCombo);
  DDX_Control(dx, kOversamplingCombo, oversamplingCombo);
  DDX_Control(dx, kResult, resultList);
}

// Puts the graph where the template's frame stands, then fills the lists and loads the driver. A
// page without a context gets its graph but empty lists.
void CRunPage::InitRun(int decimals, const char* yLabel, const char* xLabel) {
  CRect place;
  GetDlgItem(kGraphFrame)->GetWindowRect(&place);
  ScreenToClient(&place);
  graph.Create(WS_CHILD | WS_VISIBLE, place, this, 0);
  graph.SetYRange(0.0, 100.0, decimals);
  graph.SetYLabel(yLabel);
  graph.SetXLabel(xLabel);
  if (!context) return;
  tarbus::FillRunLists(context, channelCombo, thresholdCombo, oversamplingCombo);
  BeginWaitCursor();
  tarbus::LoadDriver(context);
  EndWaitCursor();
}

// With nothing selected GetCurSel gives -1, which becomes 0: no bits are cleared.
int CRunPage::Shift() const { return std::max(thresholdCombo.GetCurSel(), 0); }
int CRunPage::Oversampling() const {
  const int at = oversamplingCombo.GetCurSel();
  return at < 0 ? 1 : std::max(int(oversamplingCombo.GetItemData(at)), 1);
}

IMPLEMENT_DYNCREATE(CProppageStatistics, CRunPage)

BEGIN_MESSAGE_MAP(CProppageStatistics, CRunPage)
ON_BN_CLICKED(kStart, OnStart)
END_MESSAGE_MAP()

CProppageStatistics::CProppageStatistics() : CRunPage(kStatisticsPage, nullptr) {}
CProppageStatistics::CProppageStatistics(CModuleContext* moduleContext) : CRunPage(kStatisticsPage, moduleContext) {}

BOOL CProppageStatistics::OnInitDialog() {
  CRunPage::OnInitDialog();
  SetDlgItemText(kFrequency, "42000");
  SetDlgItemText(kAmount, "1000");
  SetDlgItemText(kStatus, "");
  InitRun(1, "Occurances", "Measured Values");
  return TRUE;
}

// Returns the number of samples stored: `count`, or fewer after an abort or a driver error, which
// is shown here. The samples up to that point stay usable. -1 means the channel is not open.
int CProppageStatistics::ReadSamples(int c, int count, INT32* values, int shift, int oversampling) {
  if (context->openFlags[c] == 0) return -1;
  int i = 0;
  for (; i < count && !aborted.load(); ++i) {
    // The half second is waited once, ahead of the first sample.
    if (i == 0) ::Sleep(500);
    if (WORD code = tarbus::ReadSample(context, DWORD(c), shift, oversampling, &values[i])) {
      context->ShowError(code);
      return i;
    }
  }
  return i;
}

double CProppageStatistics::ComputeStatistics(int entryCount, tarbus::HistogramEntry* entries, double* mean) {
  return tarbus::ComputeStatistics(entryCount, entries, mean, kSigned);
}

// Checks the entries before anything is touched, then takes the channel, records, closes it and
// shows the result. The early returns after the channel is taken need no cleanup of their own,
// since the destructors of `progress` and `run` do it.
void CProppageStatistics::OnStart() {
  // Otherwise an abort of the previous run would end this one before its first sample.
  aborted.store(false);
  SetDlgItemText(kStatus, "");
  const INT32 n = tarbus::EditNumber(this, kAmount);
  if (n < 1) {
    SetDlgItemText(kStatus, "No amount of input values given!");
    return;
  }
  const INT32 f = tarbus::EditNumber(this, kFrequency);
  if (f > INT32(kMaximumFrequency)) {
    SetDlgItemText(kFrequency, "42000");
    SetDlgItemText(kStatus, "The maximum frequency is 42kHz!");
    return;
  }
  if (f < 1) {
    SetDlgItemText(kStatus, "No frequency given!");
    return;
  }
  // nothrow turns a failed allocation into null, so a huge amount ends in the status text instead
  // of an exception.
  std::unique_ptr<INT32[]> samples(new (std::nothrow) INT32[size_t(n)]());
  if (!samples) {
    SetDlgItemText(kStatus, "Not enough memory!");
    return;
  }
  const int c = channelCombo.GetCurSel();
  // An empty channel list gives -1 here, so a page without a context leaves before the context is
  // used.
  if (c < 0 || c >= CModuleContext::kChannels) return;
  if (kTA07 && context->ainPage) context->ainPage->EndReading();

  // The order of these two matters: locals are destroyed in reverse, so the progress dialog ends
  // first and the channel is restored after it.
  tarbus::ChannelRun run(context, DWORD(c));
  tarbus::RunProgress progress(this, kTA06 ? &aborted : nullptr);
  tarbus::FillRunRecord(context, DWORD(c), DWORD(f));
  if (!tarbus::OpenForRun(context, DWORD(c), progress)) return;
  const int read = ReadSamples(c, n, samples.get(), Shift(), Oversampling());
  if (WORD code = context->CloseChannel(DWORD(c))) {
    progress.End();
    context->ShowError(code);
    return;
  }
  // An aborted or failed run is still evaluated over the samples it got. With none, or with -1,
  // the graph and the list are left as they were.
  if (read > 0) {
    const tarbus::Evaluation e = tarbus::Evaluate(samples.get(), read, kSigned);
    tarbus::DrawResult(graph, e, kSigned, kTA06);
    tarbus::ListResult(resultList.m_hWnd, tarbus::ResultLines(e, kXFormat));
  }
  progress.End();
}

// ---- The sheet's expert pages.
void CAinSheet::AddExpertPages() {
  AddOwnedPage(new CProppageStatistics(context));
#ifdef TARBUS_FREQUENCY_RESPONSE
  AddOwnedPage(NewFrequencyResponsePage(context));
#endif
}
