// The output-bit handler of the output dialogs whose push-like boxes each switch one
// output of the module: byte channel k of the module object (its DOUT-k).
#pragma once

#include <afxwin.h>

#include "qvx_module/slot_module.h"

namespace qvxmod {

// Box `id` of DOUT-k clicked: its check state (1 checked, else 0) becomes its caption and
// is written to byte channel k; a board error then closes the dialog through a posted
// close message.
void OnOutputBit(CDialog* dialog, CSlotModule* module, int id, BYTE k);

}  // namespace qvxmod
