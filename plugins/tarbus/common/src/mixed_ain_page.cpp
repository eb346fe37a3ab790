// The "AIN" page of the mixed modules, their input settings dialog and the input wizard's
// channel and range pages, in the variant of the plug-in they are compiled into
// (TARBUS_AOUT_MODULE). What the two differ in stands in the tables and the kTM02 branches:
//   T-M02: 14-byte records; the internal points' range by module type and version letter;
//          its temperature sensor in microvolts; a 12-bit raw word; a settings dialog that
//          applies its range at once; erasing all through EEPROM word 40.
//   T-M01: 30-byte records, range 102 throughout; its temperature in ten-thousandths of a
//          degree; a 14-bit raw word; a settings dialog that acts only through its reset;
//          erasing all with command 105 on inputs 0 to 3.
#include <afxwin.h>

#include <vector>

#include "calib_sheets.h"
#include "krt1.h"
#include "orbw32.h"
#include "tarbus/combo.h"
#include "tarbus/input_page.h"
#include "tarbus/loading_dialog.h"
#include "tarbus/read_mode.h"
#include "tarbus/mixed.h"
#include "tarbus/mixed_ids.h"
#include "win32/module.h"

using tarbus::AoutModule;
using tarbus::OutputRecord14;
using tarbus::OutputRecord30;

