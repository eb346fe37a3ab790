// The T-A07 AIN page: one channel per input, opened calibrated (uncorrected where the
// module refuses), with a raw channel beside it; a reading runs on a worker thread that
// only reads the channels and posts each result to the page, which converts it, fills the
// list, feeds the strip chart and shows a failure, all on its own thread. The page ends and
// joins the worker when its window goes, whichever way the sheet ends.
#include <afxwin.h>

#include "orbw32.h"
#include "ta07.h"
#include "tarbus/loading_dialog.h"
#include "win32/module.h"

namespace {

constexpr char kOrb[] = "orbw32.dll";
const w32::LazyProc<decltype(::orb_read_channel_long)> orb_read_channel_long_(kOrb, "orb_read_channel_long");
const w32::LazyProc<decltype(::orb_read_channel_ulong)> orb_read_channel_ulong_(kOrb, "orb_read_channel_ulong");
const w32::LazyProc<decltype(::orb_clear_error)> orb_clear_error_(kOrb, "orb_clear_error");

constexpr UINT_PTR kTimer = 1;
// Item data of the graph list's blank entry. It is above every channel index, so no reading
// matches it and the chart gets no points.
constexpr DWORD kNoChannel = 255;
constexpr WORD kLibraryMissing = 0x0101;
// A reading's result for the page: wParam channel | code << 16, lParam the value.
constexpr UINT WM_READING = WM_APP + 0x107;

void ClearError() {
  if (orb_clear_error_) orb_clear_error_();
}

// Fallback of the text functions below, so that an unknown code still appears in the list as its
// number.
CString Number(DWORD code) {
  CString text;
  text.Format("%lu", code);
  return text;
}

CString SensorText(DWORD code) {
  switch (code) {
    case 0: return "undef.";
    case 5: return "Thermocouple J";
    case 6: return "Thermocouple K";
    case 7: return "Thermocouple T";
    case 10: return "Thermocouple S";
    case 14: return "PT100";
    case 15: return "PT1000";
    case 16: return "NTC 5K";
    default: return Number(code);
  }
}

// The codes are compared whole: a combination such as 3 has no name here and is shown as "3".
CString SampleModeText(DWORD code) {
  switch (code) {
    case 1: return "Trigger";
    case 2: return "Continuous";
    case 4: return "Actual Value";
    case 8: return "New Value";
    default: return Number(code);
  }
}

CString FilterText(DWORD code) {
  switch (code) {
    case 0: return "None";
    // The frequency sits in the high word, so 50 Hz is 0x00320000. A plain 50 would be shown as
    // "50", without the unit.
    case 50u * 65536u: return "50 Hz";
    case 60u * 65536u: return "60 Hz";
    default: return Number(code);
  }
}

CString TriggerText(DWORD code) {
  switch (code) {
    case 0: return "no trigger";
    case 1: return "pos.edge";
    case 2: return "neg.edge";
    case 3: return "pos. and neg.edge";
    default: return Number(code);
  }
}

CString ReadModeText(DWORD code) {
  switch (code) {
    case 1: return "Direct";
    case 2: return "Latch";
    case 4: return "RAM";
    // The one named combination: 4 for RAM plus 2 for Latch.
    case 6: return "RAM-Latch";
    case 8: return "Multiple";
    case 16: return "DMA";
    case 32: return "Trigger";
    default: return Number(code);
  }
}

// The worker: each open channel once, in order, until the page asks it to stop; a failed
// read ends the pass (the page decides what it means).
UINT AFX_CDECL ReadingProc(LPVOID param) {
  // Points at the page's own work_, so the page must not go away before this thread has ended;
  // StopWorker sees to that.
  auto* work = static_cast<ReadingWork*>(param);
  // stop is tested before each channel, so after it is set at most the read already under way is
  // completed.
  for (int i = 0; i < work->channels && !work->stop->load(); ++i) {
    if (work->open[i] != 1) continue;
    INT32 value = 0;
    // The result is posted rather than sent, so this thread does not wait for the page; otherwise
    // StopWorker's endless wait could deadlock. Channel 3 failing with 0x0101 travels as wParam
    // 0x01010003.
    const WORD code = orb_read_channel_long_ ? WORD(orb_read_channel_long_(work->handles[i], &value)) : kLibraryMissing;
    ::PostMessageA(work->page, WM_READING, WPARAM(i) | WPARAM(code) << 16, LPARAM(value));
    // The failure has already been posted, so the page learns of it although the pass ends here.
    if (code) break;
  }
  // This must stay the last use of work: once busy is false, the page may start the next reading.
  // The thread itself still runs for a moment, which is why Read waits for it before freeing it.
  work->busy->store(false);
  return 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CProppageAin, CPropertyPage)
ON_BN_CLICKED(IDC_SINGLE_READ, OnSingleRead)
ON_BN_CLICKED(IDC_CONTINUOUS_READ, OnContinuousRead)
ON_WM_TIMER()
ON_CBN_SELCHANGE(IDC_GRAPH_CHANNEL, OnSelchangeGraphChannel)
ON_NOTIFY(NM_DBLCLK, IDC_CHANNEL_LIST, OnDblclkChannelList)
ON_BN_CLICKED(IDC_CALIBRATION, OnCalibration)
ON_BN_CLICKED(IDC_RESET_CALIBRATION, OnResetAllCalibration)
ON_WM_DESTROY()
ON_MESSAGE(WM_READING, OnReading)
END_MESSAGE_MAP()

CProppageAin::CProppageAin(CModuleContext* moduleContext) : CPropertyPage(IDD_PROPPAGE_AIN), context(moduleContext) {}

// Normally OnDestroy has already joined the worker, and this second call returns at once because
// worker_ is null.
CProppageAin::~CProppageAin() { StopWorker(); }

void CProppageAin::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_CHANNEL_LIST, channelList);
  DDX_Control(dx, IDC_SINGLE_READ, singleRead);
  DDX_Control(dx, IDC_CONTINUOUS_READ, continuousRead);
  DDX_Control(dx, IDC_GRAPH_CHANNEL, graphCombo);
  DDX_Control(dx, IDC_REPETITION, repetitionEdit);
}

