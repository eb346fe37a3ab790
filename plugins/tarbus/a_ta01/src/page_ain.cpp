// The T-A01 family's AIN page: the inputs of the variant opened calibrated (uncorrected
// where the module refuses) with a raw channel beside each, listed with their kind, range
// and settle time, read once or periodically with the 14-bit converter code, one channel
// in the strip chart, and erasing the module's calibration.
#include <afxwin.h>

#include "orbw32.h"
#include "ta01.h"
#include "tarbus/loading_dialog.h"
#include "win32/module.h"

namespace {

// Runs the input page on state held in the module context: one record, one converted handle and
// one raw handle per channel index. Initialization fills the records, opens the converted
// channels, then the raw ones, and builds list rows and combo entries from the open flags. Rows
// and combo entries carry their channel number as item data, and the later handlers go back to the
// context's arrays through it. Readings go from the driver through Read into the list and, for one
// chosen channel, into the graph. Continuous reading is a chain of one-shot timers that ends when
// Read reports a failure or the box is unchecked.
constexpr char kOrb[] = "orbw32.dll";
const w32::LazyProc<decltype(::orb_read_channel_long)> orb_read_channel_long_(kOrb, "orb_read_channel_long");
const w32::LazyProc<decltype(::orb_read_channel_short)> orb_read_channel_short_(kOrb, "orb_read_channel_short");
const w32::LazyProc<decltype(::orb_clear_error)> orb_clear_error_(kOrb, "orb_clear_error");

constexpr UINT_PTR kTimer = 1;
// Lies above the valid channel indexes, so a plain test against kChannels also rejects "no
// channel".
constexpr DWORD kNoChannel = 255;
// Stands in for a driver code when an entry point cannot be resolved, so a missing library takes
// the same error path as a failed read.
constexpr WORD kLibraryMissing = 0x0101;

void ClearError() {
  if (orb_clear_error_) orb_clear_error_();
}

CString Number(DWORD code) {
  CString text;
  text.Format("%lu", code);
  return text;
}

CString RangeText(WORD range) {
  switch (range) {
    case 99: return "-1.25 ... 1.25 V";
    case 100: return "-2.5 ... 2.5 V";
    case 101: return "-5 ... 5 V";
    case 102: return "-10 ... 10 V";
    case 103: return "-2 ... 2 V";
    case 104: return "-1 ... 1 V";
    case 105: return "-500 ... 500 mV";
    case 106: return "-250 ... 250 mV";
    case 108: return "-50 ... 50 V";
    case 109: return "-25 ... 25 V";
    case 129: return "0 ... 20 mA";
    // A code without a text is shown as its decimal number, so 107 appears as "107".
    default: return Number(range);
  }
}

CString ReadModeText(DWORD code) {
  switch (code) {
    case 1: return "Direct";
    case 2: return "Latch";
    case 4: return "RAM";
    case 6: return "RAM-Latch";
    case 8: return "Multiple";
    case 16: return "DMA";
    case 32: return "Trigger";
    default: return Number(code);
  }
}

// The graph's unit and limits for a range code.
struct GraphRange {
  const char* unit;
  double low, high;
};
// The limits must be in the unit that Read plots: 105 and 106 are scaled to millivolts there, so
// their limits are 500 and 250, not 0.5 and 0.25.
GraphRange GraphRangeOf(WORD range) {
  switch (range) {
    case 36: return {"Volt", 0, 2.5};
    case 37: return {"Volt", 0, 5};
    case 99: return {"Volt", -1.25, 1.25};
    case 100: return {"Volt", -2.5, 2.5};
    case 101: return {"Volt", -5, 5};
    case 103: return {"Volt", -2, 2};
    case 104: return {"Volt", -1, 1};
    case 105: return {"mV", -500, 500};
    case 106: return {"mV", -250, 250};
    case 108: return {"Volt", -50, 50};
    case 109: return {"Volt", -25, 25};
    case 129: return {"mA", 0, 20};
    default: return {"Volt", -10, 10};  // 102
  }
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
END_MESSAGE_MAP()

CProppageAin::CProppageAin(CModuleContext* moduleContext) : CPropertyPage(IDD_PROPPAGE_AIN), context(moduleContext) {}

CProppageAin::~CProppageAin() = default;

void CProppageAin::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_CHANNEL_LIST, channelList);
  DDX_Control(dx, IDC_SINGLE_READ, singleRead);
  DDX_Control(dx, IDC_CONTINUOUS_READ, continuousRead);
  DDX_Control(dx, IDC_GRAPH_CHANNEL, graphCombo);
  DDX_Control(dx, IDC_REPETITION, repetitionEdit);
}