namespace {

constexpr bool kTM02 = AoutModule(TARBUS_AOUT_MODULE) == AoutModule::kTM02;

constexpr char kOrb[] = "orbw32.dll";
#define ORB_PROC(name) const w32::LazyProc<decltype(::name)> name##_(kOrb, #name)
ORB_PROC(orb_channel_control);
ORB_PROC(orb_read_channel_long);
ORB_PROC(orb_read_channel_ushort);
ORB_PROC(orb_clear_error);
#undef ORB_PROC
constexpr WORD kLibraryMissing = 0x0101;

void ClearError() {
  if (orb_clear_error_) orb_clear_error_();
}

constexpr UINT_PTR kTimer = tarbus::kReadingTimer;
constexpr DWORD kNoChannel = 255;
constexpr int kChannels = 8, kInputs = 4, kTemperature = 7;
constexpr WORD kInputKind = 0x0202;
constexpr WORD kUncalibrated = 4, kRawData = 2;
constexpr DWORD kVoltageType = 44, kCurrentType = 45;
constexpr WORD kCurrentRange = 129;

constexpr UINT kResetAll = kTM02 ? IDC_TM02_AIN_RESET_ALL : IDC_TM01_AIN_RESET_ALL;
constexpr UINT kSettingsRange = kTM02 ? IDC_TM02_SETTINGS_RANGE : IDC_TM01_SETTINGS_RANGE;
constexpr UINT kSettingsReset = kTM02 ? IDC_TM02_SETTINGS_RESET : IDC_TM01_SETTINGS_RESET;
constexpr const char* kHelpTopic = kTM02 ? "krt32_help_tm02_ain.htm" : "krt32_help_tm01_ain.htm";

// The list's columns of the data (T-M02, T-M01).
constexpr int kRangeColumn = kTM02 ? 2 : 1;
constexpr int kDataColumn = kTM02 ? 3 : 2;
constexpr int kUnitColumn = kTM02 ? 4 : 3;
constexpr int kHexColumn = kTM02 ? 5 : 4;
constexpr int kCalibrationColumn = kTM02 ? 6 : 5;
constexpr int kRawColumn = kTM02 ? 7 : 6;

char VersionLetter(const CModuleInfo* m) { return char(m->version & 0xFF); }

// The channel's name in the graph list (and the list's rows but the temperature's on T-M02).
CString ChannelName(const CModuleInfo* m, int n) {
  CString name;
  switch (n) {
    case 4: return kTM02 && VersionLetter(m) == 'B' ? "5 V reference" : "2.5 V reference";
    case 5: return "3.3 V power supply";
    case 6: return "Ground";
    case 7: return "Temperature";
    default: name.Format("AIN-%lu", DWORD(n)); return name;
  }
}

// The range an input opens with at the page's start.
WORD StartRange(const CModuleInfo* m, int n) {
  if (!kTM02) return 102;
  if (n < kInputs) return m->moduleType == kCurrentType ? kCurrentRange : WORD(102);
  if (m->moduleType == kVoltageType) return 102;
  return VersionLetter(m) == 'B' ? 37 : 36;
}

// The variant's column of the inputs' range table (texts after the settings, chart axes).
constexpr BYTE kFamily = kTM02 ? tarbus::kTM02Ranges : tarbus::kTM01Ranges;

// T-M02's range texts of rows 0 to 3 at the page's start.
const char* StartRangeText(WORD code) {
  switch (code) {
    case 37: return "0 ....+5 V";
    case 38: return "0 .... +10 V";
    case 101: return "-5 ....+5 V";
    case 102: return "-10 ....+10 V";
    case kCurrentRange: return "0 ....20mA";
    default: return nullptr;
  }
}

// The T-M02's range codes whose reading is in millionths of the unit.
bool Scaled(WORD code) { return code == 36 || code == 37 || code == 38 || code == 101 || code == 102 || code == kCurrentRange; }

// The raw word as a signed number: two's complement of the converter's width on the
// bipolar ranges, unchanged on the unipolar ones, 0 on a code outside the table.
int RawValue(WORD code, WORD w) {
  const bool unipolar = code == 37 || code == 38 || (kTM02 && (code == 36 || code == kCurrentRange));
  if (unipolar) return SHORT(w);
  if (code == 101 || code == 102) {
    const WORD sign = kTM02 ? 0x0800 : 0x2000, extension = kTM02 ? 0xF000 : 0xE000;
    return SHORT(w & sign ? WORD(w | extension) : w);
  }
  return 0;
}

// A value reading converted: the T-M02's temperature from the sensor's microvolts (560 mV
// at 25 degrees, `slope` mV a degree), the T-M01's from ten-thousandths of a degree.
double Converted(int n, WORD range, INT32 reading, WORD slope) {
  if (kTM02 && n == kTemperature) return (reading - 560000.0) / (slope * 1000.0) + 25;
  if (!kTM02) return reading * (n == kTemperature ? 0.0001 : 0.000001);
  return Scaled(range) ? reading * 0.000001 : double(reading);
}

// The settings dialog's ranges.
using tarbus::RangeItem;
std::vector<RangeItem> SettingsRanges(const CModuleInfo* m) {
  if (!kTM02) return {{102, "-10 ... 10 V"}};
  if (m->moduleType == kVoltageType)
    return {{38, "   0 ... 10 V"}, {102, "-10 ... 10 V"}, {101, "  -5 ..... 5 V"}, {37, "   0 ..... 5 V"}};
  if (m->moduleType == kCurrentType) return {{kCurrentRange, "0 ... 20 mA"}};
  return {};
}
// The wizard range page's.
std::vector<RangeItem> WizardRanges(const CModuleInfo* m) {
  if (!kTM02) return {{102, "-10 ... +10V"}};
  if (m->moduleType == kCurrentType) return {{kCurrentRange, "0 ... 20mA"}};
  return {{102, "-10 ... +10V"}, {38, "   0 ... +10V"}, {101, "  -5 .... +5V"}, {37, "   0 .... +5V"}};
}

// A record of the module's form for input n.
void SetRecord(const tarbus::RecordList& list, int n, WORD flags, WORD range) {
  const WORD nw = WORD(n);
  if (list.recordSize == 30) *list.Long(n) = OutputRecord30{1, kInputKind, nw, nw, flags, 1, 0, range, {}, 20000, {}};
  else *list.Short(n) = OutputRecord14{kInputKind, nw, nw, flags, 1, 0, range};
}

// Opens input n calibrated, else (the error cleared) without calibration data; the code of
// the last open.
WORD OpenWithFallback(CModuleInfo* m, const tarbus::MixedInputs& in, int n) {
  in.values.Flags(n) = 0;
  return tarbus::OpenElseUncorrected([&] { return tarbus::OpenInputChannel(m, in, n); },
                                     [&] { in.values.Flags(n) |= kUncalibrated; });
}

const char* StateText(const tarbus::MixedInputs& in, int n) { return in.values.Flags(n) & kUncalibrated ? "off" : "on"; }

using Combo = tarbus::Combo;

template <class Page>
void Title(Page* page, int n) {
  page->pageTitle.Format("Step %d of 6", n);
  page->m_psp.pszTitle = page->pageTitle;
  page->m_psp.dwFlags |= PSP_USETITLE;
}

const char kInstruction[] =
    "To calibrate an input channel please perform the following steps:\r\n"
    "\225 Select the analog input channel you want to calibrate\r\n"
    "\225 Select the range you want to calibrate\r\n"
    "\225 Apply a first reference input signal on the selected channel\r\n"
    "\225 Apply a second reference input signal on the selected channel\r\n"
    "\225 Finish calibration";

}  // namespace

