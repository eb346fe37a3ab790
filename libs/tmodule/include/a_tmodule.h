// a_tmodule's exported functions.
#pragma once

#include "win32/types.h"

// Links a_tmodule's resources and run-time classes into the calling module state's chain.
// Plug-ins call it once in their InitInstance, before they construct any page of the
// library.
KRT_API void Inita_tmodule();
