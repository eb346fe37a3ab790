// The machine's user: an administrator, unless a test makes them a plain user. A plain
// user's opens of HKEY_LOCAL_MACHINE for writing and changes to it are refused, as are the
// service manager's administrators' rights, with ERROR_ACCESS_DENIED. The setting is part
// of the machine's state ($KRT32_HOME/plain_user), so the machine's processes share it.
#pragma once

#include "win32/types.h"

KRT_BEGIN_EXPORTS
namespace w32 {

bool PlainUser();
// For platform/testing: makes the machine's user a plain user, or an administrator again.
void SetPlainUserForTesting(bool plain);

}  // namespace w32
KRT_END_EXPORTS