// The inputs the variant has: the T-A02 lacks 8, 9, 18 and 19, the T-A01/F/i 10 to 19.
bool CProppageAin::Used(int i) const {
  const DWORD sub = context->subType;
  // Leaves inputs 0 to 7 and 10 to 17, so row and channel numbers part from row 8 on, which shows
  // AIN-10.
  if ((sub == 7 || sub == 8) && (i % 10 == 8 || i % 10 == 9)) return false;
  if (sub == 9 && i >= 10) return false;
  return true;
}

BOOL CProppageAin::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the control members; they have no window
  // before it.
  CPropertyPage::OnInitDialog();
  graphChannel = kNoChannel;
  period = 100;
  CRect place;
  // The template's IDC_GRAPH control only marks the place: its screen rectangle is turned into
  // page coordinates and the graph window is created there.
  GetDlgItem(IDC_GRAPH)->GetWindowRect(&place);
  ScreenToClient(&place);
  graph.Create(WS_CHILD | WS_VISIBLE, place, this, 0);
  graph.SetYRange(-1.0, 1.0, 1);
  graph.SetYLabel("");
  graph.SetXLabel("");

  BeginWaitCursor();
  context->loadingDialog = new CLoadingDialog;
  // Nonzero means the load failed. The page still opens, but with an empty list and both read
  // controls disabled.
  if (const int loaded = context->LoadMdd()) {
    singleRead.EnableWindow(FALSE);
    continuousRead.EnableWindow(FALSE);
    EndWaitCursor();
    context->ShowError(WORD(loaded));
    return TRUE;
  }

  const DWORD sub = context->subType;
  for (int i = 0; i < kChannels; ++i) {
    if (!Used(i)) continue;
    // The record has to be complete before the channel is opened, because OpenChannel is given
    // only the index and a mode.
    AinRecord& r = context->records[i];
    r.first = r.last = WORD(i);
    r.flags = 0;
    r.readMode = 1;
    r.swOversampling = 1;
    // Defaults by variant. Settle times are in nanoseconds, as the list's column title says, so
    // 60000 is 60 microseconds.
    switch (sub) {
      case 7: r.kind = kSingleEnded, r.range = 102, r.settleTime = 60000; break;
      case 8: r.kind = kSingleEnded, r.range = 101, r.settleTime = 30000; break;
      case 9: r.kind = kDifferential, r.range = 129, r.settleTime = 30000, r.hwOversampling = 16; break;
      case 13: r.kind = kDifferential, r.range = 108, r.settleTime = 40000, r.hwOversampling = 16; break;
      default: r.kind = kSingleEnded, r.range = 102, r.settleTime = 10000, r.hwOversampling = 1; break;
    }
    WORD code = context->OpenChannel(i, kSingleEnded);
    // The second attempt passes the same arguments and differs only in the record's kUncorrected
    // flag. The driver's error is cleared first, and the flag stays set so that the Calibration
    // column can show "off".
    if (code) {
      ClearError();
      r.flags |= kUncorrected;
      code = context->OpenChannel(i, kSingleEnded);
    }
    // Refused even without correction: initialization stops here, before any column, row or combo
    // entry exists.
    if (code) {
      EndWaitCursor();
      context->ShowError(code);
      singleRead.EnableWindow(FALSE);
      continuousRead.EnableWindow(FALSE);
      return TRUE;
    }
  }
  if (sub == 9)
    if (CWnd* hint = GetDlgItem(IDC_HINT)) hint->ShowWindow(SW_HIDE);
  for (int i = 0; i < kChannels; ++i) {
    if (!Used(i)) continue;
    // The raw channel takes over kind, range and timing, but its flags are replaced, not added to,
    // so a kUncorrected from the retry above does not carry over.
    context->rawRecords[i] = context->records[i];
    context->rawRecords[i].flags = kRawData;
    if (WORD code = context->OpenRawChannel(i, kSingleEnded)) {
      ClearError();
      context->ShowError(code);
      singleRead.EnableWindow(FALSE);
      continuousRead.EnableWindow(FALSE);
      context->rawOpenFlags[i] = 0;
      EndWaitCursor();
      return TRUE;
    }
  }

  // The blank entry carries kNoChannel, so choosing it turns plotting off. Item data is set at the
  // index AddString returns, which keeps text and channel together.
  graphCombo.SetItemData(graphCombo.AddString(""), kNoChannel);
  for (int i = 0; i < kChannels; ++i) {
    if (context->openFlags[i] != 1) continue;
    CString name;
    name.Format("AIN-%hu", WORD(i));
    graphCombo.SetItemData(graphCombo.AddString(name), DWORD_PTR(i));
  }

  struct Column {
    const char* title;
    int width;
  } const columns[] = {{"AIN", 50},
                       {"Type", 40},
                       {"Range", 70},
                       {sub == 9 ? "[mA]" : "Voltage [V]", 70},
                       {"MDD data [hex]", 90},
                       {"Calibration", 70},
                       {"Raw data [dec]", 90},
                       {"Raw data [hex]", 90},
                       {"Settle time [ns]", 95},
                       {"Read mode", 80},
                       {"HW-Overs.", 70},
                       {"SW-Overs.", 70}};
  // The two oversampling columns come last, so the variants without them just stop at ten and the
  // fixed column numbers used elsewhere stay valid.
  const int columnCount = sub == 1 || sub == 13 ? 12 : 10;
  for (int c = 0; c < columnCount; ++c)
    channelList.InsertColumn(c, columns[c].title, c == 0 ? LVCFMT_LEFT : LVCFMT_CENTER, columns[c].width);
  for (int i = 0; i < kChannels; ++i) {
    if (context->openFlags[i] != 1) continue;
    const AinRecord& r = context->records[i];
    CString text;
    text.Format("AIN-%lu", DWORD(i));
    // The channel number travels with the row because unused inputs are skipped and the row index
    // cannot replace it.
    const int row = channelList.InsertItem(LVIF_TEXT | LVIF_PARAM, channelList.GetItemCount(), text, 0, 0, 0, LPARAM(i));
    channelList.SetItemText(row, 5, r.flags & kUncorrected ? "off" : "on");
    text.Format("%lu", DWORD(r.settleTime));
    channelList.SetItemText(row, 8, text);
    channelList.SetItemText(row, 9, ReadModeText(r.readMode));
    if (columnCount == 12) {
      channelList.SetItemText(row, 10, "1");
      channelList.SetItemText(row, 11, "1");
    }
  }
  // Needs the rows in place: it fills in type and range, which the loop above leaves out.
  RefreshChannelRows();
  SetDlgItemText(IDC_REPETITION, "100");
  EndWaitCursor();
  return TRUE;
}