// ---------------------------------------------------------------- the context's inputs

namespace tarbus {

WORD OpenInputChannel(CModuleInfo* context, const MixedInputs& in, int n) {
  const WORD code = OpenChannel(context->mddHandle, in.values.recordSize, in.values.At(n), &in.valueHandles[n]);
  in.valueOpen[n] = code ? 0 : 1;
  return code;
}

WORD CloseInputChannel(const MixedInputs& in, int n) {
  const WORD code = CloseChannel(&in.valueHandles[n]);
  in.valueOpen[n] = 0;
  return code;
}

WORD OpenRawInputChannel(CModuleInfo* context, const MixedInputs& in, int n) {
  return OpenChannel(context->mddHandle, in.raws.recordSize, in.raws.At(n), &in.rawHandles[n]);
}

}  // namespace tarbus

// ---------------------------------------------------------------- the page

IMPLEMENT_DYNCREATE(CProppageAin, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageAin, CPropertyPage)
ON_BN_CLICKED(IDC_MIXED_AIN_SINGLE_READ, OnSingleRead)
ON_BN_CLICKED(IDC_MIXED_AIN_CONTINUOUS_READ, OnContinuousRead)
ON_WM_TIMER()
ON_CBN_SELENDOK(IDC_MIXED_AIN_GRAPH_CHANNEL, OnSelchangeGraphChannel)
ON_NOTIFY(NM_DBLCLK, IDC_MIXED_AIN_LIST, OnDblclkChannelList)
ON_BN_CLICKED(IDC_MIXED_AIN_CALIBRATION, OnCalibration)
ON_BN_CLICKED(kResetAll, OnResetAllCalibration)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CProppageAin::CProppageAin() : CPropertyPage(IDD_MIXED_AIN) {}
CProppageAin::~CProppageAin() = default;

void CProppageAin::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_MIXED_AIN_LIST, channelList);
  DDX_Control(dx, IDC_MIXED_AIN_GRAPH_CHANNEL, graphCombo);
}

BOOL CProppageAin::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  graphChannel = kNoChannel;
  tarbus::CreateStripChart(graph, this, IDC_MIXED_AIN_GRAPH);
  for (int n = 0; n < kChannels; ++n) graphCombo.SetItemData(graphCombo.AddString(ChannelName(moduleInfo, n)), DWORD_PTR(n));

  BeginWaitCursor();
  moduleInfo->loadingDialog = new CLoadingDialog;
  if (const int loaded = moduleInfo->LoadMdd()) {
    GetDlgItem(IDC_MIXED_AIN_SINGLE_READ)->EnableWindow(FALSE);
    GetDlgItem(IDC_MIXED_AIN_CONTINUOUS_READ)->EnableWindow(FALSE);
    EndWaitCursor();
    if (kTM02) moduleInfo->ShowError(WORD(loaded));
    return TRUE;
  }
  if (!OpenChannels()) return TRUE;
  InsertColumns();
  FillRows();
  period = 100;
  SetDlgItemText(IDC_MIXED_AIN_REPETITION, "100");
  EndWaitCursor();
  return TRUE;
}

// The eight value channels (calibrated, else without calibration data), then their raw
// channels; false when a failure ended the page's start (shown, the wait cursor ended).
bool CProppageAin::OpenChannels() {
  for (int n = 0; n < kChannels; ++n) {
    SetRecord(inputs.values, n, 0, StartRange(moduleInfo, n));
    if (const WORD code = OpenWithFallback(moduleInfo, inputs, n)) {
      ClearError();
      moduleInfo->ShowError(code);
      if (!kTM02) {
        GetDlgItem(IDC_MIXED_AIN_SINGLE_READ)->EnableWindow(FALSE);
        GetDlgItem(IDC_MIXED_AIN_CONTINUOUS_READ)->EnableWindow(FALSE);
      }
      EndWaitCursor();
      return false;
    }
  }
  for (int n = 0; n < kChannels; ++n) {
    // The T-M01's temperature gives its code on an uncorrected channel.
    SetRecord(inputs.raws, n, !kTM02 && n == kTemperature ? kUncalibrated : kRawData, inputs.values.Range(n));
    if (const WORD code = tarbus::OpenRawInputChannel(moduleInfo, inputs, n)) {
      ClearError();
      moduleInfo->ShowError(code);
      EndWaitCursor();
      return false;
    }
  }
  return true;
}

