// The module's supply currents, read through a T-X01 test adapter below it: the adapter's
// three supply-sense channels (one record, its input set before each open) and their
// readout into a page's three edits. The conversion holds for adapter revision 323 only;
// another revision is reported once per page and its fields stay empty.
#pragma once

#include <afxwin.h>

#include "module_info.h"
#include "win32/types.h"

namespace tarbus {

// The T-X01 test adapter's supply-current record (20 bytes).
#pragma pack(push, 2)
struct AdapterRecord {
  WORD kind;
  WORD first;
  WORD last;
  WORD flags;
  WORD readMode;
  WORD reserved;
  WORD range;
  INT32 input;  // 2 +3.3 V, 3 +12 V, 4 -12 V sense
  WORD averaging;
};
#pragma pack(pop)
static_assert(sizeof(AdapterRecord) == 20);

// The adapter inputs of the +3.3 V, +12 V and -12 V supply currents, in channel order.
inline constexpr INT32 kSupplyInputs[3] = {2, 3, 4};

// The record of the supply-sense channels: kind 0x0202, the plug-in's fourth word, read
// mode 1, range 102 and 300 conversions averaged; the input is set before each open.
AdapterRecord SupplyRecord(WORD fourthWord);

// Clears the driver's error state (when its library is there).
void ClearError();

// Opens the context's three supply-sense channels on its adapter with the record of
// SupplyRecord(fourthWord); a failure is shown, the driver's error state cleared, and the
// next input follows.
template <class Context>
void OpenSupplyChannels(Context* context, WORD fourthWord) {
  context->adapterRecord = SupplyRecord(fourthWord);
  for (int k = 0; k < 3; ++k) {
    context->adapterRecord.input = kSupplyInputs[k];
    if (WORD code = context->OpenAdapterChannel(k)) {
      context->ShowError(code);
      ClearError();
    }
  }
}

// One page's readout of the supply currents into its edits (+3.3 V, +12 V, -12 V).
class PowerReadout {
 public:
  explicit PowerReadout(const int (&edits)[3]) : edits_{edits[0], edits[1], edits[2]} {}

  // Reads the three sense channels and shows each current as "%c%3.3f" mA, '>' before a
  // raw value of 1999999 or more. 0; 1 after a failed read (its box shown, the driver's
  // error state cleared, the fields after it left as they were). Another adapter revision
  // than 323 shows its warning on the page's first reading only and reads nothing.
  int Read(CWnd* page, CModuleInfo* context, const DWORD (&handles)[3], WORD revision);

 private:
  int edits_[3];
  bool warned_ = false;
};

}  // namespace tarbus