void CProppageAin::RefreshChannelRows() {
  for (int row = 0; row < channelList.GetItemCount(); ++row) {
    const DWORD channel = DWORD(channelList.GetItemData(row));
    if (channel >= kChannels) continue;
    const AinRecord& r = context->records[channel];
    if (context->openFlags[channel] != 1) {
      // Columns 3, 4, 6 and 7 hold readings, so a refresh also wipes the values of the last pass
      // until the next one.
      for (int c : {1, 2, 3, 4, 6, 7}) channelList.SetItemText(row, c, "---");
      continue;
    }
    for (int c : {1, 2, 3, 4, 6, 7}) channelList.SetItemText(row, c, "");
    channelList.SetItemText(row, 1, r.kind == kDifferential ? "DIFF" : "SE");
    channelList.SetItemText(row, 2, RangeText(r.range));
    // Only the row last double-clicked gets new oversampling numbers; the other rows keep theirs.
    if (settingsChanged == 1 && channel == lastEdited) {
      CString text;
      text.Format("%d", int(r.hwOversampling));
      channelList.SetItemText(row, 10, text);
      text.Format("%d", int(r.swOversampling));
      channelList.SetItemText(row, 11, text);
    }
  }
}

void CProppageAin::OnSingleRead() { Read(); }

// One reading of every listed channel. A channel whose read fails is neither listed nor
// plotted; the last failing code is shown after the last row.
int CProppageAin::Read() {
  // Keeps a converted-read failure until the loop ends, so one bad channel does not stop the
  // others. With two failures the later code replaces the earlier.
  WORD kept = 0;
  for (int row = 0; row < channelList.GetItemCount(); ++row) {
    const DWORD channel = DWORD(channelList.GetItemData(row));
    if (channel >= kChannels) continue;
    const AinRecord& r = context->records[channel];
    if (context->openFlags[channel] == 1) {
      INT32 value = 0;
      const WORD code =
          orb_read_channel_long_ ? WORD(orb_read_channel_long_(context->handles[channel], &value)) : kLibraryMissing;
      if (code) {
        kept = code;
        ClearError();
      } else {
        // The driver's value is in millionths of a volt or milliampere: 1250000 becomes 1.250. In
        // the two millivolt ranges the factor is 0.001, so 250000 becomes 250.000 mV.
        const double converted = value * (r.range == 105 || r.range == 106 ? 0.001 : 0.000001);
        if (channel == graphChannel) graph.AddValue(converted);
        CString text;
        text.Format("%.3lf", converted);
        channelList.SetItemText(row, 3, text);
        text.Format("%lX", value);
        channelList.SetItemText(row, 4, text);
      }
    }
    if (context->rawOpenFlags[channel] == 1) {
      SHORT word = 0;
      const WORD code =
          orb_read_channel_short_ ? WORD(orb_read_channel_short_(context->rawHandles[channel], &word)) : kLibraryMissing;
      // Unlike a converted read, a failed raw read ends the pass at once, and the rows below are
      // not read.
      if (code) {
        context->ShowError(code);
        return 1;
      }
      INT32 raw = word;
      // Bit 13 is the sign. For 0x3800 it is set, so the upper bits are filled with ones and the
      // result is -2048; 0x0400 stays 1024.
      if (raw & 0x2000) raw |= ~INT32(0x3FFF);  // the 14-bit code's sign
      else raw &= 0x3FFF;
      CString text;
      text.Format("%d", raw);
      channelList.SetItemText(row, 6, text);
      // Cut to 16 bits, so -2048 is shown as F800 and not as FFFFF800.
      text.Format("%X", unsigned(raw) & 0xFFFFu);
      channelList.SetItemText(row, 7, text);
    }
  }
  if (kept) {
    context->ShowError(kept);
    return 1;
  }
  return 0;
}

