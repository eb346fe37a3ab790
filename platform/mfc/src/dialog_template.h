// Dialog templates found along the current module state's resource chain.
#pragma once

#include <windows.h>

namespace mfc {

// The template of that name, and the module it is in; null when the chain has none.
LPCDLGTEMPLATE FindDialogTemplate(LPCTSTR name, HINSTANCE* module);

}  // namespace mfc
