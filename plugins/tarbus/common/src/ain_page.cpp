// The "AIN" page of the input modules, in the variant of the plug-in it is compiled into
// (TARBUS_AIN_HEADER): one row per channel, opened calibrated (uncorrected where the module
// refuses) with its settings, read once or periodically with the converter's raw code
// beside, one channel in the strip chart, and erasing the module's calibration.
//   T-A06: reads on the page's thread, the raw code on a raw channel opened for the moment
//          in the channel's place; the supply currents of a T-X01 below the module.
//   T-A07: a reading runs on a worker thread that only reads the channels and posts each
//          result to the page, which converts it, fills the list, feeds the strip chart and
//          shows a failure, all on its own thread. The page ends and joins the worker when
//          its window goes, whichever way the sheet ends.
//   T-A01 family: the inputs of the variant with their kind, range and settle time, the
//          14-bit converter code.
//   T-A05: the four inputs at the ranges the module is set to (read from its configuration
//          channel), the 16-bit offset-binary code.
#include <afxwin.h>

#include <vector>

#include "orbw32.h"
#include "tarbus/ain.h"
#include "tarbus/input_page.h"
#include "tarbus/loading_dialog.h"
#include "win32/module.h"

using namespace tarbus::variant;
using tarbus::AinRecord;
using tarbus::ClearError;
using tarbus::kDifferential;
using tarbus::kRawData;
using tarbus::kUncorrected;

namespace {

constexpr int kChannels = tarbus::kAinChannels;

constexpr char kOrb[] = "orbw32.dll";
#define ORB_PROC(name) const w32::LazyProc<decltype(::name)> name##_(kOrb, #name)
ORB_PROC(orb_read_channel_long);
ORB_PROC(orb_read_channel_ulong);
ORB_PROC(orb_read_channel_short);
ORB_PROC(orb_read_channel_ushort);
ORB_PROC(orb_read_channel_block);
#undef ORB_PROC

constexpr UINT_PTR kTimer = tarbus::kReadingTimer;
constexpr DWORD kNoChannel = 255;
constexpr WORD kLibraryMissing = 0x0101;
// A reading's result for the page: wParam channel | code << 16, lParam the value.
constexpr UINT WM_READING = WM_APP + 0x107;

WORD ReadLong(DWORD handle, INT32* value) {
  *value = 0;
  return orb_read_channel_long_ ? WORD(orb_read_channel_long_(handle, value)) : kLibraryMissing;
}

CString Number(DWORD code) {
  CString text;
  text.Format("%lu", code);
  return text;
}

// The T-A05's list text of a range the module can be set to; null for any other code.
const char* SetRangeText(WORD range) {
  switch (range) {
    case 36: return "  0 .... +2,5 V";
    case 37: return "  0 .... +5 V";
    case 101: return " -5 .... +5 V";
    case 102: return " -10 ... +10 V";
    default: return nullptr;
  }
}

// The graph's unit and limits.
struct GraphAxis {
  const char* unit;
  double low, high;
};
// For a range code of the T-A01 family and the T-A05: the inputs' range table's axis, and
// for a code the family's chart does not know that of -10 .. +10 V.
GraphAxis ConverterAxis(WORD range) {
  const BYTE family = kTA05 ? tarbus::kTA05Ranges : tarbus::kTA01Ranges;
  const tarbus::InputRange* r = tarbus::RangeAxis(range, family);
  if (!r) r = tarbus::RangeAxis(102, family);
  return {r->axisUnit, r->low, r->high};
}

// The T-A06's axis for a sub type (position: the combo's item).
GraphAxis Ta06Axis(DWORD sub, int position) {
  if (sub == 1 && position > 4) return {"Resistance", -200, 850};
  if (sub == 1) return {"Temperature", -200, 2000};
  if (sub == 2) return {"Temperature", -200, 850};
  if (sub == 4) return {"Current", 0, 20};
  if (sub == 5) return {"Volt", -12.5, 12.5};
  return {"Value", -1, 1};
}

// The T-A07's axis for a sub type and the channel's sensor.
GraphAxis Ta07Axis(DWORD sub, int position, DWORD sensor) {
  if (sub == 1) return {"\xB0" "C", -200, position > 4 ? 850.0 : 2000.0};
  if (sub == 2 && sensor == 14) return {"\xB0" "C", -200, 850};
  if (sub == 2) return {"OHM", 0, 1250};
  if (sub == 4) return {"mA", 0, 20};
  if (sub == 5) return {"Volt", -12.5, 12.5};
  if (sub == 7 && (sensor == 14 || sensor == 15)) return {"\xB0" "C", -200, 850};
  if (sub == 7 && sensor == 16) return {"\xB0" "C", -40, 140};
  if (sub == 7) return {"OHM", 0, 12500};
  return {"Value", -1, 1};
}

// The T-A06's supply-current edits (+3.3 V, +12 V, -12 V).
#ifdef IDC_POWER_3V3
constexpr int kPowerEdits[3] = {IDC_POWER_3V3, IDC_POWER_12V, IDC_POWER_M12V};
#else
constexpr int kPowerEdits[3] = {};
#endif

// The T-A07's worker: each open channel once, in order, until the page asks it to stop; a
// failed read ends the pass (the page decides what it means).
UINT AFX_CDECL ReadingProc(LPVOID param) {
  auto* work = static_cast<tarbus::ReadingWork*>(param);
  for (int i = 0; i < work->channels && !work->stop->load(); ++i) {
    if (work->open[i] != 1) continue;
    INT32 value = 0;
    const WORD code = orb_read_channel_long_ ? WORD(orb_read_channel_long_(work->handles[i], &value)) : kLibraryMissing;
    ::PostMessageA(work->page, WM_READING, WPARAM(i) | WPARAM(code) << 16, LPARAM(value));
    if (code) break;
  }
  work->busy->store(false);
  return 0;
}

}  // namespace

