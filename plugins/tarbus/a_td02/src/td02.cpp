// a_td02: the T-D02's module context, its settings texts, its sheet and the entry.
#include "td02.h"

namespace td02 {

int GroupOf(int line) {
  for (int g = 0; g < kGroups; ++g)
    if (line >= kGroupLines[g].first && line <= kGroupLines[g].last) return g;
  return -1;
}

// Decodes words 3 and 4 of the record. The start values 0x8D and 0x23 give mode 3 (0x23 & 7),
// binary counting, a 1 MHz clock, a software gate and no output. Where several wiring bits are
// set, the first one tested wins.
CString SettingsText(int timer, const Record& r) {
  static const char* const kModes[6] = {"interrupt on terminal count (mode 0)", "hardware retriggerable one-shot (mode 1)",
                                        "rate generator (mode 2)",              "square wave generator (mode 3)",
                                        "software triggered strobe (mode 4)",   "hardware triggered strobe (mode 5)"};
  const WORD wiring = r.words[3], mode = r.words[4];
  const char* line = timer == 1 ? "36" : "16";
  const char* gateLine = timer == 1 ? "37" : "17";
  const char* outLine = timer == 1 ? "38" : "18";
  CString text;
  const int m = mode & 7;
  // Three bits can also hold 6 and 7, which lie past the table, so these leave the mode's name
  // blank.
  text += CString("Mode: ") + (m < 6 ? kModes[m] : "") + "\r\n";
  text += (mode & kBcd) ? "Counting mode: binary coded decimal (BCD)\r\n" : "Counting mode: binary\r\n";
  text += (wiring & kClock1MHz) ? CString("CLOCK: 1 MHz\r\n") : CString("CLOCK: DIO-") + line + "\r\n";
  if (wiring & kGateSoftware) text += "GATE: software\r\n";
  else if (wiring & kGateTimer2) text += "GATE: TIMER-2 OUT\r\n";
  else text += CString("GATE: DIO-") + gateLine + "\r\n";
  text += (wiring & kOutLine) ? CString("OUT: DIO-") + outLine + "\r\n" : CString("OUT: not connected\r\n");
  return text;
}

}  // namespace td02

CModuleContext::~CModuleContext() {
  tarbus::CloseChannels(groupHandles, td02::kGroups);
  tarbus::CloseChannels(&ledHandle, 1);
  tarbus::CloseChannels(timerHandles, 3);
  tarbus::CloseChannels(adapterHandles, 3);
}

WORD CModuleContext::OpenGroup(int g) {
  return tarbus::OpenChannel(mddHandle, sizeof(td02::Record), &groupRecords[g], &groupHandles[g]);
}
WORD CModuleContext::CloseGroup(int g) { return tarbus::CloseChannel(&groupHandles[g]); }
WORD CModuleContext::OpenLed() { return tarbus::OpenChannel(mddHandle, sizeof ledRecord, &ledRecord, &ledHandle); }
WORD CModuleContext::OpenTimer(int t) {
  return tarbus::OpenChannel(mddHandle, sizeof(td02::Record), &timerRecords[t], &timerHandles[t]);
}
// The three inputs share one record and differ only in the handle that is filled.
WORD CModuleContext::OpenAdapterChannel(int input) {
  return tarbus::OpenChannel(adapterMddHandle, sizeof adapterRecord, &adapterRecord, &adapterHandles[input]);
}
void CModuleContext::CopyAdapterState() {
  adapterPresent = onTestAdapter;
  adapterRevision = adapterVersion;
}

namespace {

const char* const kTimerCaptions[3] = {"TIMER-0", "TIMER-1", "TIMER-2"};

// The sheet: the library pages, "DIO/LED", for sub type 1 the three timers, Performance
// for supervisors. The pages depend on the sub type, so the module is identified first.
class CPropsheetTD02 : public TarbusSheet<CModuleContext> {
 public:
  static constexpr tarbus::SheetRow kRow = {0x90CA0000u, tarbus::Identify::kBeforePages, true, true};

  CPropsheetTD02(WORD board, DWORD boardType, WORD slot, WORD layer) { Build(kRow, board, boardType, slot, layer); }

 protected:
  void AddOwnPages() override {
    AddOwnedPage(new CProppageDio(context));
    // Reads subType, so the module must be identified by the time the pages are added.
    if (context->subType != 1) return;
    for (int t = 0; t < 3; ++t) AddOwnedPage(new CProppageTimer(context, t), kTimerCaptions[t]);
  }
};

}  // namespace

TARBUS_MODULE_PLUGIN(a_td02, CPropsheetTD02, IDI_TD02)
