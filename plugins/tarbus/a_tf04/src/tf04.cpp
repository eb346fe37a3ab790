// a_tf04: the T-F04's records, its module context, its sheet and the plug-in's entry.
#include "tf04.h"

#include "tarbus/frame.h"

// Releases the driver channels a module context holds and builds the property sheet whose pages
// work on that context. The context owns the handles: CloseCanChannels gives up one CAN channel's
// share early, and the destructor goes over everything, diagnosis included.
CModuleContext::~CModuleContext() {
  tarbus::CloseChannels(adapterHandles, 3);
  for (int c = 0; c < 2; ++c) {
    for (tf04::CanMessageObject& o : objects[c]) {
      tarbus::CloseChannel(&o.handle);
      tarbus::ClearError();
    }
  }
  for (int c = 0; c < 2; ++c) {
    DWORD* handles[] = {&controllerHandle[c], &receiveAllHandle[c], &diagnosisHandle[c]};
    for (DWORD* h : handles)
      if (*h) {
        tarbus::CloseChannel(h);
        tarbus::ClearError();
      }
  }
}

WORD CModuleContext::OpenAdapterChannel(int input) {
  // An input outside 0 to 2 returns 0 with no channel opened and no handle changed.
  if (input < 0 || input > 2) return 0;
  // All three inputs share one record, so its contents at the call decide what is opened.
  return tarbus::OpenChannel(adapterMddHandle, sizeof adapterRecord, &adapterRecord, &adapterHandles[input]);
}

void CModuleContext::CloseCanChannels(int channel) {
  if (channel < 0 || channel > 1) return;
  for (tf04::CanMessageObject& o : objects[channel])
    if (o.handle) {
      tarbus::CloseChannel(&o.handle);
      tarbus::ClearError();
    }
  // The diagnosis handle is left out, so it stays open until the destructor.
  DWORD* handles[] = {&controllerHandle[channel], &receiveAllHandle[channel]};
  for (DWORD* h : handles)
    if (*h) {
      tarbus::CloseChannel(h);
      tarbus::ClearError();
    }
}

namespace {

// The sheet: the library pages, the two CAN channels, "Internal Diagnosis" for supervisors;
// the module identified before the pages; no Performance page.
class CPropsheetTF04 : public TarbusSheet<CModuleContext> {
 public:
  static constexpr tarbus::SheetRow kRow = {0x90CA0000u, tarbus::Identify::kBeforePages, true, false};

  // Build is called here, not in the base constructor, where virtual calls could not reach the
  // overrides below.
  CPropsheetTF04(WORD board, DWORD boardType, WORD slot, WORD layer) { Build(kRow, board, boardType, slot, layer); }

 protected:
  void AddOwnPages() override {
    AddOwnedPage(new CProppageCan(context, 0), "CAN Channel-0");
    AddOwnedPage(new CProppageCan(context, 1), "CAN Channel-1");
  }
  void AddExpertPages() override { AddOwnedPage(new CProppageInternalDiagnosis(context)); }
};

}  // namespace

TARBUS_MODULE_PLUGIN(a_tf04, CPropsheetTF04, IDI_TF04)
