// What the list box and the combo box know of each other inside plat_user: a combo box's
// list is a "ComboLBox" window (a child for CBS_SIMPLE, a popup of ours for the drop-down
// styles) created with the combo box's handle as its creation parameter. It sends its
// notifications (LBN_*) to the combo box and owner-draw messages to the combo's parent.
#pragma once

#include "winuser.h"

namespace user::combo {

// Called by a dropped list when the mouse pressed outside it: the combo box closes its
// list without taking the selection (CBN_SELENDCANCEL, CBN_CLOSEUP).
void CancelDropDown(HWND combo);

// Whether the combo box's list is shown as a drop-down right now.
bool IsDropped(HWND combo);

}  // namespace user::combo
