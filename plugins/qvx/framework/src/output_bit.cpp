// The output-bit handler.
#include "qvx_module/output_bit.h"

#include "qvx_module/bit_button.h"

// Sends a clicked button's new bit to channel k; after a driver error the close is posted, letting
// this handler finish.
void qvxmod::OnOutputBit(CDialog* dialog, CSlotModule* module, int id, BYTE k) {
  dialog->UpdateData(TRUE);
  const WORD value = ShowBitValue(dialog, id);
  module->WriteChannelByte(k, BYTE(value));
  dialog->UpdateData(FALSE);
  if (module->EndAccess() == 1) dialog->PostMessage(WM_CLOSE);
}
