// The driver thread of ORBW32: channel callbacks and the drivers' timed actions.
#pragma once

#include <cstdint>
#include <functional>

#include "win32/types.h"

namespace orbw32 {

// Runs `action` on the driver thread `delayMs` after now (on the one clock), tagged with the
// channel it belongs to.
void QueueDelivery(DWORD channel, int64_t delayMs, std::function<void()> action);

// Drops the channel's pending actions and returns when none of them runs any more.
void QuietChannel(DWORD channel);

}  // namespace orbw32