void CProppageAin::OnContinuousRead() {
  // The first reading comes one period after the click. Unchecking needs no action here, since the
  // pending tick finds the box clear and sets no new timer.
  if (continuousRead.GetCheck() == BST_CHECKED) timer = SetTimer(kTimer, period, nullptr);
}

void CProppageAin::OnTimer(UINT_PTR id) {
  if (id != kTimer) {
    CPropertyPage::OnTimer(id);
    return;
  }
  // Stopped before reading so that no further tick arrives while a slow pass or an error box is
  // running. The period therefore counts from the end of one pass to the next, and a changed
  // period applies from the next SetTimer.
  KillTimer(kTimer);
  if (continuousRead.GetCheck() == BST_CHECKED) {
    if (Read() != 0) continuousRead.SetCheck(BST_UNCHECKED);
    else timer = SetTimer(kTimer, period, nullptr);
  }
}

void CProppageAin::OnSelchangeGraphChannel() {
  const int position = graphCombo.GetCurSel();
  // GetCurSel is negative when nothing is selected, which counts as no channel.
  graphChannel = position < 0 ? kNoChannel : DWORD(graphCombo.GetItemData(position));
  if (graphChannel < kChannels) {
    const GraphRange g = GraphRangeOf(context->records[graphChannel].range);
    CString x;
    x.Format("AIN-%lu", graphChannel);
    graph.SetYRange(g.low, g.high, 1);
    graph.SetXLabel(x);
    graph.SetYLabel(g.unit);
  } else {
    graph.SetYRange(-1.0, 1.0, 1);
    graph.SetXLabel("");
    graph.SetYLabel("");
  }
}

// The channel settings and the calibration wizard come with their own dialogs.
void CProppageAin::OnDblclkChannelList(NMHDR* header, LRESULT* result) {
  *result = 0;
  const int item = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
  // A double-click outside the rows gives -1, which has no item data.
  if (item < 0) return;
  lastEdited = DWORD(channelList.GetItemData(item));
}

void CProppageAin::OnResetAllCalibration() {
  if (AfxMessageBox("Erase the calibration data for all channels ?", MB_YESNO | MB_ICONQUESTION) == IDNO) return;
  // A single word write serves all channels. Nothing is reopened here, so the open channels and
  // the Calibration column stay as they are.
  if (WORD code = context->WriteEepromWord(40, 0)) {
    ClearError();
    context->ShowError(code);
    AfxMessageBox("Not all calibration data could be erased successfully.", MB_ICONINFORMATION);
    return;
  }
  AfxMessageBox("Calibration data for all channels successfully erased.", MB_ICONINFORMATION);
  AfxMessageBox("The calibration data will be erased after next restart or reset.", MB_ICONINFORMATION);
}

BOOL CProppageAin::PreTranslateMessage(MSG* msg) {
  // Enter in any control of the page applies the typed period, and the message still goes on to
  // the base class. The window check covers messages that arrive before the controls are attached.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && repetitionEdit.GetSafeHwnd()) {
    period = WORD(GetDlgItemInt(IDC_REPETITION, nullptr, TRUE));
    // Ten milliseconds is the floor. Empty or non-numeric text reads as 0 and so also becomes 10,
    // which is written back to the field.
    if (period < 10) {
      period = 10;
      SetDlgItemText(IDC_REPETITION, "10");
    }
  }
  return CPropertyPage::PreTranslateMessage(msg);
}
