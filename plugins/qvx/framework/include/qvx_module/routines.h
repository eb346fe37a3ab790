// Small routines of the older family's board tools that plug-ins compile in unchanged,
// with or without the module framework.
#pragma once

#include <afxwin.h>

namespace qvxmod {

// Cancel and Escape of a polling modeless dialog: stops its timer 1, then destroys its
// window.
void OnCancelKillTimer(CWnd* dialog);

}  // namespace qvxmod
