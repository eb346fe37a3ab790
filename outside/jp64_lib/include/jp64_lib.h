// JP64_LIB: the library of the J-Port CAN link J-F03 (link 0 to 5, A = 0) of the QVX-6 that
// QVXW32 has selected, over the bench. Results, diagnosis words and descriptor flags:
// can_lib.h.
//
// The link's CAN controller is served by its driver task (program 1040 at task = link + 1);
// without it every call answers 0x42 with diagnosis 0x22. It also needs the interrupt
// manager of its SCC (program 1280 at task 769 for links 0 and 1, 770 for 2 and 3, 771 for
// 4 and 5), else 0x42 with diagnosis 0x32. The controller is a node on the link's port
// "CAN0" (bench/wires.h).
//
// jp064_config_module takes the bus timing from the link's EEPROM (word 12 the quartz clock
// in MHz as two BCD digits, 13 bit 3 termination, 14 bit 0 the identifier format: 1 = 29
// bits, 15 tQ in ns, 16 tSEG1, 17 tSEG2, 18 tSJW, 19 samples per bit). Otherwise the calls
// behave as V049_LIB's (v049_lib.h), the link's service request being link << 8 | 1.
#ifndef JP64_LIB_H
#define JP64_LIB_H

#include "can_lib.h"

#define JP64_API extern "C" KRT_EXPORT

// The 10-byte object descriptor jp064_config_msg_object takes: u32 identifier @0, u16 flags
// @4, u16 task @6, u16 function @8.

JP64_API WORD WINAPI jp064_init_internal(void);
// Configures the controller from the EEPROM; task and function of the service function are
// kept as given.
JP64_API WORD WINAPI jp064_config_module(WORD link, WORD task, WORD function);
JP64_API WORD WINAPI jp064_start_com(WORD link);
JP64_API WORD WINAPI jp064_stop_com(WORD link);
JP64_API WORD WINAPI jp064_clear_configuration(WORD link);
JP64_API WORD WINAPI jp064_config_msg_object(WORD link, DWORD* handle, const void* descriptor);
JP64_API WORD WINAPI jp064_set_data(WORD link, DWORD handle, const BYTE* data, BYTE length);
JP64_API WORD WINAPI jp064_send_data(WORD link, DWORD handle);
JP64_API WORD WINAPI jp064_send_data_request(WORD link, DWORD handle);
JP64_API WORD WINAPI jp064_set_acceptance_mask(WORD link, const DWORD* mask, WORD mode, WORD task, WORD function);
JP64_API WORD WINAPI jp064_get_diagnosis(WORD link);
JP64_API WORD WINAPI jp064_get_id(WORD link, DWORD handle, DWORD* identifier);
JP64_API WORD WINAPI jp064_get_data(WORD link, DWORD handle, BYTE* data, BYTE* length);
// The link's LED: value 0 off, else on.
JP64_API WORD WINAPI jp064_set_led(WORD link, WORD value);
// Low byte: the LED (0 or 1); high byte: the call's result (0 on success).
JP64_API WORD WINAPI jp064_get_led(WORD link);

#endif
