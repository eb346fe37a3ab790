// QUORINFO: the list of configured boards (0 to 99) and their connections.
#pragma once

#include "win32/types.h"

// Size of the board record; the caller stores it in the record's first u32.
#define QUOR_BOARD_RECORD_SIZE 250

// Fills the 250-byte board record of a configured board. 0 when the board is configured.
//   u32 size @0 (in), u32 board number @4, i32 connection kind @8 (0/3 local, 1/5 serial,
//   2/4 remote server, 6 TCP/IP), i32 board type @12, then by connection kind:
//   local: u32 address @16, interrupt @20, DMA @24, poll count @28, bus type @32,
//          control address @36, identifier @40;
//   serial: u32 port @16, speed @20, PC parameter @24, RT parameter @28, block size @32;
//   remote and TCP/IP: server name @16 (zero-terminated within 200 bytes), u32 connection
//          number @216.
KRT_API DWORD WINAPI quor_get_board_parameters(DWORD board, void* record);

// The driver type of a configured board (its connection kind). 0 when configured.
KRT_API DWORD WINAPI quor_get_driver_type(DWORD board, WORD* type);
