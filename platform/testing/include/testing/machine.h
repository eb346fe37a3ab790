// The machine of a test's KRT32_HOME: its reboot, and at the test's end the end of every
// service and COM server process the machine started (they run in sessions of their own
// and would outlive the test).
#pragma once

#include "win32/services.h"

namespace krt::testing {

class Machine {
 public:
  Machine() = default;
  ~Machine() { End(); }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Running services are stopped, the DOS device table is emptied, the auto-start services
  // start.
  static void Reboot() { w32::RebootForTesting(); }
  // Ends the machine's service and server processes (call it before the home changes).
  static void End() { w32::EndMachineProcessesForTesting(); }
};

}  // namespace krt::testing
