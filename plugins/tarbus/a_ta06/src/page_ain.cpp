// The T-A06 AIN page: one channel per input, opened calibrated (uncorrected where the
// module refuses), listed with its settings, read once or periodically with the raw
// converter data beside, one channel in the strip chart, the supply currents of a T-X01
// below the module, and erasing the module's calibration.
#include <afxwin.h>

#include "orbw32.h"
#include "ta06.h"
#include "tarbus/loading_dialog.h"
#include "win32/module.h"

namespace {

constexpr char kOrb[] = "orbw32.dll";
// The signature comes from the header, but the function is looked up by name in the DLL, so
// ReadLong and ClearError test the pointer before they call through it.
const w32::LazyProc<decltype(::orb_read_channel_long)> orb_read_channel_long_(kOrb, "orb_read_channel_long");
const w32::LazyProc<decltype(::orb_clear_error)> orb_clear_error_(kOrb, "orb_clear_error");

constexpr UINT_PTR kTimer = 1;
// Lies above every channel index, so no channel in Read matches it and OnSelchangeGraphChannel
// takes its reset branch.
constexpr DWORD kNoChannel = 255;
// 323 is 0x143: the low byte 0x43 is the letter C and the high byte is the 1.
constexpr WORD kAdapterRevision = 323;  // 'C' 1: the revision the supply constants hold for

// The value is zeroed before the call, so a caller that carries on after an error, as Read does
// with the raw code, does not show a stale number. Without the import it returns 0x0101, which
// callers handle like any other error code.
WORD ReadLong(DWORD handle, INT32* value) {
  *value = 0;
  return orb_read_channel_long_ ? WORD(orb_read_channel_long_(handle, value)) : WORD(0x0101);
}
void ClearError() {
  if (orb_clear_error_) orb_clear_error_();
}

// Fallback of the text functions below: a code they have no name for appears in the list as its
// decimal number.
CString Number(DWORD code) {
  CString text;
  text.Format("%lu", code);
  return text;
}

// Takes the same codes that SettingsItems offers for the sensor, so a code added there needs a
// name here too.
CString SensorText(DWORD code) {
  switch (code) {
    case 0: return "Resistor";
    case 5: return "Thermocouple J";
    case 6: return "Thermocouple K";
    case 7: return "Thermocouple T";
    case 8: return "Thermocouple E";
    case 9: return "Thermocouple R";
    case 10: return "Thermocouple S";
    case 11: return "Thermocouple B";
    case 12: return "Thermocouple C";
    case 13: return "Thermocouple N";
    case 14: return "PT100";
    case 15: return "PT1000";
    case 16: return "NTC 5K";
    default: return Number(code);
  }
}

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
    case 50: return "50 Hz";
    case 60: return "60 Hz";
    case 42000: return "None";
    default: return Number(code);
  }
}

CString TriggerText(DWORD code) {
  switch (code) {
    case 0: return "None";
    case 2: return "pos.edge";
    case 4: return "neg.edge";
    default: return Number(code);
  }
}

// The supply-sense inputs of the adapter and their conversion to mA (revision 323).
struct Supply {
  INT32 input;
  int edit;
  double gain, offset;
};
// The position in this table is also the index into adapterHandles: OnInitDialog opens entry k as
// adapter channel k and ReadPowerConsumption reads it back by the same k.
const Supply kSupplies[3] = {
    {2, IDC_POWER_3V3, 0.93, 13.4},
    {3, IDC_POWER_12V, 0.27, 2.65},
    {4, IDC_POWER_M12V, -0.26, 10.36},
};

}  // namespace