void CProppageAin::InsertColumns() {
  using Column = tarbus::ListColumn;
  static const Column kTM02Columns[] = {{"Channel", 120},     {"Type", 60},        {"Range", 90},
                                        {"Data [dec]", 80},   {"Unit", 40},        {"Data [hex]", 70},
                                        {"Calibration", 70},  {"Raw data [dec]", 90}, {"Raw data [hex]", 90},
                                        {"Read Mode", 80}};
  static const Column kTM01Columns[] = {{"Channel", 110},       {"Range", 80},       {"Data [dec]", 80},
                                        {"Unit", 40},           {"MDD data [hex]", 90}, {"Calibration", 70},
                                        {"Raw data [dec]", 90}, {"Raw data [hex]", 90}, {"Settle time", 70},
                                        {"Read mode", 70}};
  tarbus::InsertColumns(channelList, kTM02 ? kTM02Columns : kTM01Columns, 10);
}

void CProppageAin::FillRows() {
  const bool current = moduleInfo->moduleType == kCurrentType;
  for (int n = 0; n < kChannels; ++n) {
    CString name = ChannelName(moduleInfo, n);
    if (kTM02 && n == kTemperature) name = "Temperature [\xB0" "C]";
    // T-M02's rows carry their channel numbers (the internal points' open no dialog).
    const int row = channelList.InsertItem(LVIF_TEXT | LVIF_PARAM, n, name, 0, 0, 0, kTM02 ? LPARAM(n) : 0);
    const WORD range = inputs.values.Range(n);
    if (kTM02) {
      channelList.SetItemText(row, 1, "DIFF");
      channelList.SetItemText(row, 9, "Direct");
      if (n < kInputs) {
        if (const char* text = StartRangeText(range)) channelList.SetItemText(row, 2, text);
        channelList.SetItemText(row, 4, current ? "[mA]" : "[V]");
      } else {
        static const char* const kPoints[3] = {nullptr, " 3.3 V", " 0.0 V"};
        const char* text = n == 4 ? (VersionLetter(moduleInfo) == 'B' ? "5 V" : " 2.5 V")
                           : n == kTemperature ? " -40...+85\xB0 C"
                                               : kPoints[n - 4];
        channelList.SetItemText(row, 2, text);
        channelList.SetItemText(row, 4, n == kTemperature ? "[\xB0" "C]" : "[V]");
      }
      channelList.SetItemText(row, 6, n == kTemperature ? "n.a." : StateText(inputs, n));
      continue;
    }
    static const char* const kRanges[kChannels] = {"-10 ... 10 V", "-10 ... 10 V", "-10 ... 10 V", "-10 ... 10 V",
                                                   "2.5 V",        "3.3 V",        "0.0 V",        "-40 ... +85 \xB0" "C"};
    channelList.SetItemText(row, 1, kRanges[n]);
    channelList.SetItemText(row, 3, n == kTemperature ? "\xB0" "C" : "[V]");
    for (int c : {2, 4, 6, 7}) channelList.SetItemText(row, c, "--");
    channelList.SetItemText(row, 5, StateText(inputs, n));
    CString settle;
    settle.Format("%hu", inputs.values.Long(n)->settleTime);
    channelList.SetItemText(row, 8, settle);
    channelList.SetItemText(row, 9, tarbus::ReadModeText(inputs.values.Mode(n)));
  }
}

// ---- Reading

void CProppageAin::OnSingleRead() { Read(); }

// One reading of every open value channel, then every raw word; 0 when it went through,
// else (the failure shown) the driver's code (T-M01: 1).
int CProppageAin::Read() {
  for (int n = 0; n < kChannels; ++n) {
    if (inputs.valueOpen[n] != 1) continue;
    INT32 reading = 0;
    const WORD code = orb_read_channel_long_ ? WORD(orb_read_channel_long_(inputs.valueHandles[n], &reading)) : kLibraryMissing;
    if (code) {
      moduleInfo->ShowError(code);
      return kTM02 ? code : 1;
    }
    const double value = Converted(n, inputs.values.Range(n), reading, temperatureSlope);
    if (DWORD(n) == graphChannel) graph.AddValue(value);
    tarbus::ShowReading(channelList, n, kDataColumn, value, "%.3lf", kHexColumn, reading);
  }
  for (int n = 0; n < kChannels; ++n) {
    WORD w = 0;
    const WORD code = orb_read_channel_ushort_ ? WORD(orb_read_channel_ushort_(inputs.rawHandles[n], &w)) : kLibraryMissing;
    if (code) {
      moduleInfo->ShowError(code);
      return kTM02 ? code : 1;
    }
    tarbus::ShowRawCode(channelList, n, kRawColumn, RawValue(inputs.raws.Range(n), w), unsigned(w));
  }
  return 0;
}

