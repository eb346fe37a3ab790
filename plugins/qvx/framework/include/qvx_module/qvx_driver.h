// The older family's driver library QVXW32 as the module plug-ins call it: bound by name at
// the first call, so a plug-in loads on a machine without it (the entry then refuses).
#pragma once

#include "qvxw32.h"
#include "win32/module.h"

namespace qvxw {

#define QVXMOD_DRIVER_PROC(name) inline const w32::LazyProc<decltype(::name)> name("qvxw32.dll", #name)
QVXMOD_DRIVER_PROC(qv8_get_pgm_installed);
QVXMOD_DRIVER_PROC(qv8_transfer_and_install);
QVXMOD_DRIVER_PROC(qv8_clear_error);
QVXMOD_DRIVER_PROC(qv8_read_par_word);
QVXMOD_DRIVER_PROC(qv8_read_eeprom_copy);
QVXMOD_DRIVER_PROC(qv8_write_eeprom_copy);
QVXMOD_DRIVER_PROC(qv8_write_eeprom_direct);
QVXMOD_DRIVER_PROC(mdd8_open_channel);
QVXMOD_DRIVER_PROC(mdd8_close_channel);
QVXMOD_DRIVER_PROC(mdd8_reset_driver);
QVXMOD_DRIVER_PROC(mdd8_read_channel_byte);
QVXMOD_DRIVER_PROC(mdd8_read_channel_short);
QVXMOD_DRIVER_PROC(mdd8_write_channel_byte);
QVXMOD_DRIVER_PROC(mdd8_write_channel_short);
QVXMOD_DRIVER_PROC(mdd8_read_channel_block);
QVXMOD_DRIVER_PROC(mdd8_trigger_channel);
QVXMOD_DRIVER_PROC(mdd8_read_channel_word);
QVXMOD_DRIVER_PROC(qv2_card_check);
#undef QVXMOD_DRIVER_PROC

// Whether the driver library is there at all.
inline bool Available() { return bool(qv8_get_pgm_installed); }

}  // namespace qvxw
