// The bit button: a push-like automatic check box whose caption is its value, "0" or "1".
// The configuration dialogs show levels after reset with it, the input/output dialogs the
// levels they drive. Clicking toggles the check state (the control does that itself); the
// dialog's handler then shows the new value with ShowBitValue.
#pragma once

#include <afxwin.h>

#include "user/resource.h"

namespace qvxmod {

// The template item of a bit button showing "0".
constexpr user::DialogItem BitButton(int id, user::DialogRect rect) {
  return user::dlg::Control(user::kButtonAtom, "0", id, rect,
                            user::dlg::kTabStop | 0x3u /* BS_AUTOCHECKBOX */ | 0x1000u /* BS_PUSHLIKE */);
}

// The button's value: 1 when checked.
WORD BitValue(CWnd* dialog, int id);
// Check state and caption from `value` (0 or 1).
void SetBitValue(CWnd* dialog, int id, WORD value);
// The caption from the check state the button has now; its value.
WORD ShowBitValue(CWnd* dialog, int id);

}  // namespace qvxmod
