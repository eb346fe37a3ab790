// Boot monitors on serial ports. A board or module with a "bootMonitor" block serves its
// monitor on a pseudo-terminal pair that the bench opens in each process that loads it:
// the slave is registered as the run-time device of COM<com>, and a thread of the bench
// answers on the master side, so the suite's serial code runs on a real terminal.
//
// A monitor is off until switched on (SwitchBootMonitor, or by itself after
// `onAfterTokens` handshake tokens); then it answers each token with its letter. A
// carrier's ('S') counts a clean boot in the board's state and is off again; an ORB-P14's
// ('M') stays in its monitor and answers the macros on the module's flash:
//   read     2D F8 len16 00 03 addr32        -> 2D 01 len16 data | 2D 00 code16
//   write    2C 0F (n+8)16 00 03 addr32 data -> 2C 01            | 2C 00 code16
//   command  2B 2A 00 03 first32 second32    -> 2B 01 00 00      | 2B 00 code16
// The command erases every 64 KiB block holding an address from `first` up to before
// `second`. Requests outside the flash get the error code kBootMonitorOutside.
//
// Faults (Bench::Inject) by request kind: calls "bootMonitorToken", "bootMonitorRead",
// "bootMonitorWrite", "bootMonitorCommand"; `detail` 0 gives an error answer with the
// fault's code, 1 no answer, 2 (reads) a read-back whose data byte at index `code` is
// changed, 3 the monitor hangs up its end of the line.
//
// Under the virtual clock the monitor's thread is a participant: it counts as running from
// the moment bytes are written to its port until its answer can be read on the port.
#pragma once

#include <cstdint>
#include <string>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

class Bench;

// The handshake token the monitors expect (6 ASCII bytes).
inline constexpr char kBootMonitorToken[] = "QRBOOT";
inline constexpr uint16_t kBootMonitorOutside = 0x0102;
inline constexpr uint16_t kBootMonitorBadRequest = 0x0103;

// Stops the monitors of the previous bench and serves those of `bench` (nullptr: none).
void ServeBootMonitors(Bench* bench);
// Switches the monitor on COM<com> on or off; false when there is none.
bool SwitchBootMonitor(uint16_t com, bool on);
// Whether the monitor on COM<com> is on.
bool BootMonitorOn(uint16_t com);
// The host device registered for COM<com>, empty when no monitor serves it.
std::string BootMonitorDevice(uint16_t com);

}  // namespace bench
KRT_END_EXPORTS