// ---- Texts of the record's settings.
namespace tarbus {

CString SensorText(DWORD code) {
  switch (code) {
    case 0: return kTA07 ? "undef." : "Resistor";
    case 5: return "Thermocouple J";
    case 6: return "Thermocouple K";
    case 7: return "Thermocouple T";
    case 10: return "Thermocouple S";
    case 14: return "PT100";
    case 15: return "PT1000";
    case 16: return "NTC 5K";
    default: break;
  }
  if (kTA06) {
    switch (code) {
      case 8: return "Thermocouple E";
      case 9: return "Thermocouple R";
      case 11: return "Thermocouple B";
      case 12: return "Thermocouple C";
      case 13: return "Thermocouple N";
      default: break;
    }
  }
  return Number(code);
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

// T-A06 filters in Hz (42000: none), T-A07 in Hz times 65536 (0: none).
CString FilterText(DWORD code) {
  if (kTA07) {
    switch (code) {
      case 0: return "None";
      case 50u * 65536u: return "50 Hz";
      case 60u * 65536u: return "60 Hz";
      default: return Number(code);
    }
  }
  switch (code) {
    case 50: return "50 Hz";
    case 60: return "60 Hz";
    case 42000: return "None";
    default: return Number(code);
  }
}

CString TriggerText(DWORD code) {
  if (kTA07) {
    switch (code) {
      case 0: return "no trigger";
      case 1: return "pos.edge";
      case 2: return "neg.edge";
      case 3: return "pos. and neg.edge";
      default: return Number(code);
    }
  }
  switch (code) {
    case 0: return "None";
    case 2: return "pos.edge";
    case 4: return "neg.edge";
    default: return Number(code);
  }
}

// The T-A01 family's list text of a range code.
CString ConverterRangeText(WORD range) {
  if (const InputRange* r = RangeText(range, kTA01Ranges)) return r->text;
  return Number(range);
}

}  // namespace tarbus

using tarbus::ConverterRangeText;
using tarbus::FilterText;
using tarbus::ReadModeText;
using tarbus::SampleModeText;
using tarbus::SensorText;
using tarbus::TriggerText;

BEGIN_MESSAGE_MAP(CProppageAin, CPropertyPage)
ON_BN_CLICKED(IDC_SINGLE_READ, OnSingleRead)
ON_BN_CLICKED(IDC_CONTINUOUS_READ, OnContinuousRead)
ON_WM_TIMER()
ON_CBN_SELCHANGE(IDC_GRAPH_CHANNEL, OnSelchangeGraphChannel)
ON_NOTIFY(NM_DBLCLK, IDC_CHANNEL_LIST, OnDblclkChannelList)
ON_BN_CLICKED(IDC_CALIBRATION, OnCalibration)
ON_BN_CLICKED(IDC_RESET_CALIBRATION, OnResetAllCalibration)
ON_WM_PAINT()
ON_WM_DESTROY()
ON_MESSAGE(WM_READING, OnReading)
END_MESSAGE_MAP()

CProppageAin::CProppageAin(CModuleContext* moduleContext)
    : CPropertyPage(IDD_PROPPAGE_AIN), context(moduleContext), power_(kPowerEdits) {}

CProppageAin::~CProppageAin() { StopWorker(); }

void CProppageAin::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_CHANNEL_LIST, channelList);
  DDX_Control(dx, IDC_SINGLE_READ, singleRead);
  DDX_Control(dx, IDC_CONTINUOUS_READ, continuousRead);
  DDX_Control(dx, IDC_GRAPH_CHANNEL, graphCombo);
  DDX_Control(dx, IDC_REPETITION, repetitionEdit);
}

