// The T-A01 family's plug-in: its sheet (the library pages, AIN, and Performance for
// supervisors; the module is identified after all pages) and its module context.
#include "ta01.h"

#include "tarbus/frame.h"

namespace {

bool Takes(DWORD index, WORD kind) {
  return (kind == kSingleEnded && index < 20) || (kind == kDifferential && index < 10);
}

}  // namespace

CModuleContext::CModuleContext() = default;

CModuleContext::~CModuleContext() {
  tarbus::CloseChannels(handles, kChannels);
  tarbus::CloseChannels(rawHandles, kChannels);
  tarbus::CloseChannels(furtherHandles, kChannels);
}

WORD CModuleContext::OpenChannel(DWORD index, WORD kind) {
  testAdapter = onTestAdapter;
  adapterRevision = adapterVersion;
  if (!Takes(index, kind)) return 0;
  const WORD code = tarbus::OpenChannel(mddHandle, kRecordSize, &records[index], &handles[index]);
  if (code == 0) openFlags[index] = 1;
  return code;
}

WORD CModuleContext::CloseChannel(DWORD index, WORD kind) {
  if (!Takes(index, kind)) return 0;
  openFlags[index] = 0;
  return tarbus::CloseChannel(&handles[index]);
}

WORD CModuleContext::OpenRawChannel(DWORD index, WORD kind) {
  if (!Takes(index, kind)) return 0;
  const WORD code = tarbus::OpenChannel(mddHandle, kRecordSize, &rawRecords[index], &rawHandles[index]);
  if (code == 0) rawOpenFlags[index] = 1;
  return code;
}

WORD CModuleContext::CloseRawChannel(DWORD index, WORD kind) {
  if (!Takes(index, kind)) return 0;
  rawOpenFlags[index] = 0;
  return tarbus::CloseChannel(&rawHandles[index]);
}

namespace {

class CPropsheetTA01 : public TarbusSheet<CModuleContext> {
 public:
  static constexpr tarbus::SheetRow kRow = {0x90CA0000u, tarbus::Identify::kAfterAllPages, true, true};

  CPropsheetTA01(WORD board, DWORD boardType, WORD slot, WORD layer) { Build(kRow, board, boardType, slot, layer); }

 protected:
  void AddOwnPages() override { AddOwnedPage(new CProppageAin(context)); }
};

}  // namespace

TARBUS_MODULE_PLUGIN(a_ta01, CPropsheetTA01, IDI_TA01)