void CProppageAin::OnContinuousRead() {
  if (IsDlgButtonChecked(IDC_MIXED_AIN_CONTINUOUS_READ) == BST_CHECKED) timer = SetTimer(kTimer, period, nullptr);
  else KillTimer(kTimer);
}

// A failed reading unchecks "Continuous read"; otherwise the next one is due a period on.
void CProppageAin::OnTimer(UINT_PTR id) {
  if (id == kTimer) {
    KillTimer(kTimer);
    tarbus::ContinueReading(this, IDC_MIXED_AIN_CONTINUOUS_READ, Read(), period, &timer);
  }
  CPropertyPage::OnTimer(id);
}

// Enter in the repetition field sets the period (at least 10 ms) for the timer's next start.
BOOL CProppageAin::PreTranslateMessage(MSG* msg) {
  tarbus::TakeRepetitionPeriod(this, msg, IDC_MIXED_AIN_REPETITION, false, &period);
  return CPropertyPage::PreTranslateMessage(msg);
}

// ---- The strip chart

// The temperature read once; false (the error cleared) when the read failed.
bool CProppageAin::ReadTemperature(double* degrees) {
  INT32 reading = 0;
  const WORD code =
      orb_read_channel_long_ ? WORD(orb_read_channel_long_(inputs.valueHandles[kTemperature], &reading)) : kLibraryMissing;
  if (code) {
    ClearError();
    return false;
  }
  *degrees = Converted(kTemperature, inputs.values.Range(kTemperature), reading, temperatureSlope);
  return true;
}

void CProppageAin::OnSelchangeGraphChannel() {
  const int position = graphCombo.GetCurSel();
  graphChannel = position < 0 ? kNoChannel : DWORD(graphCombo.GetItemData(position));
  if (graphChannel >= DWORD(kChannels)) {
    graphMin = -1.0;
    graphMax = 1.0;
    tarbus::SetStripChart(graph, graphMin, graphMax, "", "");
    return;
  }
  static const char* const kShort[kChannels] = {nullptr, nullptr, nullptr, nullptr, "5 V", "3.3 V", "Ground", "Temperature"};
  CString x;
  if (graphChannel < DWORD(kInputs)) x.Format("AIN-%lu", graphChannel);
  else x = kShort[graphChannel];
  CString y;
  if (graphChannel == DWORD(kTemperature)) {
    y = "\xB0" "C";
    graphMin = 0;
    graphMax = 100;
    double degrees = 0;
    if (inputs.valueOpen[kTemperature] == 1 && ReadTemperature(&degrees)) {
      graphMin = degrees - 20;
      graphMax = degrees + 20;
    }
  } else if (const tarbus::InputRange* axis = tarbus::RangeAxis(inputs.values.Range(int(graphChannel)), kFamily)) {
    y = axis->axisUnit;
    graphMin = axis->low;
    graphMax = axis->high;
  }
  tarbus::SetStripChart(graph, graphMin, graphMax, x, y);
}

// ---- Settings

void CProppageAin::ShowCalibrationState(int n) {
  channelList.SetItemText(n, kCalibrationColumn, StateText(inputs, n));
  if (!kTM02 && n == 0)
    for (int row = kInputs; row < kChannels; ++row) channelList.SetItemText(row, kCalibrationColumn, StateText(inputs, 0));
}

// Only inputs 0 to 3 have settings; the internal points keep the ranges the page's start
// gave them.
void CProppageAin::OnDblclkChannelList(NMHDR* header, LRESULT* result) {
  *result = 0;
  const int item = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
  if (item < 0 || item >= channelList.GetItemCount()) return;
  const DWORD channel = kTM02 ? DWORD(channelList.GetItemData(item)) : DWORD(graphCombo.GetItemData(item));
  if (channel >= DWORD(kInputs) || inputs.valueOpen[channel] != 1) return;
  CDialogAinSettings dialog(this);
  dialog.moduleInfo = moduleInfo;
  dialog.inputs = inputs;
  dialog.channel = dialog.channelAgain = channel;
  const INT_PTR answer = dialog.DoModal();
  if (answer == IDOK) ShowCalibrationState(int(channel));
  if (kTM02 && answer != IDOK) return;
  RefreshRows();
  if (kTM02) OnSelchangeGraphChannel();
}