BOOL CProppageAin::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the control members; none of them can be
  // used before it.
  CPropertyPage::OnInitDialog();
  graphChannel = kNoChannel;
  CRect place;
  // The placeholder's rectangle comes in screen coordinates, while a child window is placed in its
  // parent's client coordinates.
  GetDlgItem(IDC_GRAPH)->GetWindowRect(&place);
  ScreenToClient(&place);
  graph.Create(WS_CHILD | WS_VISIBLE, place, this, 0);
  graph.SetYRange(-1.0, 1.0, 1);
  graph.SetYLabel("");
  graph.SetXLabel("");

  const DWORD sub = context->subType;
  channelCount = sub == 1 ? 8 : 4;
  // The blank entry shifts the list by one, so channel 0 sits at index 1. The channel is therefore
  // kept as item data.
  graphCombo.SetItemData(graphCombo.AddString(""), kNoChannel);
  for (DWORD i = 0; i < channelCount; ++i) {
    CString name;
    if (i >= 4) name.Format("AIN-%hu (PT100)", WORD(i - 4));
    else name.Format("AIN-%hu", WORD(i));
    graphCombo.SetItemData(graphCombo.AddString(name), DWORD_PTR(i));
  }

  BeginWaitCursor();
  context->loadingDialog = new CLoadingDialog;
  // Without the driver no channel is opened and the list gets no columns, so both read buttons are
  // disabled.
  if (const int loaded = context->LoadMdd()) {
    singleRead.EnableWindow(FALSE);
    continuousRead.EnableWindow(FALSE);
    EndWaitCursor();
    context->ShowError(WORD(loaded));
    return TRUE;
  }

  // In milliseconds; the same number is put into the repetition field at the end.
  period = 100;
  for (DWORD i = 0; i < channelCount; ++i) {
    AinRecord& r = context->records[i];
    r = AinRecord{};
    r.format = 1;
    r.kind = 0x0202;
    r.first = r.last = WORD(i);
    r.readMode = 2;
    r.sampleMode = 4;
    r.oversampling = 16;
    if (sub == 1) {
      r.oversampling = 1;
      // 14 is PT100 in SensorText, and 0 is "undef.". On sub type 1 only inputs 4 to 7 start with
      // a sensor, matching their names.
      r.sensor = i >= 4 ? 14 : 0;
    } else if (sub == 2 || sub == 7) {
      r.oversampling = 1;
      r.sensor = 14;
    }
    // The first attempt has no flags set and so asks for a corrected channel. If it is refused,
    // the error is cleared and the channel is tried again as uncorrected; the flag stays in the
    // record, where the list and the calibration wizard look for it.
    WORD code = context->OpenChannel(i);
    if (code) {
      ClearError();
      r.flags |= kUncorrected;
      code = context->OpenChannel(i);
    }
    if (code) ClearError();
    context->openFlags[i] = code ? 0 : 1;
  }
  WORD rawCode = 0;
  for (DWORD i = 0; i < channelCount; ++i) {
    AinRecord& raw = context->rawRecords[i];
    // Copied after the loop above has settled each record, so the raw channel shares its sensor
    // and oversampling. Only the flags differ.
    raw = context->records[i];
    raw.flags = kRawData;
    rawCode = context->OpenRawChannel(i);
    if (rawCode) ClearError();
    context->openFlags[i] = rawCode ? 0 : 1;
  }
  if (rawCode) {
    EndWaitCursor();
    context->ShowError(rawCode);
    singleRead.EnableWindow(FALSE);
    continuousRead.EnableWindow(FALSE);
    return TRUE;
  }

  // Sub types 1, 2 and 7 form the temperature group here, and OnReading groups them the same way
  // when it picks the factor.
  const char* quantity = sub == 1 || sub == 2 || sub == 7 ? "Temperature [\xB0" "C]"
                         : sub == 4                       ? "Current [mA]"
                         : sub == 5                       ? "Voltage [V]"
                                                          : "Value";
  // Other methods address these columns by number: OnReading writes 3 and 4, OnCalibration writes
  // 5, and FillChannelRow writes nearly all of them. A new order here must be carried over there.
  struct Column {
    const char* title;
    int width;
  } const columns[] = {{"AIN", sub == 1 ? 80 : sub == 2 || sub == 7 ? 60 : 40},
                       {"Type", 40},
                       {"Range", 90},
                       {quantity, 80},
                       {"MDD data [hex]", 90},
                       {"Calibration", 70},
                       {"Oversampl.", 70},
                       {"Sensor", 60},
                       {"Sample mode", 90},
                       {"Filter frequ.", 70},
                       {"Trigger", 70},
                       {"Read mode", 80}};
  for (int c = 0; c < int(std::size(columns)); ++c)
    channelList.InsertColumn(c, columns[c].title, c <= 1 ? LVCFMT_LEFT : LVCFMT_CENTER, columns[c].width);
  // The rows come after the columns, since the text of a column can only be set once that column
  // exists.
  for (DWORD i = 0; i < channelCount; ++i) FillChannelRow(i);
  SetDlgItemText(IDC_REPETITION, "100");
  EndWaitCursor();
  return TRUE;
}

