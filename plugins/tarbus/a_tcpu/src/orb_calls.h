// ORBW32 as a_tcpu binds it: by name, at the first call. Call gives the driver's 16-bit
// code, or 0x0101 ("not started") when the library or the function cannot be bound.
#pragma once

#include "orbw32.h"
#include "win32/module.h"

namespace orbcall {

// Gives each listed ORBW32 function an object of the same name in this namespace, which callers
// pass to Call along with the arguments. A missing library thus shows up as an ordinary error
// code, and callers need one kind of check.
inline constexpr char kOrb[] = "orbw32.dll";
inline constexpr WORD kLibraryMissing = 0x0101;

// decltype only takes the type from the declaration in orbw32.h, so nothing is linked against the
// library. The name as text must match the export exactly, including case. inline makes all source
// files share one object.
#define TCPU_ORB_PROC(name) inline const w32::LazyProc<decltype(::name)> name(kOrb, #name)
TCPU_ORB_PROC(orb_connect_cpu);
TCPU_ORB_PROC(orb_reacting);
TCPU_ORB_PROC(orb_exit_cpu);
TCPU_ORB_PROC(orb_get_os_version);
TCPU_ORB_PROC(orb_get_version_string);
TCPU_ORB_PROC(orb_load_zox);
TCPU_ORB_PROC(orb_read_par_block);
TCPU_ORB_PROC(orb_read_par_uchar);
TCPU_ORB_PROC(orb_write_par_uchar);
TCPU_ORB_PROC(orb_get_data);
TCPU_ORB_PROC(orb_set_data);
TCPU_ORB_PROC(orb_get_ram_info);
TCPU_ORB_PROC(orb_read_memory);
TCPU_ORB_PROC(orb_write_memory);
TCPU_ORB_PROC(orb_get_installed_tasks);
TCPU_ORB_PROC(orb_task_info);
TCPU_ORB_PROC(orb_call_func);
TCPU_ORB_PROC(orb_clear_error);
TCPU_ORB_PROC(orb_get_module_info);
TCPU_ORB_PROC(orb_erase_flash);
TCPU_ORB_PROC(orb_write_flash);
TCPU_ORB_PROC(orb_sleep_task);
TCPU_ORB_PROC(orb_wakeup_ni_task);
TCPU_ORB_PROC(orb_wakeup_ii_task);
TCPU_ORB_PROC(orb_wakeup_ti_task);
TCPU_ORB_PROC(orb_send_macro);
TCPU_ORB_PROC(orb_send_macroX);
TCPU_ORB_PROC(orb_open_eeprom);
TCPU_ORB_PROC(orb_close_eeprom);
TCPU_ORB_PROC(orb_read_eeprom_area);
TCPU_ORB_PROC(orb_write_eeprom_area);
TCPU_ORB_PROC(orb_create_eeprom_area);
TCPU_ORB_PROC(orb_delete_eeprom_area);
TCPU_ORB_PROC(orb_get_eeprom_area_size);
TCPU_ORB_PROC(orb_get_rtc_status);
TCPU_ORB_PROC(orb_set_rtc_mode);
TCPU_ORB_PROC(orb_get_date_and_time);
TCPU_ORB_PROC(orb_set_date_and_time);
TCPU_ORB_PROC(orb_get_task_number_prog);
TCPU_ORB_PROC(orb_transfer_and_install);
TCPU_ORB_PROC(orb_read_par_ushort);
TCPU_ORB_PROC(orb_write_par_ushort);
TCPU_ORB_PROC(orb_call_proc);
TCPU_ORB_PROC(orb_get_error_message);
#undef TCPU_ORB_PROC

// Arguments are deduced by value: results need pointers, and a zero needs its type, as in
// DWORD(0).
template <class Proc, class... Args>
WORD Call(const Proc& proc, Args... args) {
  // Testing proc first keeps an unbound function from being called.
  return proc ? WORD(proc(args...)) : kLibraryMissing;
}

}  // namespace orbcall
