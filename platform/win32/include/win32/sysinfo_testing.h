// What tests change of the machine's identity: the Windows line GetVersionEx reports.
#pragma once

#include "win32/types.h"

KRT_BEGIN_EXPORTS
namespace w32 {

// GetVersionEx reports this platform id (1: the Windows 95 line, 2: NT) from now on; 0 goes
// back to the host's own answer (NT).
void SetPlatformIdForTesting(DWORD platformId);

}  // namespace w32
KRT_END_EXPORTS
