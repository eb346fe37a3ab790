// The T-A05 AIN page: the four inputs opened at the ranges the module is set to (read from
// its configuration channel), calibrated or uncorrected where the module refuses, each with
// a raw channel beside it; read once or periodically with the 16-bit offset-binary code,
// one channel in the strip chart, and erasing the module's calibration.
#include <afxwin.h>

#include "orbw32.h"
#include "ta05.h"
#include "tarbus/loading_dialog.h"
#include "win32/module.h"

namespace {

// Sets up the module's four inputs and shows their readings. OnInitDialog loads the driver, reads
// the range codes, opens the channels for voltages and again for raw codes, and fills the list;
// the records, handles and open flags it leaves in the module context are what later calls work
// from. Read does one pass over the open channels, called by the button or by a timer that is
// armed again after each good pass, and feeds the list and, for graphChannel, the chart.
constexpr char kOrb[] = "orbw32.dll";
const w32::LazyProc<decltype(::orb_read_channel_long)> orb_read_channel_long_(kOrb, "orb_read_channel_long");
const w32::LazyProc<decltype(::orb_read_channel_ushort)> orb_read_channel_ushort_(kOrb, "orb_read_channel_ushort");
const w32::LazyProc<decltype(::orb_read_channel_block)> orb_read_channel_block_(kOrb, "orb_read_channel_block");
const w32::LazyProc<decltype(::orb_clear_error)> orb_clear_error_(kOrb, "orb_clear_error");

constexpr UINT_PTR kTimer = 1;
constexpr DWORD kNoChannel = 255;
constexpr WORD kLibraryMissing = 0x0101;

void ClearError() {
  if (orb_clear_error_) orb_clear_error_();
}

// The list text of a range the module can be set to; null for any other code.
const char* RangeText(WORD range) {
  switch (range) {
    case 36: return "  0 .... +2,5 V";
    case 37: return "  0 .... +5 V";
    case 101: return " -5 .... +5 V";
    case 102: return " -10 ... +10 V";
    default: return nullptr;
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
    default: {
      CString text;
      text.Format("%lu", code);
      return text;
    }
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

// The order matters: the range codes must be read before the records are built from them, and the
// records must have their final flags before the raw records copy them. The control members can be
// used only after the base call, which runs DoDataExchange.
BOOL CProppageAin::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  graphChannel = kNoChannel;
  period = 100;
  CRect place;
  GetDlgItem(IDC_GRAPH)->GetWindowRect(&place);
  ScreenToClient(&place);
  graph.Create(WS_CHILD | WS_VISIBLE, place, this, 0);
  graph.SetYRange(-1.0, 1.0, 1);
  graph.SetYLabel("");
  graph.SetXLabel("");
  // The empty first entry turns the chart off: its item data is outside the channel range.
  graphCombo.SetItemData(graphCombo.AddString(""), kNoChannel);
  for (int i = 0; i < kChannels; ++i) {
    CString name;
    name.Format("AIN-%hu", WORD(i));
    graphCombo.SetItemData(graphCombo.AddString(name), DWORD_PTR(i));
  }

  BeginWaitCursor();
  context->loadingDialog = new CLoadingDialog;
  if (const int loaded = context->LoadMdd()) {
    singleRead.EnableWindow(FALSE);
    continuousRead.EnableWindow(FALSE);
    EndWaitCursor();
    context->ShowError(WORD(loaded));
    return TRUE;
  }

  // The ranges the module is set to; a failed open or a short block leaves the codes not
  // read at 0.
  context->configuration = AinRecord{0x0401, 1, 1, 0, 1, 0, 0};
  if (context->OpenConfiguration()) ClearError();
  BYTE block[8] = {};
  DWORD length = sizeof block;
  if (!orb_read_channel_block_ || orb_read_channel_block_(context->configurationHandle, &length, block) != 0) {
    ClearError();
    length = 0;
  }
  // A code is two bytes, low byte first, and counts only when both were read. With length 4,
  // channels 0 and 1 get their codes and 2 and 3 get 0; bytes 0x65 0x00 give 101.
  for (int i = 0; i < kChannels; ++i)
    context->rangeCodes[i] = 2 * i + 2 <= int(length) ? WORD(block[2 * i] | block[2 * i + 1] << 8) : WORD(0);

  // Errors are kept until all channels have been tried, so a box for one does not hold up opening
  // the others.
  WORD kept[kChannels] = {};
  bool anyFailed = false;
  for (int i = 0; i < kChannels; ++i) {
    AinRecord& r = context->records[i];
    r = AinRecord{0x0202, WORD(i), WORD(i), 0, 1, context->rangeCodes[i], 2};
    WORD code = context->OpenChannel(i);
    // A module that refuses corrected values is tried again without correction. r refers to the
    // context's own record, so the flag reaches OpenChannel and stays set for the list and the
    // calibration wizard. code then holds the second result.
    if (code) {
      ClearError();
      r.flags |= kUncorrected;
      code = context->OpenChannel(i);
    }
    if (code) ClearError();
    context->openFlags[i] = code ? 0 : 1;
    kept[i] = code;
    anyFailed |= code != 0;
  }
  for (int i = 0; i < kChannels; ++i)
    if (kept[i]) context->ShowChannelError(kept[i], i);
  if (anyFailed) {
    singleRead.EnableWindow(FALSE);
    continuousRead.EnableWindow(FALSE);
  }
  for (int i = 0; i < kChannels; ++i) {
    // The raw channel has the same input and range; its flags are replaced, so kUncorrected is not
    // carried over.
    context->rawRecords[i] = context->records[i];
    context->rawRecords[i].flags = kRawData;
    if (WORD code = context->OpenRawChannel(i)) {
      ClearError();
      context->rawOpenFlags[i] = 0;
      context->ShowError(code);
      EndWaitCursor();
      return TRUE;
    }
    context->rawOpenFlags[i] = 1;
  }

  // Read and the calibration wizard address these columns by number, 3, 4, 6 and 7 for readings
  // and 5 for the calibration state, so the order must not change alone.
  struct Column {
    const char* title;
    int width;
  } const columns[] = {{"AIN", 50},         {"Type", 50},           {"Range", 100},          {"Voltage [V]", 90},
                       {"MDD data [hex]", 100}, {"Calibration", 70}, {"Raw data [dec]", 90}, {"Raw data [hex]", 90},
                       {"Oversampl.", 70},  {"Read mode", 80}};
  for (int c = 0; c < int(std::size(columns)); ++c)
    channelList.InsertColumn(c, columns[c].title, c == 0 ? LVCFMT_LEFT : LVCFMT_CENTER, columns[c].width);
  for (int i = 0; i < kChannels; ++i) {
    const AinRecord& r = context->records[i];
    CString text;
    text.Format("AIN-%lu", DWORD(i));
    // Rows are added in channel order, since later updates use the channel number as the row.
    const int row = channelList.InsertItem(LVIF_TEXT | LVIF_PARAM, i, text, 0, 0, 0, LPARAM(i));
    channelList.SetItemText(row, 1, "DIFF");
    // An unknown code leaves the cell empty and is reported in hex: 38 appears as 26.
    if (const char* range = RangeText(r.range)) {
      channelList.SetItemText(row, 2, range);
    } else {
      text.Format("ERROR: %X. Range ist nicht richtig eingestellt!", unsigned(r.range));
      AfxMessageBox(text, MB_ICONINFORMATION);
    }
    channelList.SetItemText(row, 5, r.flags & kUncorrected ? "off" : "on");
    text.Format("%lu", DWORD(r.oversampling));
    channelList.SetItemText(row, 8, text);
    channelList.SetItemText(row, 9, ReadModeText(r.readMode));
  }
  SetDlgItemText(IDC_REPETITION, "100");
  EndWaitCursor();
  return TRUE;
}

void CProppageAin::OnSingleRead() { Read(); }

// One reading of every open channel; a failed read is shown and ends the reading (1).
int CProppageAin::Read() {
  for (int i = 0; i < kChannels; ++i) {
    if (context->openFlags[i] != 1) continue;
    INT32 value = 0;
    WORD code = orb_read_channel_long_ ? WORD(orb_read_channel_long_(context->handles[i], &value)) : kLibraryMissing;
    if (code) {
      context->ShowError(code);
      return 1;
    }
    // The library gives microvolts: 1250000 becomes 1.250000 here and 1312D0 in the hex column,
    // where a negative value shows as two's complement, -2500000 as FFD9DA60.
    const double converted = value * 0.000001;
    if (DWORD(i) == graphChannel) graph.AddValue(converted);
    CString text;
    text.Format("%.6lf", converted);
    channelList.SetItemText(i, 3, text);
    text.Format("%X", value);
    channelList.SetItemText(i, 4, text);
    // The raw code is offset binary, with 32768 at the middle of the range: on -10 ... +10 V, 1.25
    // V gives 32768 + 4096 = 36864, or 9000 in hex.
    WORD raw = 0;
    code = orb_read_channel_ushort_ ? WORD(orb_read_channel_ushort_(context->rawHandles[i], &raw)) : kLibraryMissing;
    if (code) {
      context->ShowError(code);
      return 1;
    }
    text.Format("%d", int(raw));
    channelList.SetItemText(i, 6, text);
    text.Format("%X", unsigned(raw));
    channelList.SetItemText(i, 7, text);
  }
  return 0;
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
  // The timer is stopped during the reading, so no tick comes in while a read is slow or an error
  // box is open. The next one is set after success, which makes period the pause between readings.
  KillTimer(kTimer);
  if (Read() != 0) continuousRead.SetCheck(BST_UNCHECKED);
  else timer = SetTimer(kTimer, period, nullptr);
}

void CProppageAin::OnSelchangeGraphChannel() {
  const int position = graphCombo.GetCurSel();
  graphChannel = position < 0 ? kNoChannel : DWORD(graphCombo.GetItemData(position));
  // kNoChannel fails this test and gets the neutral scale. Range 102 and unknown codes keep the
  // -10 to 10 set beforehand.
  if (graphChannel < kChannels) {
    double low = -10, high = 10;
    switch (context->records[graphChannel].range) {
      case 36: low = 0, high = 2.5; break;
      case 37: low = 0, high = 5; break;
      case 101: low = -5, high = 5; break;
      default: break;
    }
    CString x;
    x.Format("AIN-%lu", graphChannel);
    graph.SetYRange(low, high, 1);
    graph.SetXLabel(x);
    graph.SetYLabel("Volt");
  } else {
    graph.SetYRange(-1.0, 1.0, 1);
    graph.SetXLabel("");
    graph.SetYLabel("");
  }
}

// The channel settings and the calibration wizard come with their own dialogs.
void CProppageAin::OnDblclkChannelList(NMHDR*, LRESULT* result) { *result = 0; }
void CProppageAin::OnCalibration() {}

void CProppageAin::OnResetAllCalibration() {
  if (AfxMessageBox("Erase the calibration data for all channels ?", MB_YESNO | MB_ICONQUESTION) == IDNO) return;
  // One EEPROM word is written for all channels. The list's calibration column stays as it is,
  // because the change takes effect after a restart or reset, as the last box says.
  if (context->WriteEepromWord(40, 0) != 0) {
    ClearError();
    AfxMessageBox("Not all calibration data could be erased successfully.", MB_ICONINFORMATION);
    return;
  }
  AfxMessageBox("Calibration data for all channels successfully erased.", MB_ICONINFORMATION);
  AfxMessageBox("The calibration data will be erased after next restart or reset.", MB_ICONINFORMATION);
}

BOOL CProppageAin::PreTranslateMessage(MSG* msg) {
  // Return is taken from any control of the page and still passed on. A running timer picks up the
  // new period when OnTimer sets it again. Empty text reads as 0 and so becomes 10.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && repetitionEdit.GetSafeHwnd()) {
    period = WORD(GetDlgItemInt(IDC_REPETITION, nullptr, TRUE));
    if (period < 10) {
      period = 10;
      SetDlgItemText(IDC_REPETITION, "10");
    }
  }
  return CPropertyPage::PreTranslateMessage(msg);
}
