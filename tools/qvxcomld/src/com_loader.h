// What the class ComLoader does for its clients: LoadInterface runs the task loader for
// the interface (or the devices) that its string names.
#pragma once

#include "com/oleauto.h"

namespace qvxcomld {

// The variant's string in the ANSI code page given to the task loader: S_OK when the run
// handled every selected device, E_FAIL when it stopped (its message stays here) or when
// the variant holds no string (no run then). A name longer than the 14 characters the
// conversion once held is passed whole, so that it selects nothing rather than a cut name.
HRESULT LoadInterface(const VARIANT& vComName);

}  // namespace qvxcomld