BEGIN_MESSAGE_MAP(CProppageAin, CPropertyPage)
ON_BN_CLICKED(IDC_SINGLE_READ, OnSingleRead)
ON_BN_CLICKED(IDC_CONTINUOUS_READ, OnContinuousRead)
ON_WM_TIMER()
ON_CBN_SELCHANGE(IDC_GRAPH_CHANNEL, OnSelchangeGraphChannel)
ON_NOTIFY(NM_DBLCLK, IDC_CHANNEL_LIST, OnDblclkChannelList)
ON_BN_CLICKED(IDC_CALIBRATION, OnCalibration)
ON_BN_CLICKED(IDC_RESET_CALIBRATION, OnResetAllCalibration)
ON_WM_PAINT()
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

// Sizes the graph combo, the opening loop, the list rows and each reading, so all of them cover
// the same channels.
int CProppageAin::ChannelCount() const { return context->subType == 1 || context->subType == 7 ? 8 : 4; }

// The graph and its combo come first, then the driver, the channels, the adapter and the list. If
// the driver does not load, or the channel loop ends with an error, the page stays open with both
// read controls disabled and a list without columns.
BOOL CProppageAin::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  graphChannel = kNoChannel;
  CRect place;
  // The template's static control only marks the place: its screen rectangle is converted to page
  // coordinates and the real graph window is created over it with id 0.
  GetDlgItem(IDC_GRAPH)->GetWindowRect(&place);
  ScreenToClient(&place);
  graph.Create(WS_CHILD | WS_VISIBLE, place, this, 0);
  graph.SetYRange(-1.0, 1.0, 1);
  graph.SetYLabel("");
  graph.SetXLabel("");

  const int count = ChannelCount();
  // The item data carries the channel number, because positions are shifted by the blank item:
  // AIN-0 sits at position 1.
  graphCombo.SetItemData(graphCombo.AddString(""), kNoChannel);
  for (int i = 0; i < count; ++i) {
    CString name;
    if (i >= 4 && context->subType == 1) name.Format("AIN-%hu (PT100)", WORD(i));
    else name.Format("AIN-%hu", WORD(i));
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

  // Milliseconds between ticks; the same 100 is written to the repetition edit at the end of this
  // method.
  period = 100;
  WORD lastCode = 0;
  for (int i = 0; i < count; ++i) {
    AinRecord& r = context->records[i];
    // Clears whatever an earlier opening left, then sets defaults that stay in force for sub types
    // the switch does not name. One record covers one input, hence first and last are equal.
    r = AinRecord{};
    r.format = 1;
    r.kind = 0x0202;
    r.first = r.last = WORD(i);
    r.readMode = 2;
    r.sampleMode = 8;
    r.filter = 42000;
    r.oversampling = 16;
    // For sub type 1 the inputs differ: AIN-2 gets sensor 6 (Thermocouple K), while AIN-5 gets
    // sensor 0 (Resistor). The values chosen here must be among those SettingsItems offers for the
    // sub type.
    switch (context->subType) {
      case 0: r.oversampling = 8, r.sampleMode = 4, r.sensor = 0; break;
      case 1: r.oversampling = 8, r.sampleMode = 4, r.sensor = i < 4 ? 6 : 0; break;
      case 2:
      case 7: r.oversampling = 8, r.sampleMode = 4, r.sensor = 14; break;
      default: break;
    }
    lastCode = context->OpenChannel(i);
    // Any error on the calibrated attempt leads to a second one with kUncorrected set. The flag
    // stays in the record, so FillRows shows "off" and the reopening in Read uses the same mode.
    if (lastCode) {
      ClearError();
      r.flags |= kUncorrected;
      lastCode = context->OpenChannel(i);
    }
    if (lastCode) {
      ClearError();
      // Read skips a channel whose flag is not 1, so an input that failed both attempts is left
      // out of readings.
      context->openFlags[i] = 0;
      continue;
    }
    context->openFlags[i] = 1;
    if (r.flags & kUncorrected) {
      CString text;
      text.Format(" Channel AN-%d was opened in UNCORRECTED MODE \n because it is not calibrated yet.", i);
      AfxMessageBox(text, MB_ICONINFORMATION);
    }
  }
  if (lastCode) {
    EndWaitCursor();
    context->ShowError(lastCode);
    singleRead.EnableWindow(FALSE);
    continuousRead.EnableWindow(FALSE);
    return TRUE;
  }

  // testAdapter is filled in by OpenChannel, so this test has to come after the channel loop.
  if (context->testAdapter == 1) {
    AdapterRecord& a = context->adapterRecord;
    a = AdapterRecord{};
    a.kind = 0x0202;
    a.flags = 2;
    a.readMode = 1;
    a.range = 102;
    a.averaging = 300;
    // The three openings share one record, and only the input number changes between them.
    for (int k = 0; k < 3; ++k) {
      a.input = kSupplies[k].input;
      if (WORD code = context->OpenAdapterChannel(k)) context->ShowError(code);
    }
    // With the adapter present the timer runs from the start, whether or not continuous reading is
    // ticked.
    timer = SetTimer(kTimer, period, nullptr);
  } else {
    // Hides the edits, the group box and the labels by walking ids 4037 to 4046, so a new control
    // with an id in that range would vanish as well.
    for (int id = IDC_POWER_3V3; id <= IDC_POWER_LAST_LABEL; ++id)
      if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
  }

  const DWORD sub = context->subType;
  // The string is split after \xB0 because C is a hex digit and would otherwise be taken into the
  // escape.
  const char* quantity = sub == 1   ? "Temperature [\xB0" "C] / Resistance [Ohm]"
                         : sub == 2 || sub == 7 ? "Temperature [\xB0" "C]"
                         : sub == 4 ? "Current [mA]"
                         : sub == 5 ? "Voltage [V]"
                                    : "Value";
  // FillRows and Read address these columns by number, so inserting or moving one means changing
  // the indices there.
  struct Column {
    const char* title;
    int width;
  } const columns[] = {{"AIN", sub > 7 ? 40 : 50}, {"Type", 50},           {"Range", 90},           {quantity, 80},
                       {"MDD data [hex]", 90},      {"Calibration", 70},    {"Raw data [dec]", 90},  {"Raw data [hex]", 90},
                       {"Oversampl.", 70},          {"Sensor", 55},         {"Sample mode", 90},     {"Filter frequ.", 70},
                       {"Trigger", 60}};
  for (int c = 0; c < int(std::size(columns)); ++c)
    channelList.InsertColumn(c, columns[c].title, c == 0 ? LVCFMT_LEFT : LVCFMT_CENTER, columns[c].width);
  FillRows();
  SetDlgItemText(IDC_REPETITION, "100");
  EndWaitCursor();
  return TRUE;
}

