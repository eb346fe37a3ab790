// The T-A06 plug-in: its sheet (the library pages, AIN, and Performance for supervisors)
// and its module context with the analog-input, raw and test-adapter channels.
#include "ta06.h"

#include "tarbus/frame.h"

CModuleContext::CModuleContext() = default;

// Closes the normal, raw and adapter handles alike, so the page does not have to close its
// channels itself.
CModuleContext::~CModuleContext() {
  tarbus::CloseChannels(handles, kChannels);
  tarbus::CloseChannels(rawHandles, kChannels);
  tarbus::CloseChannels(adapterHandles, 3);
}

// An index out of range or a null pointer leaves the output untouched, and the result is still 0.
WORD CModuleContext::GetChannelHandle(WORD channel, DWORD, DWORD* handle) {
  if (channel < kChannels && handle) *handle = handles[channel];
  return 0;
}

// Also copies the adapter's presence and revision into the members the page reads, even when the
// index is out of range, so the page must open a channel before it tests them.
WORD CModuleContext::OpenChannel(DWORD index) {
  testAdapter = onTestAdapter;
  adapterRevision = adapterVersion;
  if (index >= kChannels) return 0;
  if (handles[index] == 0xCDCDCDCDu) handles[index] = 0;  // never opened
  return tarbus::OpenChannel(mddHandle, sizeof(AinRecord), &records[index], &handles[index]);
}

WORD CModuleContext::CloseChannel(DWORD index) {
  if (index >= kChannels) return 0;
  return tarbus::CloseChannel(&handles[index]);
}

// Uses the same driver handle as OpenChannel but separate record and handle arrays, so the normal
// channel's settings survive the raw reading.
WORD CModuleContext::OpenRawChannel(DWORD index) {
  if (index >= kChannels) return 0;
  return tarbus::OpenChannel(mddHandle, sizeof(AinRecord), &rawRecords[index], &rawHandles[index]);
}

WORD CModuleContext::CloseRawChannel(DWORD index) {
  if (index >= kChannels) return 0;
  return tarbus::CloseChannel(&rawHandles[index]);
}

// All indices share adapterRecord, so the caller sets its input before each call.
WORD CModuleContext::OpenAdapterChannel(DWORD index) {
  if (index >= 3) return 0;
  return tarbus::OpenChannel(adapterMddHandle, sizeof(AdapterRecord), &adapterRecord, &adapterHandles[index]);
}

WORD CModuleContext::CloseAdapterChannel(DWORD index) {
  if (index >= 3) return 0;
  return tarbus::CloseChannel(&adapterHandles[index]);
}

namespace {

class CPropsheetTA06 : public TarbusSheet<CModuleContext> {
 public:
  // Repeats the four identification values of kAinRow in ta06.h; change both together.
  static constexpr tarbus::SheetRow kRow = {0x90CB0000u, tarbus::Identify::kBeforePages, true, true};

  // Build is called from this constructor rather than the base's, so virtual calls made during it
  // can reach the AddOwnPages below.
  CPropsheetTA06(WORD board, DWORD boardType, WORD slot, WORD layer) { Build(kRow, board, boardType, slot, layer); }

 protected:
  // The page keeps the context pointer it is given, so the context must outlive the page.
  void AddOwnPages() override { AddOwnedPage(new CProppageAin(context)); }
};

}  // namespace

TARBUS_MODULE_PLUGIN(a_ta06, CPropsheetTA06, IDI_TA06)
