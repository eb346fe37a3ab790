// The outside driver libraries as the shell binds them: QUORINFO, QVXW32 and ORBW32 are
// loaded by name at start (the shell runs without a family's library), so their functions
// are taken from the loaded module into one table per library.
#pragma once

#include <windows.h>

#include "orbw32.h"
#include "quorinfo.h"
#include "qvxw32.h"

#define KRT32_QUORINFO_PROCS(X) X(quor_get_board_parameters)

#define KRT32_ORBW32_PROCS(X)                                                                   \
  X(orb_init_lib) X(orb_exit_lib) X(orb_get_lib_version) X(orb_get_drv_version)                   \
  X(orb_get_version_string) X(orb_get_error_message) X(orb_clear_error) X(orb_get_board_info)     \
  X(orb_board_reacting) X(orb_reset_board) X(orb_get_module_info) X(orb_connect_cpu)               \
  X(orb_exit_cpu) X(orb_load_zox)

#define KRT32_QVXW32_PROCS(X)                                                                   \
  X(qv8_exit) X(qv8_get_lib_version) X(qv8_get_qvxdrv_version) X(qv8_create_version_string)       \
  X(qv8_create_date_string) X(qv2_start) X(qv6_start) X(qv7_start) X(qv8_start) X(qv2_reset)      \
  X(qv6_reset) X(qv7_reset) X(qv8_reset) X(qv8_clear_error) X(qv8_type_check)                    \
  X(qv8_get_os_version) X(qv2_card_check) X(qv8_read_par_byte) X(qv8_read_par_word)               \
  X(qv8_read_eeprom_copy) X(qv8_set_service) X(qv8_allow_requests) X(qv8_parameter_control)

#define KRT32_PROC_FIELD(name) decltype(&::name) name = nullptr;

// Each table is filled from a loaded module by Bind, which answers whether every function
// was found (a function that is missing stays null).
struct QuorinfoProcs {
  KRT32_QUORINFO_PROCS(KRT32_PROC_FIELD)
  bool Bind(HMODULE module);
};
struct OrbProcs {
  KRT32_ORBW32_PROCS(KRT32_PROC_FIELD)
  bool Bind(HMODULE module);
};
struct QvxProcs {
  KRT32_QVXW32_PROCS(KRT32_PROC_FIELD)
  bool Bind(HMODULE module);
};

// A_QVX's board-item functions (a_qvx_cpu and its siblings), found by name in the linked
// A_QVX; null when the library does not export the item.
FARPROC QvxItemProc(const char* name);
