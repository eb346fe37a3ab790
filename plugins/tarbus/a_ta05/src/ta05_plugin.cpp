// The T-A05 plug-in: its sheet (the library pages, AIN, and Performance for supervisors)
// and its module context with the configuration, analog-input and raw channels.
#include "orbw32.h"
#include "ta05.h"
#include "tarbus/frame.h"
#include "win32/module.h"

namespace {

const w32::LazyProc<decltype(::orb_clear_error)> orb_clear_error_("orbw32.dll", "orb_clear_error");

// Closes a handle that is open and clears the driver's error state after it.
void CloseAndClear(DWORD* handles, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (handles[i] == 0) continue;
    tarbus::CloseChannel(&handles[i]);
    if (orb_clear_error_) orb_clear_error_();
  }
}

}  // namespace

CModuleContext::CModuleContext() = default;

CModuleContext::~CModuleContext() {
  CloseAndClear(handles, kChannels);
  CloseAndClear(&configurationHandle, 1);
  CloseAndClear(rawHandles, kChannels);
}

WORD CModuleContext::GetChannelHandle(WORD channel, DWORD, DWORD* handle, CString* rangeText, double* minimum,
                                      double* maximum) {
  if (channel >= kChannels) return 1;
  if (handle) *handle = handles[channel];
  if (records[channel].range != 102) return 1;
  if (rangeText) *rangeText = "-10V ... +10V";
  if (minimum) *minimum = -10.0;
  if (maximum) *maximum = 10.0;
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

WORD CModuleContext::OpenConfiguration() {
  return tarbus::OpenChannel(mddHandle, sizeof(AinRecord), &configuration, &configurationHandle);
}

namespace {

class CPropsheetTA05 : public TarbusSheet<CModuleContext> {
 public:
  static constexpr tarbus::SheetRow kRow = {0x90CA0000u, tarbus::Identify::kBeforePages, true, true};

  CPropsheetTA05(WORD board, DWORD boardType, WORD slot, WORD layer) { Build(kRow, board, boardType, slot, layer); }

 protected:
  void AddOwnPages() override { AddOwnedPage(new CProppageAin(context)); }
};

}  // namespace

TARBUS_MODULE_PLUGIN(a_ta05, CPropsheetTA05, IDI_TA05)
