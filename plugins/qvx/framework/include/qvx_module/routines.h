// Small routines of the older family's board tools that plug-ins compile in unchanged,
// with or without the module framework.
#pragma once

#include <afxwin.h>

namespace qvxmod {

// Cancel and Escape of a polling modeless dialog: stops its timer 1, then destroys its
// window.
void OnCancelKillTimer(CWnd* dialog);

// The library's message filter: under its own module state, its current thread object's
// pre-translation of a message of the caller's loop (non-zero: consumed), which gives its
// modeless dialogs their dialog keys.
BOOL FilterMessage(MSG* msg);

}  // namespace qvxmod
