// V049_LIB: the library of the V-49 CAN module (type 0x31) in slot 0 to 10 of the board
// QVXW32 has selected, over the bench. Results, diagnosis words and descriptor flags:
// can_lib.h.
//
// The module's CAN controller is served by its driver task (program 1040 at task = slot);
// without it every call answers 0x42 with diagnosis 0x22. The controller is a node on the
// port "CAN0" of the module (bench/wires.h).
//
// Sequence: v049_config_module takes the bus timing from the module's EEPROM (word 2 tQ in
// ns, 3 tSEG1, 4 tSEG2, 5 tSJW, 6 samples per bit, 7 bit 0 termination, 9 bit 0 the
// identifier format: 1 = 29 bits; the quartz clock is 8 MHz) and puts the node on the bus at
// 1e9 / (tQ x (tSEG1 + tSEG2 + 1)) bit/s, stopped; v049_start_com starts it (counters 0,
// error active); message objects follow. v049_clear_configuration drops the message objects
// and stops the node (start it again before new objects); v049_stop_com stops it.
//
// A frame that a receive object takes (the one of its identifier, else the receive-all
// object of the acceptance mask) is kept with the object; at its arrival the driver task's
// parameter byte 6 gets the bus state (0 error active, 1 error passive, 2 bus off), its
// dword 2 the object's handle, and the board raises the service request slot << 8 | 1. A
// change of the bus state raises the same request with the state in byte 6 and dword 2 = 0.
#ifndef V049_LIB_H
#define V049_LIB_H

#include "can_lib.h"

#define V049_API extern "C" KRT_EXPORT

// The 10-byte object descriptor v049_config_msg_object takes: u32 identifier @0, u8 flags
// @4, u16 task @5, u16 function @7 (unaligned), a byte @9 not used.

// Prepares the library; 0 when a board is selected.
V049_API WORD WINAPI v049_init_internal(void);
// Configures the controller from the EEPROM; `params` points to three words (0, the task of
// the service function, its function number), kept as given.
V049_API WORD WINAPI v049_config_module(WORD slot, const WORD* params);
V049_API WORD WINAPI v049_start_com(WORD slot);
V049_API WORD WINAPI v049_stop_com(WORD slot);
V049_API WORD WINAPI v049_clear_configuration(WORD slot);
// Configures a message object from its 10-byte descriptor; *handle gets its handle (not 0).
V049_API WORD WINAPI v049_config_msg_object(WORD slot, DWORD* handle, const void* descriptor);
// The object's data bytes: what a send object sends and answers remote frames with.
V049_API WORD WINAPI v049_set_data(WORD slot, DWORD handle, const BYTE* data, BYTE length);
// A data frame of a send object.
V049_API WORD WINAPI v049_send_data(WORD slot, DWORD handle);
// A remote frame of a receive object's identifier.
V049_API WORD WINAPI v049_send_data_request(WORD slot, DWORD handle);
// Opens the receive-all object (or gives it a new mask): it takes every data frame no
// receive object takes whose identifier has no bit set that is set in *mask (mask 0: all).
// Mode 0 is an 11-bit mask (refused on a 29-bit unit: 0x42, 0x25), mode 1 a 29-bit one.
// `task`, `function`: its service function, kept as given.
V049_API WORD WINAPI v049_set_acceptance_mask(WORD slot, const DWORD* mask, WORD mode, WORD task, WORD function);
// The unit's diagnosis word (can_lib.h).
V049_API WORD WINAPI v049_get_diagnosis(WORD slot);
// The identifier of the object (of the last frame for the receive-all object).
V049_API WORD WINAPI v049_get_id(WORD slot, DWORD handle, DWORD* identifier);
// The data of the object's last frame (receive objects) or its data (send objects): at most
// *length bytes into data; *length gets the number of bytes given.
V049_API WORD WINAPI v049_get_data(WORD slot, DWORD handle, BYTE* data, BYTE* length);
// DOUT-0 (index 0) or DOUT-1 (index 1): value 0 off, else on.
V049_API WORD WINAPI v049_set_dout(WORD slot, WORD index, WORD value);
// Low byte: the level of DOUT-index (0 or 1); high byte: the call's result (0 on success).
V049_API WORD WINAPI v049_get_dout(WORD slot, WORD index);

#endif