// Needs the columns in place and the records filled. Every channel gets a row, even one that
// failed to open, so the row index equals the channel index, and Read relies on that when it
// writes its results.
void CProppageAin::FillRows() {
  const DWORD sub = context->subType;
  for (int i = 0; i < ChannelCount(); ++i) {
    const AinRecord& r = context->records[i];
    CString name;
    if (i >= 4) name.Format("AIN-%hu (PT100)", WORD(i));
    else name.Format("AIN-%hu", WORD(i));
    const int row = channelList.InsertItem(LVIF_TEXT | LVIF_PARAM, i, name, 0, 0, 0, LPARAM(i));
    CString range = " - ";
    if (sub == 1) range = i < 4 ? "-200 ... 2000 \xB0" "C" : "-200 ...  850 \xB0" "C";
    else if (sub == 2 || sub == 7) range = "-200 ... 850 \xB0" "C";
    else if (sub == 4) range = "0 ... 20 mA";
    else if (sub == 5) range = "-12.5 ... +12.5 V";
    channelList.SetItemText(row, 1, "DIFF");
    channelList.SetItemText(row, 2, range);
    channelList.SetItemText(row, 3, "");
    channelList.SetItemText(row, 5, r.flags & kUncorrected ? "off" : "on");
    CString oversampling;
    oversampling.Format("%hu", r.oversampling);
    channelList.SetItemText(row, 8, oversampling);
    channelList.SetItemText(row, 9, SensorText(r.sensor));
    channelList.SetItemText(row, 10, SampleModeText(r.sampleMode));
    channelList.SetItemText(row, 11, FilterText(r.filter));
    channelList.SetItemText(row, 12, TriggerText(r.trigger));
  }
}

