// a_tm01: the sheet of the mixed module T-M01 (type 112) with its module context
// and its "DIO", "AIN" and "AOUT" pages.
#include <afxdlgs.h>
#include <afxwin.h>

#include "tarbus/aout.h"
#include "tarbus/frame.h"
#include "tarbus/mixed.h"
#include "user/resource.h"
#include TARBUS_ICON_HEADER

namespace {

constexpr UINT kIconId = TARBUS_ICON_ID;

const user::DataEntry kIcons[] = {{kIconId, {TARBUS_ICON, TARBUS_ICON_SIZE}}};
const user::ResourceTable kResources = {.icons = kIcons};
KRT_RESOURCES(kResources);

using Record = tarbus::OutputRecord30;

// The module context: digital groups, analog inputs and outputs, in this order.
class CModuleContext final : public CModuleInfo {
 public:
  CModuleContext() = default;
  virtual ~CModuleContext() {
    tarbus::CloseChannels(digitalHandles, 18);
    tarbus::CloseChannels(valueHandles, 8);
    tarbus::CloseChannels(rawHandles, 8);
    tarbus::CloseChannels(outputHandles, 4);
  }

  tarbus::AoutChannels Outputs() { return {reinterpret_cast<BYTE*>(outputRecords), sizeof(Record), outputHandles}; }
  tarbus::DioChannels Digital() { return {{reinterpret_cast<BYTE*>(digitalRecords), sizeof(Record)}, digitalHandles, directions}; }
  tarbus::MixedInputs Inputs() {
    return {{reinterpret_cast<BYTE*>(valueRecords), sizeof(Record)}, {reinterpret_cast<BYTE*>(rawRecords), sizeof(Record)},
            valueHandles, valueOpen, rawHandles};
  }

  Record digitalRecords[18] = {};
  DWORD digitalHandles[18] = {};
  WORD directions[18] = {};
  Record valueRecords[8] = {};
  Record rawRecords[8] = {};
  DWORD valueHandles[8] = {};
  DWORD rawHandles[8] = {};
  DWORD valueOpen[8] = {};
  Record outputRecords[4] = {};
  DWORD outputHandles[4] = {};
};

class CPropsheetTM01 : public MixedSheet<CModuleContext> {
 public:
  static constexpr tarbus::SheetRow kRow = {0x90C80000u, tarbus::Identify::kAfterOwnPages, true, true};

  CPropsheetTM01(WORD board, DWORD boardType, WORD slot, WORD layer) : MixedSheet(kRow, board, boardType, slot, layer) {}
};

}  // namespace

TARBUS_MODULE_PLUGIN(a_tm01, CPropsheetTM01, kIconId)

// Nothing in the suite calls it.
KRT_API DWORD WINAPI a_tm01_dummy(DWORD value) { return value; }