// T-A06: eight inputs on sub types 1 and 7; T-A07: on sub type 1; else four.
int CProppageAin::ChannelCount() const {
  const DWORD sub = context->subType;
  if (kTA06) return sub == 1 || sub == 7 ? 8 : 4;
  if (kTA07) return sub == 1 ? 8 : 4;
  return kChannels;
}

// The inputs the variant has: the T-A02 lacks 8, 9, 18 and 19, the T-A01/F/i 10 to 19.
bool CProppageAin::Used(int i) const {
  if (!kTA01) return true;
  const DWORD sub = context->subType;
  if ((sub == 7 || sub == 8) && (i % 10 == 8 || i % 10 == 9)) return false;
  if (sub == 9 && i >= 10) return false;
  return true;
}

// The strip chart's channels: the T-A01 family's open ones, the other modules' every one;
// the eight-channel T-A06/T-A07 variants name their PT100 inputs.
void CProppageAin::FillGraphCombo() {
  graphCombo.SetItemData(graphCombo.AddString(""), kNoChannel);
  for (int i = 0; i < int(channelCount); ++i) {
    if (kTA01 && context->openFlags[i] != 1) continue;
    CString name;
    if (kTA06 && i >= 4 && context->subType == 1) name.Format("AIN-%hu (PT100)", WORD(i));
    else if (kTA07 && i >= 4) name.Format("AIN-%hu (PT100)", WORD(i - 4));
    else name.Format("AIN-%hu", WORD(i));
    graphCombo.SetItemData(graphCombo.AddString(name), DWORD_PTR(i));
  }
}

BOOL CProppageAin::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  context->ainPage = this;
  graphChannel = kNoChannel;
  period = 100;
  tarbus::CreateStripChart(graph, this, IDC_GRAPH);

  channelCount = DWORD(ChannelCount());
  if (!kTA01) FillGraphCombo();

  BeginWaitCursor();
  context->loadingDialog = new CLoadingDialog;
  if (const int loaded = context->LoadMdd()) {
    singleRead.EnableWindow(FALSE);
    continuousRead.EnableWindow(FALSE);
    EndWaitCursor();
    context->ShowError(WORD(loaded));
    return TRUE;
  }
  if (!OpenChannels()) return TRUE;
  if (kTA01) FillGraphCombo();
  InsertColumns();
  FillRows();
  SetDlgItemText(IDC_REPETITION, "100");
  EndWaitCursor();
  return TRUE;
}

// The channel's record as the page opens it, by variant and sub type.
void CProppageAin::SetUpRecord(int i) {
  AinRecord& r = context->records[i];
  const DWORD sub = context->subType;
  if (kTA06 || kTA07) {
    r = AinRecord{};
    r.format = 1;
    r.kind = kDifferential;
    r.first = r.last = WORD(i);
    r.readMode = 2;
    r.oversampling = 16;
  }
  if (kTA06) {
    r.sampleMode = 8;
    r.filter = 42000;
    switch (sub) {
      case 0: r.oversampling = 8, r.sampleMode = 4, r.sensor = 0; break;
      case 1: r.oversampling = 8, r.sampleMode = 4, r.sensor = i < 4 ? 6 : 0; break;
      case 2:
      case 7: r.oversampling = 8, r.sampleMode = 4, r.sensor = 14; break;
      default: break;
    }
  } else if (kTA07) {
    r.sampleMode = 4;
    if (sub == 1) {
      r.oversampling = 1;
      r.sensor = i >= 4 ? 14 : 0;
    } else if (sub == 2 || sub == 7) {
      r.oversampling = 1;
      r.sensor = 14;
    }
  } else if (kTA01) {
    r.first = r.last = WORD(i);
    r.flags = 0;
    r.readMode = 1;
    r.swOversampling = 1;
    switch (sub) {
      case 7: r.kind = tarbus::kSingleEnded, r.range = 102, r.settleTime = 60000; break;
      case 8: r.kind = tarbus::kSingleEnded, r.range = 101, r.settleTime = 30000; break;
      case 9: r.kind = kDifferential, r.range = 129, r.settleTime = 30000, r.hwOversampling = 16; break;
      case 13: r.kind = kDifferential, r.range = 108, r.settleTime = 40000, r.hwOversampling = 16; break;
      default: r.kind = tarbus::kSingleEnded, r.range = 102, r.settleTime = 10000, r.hwOversampling = 1; break;
    }
  } else {
    r = AinRecord{};
    r.kind = kDifferential;
    r.first = r.last = WORD(i);
    r.readMode = 1;
    r.range = context->rangeCodes[i];
    r.oversampling = 2;
  }
}