void CProppageAin::FillChannelRow(DWORD channel) {
  const AinRecord& r = context->records[channel];
  const DWORD sub = context->subType;
  CString name;
  if (channel > 3) name.Format("AIN-%hu (PT100)", WORD(channel - 4));
  else name.Format("AIN-%hu", WORD(channel));
  // Row and channel are the same number. A row beyond the end is appended, otherwise it is
  // rewritten, so one method serves both the first fill and a refresh. The first fill must
  // therefore go in ascending order, starting at 0.
  int row = int(channel);
  if (row >= channelList.GetItemCount()) row = channelList.InsertItem(LVIF_TEXT | LVIF_PARAM, row, name, 0, 0, 0, LPARAM(channel));
  else channelList.SetItemText(row, 0, name);
  channelList.SetItemData(row, channel);
  // Remains for a variant or sensor code that none of the branches below covers.
  CString range = " - ";
  if (sub == 1) {
    range = channel > 3 ? "-200 ...  850 \xB0" "C" : "-200 ... 2000 \xB0" "C";
  } else if (sub == 2 || sub == 7) {
    // On these variants the sensor decides the range: without one the plain resistance is shown.
    if (r.sensor == 0) range = "0 ... 12500 OHM";
    else if (r.sensor == 14 || r.sensor == 15) range = "-200 ... 850 \xB0" "C";
    else if (r.sensor == 16) range = "-40 ...  140 \xB0" "C";
  } else if (sub == 4) {
    range = "0 ... 20 mA";
  } else if (sub == 5) {
    range = "-12.5 ... +12.5 V";
  }
  channelList.SetItemText(row, 1, "DIFF");
  channelList.SetItemText(row, 2, range);
  channelList.SetItemText(row, 3, "");
  channelList.SetItemText(row, 5, r.flags & kUncorrected ? "off" : "on");
  CString oversampling;
  oversampling.Format("%hu", r.oversampling);
  channelList.SetItemText(row, 6, oversampling);
  channelList.SetItemText(row, 7, SensorText(r.sensor));
  channelList.SetItemText(row, 8, SampleModeText(r.sampleMode));
  channelList.SetItemText(row, 9, FilterText(r.filter));
  channelList.SetItemText(row, 10, TriggerText(r.trigger));
  channelList.SetItemText(row, 11, ReadModeText(r.readMode));
}

