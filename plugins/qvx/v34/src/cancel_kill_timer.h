// Cancel and Escape of a polling modeless dialog: its timer 1 stopped, its window
// destroyed.
// Stand-in: the framework's own OnCancelKillTimer replaces this header when it lands.
#pragma once

#include <afxwin.h>

namespace qvxmod {

inline void OnCancelKillTimer(CWnd* dialog) {
  dialog->KillTimer(1);
  dialog->DestroyWindow();
}

}  // namespace qvxmod
