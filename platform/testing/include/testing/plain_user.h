// While it lives, the machine's user (of the test's KRT32_HOME) is a plain user: the
// machine's registry and the service manager refuse what only administrators may do.
#pragma once

#include "win32/rights.h"

namespace krt::testing {

class PlainUser {
 public:
  PlainUser() { w32::SetPlainUserForTesting(true); }
  ~PlainUser() { w32::SetPlainUserForTesting(false); }
  PlainUser(const PlainUser&) = delete;
  PlainUser& operator=(const PlainUser&) = delete;
};

}  // namespace krt::testing