void CProppageAin::OnSingleRead() { Read(); }

// Starts a reading on the worker unless one runs or a failure stopped them; meanwhile the
// raw channels are read once each (their values are not shown).
int CProppageAin::Read() {
  // A skipped reading also returns 0, so OnTimer keeps its timer going while a slow pass is still
  // running.
  if (busy.load() || stop.load()) return 0;
  if (worker_) {  // the previous reading's worker has ended: free it
    ::WaitForSingleObject(worker_->m_hThread, INFINITE);
    delete worker_;
    worker_ = nullptr;
  }
  // The worker gets its own copy of handles and open flags and does not touch the context. work_
  // may be refilled here because the previous worker has been joined.
  work_.page = m_hWnd;
  work_.channels = int(channelCount);
  for (int i = 0; i < kChannels; ++i) {
    work_.handles[i] = context->handles[i];
    work_.open[i] = context->openFlags[i];
  }
  work_.busy = &busy;
  work_.stop = &stop;
  // Set before the thread exists: a quick worker could otherwise clear busy first, and a later
  // store would leave it true with nothing running.
  busy.store(true);
  // Started suspended so that automatic deletion can be switched off first. Otherwise the thread
  // object could delete itself and leave worker_ dangling.
  worker_ = AfxBeginThread(ReadingProc, &work_, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!worker_) {
    busy.store(false);
    return 0;
  }
  worker_->m_bAutoDelete = FALSE;
  worker_->ResumeThread();
  // Runs on the page's thread while the worker reads the other handles. A failure here is shown,
  // but does not set stop.
  for (DWORD i = 0; i < channelCount; ++i) {
    if (context->openFlags[i] != 1) continue;
    DWORD raw = 0;
    const WORD code = orb_read_channel_ulong_ ? WORD(orb_read_channel_ulong_(context->rawHandles[i], &raw)) : kLibraryMissing;
    if (code) context->ShowError(code);
  }
  return 0;
}

// One result of the worker: the converted value, the driver's value and the chart; a
// failure outside the "Continuous" sample mode is shown and stops further readings.
LRESULT CProppageAin::OnReading(WPARAM wParam, LPARAM lParam) {
  // Undoes the worker's packing: 0x01010003 is channel 3 with code 0x0101. The cast to INT32 keeps
  // the sign of the value.
  const DWORD channel = DWORD(wParam & 0xFFFF);
  const WORD code = WORD(wParam >> 16);
  const INT32 value = INT32(lParam);
  // Results still queued when stop was set are dropped, so one failure is not followed by more
  // messages or stale values.
  if (channel >= channelCount || stop.load()) return 0;
  if (code) {
    // In this sample mode a failed read is not treated as an error: the row keeps its last value
    // and the next reading can start.
    if (context->records[channel].sampleMode == 2) {
      ClearError();
      return 0;
    }
    // Set before the message is shown, so results and timer ticks arriving in the meantime are
    // turned away.
    stop.store(true);
    context->ShowError(code);
    return 0;
  }
  const DWORD sub = context->subType;
  // A temperature of 253000 becomes 25.3; on the other variants 12500000 becomes 12.5.
  const double converted = value * (sub == 1 || sub == 2 || sub == 7 ? 0.0001 : 0.000001);
  if (channel == graphChannel) graph.AddValue(converted);
  CString text;
  text.Format("%.6lf", converted);
  channelList.SetItemText(int(channel), 3, text);
  // The unconverted value as its 32-bit pattern, so -1 appears as FFFFFFFF.
  text.Format("%X", value);
  channelList.SetItemText(int(channel), 4, text);
  return 0;
}

void CProppageAin::StopWorker() {
  // The order matters: the worker must see stop before it is waited for, and be finished before it
  // is deleted. stop stays set, so Read starts no new worker afterwards. A repeated call finds
  // worker_ null and returns.
  stop.store(true);
  if (!worker_) return;
  ::WaitForSingleObject(worker_->m_hThread, INFINITE);  // the worker never waits on this thread
  delete worker_;
  worker_ = nullptr;
}

