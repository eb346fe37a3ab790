// a_tc01: the T-C01's module context, its sheet and the plug-in's entry.
#include "tc01.h"

#include "tarbus/frame.h"

namespace tc01 {

// Fields that a mode does not assign keep what an earlier mode or the settings dialog put there.
// Choosing Up and then Timer keeps the pair; choosing Timer and then Down keeps clock 20.
void ChooseMode(CounterRecord& r, WORD mode, WORD counter) {
  r.mode = mode;
  const WORD ownPair = WORD(1u << counter);  // counter 0 DIN-0/1, 1 DIN-2/3, 2 DIN-4/5
  auto common = [&](WORD word4, WORD word6) {
    r.counter = r.counter2 = counter;
    r.word3 = 1;
    r.word4 = word4;
    r.word5 = 1;
    r.word6 = word6;
  };
  switch (mode) {
    case kTimer:
      common(1, 4);
      r.clock = 20;
      return;
    case kUp:
    case kDown: common(1, 8); break;
    case kFrequency:
    case kPulsewidth:
    case kPeriod:
      common(2, 0x200C);
      r.clock = 20;
      if (mode == kPeriod) r.word8 = 0;
      break;
    case kIncremental: common(1, 0x89); break;
    default: return;
  }
  r.pair = ownPair;
  r.value = 0;
}

}  // namespace tc01

CModuleContext::~CModuleContext() {
  tarbus::CloseChannels(counterHandles, 3);
  tarbus::CloseChannels(adapterHandles, 3);
  CloseLed();
  CloseDin();
  CloseDout();
}

WORD CModuleContext::OpenCounter(int i) {
  if (i < 0 || i > 2) return 0;
  return tarbus::OpenChannel(mddHandle, sizeof(tc01::CounterRecord), &counterRecords[i], &counterHandles[i]);
}
WORD CModuleContext::CloseCounter(int i) { return i < 0 || i > 2 ? 0 : tarbus::CloseChannel(&counterHandles[i]); }

WORD CModuleContext::OpenLed() { return tarbus::OpenChannel(mddHandle, sizeof ledRecord, &ledRecord, &ledHandle); }
WORD CModuleContext::CloseLed() { return tarbus::CloseChannel(&ledHandle); }
WORD CModuleContext::OpenDin() { return tarbus::OpenChannel(mddHandle, sizeof dinRecord, &dinRecord, &dinHandle); }
WORD CModuleContext::CloseDin() { return tarbus::CloseChannel(&dinHandle); }
WORD CModuleContext::OpenDout() { return tarbus::OpenChannel(mddHandle, sizeof doutRecord, &doutRecord, &doutHandle); }
WORD CModuleContext::CloseDout() { return tarbus::CloseChannel(&doutHandle); }

WORD CModuleContext::OpenAdapterChannel(int input) {
  if (input < 0 || input > 2) return 0;
  return tarbus::OpenChannel(adapterMddHandle, sizeof adapterRecord, &adapterRecord, &adapterHandles[input]);
}
WORD CModuleContext::CloseAdapterChannel(int input) {
  return input < 0 || input > 2 ? 0 : tarbus::CloseChannel(&adapterHandles[input]);
}

void CModuleContext::CopyAdapterState() {
  adapterPresent = onTestAdapter;
  adapterRevision = adapterVersion;
}

namespace {

// The sheet: the library pages, "Counter" and "LED\DIN\DOUT", Performance for supervisors;
// the module identified after all pages.
class CPropsheetTC01 : public TarbusSheet<CModuleContext> {
 public:
  static constexpr tarbus::SheetRow kRow = {0x90CA0000u, tarbus::Identify::kAfterAllPages, true, true};

  CPropsheetTC01(WORD board, DWORD boardType, WORD slot, WORD layer) { Build(kRow, board, boardType, slot, layer); }

 protected:
  void AddOwnPages() override {
    AddOwnedPage(new CProppageCounter(context));
    AddOwnedPage(new CProppageLedDinDout(context));
  }
};

}  // namespace

TARBUS_MODULE_PLUGIN(a_tc01, CPropsheetTC01, IDI_TC01)