// Reopens input n with its calibration data where it runs without; the code that stopped
// it (shown), else 0. The row's state follows.
WORD CProppageAin::ReopenCalibrated(int n, int row) {
  bool closeFailed = false;
  const WORD code = tarbus::ReopenChannel(
      moduleInfo, [&] { return tarbus::CloseInputChannel(inputs, n); },
      [&] { return tarbus::OpenInputChannel(moduleInfo, inputs, n); },
      [&](bool uncorrected) {
        if (uncorrected) inputs.values.Flags(n) |= kUncalibrated;
        else inputs.values.Flags(n) = 0;
      },
      &closeFailed);
  if (closeFailed) channelList.SetItemText(row, kCalibrationColumn, "off");
  if (!code) ShowCalibrationState(n);
  return code;
}

// Rows 0 to 3 after the settings: their range and unit, the data cleared; T-M02 reopens
// an input that runs without calibration data.
void CProppageAin::RefreshRows() {
  for (int n = 0; n < kInputs; ++n) {
    if (inputs.valueOpen[n] != 1) {
      for (int c : kTM02 ? std::vector<int>{1, 2, 3, 4, 6} : std::vector<int>{0, 1, 2, 3}) channelList.SetItemText(n, c, "---");
      continue;
    }
    const tarbus::InputRange* r = tarbus::RangeText(inputs.values.Range(n), kFamily);
    const char* empty = kTM02 ? "" : "--";
    channelList.SetItemText(n, kRangeColumn, r ? r->text : "");
    channelList.SetItemText(n, kDataColumn, empty);
    channelList.SetItemText(n, kHexColumn, empty);
    channelList.SetItemText(n, kUnitColumn, r ? r->unit : "");
    if (kTM02 && (inputs.values.Flags(n) & kUncalibrated) && ReopenCalibrated(n, n)) return;
  }
}

// ---- The wizard

void CProppageAin::OnCalibration() {
  auto* sheet = new CPropsheetAinCalib;
  auto* start = new CProppageAincalibStart;
  auto* channel = new CProppageAincalibSelcha;
  auto* range = new CProppageAincalibSelran;
  auto* ref1 = new CProppageAincalibRefval1;
  auto* ref2 = new CProppageAincalibRefval2;
  auto* finished = new CProppageAincalibFinished;
  sheet->SetWizardMode();
  start->calibSheet = channel->calibSheet = range->calibSheet = ref1->calibSheet = ref2->calibSheet = finished->calibSheet = sheet;
  channel->moduleInfo = range->moduleInfo = moduleInfo;
  range->inputs = inputs;
  Title(start, 1);
  Title(channel, 2);
  Title(range, 3);
  Title(ref1, 4);
  Title(ref2, 5);
  Title(finished, 6);
  start->instructionText = kInstruction;
  const std::vector<CPropertyPage*> pages{start, channel, range, ref1, ref2, finished};
  for (CPropertyPage* p : pages) sheet->AddPage(p);

  const INT_PTR result = sheet->DoModal();

  // Every way out frees the sheet and its pages; the input sheet leaves its calibration
  // channel to its owner.
  if (sheet->channelHandle && tarbus::CloseChannel(&sheet->channelHandle)) ClearError();
  delete sheet;
  for (CPropertyPage* p : pages) delete p;
  if (result != ID_WIZFINISH) return;
  for (int n = 0; n < kInputs; ++n)
    if ((inputs.values.Flags(n) & kUncalibrated) && ReopenCalibrated(n, n)) return;
}

// ---- Erasing

void CProppageAin::OnResetAllCalibration() {
  if (AfxMessageBox("Erase the calibration data for all channels ?", MB_YESNO | MB_ICONQUESTION) == IDNO) return;
  bool failed = false;
  if (kTM02) {
    if (WORD code = moduleInfo->WriteEepromWord(40, 0)) {
      ClearError();
      moduleInfo->ShowError(code);
      failed = true;
    }
  } else {
    for (int n = 0; n < kInputs; ++n) {
      INT32 zero = 0;
      const WORD code =
          orb_channel_control_ ? WORD(orb_channel_control_(inputs.valueHandles[n], 105, 0, &zero)) : kLibraryMissing;
      if (code) {
        ClearError();
        moduleInfo->ShowError(code);
        failed = true;
      }
    }
  }
  if (failed) {
    AfxMessageBox("Not all calibration data could be erased successfully.");
    return;
  }
  AfxMessageBox("Calibration data for all channels successfully erased.\r\nThe calibration data will be erased after next restart or reset.",
                MB_ICONINFORMATION);
}

