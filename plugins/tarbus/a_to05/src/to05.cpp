// a_to05: the sheet of the analog-output module T-O05 (type 50) with its module context
// and the "AOUT" page.
#include <afxdlgs.h>
#include <afxwin.h>

#include "tarbus/aout.h"
#include "tarbus/frame.h"
#include "user/resource.h"
#include TARBUS_ICON_HEADER

namespace {

constexpr UINT kIconId = TARBUS_ICON_ID;

const user::DataEntry kIcons[] = {{kIconId, {TARBUS_ICON, TARBUS_ICON_SIZE}}};
const user::ResourceTable kResources = {.icons = kIcons};
KRT_RESOURCES(kResources);

using Record = tarbus::OutputRecord14;

// The module context: the four outputs.
class CModuleContext final : public CModuleInfo {
 public:
  CModuleContext() = default;
  ~CModuleContext() { tarbus::CloseChannels(outputHandles, 4); }

  tarbus::AoutChannels Outputs() { return {reinterpret_cast<BYTE*>(outputRecords), sizeof(Record), outputHandles}; }

  Record outputRecords[4] = {};
  DWORD outputHandles[4] = {};
};

class CPropsheetTO05 : public AoutSheet<CModuleContext> {
 public:
  static constexpr tarbus::SheetRow kRow = {0x90CA0000u, tarbus::Identify::kBeforePages, true, true};

  CPropsheetTO05(WORD board, DWORD boardType, WORD slot, WORD layer) : AoutSheet(kRow, board, boardType, slot, layer) {}
};

}  // namespace

TARBUS_MODULE_PLUGIN(a_to05, CPropsheetTO05, kIconId)