void CProppageAin::OnSingleRead() { Read(); }

// One reading of every open channel: the value (columns 3, 4), then, on a raw channel
// opened for the moment in its place, the converter's 24-bit code (columns 6, 7).
int CProppageAin::Read() {
  const DWORD sub = context->subType;
  for (int i = 0; i < ChannelCount(); ++i) {
    if (context->openFlags[i] != 1) continue;
    INT32 value = 0;
    if (WORD code = ReadLong(context->handles[i], &value)) {
      // In sample mode 2 (Continuous) a failed read ends the pass without a box and returns 0, so
      // the timer carries on. In other modes the error is shown and -1 stops continuous reading.
      if (context->records[i].sampleMode == 2) {
        ClearError();
        return 0;
      }
      context->ShowError(code);
      return -1;
    }
    // A value of 1250000 becomes 125.000000 on the temperature sub types 1, 2 and 7, and 1.250000
    // on the others.
    const double converted = value * (sub == 1 || sub == 2 || sub == 7 ? 0.0001 : 0.000001);
    if (DWORD(i) == graphChannel) graph.AddValue(converted);
    CString text;
    text.Format("%.6lf", converted);
    channelList.SetItemText(i, 3, text);
    text.Format("%X", value);
    channelList.SetItemText(i, 4, text);

    if (WORD code = context->CloseChannel(i)) context->ShowError(code);
    AinRecord& raw = context->rawRecords[i];
    // The raw record starts from the channel's current settings, but its flags are replaced rather
    // than added to, so kUncorrected does not carry over.
    raw = context->records[i];
    raw.flags = kRawData;
    if (sub == 1 || sub == 2) {
      raw.oversampling = 1;
      raw.sensor = 0;
    }
    if (WORD code = context->OpenRawChannel(i)) {
      ClearError();
      context->rawOpenFlags[i] = 0;
      context->ShowError(code);
      singleRead.EnableWindow(FALSE);
      continuousRead.EnableWindow(FALSE);
      return 0;
    }
    context->rawOpenFlags[i] = 1;
    INT32 word = 0;
    if (WORD code = ReadLong(context->rawHandles[i], &word)) context->ShowError(code);
    // Extends the sign of the 24-bit code to 32 bits: 0xE00000 has bit 23 set and becomes
    // 0xFFE00000, or -2097152, while 0x100000 stays 1048576.
    if (word & 0x00800000) word |= INT32(0xFF000000u);
    text.Format("%d", word);
    channelList.SetItemText(i, 6, text);
    text.Format("%X", word);
    channelList.SetItemText(i, 7, text);
    if (WORD code = context->CloseRawChannel(i)) context->ShowError(code);
    context->rawOpenFlags[i] = 0;
    // Restores the normal channel from its unchanged record; the next pass reads through the
    // handle stored here.
    if (WORD code = context->OpenChannel(i)) context->ShowError(code);
  }
  return 0;
}

// Only ticking does something here. After unticking, OnTimer finds the box clear and does not set
// the timer again for readings.
void CProppageAin::OnContinuousRead() {
  if (continuousRead.GetCheck() == BST_CHECKED) timer = SetTimer(kTimer, period, nullptr);
}

void CProppageAin::OnTimer(UINT_PTR id) {
  if (id != kTimer) {
    CPropertyPage::OnTimer(id);
    return;
  }
  // The timer works as a one-shot: it is stopped on each tick and set again only while the supply
  // readout or the ticked box needs it. Each new start takes the current period, so a changed
  // repetition rate applies without further steps.
  KillTimer(kTimer);
  if (context->testAdapter == 1) {
    ReadPowerConsumption();
    timer = SetTimer(kTimer, period, nullptr);
  }
  if (continuousRead.GetCheck() == BST_CHECKED) {
    if (Read() != 0) continuousRead.SetCheck(BST_UNCHECKED);
    else timer = SetTimer(kTimer, period, nullptr);
  }
}

