// The task loader: installs the board-side programs of the serial driver's devices (the
// device and program subkeys of its service key) on their boards through QVXW32, which it
// loads by name for each run, and writes the programs' parameter blocks.
#pragma once

#include <windows.h>

#include <cstdint>

#include "qvxw32.h"

namespace qvxcomld {

// The entry points of QVXW32 that a run binds.
struct LoaderEntries {
  decltype(&qv8_get_error_info) getErrorInfo = nullptr;
  decltype(&qv8_clear_error) clearError = nullptr;
  decltype(&qv8_select_card) selectCard = nullptr;
  decltype(&qv8_get_card_info) getCardInfo = nullptr;
  decltype(&qv6_start) start6 = nullptr;
  decltype(&qv7_start) start7 = nullptr;
  decltype(&qv8_start) start8 = nullptr;
  decltype(&qv6_reset) reset6 = nullptr;
  decltype(&qv7_reset) reset7 = nullptr;
  decltype(&qv8_reset) reset8 = nullptr;
  decltype(&qv8_get_task_number) getTaskNumber = nullptr;
  decltype(&qv8_get_task_info) getTaskInfo = nullptr;
  decltype(&qv8_install_task) installTask = nullptr;
  decltype(&qv8_transfer_and_install) transferAndInstall = nullptr;
  decltype(&qv8_get_pgm_installed) getPgmInstalled = nullptr;
  decltype(&qv8_write_par_block) writeParBlock = nullptr;
};

// Size of the message buffer that a run's formatted message is written into.
inline constexpr size_t kMessageSize = 256;

// Installs the programs of the selected devices: "all", "selected" (those whose autoload
// flag is set) or a DOS device name such as "COM3" (letter case ignored). Null when every
// selected device was handled, else the message that ended the run (a constant text, or
// the process's message buffer, which the next run overwrites). Runs never overlap.
const char* LoadPortTasks(const char* name);

// The run itself with entry points already bound (the fuzz target's stand-ins); the
// caller holds the loader's lock.
const char* RunLoader(const LoaderEntries& entries, const char* name);

// The error callback handed to the start and reset calls: fetches and clears the pending
// error of the bound library; nothing is shown.
void CALLBACK loader_error_callback();

}  // namespace qvxcomld
