// The interrupt, timer and watchdog sections of the T-D02 family and the T-D01.
#include "td.h"

namespace dig {

void InterruptTimerWatchdogSections(DigState&, std::atomic<DWORD>&, OrbChannelCallback, OrbChannelCallback) {}

}  // namespace dig
