// Test hooks on the drivers' calls: an action that runs on the calling thread when the
// driver makes a call of a name for the (skip + 1)-th time, before the call does anything
// (where a fault is checked), once. A test acts through one at a known point of a run (it
// presses a progress dialog's "Abort" between two readings). Without hooks a call costs one
// atomic read more.
#pragma once

#include <functional>
#include <string>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

void OnCall(std::string call, int skip, std::function<void()> action);
void ClearCallHooks();
// The driver's side: runs the hooks due at this call (none of the bench's locks held).
void RunCallHooks(const std::string& call);

}  // namespace bench
KRT_END_EXPORTS