void CProppageAin::OnDestroy() {
  // The timer goes first so that no tick asks for another reading; the worker is then joined while
  // the page's window still exists.
  KillTimer(kTimer);
  StopWorker();
  CPropertyPage::OnDestroy();
}

void CProppageAin::OnContinuousRead() {
  if (continuousRead.GetCheck() == BST_CHECKED) timer = SetTimer(kTimer, period, nullptr);
  else KillTimer(kTimer);
}

void CProppageAin::OnTimer(UINT_PTR id) {
  if (id != kTimer) {
    CPropertyPage::OnTimer(id);
    return;
  }
  // The timer is stopped during the reading and set again afterwards, so ticks do not pile up
  // behind slow raw reads. Setting it anew also brings in a period changed since the last tick.
  KillTimer(kTimer);
  if (Read() != 0) continuousRead.SetCheck(BST_UNCHECKED);
  else timer = SetTimer(kTimer, period, nullptr);
}

void CProppageAin::OnSelchangeGraphChannel() {
  const int position = graphCombo.GetCurSel();
  // With nothing selected GetCurSel gives -1, which is handled like the blank entry.
  graphChannel = position < 0 ? kNoChannel : DWORD(graphCombo.GetItemData(position));
  const DWORD sub = context->subType;
  const DWORD real = sub == 1 ? 8 : 4;
  // kNoChannel fails this test and gets the neutral axes of the else branch.
  if (graphChannel < real) {
    const char* label = "Value";
    double low = -1, high = 1;
    const DWORD sensor = context->records[graphChannel].sensor;
    // position counts the blank entry: channel 4, the first PT100 input, is at position 5 and gets
    // 850, while channel 3 at position 4 gets 2000.
    if (sub == 1) label = "\xB0" "C", low = -200, high = position > 4 ? 850 : 2000;
    else if (sub == 2 && sensor == 14) label = "\xB0" "C", low = -200, high = 850;
    else if (sub == 2) label = "OHM", low = 0, high = 1250;
    else if (sub == 4) label = "mA", low = 0, high = 20;
    else if (sub == 5) label = "Volt", low = -12.5, high = 12.5;
    else if (sub == 7 && (sensor == 14 || sensor == 15)) label = "\xB0" "C", low = -200, high = 850;
    else if (sub == 7 && sensor == 16) label = "\xB0" "C", low = -40, high = 140;
    else if (sub == 7) label = "OHM", low = 0, high = 12500;
    CString x;
    x.Format("AIN-%lu", graphChannel);
    graph.SetYRange(low, high, 1);
    graph.SetXLabel(x);
    graph.SetYLabel(label);
  } else {
    graph.SetYRange(-1.0, 1.0, 1);
    graph.SetXLabel("");
    graph.SetYLabel("");
  }
}

// Channel settings and the calibration wizard come with their own pages.
void CProppageAin::OnDblclkChannelList(NMHDR*, LRESULT* result) { *result = 0; }

void CProppageAin::OnResetAllCalibration() {
  if (AfxMessageBox("Erase the calibration data for all channels ?", MB_YESNO | MB_ICONQUESTION) == IDNO) return;
  // One word is written for all channels together. Nothing is reopened and the list stays as it
  // is, because the erasure takes effect only after a restart or reset, as the second message
  // says.
  if (context->WriteEepromWord(40, 0) != 0) {
    ClearError();
    AfxMessageBox("Not all calibration data could be erased successfully.", MB_ICONINFORMATION);
    return;
  }
  AfxMessageBox("Calibration data for all channels successfully erased.", MB_ICONINFORMATION);
  AfxMessageBox("The calibration data will be erased after next restart or reset.", MB_ICONINFORMATION);
}

BOOL CProppageAin::PreTranslateMessage(MSG* msg) {
  // The period is taken over only on Enter in the repetition field. The handle is tested first
  // because GetFocus may return null, which would equal the handle of a control not yet attached.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && repetitionEdit.GetSafeHwnd() &&
      ::GetFocus() == repetitionEdit.GetSafeHwnd()) {
    period = WORD(GetDlgItemInt(IDC_REPETITION, nullptr, TRUE));
    // Text that is not a number reads as 0 and is raised to 10 as well; the field is rewritten so
    // that it shows the period in use.
    if (period < 10) {
      period = 10;
      SetDlgItemText(IDC_REPETITION, "10");
    }
  }
  // The key is still passed on, so Enter keeps its usual effect in the dialog.
  return CPropertyPage::PreTranslateMessage(msg);
}
