// The T-A07 plug-in: its sheet (the library pages, AIN, and Performance for supervisors)
// and its module context with the analog-input and raw channels.
#include "ta07.h"

#include "tarbus/frame.h"

CModuleContext::CModuleContext() = default;

CModuleContext::~CModuleContext() {
  tarbus::CloseChannels(handles, kChannels);
  tarbus::CloseChannels(rawHandles, kChannels);
}

WORD CModuleContext::GetChannelHandle(WORD channel, DWORD, DWORD* handle) {
  if (channel < kChannels && handle) *handle = handles[channel];
  return 0;
}

WORD CModuleContext::OpenChannel(DWORD index) {
  if (index >= kChannels) return 0;
  return tarbus::OpenChannel(mddHandle, sizeof(AinRecord), &records[index], &handles[index]);
}

WORD CModuleContext::CloseChannel(DWORD index) {
  if (index >= kChannels) return 0;
  return tarbus::CloseChannel(&handles[index]);
}

WORD CModuleContext::OpenRawChannel(DWORD index) {
  if (index >= kChannels) return 0;
  return tarbus::OpenChannel(mddHandle, sizeof(AinRecord), &rawRecords[index], &rawHandles[index]);
}

WORD CModuleContext::CloseRawChannel(DWORD index) {
  if (index >= kChannels) return 0;
  return tarbus::CloseChannel(&rawHandles[index]);
}

namespace {

// The page ends its reading worker itself when its window goes, on every path (WM_CLOSE,
// or the host destroying the sheet), so the sheet closes as every sheet does.
class CPropsheetTA07 : public TarbusSheet<CModuleContext> {
 public:
  static constexpr tarbus::SheetRow kRow = {0x90CF0000u, tarbus::Identify::kBeforePages, true, true};

  CPropsheetTA07(WORD board, DWORD boardType, WORD slot, WORD layer) { Build(kRow, board, boardType, slot, layer); }

 protected:
  void AddOwnPages() override { AddOwnedPage(new CProppageAin(context)); }
};

}  // namespace

TARBUS_MODULE_PLUGIN(a_ta07, CPropsheetTA07, IDI_TA07)