// The module's three supply currents from the adapter's sense inputs. The constants hold
// for adapter revision 323 only: another revision is reported once and shows nothing.
int CProppageAin::ReadPowerConsumption() {
  // The flag limits the box to one per page although this runs on every tick. Returning before the
  // loop leaves the edits empty.
  if (context->adapterRevision != kAdapterRevision) {
    if (!warnedRevision_) {
      warnedRevision_ = true;
      MessageBox("Unbekante Revision f\xFCr T-X01-Madul.", "Warnung", MB_ICONEXCLAMATION);
    }
    return 0;
  }
  for (int k = 0; k < 3; ++k) {
    INT32 raw = 0;
    if (WORD code = ReadLong(context->adapterHandles[k], &raw)) {
      context->ShowError(code);
      ClearError();
      return 1;
    }
    // On the 3.3 V input a raw 1999999 gives 1999999 * 0.93 * 0.001 - 13.4 = 1846.599 mA. From
    // that raw value up the text starts with '>', as the reading is at its limit.
    const float milliamps = float(raw * kSupplies[k].gain * 0.001 - kSupplies[k].offset);
    CString text;
    text.Format("%c%3.3f", raw >= 1999999 ? '>' : ' ', milliamps);
    SetDlgItemText(kSupplies[k].edit, text);
  }
  return 0;
}

void CProppageAin::OnSelchangeGraphChannel() {
  const int position = graphCombo.GetCurSel();
  // GetCurSel returns a negative position when nothing is selected, which counts as no channel.
  graphChannel = position < 0 ? kNoChannel : DWORD(graphCombo.GetItemData(position));
  const DWORD sub = context->subType;
  const DWORD real = sub == 1 ? 8 : 4;
  if (graphChannel < real) {
    const char* label = "Value";
    double low = -1, high = 1;
    // The position includes the blank item, so 5 is AIN-4, the first of the upper four inputs with
    // their narrower range.
    if (sub == 1 && position > 4) label = "Resistance", low = -200, high = 850;
    else if (sub == 1) label = "Temperature", low = -200, high = 2000;
    else if (sub == 2) label = "Temperature", low = -200, high = 850;
    else if (sub == 4) label = "Current", low = 0, high = 20;
    else if (sub == 5) label = "Volt", low = -12.5, high = 12.5;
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
  // The whole erasure is this single write of 0. The open channels are not touched, and the last
  // box tells the user when the change takes effect.
  if (context->WriteEepromWord(40, 0) != 0) {
    ClearError();
    AfxMessageBox("Not all calibration data could be erased successfully.", MB_ICONINFORMATION);
    return;
  }
  AfxMessageBox("Calibration data for all channels successfully erased.", MB_ICONINFORMATION);
  AfxMessageBox("The calibration data will be erased after next restart or reset.", MB_ICONINFORMATION);
}

// Constructing the CPaintDC validates the update region; without it Windows would keep sending
// WM_PAINT.
void CProppageAin::OnPaint() { CPaintDC dc(this); }

// The typed rate is taken over only when Return is pressed in the edit. The message still goes on
// to the base class afterwards.
BOOL CProppageAin::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && repetitionEdit.GetSafeHwnd() &&
      ::GetFocus() == repetitionEdit.GetSafeHwnd()) {
    // Text that is not a number yields 0, which the lower limit turns into 10, just as it does a
    // typed 5. The edit is rewritten so that it shows the rate in use.
    period = WORD(GetDlgItemInt(IDC_REPETITION, nullptr, TRUE));
    if (period < 10) {
      period = 10;
      SetDlgItemText(IDC_REPETITION, "10");
    }
  }
  return CPropertyPage::PreTranslateMessage(msg);
}