void CProppageAin::OnHelp() { ShowHelpFile("krt32.chm", kHelpTopic, 0); }

// ---------------------------------------------------------------- the settings dialog

BEGIN_MESSAGE_MAP(CDialogAinSettings, CDialog)
ON_CBN_SELCHANGE(kSettingsRange, OnSelchangeRange)
ON_BN_CLICKED(kSettingsReset, OnResetCalibration)
END_MESSAGE_MAP()

CDialogAinSettings::CDialogAinSettings(CWnd* parent) : CDialog(IDD_MIXED_AIN_SETTINGS, parent) {}

BOOL CDialogAinSettings::OnInitDialog() {
  CDialog::OnInitDialog();
  CString caption;
  caption.Format("Channel AIN-%d", int(channel));
  SetWindowText(caption);
  const Combo list(this, kSettingsRange);
  list.Fill(SettingsRanges(moduleInfo));
  if (!kTM02) list.SetCurSel(0);
  else list.Select(inputs.values.Range(int(channel)));
  if (kTM02) Apply();
  EnableReset();
  return TRUE;
}

// The selected range's code; the channel's own with nothing selected.
WORD CDialogAinSettings::SelectedRange() const {
  const Combo list(const_cast<CDialogAinSettings*>(this), kSettingsRange);
  const int sel = list.GetCurSel();
  return sel >= 0 ? WORD(list.GetItemData(sel)) : inputs.values.Range(int(channel));
}

void CDialogAinSettings::EnableReset() {
  GetDlgItem(kSettingsReset)->EnableWindow((inputs.values.Flags(int(channel)) & kUncalibrated) == 0);
}

// T-M02: the channel reopened with the selected range, calibrated where it can; an empty
// list applies nothing.
void CDialogAinSettings::Apply() {
  const int n = int(channel);
  if (Combo(this, kSettingsRange).GetCurSel() < 0) return;
  if (WORD code = tarbus::CloseInputChannel(inputs, n)) {
    ClearError();
    moduleInfo->ShowError(code);
    return;
  }
  inputs.values.Range(n) = SelectedRange();
  if (WORD code = OpenWithFallback(moduleInfo, inputs, n)) {
    ClearError();
    moduleInfo->ShowChannelError(code, n);
  }
  EnableReset();
}

void CDialogAinSettings::OnSelchangeRange() {
  if (kTM02) Apply();
}

void CDialogAinSettings::OnResetCalibration() {
  const int n = int(channel);
  CString text;
  text.Format(kTM02 ? "Erase all calibration data for channel AIN-%d ?" : "Reset all calibration data for channel AIN-%d ?", n);
  if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDNO) return;
  INT32 zero = 0;
  const WORD code = orb_channel_control_ ? WORD(orb_channel_control_(inputs.valueHandles[n], 105, 0, &zero)) : kLibraryMissing;
  if (code) {
    ClearError();
    moduleInfo->ShowError(code);
    return;
  }
  text.Format("Calibration data for channel AIN-%d successfully erased.", n);
  AfxMessageBox(text, MB_ICONINFORMATION);
  if (kTM02) {
    Apply();
    return;
  }
  if (WORD closed = tarbus::CloseInputChannel(inputs, n)) {
    ClearError();
    moduleInfo->ShowError(closed);
    return;
  }
  inputs.values.Range(n) = SelectedRange();
  if (WORD opened = OpenWithFallback(moduleInfo, inputs, n)) {
    ClearError();
    moduleInfo->ShowError(opened);
    return;
  }
  EnableReset();
}

// ---------------------------------------------------------------- the channel page

IMPLEMENT_DYNCREATE(CProppageAincalibSelcha, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageAincalibSelcha, CPropertyPage)
END_MESSAGE_MAP()

CProppageAincalibSelcha::CProppageAincalibSelcha() : CPropertyPage(IDD_AIN_SELCHA) {}
CProppageAincalibSelcha::~CProppageAincalibSelcha() = default;

