// QVXW32's calls that the board objects make, bound by name at first use.
#pragma once

#include "qvxw32.h"
#include "win32/module.h"

namespace board_procs {

// Declares one lazily bound object for each QVXW32 function that the board objects call, so that
// callers use the DLL without linking to its import library. The macro takes the signature from
// qvxw32.h and the lookup name from the same token, which keeps the two in step. Callers write the
// function's name with a trailing underscore.
inline constexpr char kQvx[] = "qvxw32.dll";
// For qv2_start this yields the object qv2_start_, typed by decltype(::qv2_start) and looked up as
// "qv2_start". Being inline, it is one object shared by all sources that include the header. A new
// entry needs its declaration in qvxw32.h first.
#define BOARD_PROC(name) inline const w32::LazyProc<decltype(::name)> name##_(kQvx, #name)
BOARD_PROC(qv2_start);
BOARD_PROC(qv6_start);
BOARD_PROC(qv7_start);
BOARD_PROC(qv8_start);
BOARD_PROC(qv2_reset);
BOARD_PROC(qv6_reset);
BOARD_PROC(qv7_reset);
BOARD_PROC(qv8_reset);
BOARD_PROC(qv2_card_check);
BOARD_PROC(qv8_type_check);
BOARD_PROC(qv8_get_pgm_installed);
BOARD_PROC(qv8_get_task_number);
BOARD_PROC(qv8_get_task_info);
BOARD_PROC(qv8_get_int_task);
BOARD_PROC(qv8_transfer_and_install);
BOARD_PROC(qv8_call_proc);
BOARD_PROC(qv8_read_par_byte);
BOARD_PROC(qv8_read_par_word);
BOARD_PROC(qv8_read_par_dword);
BOARD_PROC(qv8_read_par_block);
BOARD_PROC(qv8_write_par_byte);
BOARD_PROC(qv8_write_par_word);
BOARD_PROC(qv8_write_par_dword);
BOARD_PROC(qv8_parameter_control);
BOARD_PROC(qv8_read_data);
BOARD_PROC(qv8_write_data);
BOARD_PROC(qv8_reset_r_pointer);
BOARD_PROC(qv8_read_data_block);
BOARD_PROC(qv8_read_eeprom_direct);
BOARD_PROC(qv8_write_eeprom_direct);
BOARD_PROC(qv8_set_ram_pointer);
BOARD_PROC(qv8_read_ram);
BOARD_PROC(qv8_write_ram);
BOARD_PROC(qv8_get_free_ram_size);
BOARD_PROC(qv8_in8_port);
BOARD_PROC(qv8_out8_port);
BOARD_PROC(mdd8_open_channel);
BOARD_PROC(mdd8_close_channel);
BOARD_PROC(mdd8_check_handle_valid);
BOARD_PROC(mdd8_read_channel_byte);
BOARD_PROC(mdd8_read_channel_dword);
BOARD_PROC(mdd8_write_channel_byte);
BOARD_PROC(mdd8_write_channel_dword);
BOARD_PROC(mdd8_send_channel_command);
BOARD_PROC(mdd8_get_channel_info);
#undef BOARD_PROC

}  // namespace board_procs