// The channels (and the raw channels beside them, the T-A06's adapter channels) by variant;
// false when a failure ended the page's start (shown, the wait cursor ended).
bool CProppageAin::OpenChannels() {
  const int count = int(channelCount);
  if (kTA06) {
    WORD lastCode = 0;
    for (int i = 0; i < count; ++i) {
      SetUpRecord(i);
      lastCode = context->OpenWithFallback(DWORD(i));
      if (lastCode) {
        ClearError();
        context->openFlags[i] = 0;
        continue;
      }
      context->openFlags[i] = 1;
      if (context->records[i].flags & kUncorrected) {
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
      return false;
    }
    if (context->testAdapter == 1) {
      tarbus::OpenSupplyChannels(context, 2);
      timer = SetTimer(kTimer, period, nullptr);
    } else {
#ifdef IDC_POWER_3V3
      for (int id = IDC_POWER_3V3; id <= IDC_POWER_LAST_LABEL; ++id)
        if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
#endif
    }
    return true;
  }

  if (kTA05) {
    // The ranges the module is set to; a failed open or a short block leaves the codes not
    // read at 0.
    AinRecord& c = context->configuration;
    c = AinRecord{};
    c.kind = 0x0401;
    c.first = c.last = 1;
    c.readMode = 1;
    if (context->OpenConfiguration()) ClearError();
    BYTE block[8] = {};
    DWORD length = sizeof block;
    if (!orb_read_channel_block_ || orb_read_channel_block_(context->configurationHandle, &length, block) != 0) {
      ClearError();
      length = 0;
    }
    for (int i = 0; i < kChannels; ++i)
      context->rangeCodes[i] = 2 * i + 2 <= int(length) ? WORD(block[2 * i] | block[2 * i + 1] << 8) : WORD(0);
  }

  WORD kept[kChannels] = {};
  bool anyFailed = false;
  for (int i = 0; i < count; ++i) {
    if (!Used(i)) continue;
    SetUpRecord(i);
    const WORD code = context->OpenWithFallback(DWORD(i));
    if (kTA01 && code) {
      EndWaitCursor();
      context->ShowError(code);
      singleRead.EnableWindow(FALSE);
      continuousRead.EnableWindow(FALSE);
      return false;
    }
    if (kTA01) continue;
    if (code) ClearError();
    context->openFlags[i] = code ? 0 : 1;
    kept[i] = code;
    anyFailed |= code != 0;
  }
  if (kTA05) {
    for (int i = 0; i < count; ++i)
      if (kept[i]) context->ShowChannelError(kept[i], i);
    if (anyFailed) {
      singleRead.EnableWindow(FALSE);
      continuousRead.EnableWindow(FALSE);
    }
  }
#ifdef IDC_HINT
  if (context->subType == 9)
    if (CWnd* hint = GetDlgItem(IDC_HINT)) hint->ShowWindow(SW_HIDE);
#endif

  // The raw channels: the T-A07 lists a channel only when its raw channel opened too, and a
  // failure on the last one ends the start; on the others the first failure does.
  WORD rawCode = 0;
  for (int i = 0; i < count; ++i) {
    if (!Used(i)) continue;
    context->rawRecords[i] = context->records[i];
    context->rawRecords[i].flags = kRawData;
    rawCode = context->OpenRawChannel(DWORD(i));
    if (kTA07) {
      if (rawCode) ClearError();
      context->openFlags[i] = rawCode ? 0 : 1;
      continue;
    }
    if (rawCode) {
      ClearError();
      if (kTA01) {
        context->ShowError(rawCode);
        singleRead.EnableWindow(FALSE);
        continuousRead.EnableWindow(FALSE);
        context->rawOpenFlags[i] = 0;
      } else {
        context->rawOpenFlags[i] = 0;
        context->ShowError(rawCode);
      }
      EndWaitCursor();
      return false;
    }
    if (kTA05) context->rawOpenFlags[i] = 1;
  }
  if (kTA07 && rawCode) {
    EndWaitCursor();
    context->ShowError(rawCode);
    singleRead.EnableWindow(FALSE);
    continuousRead.EnableWindow(FALSE);
    return false;
  }
  return true;
}

void CProppageAin::InsertColumns() {
  using Column = tarbus::ListColumn;
  const DWORD sub = context->subType;
  std::vector<Column> columns;
  if (kTA06) {
    const char* quantity = sub == 1                ? "Temperature [\xB0" "C] / Resistance [Ohm]"
                           : sub == 2 || sub == 7 ? "Temperature [\xB0" "C]"
                           : sub == 4             ? "Current [mA]"
                           : sub == 5             ? "Voltage [V]"
                                                  : "Value";
    columns = {{"AIN", sub > 7 ? 40 : 50}, {"Type", 50},        {"Range", 90},          {quantity, 80},
               {"MDD data [hex]", 90},      {"Calibration", 70}, {"Raw data [dec]", 90}, {"Raw data [hex]", 90},
               {"Oversampl.", 70},          {"Sensor", 55},      {"Sample mode", 90},    {"Filter frequ.", 70},
               {"Trigger", 60}};
  } else if (kTA07) {
    const char* quantity = sub == 1 || sub == 2 || sub == 7 ? "Temperature [\xB0" "C]"
                           : sub == 4                       ? "Current [mA]"
                           : sub == 5                       ? "Voltage [V]"
                                                            : "Value";
    columns = {{"AIN", sub == 1 ? 80 : sub == 2 || sub == 7 ? 60 : 40},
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
  } else if (kTA01) {
    columns = {{"AIN", 50},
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
    if (sub != 1 && sub != 13) columns.resize(10);
  } else {
    columns = {{"AIN", 50},          {"Type", 50},        {"Range", 100},         {"Voltage [V]", 90},
               {"MDD data [hex]", 100}, {"Calibration", 70}, {"Raw data [dec]", 90}, {"Raw data [hex]", 90},
               {"Oversampl.", 70},  {"Read mode", 80}};
  }
  tarbus::InsertColumns(channelList, columns.data(), int(columns.size()), kTA07 ? 2 : 1);
}

void CProppageAin::FillRows() {
  const DWORD sub = context->subType;
  if (kTA07) {
    for (DWORD i = 0; i < channelCount; ++i) FillChannelRow(i);
    return;
  }
  for (int i = 0; i < int(channelCount); ++i) {
    if (kTA01 && context->openFlags[i] != 1) continue;
    const AinRecord& r = context->records[i];
    CString name;
    if (kTA06 && i >= 4) name.Format("AIN-%hu (PT100)", WORD(i));
    else if (kTA06) name.Format("AIN-%hu", WORD(i));
    else name.Format("AIN-%lu", DWORD(i));
    const int row = channelList.InsertItem(LVIF_TEXT | LVIF_PARAM, kTA01 ? channelList.GetItemCount() : i, name, 0, 0, 0,
                                           LPARAM(i));
    CString text;
    if (kTA06) {
      CString range = " - ";
      if (sub == 1) range = i < 4 ? "-200 ... 2000 \xB0" "C" : "-200 ...  850 \xB0" "C";
      else if (sub == 2 || sub == 7) range = "-200 ... 850 \xB0" "C";
      else if (sub == 4) range = "0 ... 20 mA";
      else if (sub == 5) range = "-12.5 ... +12.5 V";
      channelList.SetItemText(row, 1, "DIFF");
      channelList.SetItemText(row, 2, range);
      channelList.SetItemText(row, 3, "");
      channelList.SetItemText(row, 5, r.flags & kUncorrected ? "off" : "on");
      text.Format("%hu", r.oversampling);
      channelList.SetItemText(row, 8, text);
      channelList.SetItemText(row, 9, SensorText(r.sensor));
      channelList.SetItemText(row, 10, SampleModeText(r.sampleMode));
      channelList.SetItemText(row, 11, FilterText(r.filter));
      channelList.SetItemText(row, 12, TriggerText(r.trigger));
    } else if (kTA01) {
      channelList.SetItemText(row, 5, r.flags & kUncorrected ? "off" : "on");
      text.Format("%lu", DWORD(r.settleTime));
      channelList.SetItemText(row, 8, text);
      channelList.SetItemText(row, 9, ReadModeText(r.readMode));
      if (sub == 1 || sub == 13) {
        channelList.SetItemText(row, 10, "1");
        channelList.SetItemText(row, 11, "1");
      }
    } else {
      channelList.SetItemText(row, 1, "DIFF");
      if (const char* range = SetRangeText(r.range)) {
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
  }
  if (kTA01) RefreshChannelRows();
}

// The T-A07's row of a channel, inserted or brought up to date.
void CProppageAin::FillChannelRow(DWORD channel) {
  const AinRecord& r = context->records[channel];
  const DWORD sub = context->subType;
  CString name;
  if (channel > 3) name.Format("AIN-%hu (PT100)", WORD(channel - 4));
  else name.Format("AIN-%hu", WORD(channel));
  int row = int(channel);
  if (row >= channelList.GetItemCount()) row = channelList.InsertItem(LVIF_TEXT | LVIF_PARAM, row, name, 0, 0, 0, LPARAM(channel));
  else channelList.SetItemText(row, 0, name);
  channelList.SetItemData(row, channel);
  CString range = " - ";
  if (sub == 1) {
    range = channel > 3 ? "-200 ...  850 \xB0" "C" : "-200 ... 2000 \xB0" "C";
  } else if (sub == 2 || sub == 7) {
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

// The T-A01 family's rows brought up to date with their channels' kind and range.
void CProppageAin::RefreshChannelRows() {
  for (int row = 0; row < channelList.GetItemCount(); ++row) {
    const DWORD channel = DWORD(channelList.GetItemData(row));
    if (channel >= DWORD(kChannels)) continue;
    const AinRecord& r = context->records[channel];
    if (context->openFlags[channel] != 1) {
      for (int c : {1, 2, 3, 4, 6, 7}) channelList.SetItemText(row, c, "---");
      continue;
    }
    for (int c : {1, 2, 3, 4, 6, 7}) channelList.SetItemText(row, c, "");
    channelList.SetItemText(row, 1, r.kind == kDifferential ? "DIFF" : "SE");
    channelList.SetItemText(row, 2, ConverterRangeText(r.range));
    if (settingsChanged == 1 && channel == lastEdited) {
      CString text;
      text.Format("%d", int(r.hwOversampling));
      channelList.SetItemText(row, 10, text);
      text.Format("%d", int(r.swOversampling));
      channelList.SetItemText(row, 11, text);
    }
  }
}

// A reading's converted value and the driver's value in the row, and the chart's point.
void CProppageAin::ShowReading(int row, DWORD channel, INT32 value, double converted) {
  if (channel == graphChannel) graph.AddValue(converted);
  tarbus::ShowReading(channelList, row, 3, converted, kTA01 ? "%.3lf" : "%.6lf", 4, value, kTA01 ? "%lX" : "%X");
}

// The converter's raw code in the row (columns 6, 7).
void CProppageAin::ShowRaw(int row, int value, unsigned hex) { tarbus::ShowRawCode(channelList, row, 6, value, hex); }

void CProppageAin::OnSingleRead() { Read(); }

int CProppageAin::Read() {
  if (kTA07) return StartReading();
  if (kTA01) return ReadListed();
  return ReadOnce();
}

// One reading of every open channel, the T-A06's and the T-A05's. The T-A06 reads the raw
// code on a raw channel opened for the moment in the channel's place (its 24-bit code); a
// failed read ends the reading (-1), but in the "Continuous" sample mode it only ends the
// pass. The T-A05 reads its raw channel's 16-bit code; a failed read is shown and ends the
// reading (1).
int CProppageAin::ReadOnce() {
  const DWORD sub = context->subType;
  for (int i = 0; i < int(channelCount); ++i) {
    if (context->openFlags[i] != 1) continue;
    INT32 value = 0;
    if (WORD code = ReadLong(context->handles[i], &value)) {
      if (kTA06 && context->records[i].sampleMode == 2) {
        ClearError();
        return 0;
      }
      context->ShowError(code);
      return kTA06 ? -1 : 1;
    }
    const bool tenths = kTA06 && (sub == 1 || sub == 2 || sub == 7);
    ShowReading(i, DWORD(i), value, value * (tenths ? 0.0001 : 0.000001));
    if (kTA05) {
      WORD raw = 0;
      const WORD code =
          orb_read_channel_ushort_ ? WORD(orb_read_channel_ushort_(context->rawHandles[i], &raw)) : kLibraryMissing;
      if (code) {
        context->ShowError(code);
        return 1;
      }
      ShowRaw(i, int(raw), unsigned(raw));
      continue;
    }

    if (WORD code = context->CloseChannel(i)) context->ShowError(code);
    AinRecord& raw = context->rawRecords[i];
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
    if (word & 0x00800000) word |= INT32(0xFF000000u);
    ShowRaw(i, word, unsigned(word));
    if (WORD code = context->CloseRawChannel(i)) context->ShowError(code);
    context->rawOpenFlags[i] = 0;
    if (WORD code = context->OpenChannel(i)) context->ShowError(code);
  }
  return 0;
}

// The T-A01 family's reading of every listed channel. A channel whose read fails is
// neither listed nor plotted; the last failing code is shown after the last row.
int CProppageAin::ReadListed() {
  WORD kept = 0;
  for (int row = 0; row < channelList.GetItemCount(); ++row) {
    const DWORD channel = DWORD(channelList.GetItemData(row));
    if (channel >= DWORD(kChannels)) continue;
    const AinRecord& r = context->records[channel];
    if (context->openFlags[channel] == 1) {
      INT32 value = 0;
      const WORD code =
          orb_read_channel_long_ ? WORD(orb_read_channel_long_(context->handles[channel], &value)) : kLibraryMissing;
      if (code) {
        kept = code;
        ClearError();
      } else {
        ShowReading(row, channel, value, value * (r.range == 105 || r.range == 106 ? 0.001 : 0.000001));
      }
    }
    if (context->rawOpenFlags[channel] == 1) {
      SHORT word = 0;
      const WORD code =
          orb_read_channel_short_ ? WORD(orb_read_channel_short_(context->rawHandles[channel], &word)) : kLibraryMissing;
      if (code) {
        context->ShowError(code);
        return 1;
      }
      INT32 raw = word;
      if (raw & 0x2000) raw |= ~INT32(0x3FFF);  // the 14-bit code's sign
      else raw &= 0x3FFF;
      ShowRaw(row, raw, unsigned(raw) & 0xFFFFu);
    }
  }
  if (kept) {
    context->ShowError(kept);
    return 1;
  }
  return 0;
}

// The T-A07 starts a reading on the worker unless one runs or a failure stopped them;
// meanwhile the raw channels are read once each (their values are not shown).
int CProppageAin::StartReading() {
  if (busy.load() || stop.load()) return 0;
  JoinWorker();  // the previous reading's worker has ended: free it
  work_.page = m_hWnd;
  work_.channels = int(channelCount);
  for (int i = 0; i < kChannels; ++i) {
    work_.handles[i] = context->handles[i];
    work_.open[i] = context->openFlags[i];
  }
  work_.busy = &busy;
  work_.stop = &stop;
  busy.store(true);
  worker_ = AfxBeginThread(ReadingProc, &work_, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!worker_) {
    busy.store(false);
    return 0;
  }
  worker_->m_bAutoDelete = FALSE;
  worker_->ResumeThread();
  for (DWORD i = 0; i < channelCount; ++i) {
    if (context->openFlags[i] != 1) continue;
    DWORD raw = 0;
    const WORD code = orb_read_channel_ulong_ ? WORD(orb_read_channel_ulong_(context->rawHandles[i], &raw)) : kLibraryMissing;
    if (code) context->ShowError(code);
  }
  return 0;
}

// One result of the T-A07's worker: the converted value, the driver's value and the chart;
// a failure outside the "Continuous" sample mode is shown and stops further readings.
LRESULT CProppageAin::OnReading(WPARAM wParam, LPARAM lParam) {
  const DWORD channel = DWORD(wParam & 0xFFFF);
  const WORD code = WORD(wParam >> 16);
  const INT32 value = INT32(lParam);
  if (channel >= channelCount || stop.load()) return 0;
  if (code) {
    if (context->records[channel].sampleMode == 2) {
      ClearError();
      return 0;
    }
    stop.store(true);
    context->ShowError(code);
    return 0;
  }
  const DWORD sub = context->subType;
  ShowReading(int(channel), channel, value, value * (sub == 1 || sub == 2 || sub == 7 ? 0.0001 : 0.000001));
  return 0;
}

void CProppageAin::StopWorker() {
  stop.store(true);
  JoinWorker();
}

// Waits for the reading's worker to end (it never waits on this thread) and frees it.
void CProppageAin::JoinWorker() {
  if (!worker_) return;
  ::WaitForSingleObject(worker_->m_hThread, INFINITE);
  delete worker_;
  worker_ = nullptr;
}

void CProppageAin::OnDestroy() {
  if (context->ainPage == this) context->ainPage = nullptr;
  if (kTA07) {
    KillTimer(kTimer);
    StopWorker();
  }
  CPropertyPage::OnDestroy();
}

void CProppageAin::OnContinuousRead() {
  if (continuousRead.GetCheck() == BST_CHECKED) timer = SetTimer(kTimer, period, nullptr);
  else if (kTA07 || kTA05) KillTimer(kTimer);
}

// The T-A06 also reads the adapter's supply currents on each tick.
void CProppageAin::OnTimer(UINT_PTR id) {
  if (id != kTimer) {
    CPropertyPage::OnTimer(id);
    return;
  }
  KillTimer(kTimer);
  if (kTA06 && context->testAdapter == 1) {
    ReadPowerConsumption();
    timer = SetTimer(kTimer, period, nullptr);
  }
  if (kTA07 || kTA05 || continuousRead.GetCheck() == BST_CHECKED)
    tarbus::ContinueReading(this, IDC_CONTINUOUS_READ, Read(), period, &timer);
}

// The module's three supply currents from the adapter's sense inputs.
int CProppageAin::ReadPowerConsumption() {
  return power_.Read(this, context, context->adapterHandles, context->adapterRevision);
}

void CProppageAin::OnSelchangeGraphChannel() {
  const int position = graphCombo.GetCurSel();
  graphChannel = position < 0 ? kNoChannel : DWORD(graphCombo.GetItemData(position));
  const DWORD sub = context->subType;
  const DWORD plotted = kTA06 || kTA07 ? (sub == 1 ? 8 : 4) : DWORD(kChannels);
  if (graphChannel < plotted) {
    const GraphAxis axis = kTA06   ? Ta06Axis(sub, position)
                           : kTA07 ? Ta07Axis(sub, position, context->records[graphChannel].sensor)
                                   : ConverterAxis(context->records[graphChannel].range);
    CString x;
    x.Format("AIN-%lu", graphChannel);
    tarbus::SetStripChart(graph, axis.low, axis.high, x, axis.unit);
  } else {
    tarbus::SetStripChart(graph, -1.0, 1.0, "", "");
  }
}

// The channel settings of the row's channel. The T-A07 first lets a reading in progress end,
// so that its worker never meets the channel closed under it; the T-A01 family then opens
// the channel and its differential partner again by the kind chosen.
void CProppageAin::OnDblclkChannelList(NMHDR* header, LRESULT* result) {
  *result = 0;
  const int item = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
  if (item < 0) return;
  const DWORD channel = DWORD(channelList.GetItemData(item));
  CDialogAinSettings dialog(this);
  dialog.context = context;
  dialog.channel = dialog.lastChannel = channel;
  if (kTA01) {
    lastEdited = channel;
    const DWORD sub = context->subType;
    if (sub == 9 || ((sub == 7 || sub == 8) && (channel % 10 == 8 || channel % 10 == 9)) || channel > 19 ||
        context->openFlags[channel] == 0)
      return;
    dialog.hwOversampling = context->records[channel].hwOversampling;
    dialog.swOversampling = context->records[channel].swOversampling;
    if (dialog.DoModal() != IDOK) return;
    settingsChanged = 1;
    ReopenInputPair(channel);
    RefreshChannelRows();
    OnSelchangeGraphChannel();
    return;
  }
  if (channel >= channelCount) return;
  if ((kTA07 || kTA05) && continuousRead.GetCheck() == BST_CHECKED) {
    continuousRead.SetCheck(BST_UNCHECKED);
    KillTimer(kTimer);
  }
  if (kTA07) JoinWorker();
  if (kTA06 || kTA05) dialog.channelList = &channelList;
  const INT_PTR answer = dialog.DoModal();
  if (kTA07) {
    FillChannelRow(channel);
    return;
  }
  if (answer == IDOK) {
    continuousRead.SetCheck(BST_UNCHECKED);
    OnContinuousRead();
  }
  if (kTA05) channelList.SetItemText(int(channel), 5, context->records[channel].flags & kUncorrected ? "off" : "on");
}

void CProppageAin::EndReading() {
  if (!kTA07) return;
  if (continuousRead.GetSafeHwnd() && continuousRead.GetCheck() == BST_CHECKED) {
    continuousRead.SetCheck(BST_UNCHECKED);
    KillTimer(kTimer);
  }
  JoinWorker();
}

// The list's row of a channel; -1 when it has none.
int CProppageAin::RowOf(DWORD channel) {
  for (int row = 0; row < channelList.GetItemCount(); ++row)
    if (DWORD(channelList.GetItemData(row)) == channel) return row;
  return -1;
}

// The T-A01 family after the settings: an input below 10 works in the differential kind
// with input + 10 as its partner, which is closed then, and opened again (calibrated, else
// uncorrected) when the input is single-ended; then the input itself.
void CProppageAin::ReopenInputPair(DWORD channel) {
  auto reopen = [&](DWORD i) {
    const int row = RowOf(i);
    tarbus::ReopenChannel(
        context, [&] { return context->CloseChannel(i); }, [&] { return context->OpenChannel(i); },
        [&](bool uncorrected) {
          if (uncorrected) context->records[i].flags |= kUncorrected;
          else context->records[i].flags = 0;
          if (row >= 0) channelList.SetItemText(row, 5, uncorrected ? "off" : "on");
        });
  };
  if (channel < 10) {
    const DWORD partner = channel + 10;
    if (context->records[channel].kind == kDifferential) {
      if (WORD code = context->CloseChannel(partner)) {
        ClearError();
        context->ShowError(code);
      }
    } else {
      reopen(partner);
    }
  }
  reopen(channel);
}

void CProppageAin::OnResetAllCalibration() {
  if (AfxMessageBox("Erase the calibration data for all channels ?", MB_YESNO | MB_ICONQUESTION) == IDNO) return;
  if (WORD code = context->WriteEepromWord(40, 0)) {
    ClearError();
    if (kTA01) context->ShowError(code);
    AfxMessageBox("Not all calibration data could be erased successfully.", MB_ICONINFORMATION);
    return;
  }
  AfxMessageBox("Calibration data for all channels successfully erased.", MB_ICONINFORMATION);
  AfxMessageBox("The calibration data will be erased after next restart or reset.", MB_ICONINFORMATION);
}

void CProppageAin::OnPaint() {
  if (kTA06) {
    CPaintDC dc(this);
    return;
  }
  Default();
}

// Enter in the repetition field (T-A06, T-A07: with the focus there) sets the period.
BOOL CProppageAin::PreTranslateMessage(MSG* msg) {
  tarbus::TakeRepetitionPeriod(this, msg, IDC_REPETITION, kTA01 || kTA05, &period);
  return CPropertyPage::PreTranslateMessage(msg);
}