BOOL CProppageAincalibSelcha::OnSetActive() {
  calibSheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  const Combo list(this, IDC_AIN_SELCHA_LIST);
  list.ResetContent();
  for (WORD n = 0; n < kInputs; ++n) {
    CString text;
    text.Format(kTM02 ? "AIN-%hu DIFF" : "AIN-%hu", n);
    list.SetItemData(list.AddString(text), DWORD(kInputKind) << 16 | n);
  }
  list.SetCurSel(0);
  list.Select(calibSheet->deviceCode << 16 | calibSheet->channelIndex);
  return CPropertyPage::OnSetActive();
}

LRESULT CProppageAincalibSelcha::OnWizardNext() {
  tarbus::StoreChannelChoice(this, IDC_AIN_SELCHA_LIST, kInputKind, &calibSheet->channelIndex, &calibSheet->deviceCode);
  return CPropertyPage::OnWizardNext();
}

// ---------------------------------------------------------------- the range page

IMPLEMENT_DYNCREATE(CProppageAincalibSelran, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageAincalibSelran, CPropertyPage)
ON_CBN_SELCHANGE(IDC_AIN_SELRAN_LIST, OnSelchangeRange)
END_MESSAGE_MAP()

CProppageAincalibSelran::CProppageAincalibSelran() : CPropertyPage(IDD_AIN_SELRAN) {}
CProppageAincalibSelran::~CProppageAincalibSelran() = default;

BOOL CProppageAincalibSelran::OnSetActive() {
  calibSheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  const Combo list(this, IDC_AIN_SELRAN_LIST);
  list.ResetContent();
  list.Fill(WizardRanges(moduleInfo));
  list.SetCurSel(0);
  list.Select(calibSheet->rangeCode);
  ShowCalibration();
  return CPropertyPage::OnSetActive();
}

void CProppageAincalibSelran::OnSelchangeRange() { ShowCalibration(); }

// The calibration channel on the chosen input and range, and its calibration shown.
void CProppageAincalibSelran::ShowCalibration() {
  const Combo list(this, IDC_AIN_SELRAN_LIST);
  const int sel = list.GetCurSel();
  const DWORD code = sel >= 0 ? list.GetItemData(sel) : 0;
  if (calibSheet->SetRange(code)) {
    AfxMessageBox("Wrong range");
    return;
  }
  tarbus::OpenCalibrationChannel(moduleInfo, inputs.values.recordSize, WORD(calibSheet->deviceCode),
                                 WORD(calibSheet->channelIndex), WORD(code), &calibSheet->channelHandle);
  tarbus::ShowCalibrationText(this, IDC_AIN_SELRAN_TEXT, moduleInfo, calibSheet->channelHandle);
}

// The stamp written on the calibration channel; T-M02 also reopens its page's calibrated
// input, so that it runs on the calibration to come.
LRESULT CProppageAincalibSelran::OnWizardNext() {
  const Combo list(this, IDC_AIN_SELRAN_LIST);
  const int sel = list.GetCurSel();
  const DWORD range = sel >= 0 ? list.GetItemData(sel) : 0;
  if (calibSheet->SetRange(range)) {
    AfxMessageBox("Wrong range");
    return -1;
  }
  const WORD opened = tarbus::OpenCalibrationChannel(moduleInfo, inputs.values.recordSize, WORD(calibSheet->deviceCode),
                                                     WORD(calibSheet->channelIndex), WORD(range), &calibSheet->channelHandle);
  if (!kTM02) {
    const WORD code = opened ? opened : tarbus::WriteCalibrationStamp(calibSheet->channelHandle);
    if (code) {
      moduleInfo->ShowError(code);
      return -1;
    }
    return CPropertyPage::OnWizardNext();
  }
  if (tarbus::WriteCalibrationStamp(calibSheet->channelHandle)) {
    AfxMessageBox("Error setting calibration data");
    ClearError();
    return -1;
  }
  const int n = int(calibSheet->channelIndex);
  if (n < kInputs && (inputs.values.Flags(n) & kUncalibrated) == 0) {
    if (WORD code = tarbus::CloseInputChannel(inputs, n)) {
      ClearError();
      moduleInfo->ShowError(code);
      return -1;
    }
    inputs.values.Flags(n) = 0;
    if (tarbus::OpenInputChannel(moduleInfo, inputs, n)) ClearError();
  }
  return CPropertyPage::OnWizardNext();
}
