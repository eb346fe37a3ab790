// QVXW32: the older family's driver library (boards of types 2, 6, 7 and 8, their tasks,
// EEPROMs, memory, ports, flash and the module drivers' channels), over the bench.
//
// Results are 16-bit: 0 success, else the error class in the high byte and the code in
// the low byte. A failing call leaves a pending error (class, code, and for class 5 the
// operating system's message, for class 11 the driver's diagnosis word) and calls the
// registered error callback at once, on the caller's thread; the callback may call back
// into the library. Every qv8_/mdd8_ call without a board number acts on the board last
// started, reset or selected.
//
// Start and reset:
//  - A start selects the board and attaches the driver; a start of a board that already
//    runs keeps its tasks and open channels. qv6/qv7/qv8_start with flag 1 answer 262
//    (0x0106, "RAM operating system could not be activated") when the board runs its ROM or
//    Mini-Zox: a status, not an error (no pending error, no callback).
//  - A reset restarts the board's operating system from "ROM" or from an image file (a
//    Windows path whose last component may hold wildcards; the first match, in name order,
//    is taken), ends every task but the operating system's, closes the board's channels and
//    reloads the EEPROM copy. It takes the board's reset time on the platform clock; a reset
//    time beyond the time-out (in 0.1 s) fails with 0x000B and leaves the board as it was.
//  - A non-null error callback given to a start or reset replaces the registered one; a
//    null one leaves it.
//  - After a reset, a board of type 6, 7 or 8 whose flash holds a valid auto installation
//    (header identifier 0x55AAAA55, status 0xFF) runs it: the loader (task 0x3FF), each
//    MxINST program from the flash bytes of its 'Flash line, each MxPAR line.
//
// Installing on a task that holds the same program again succeeds and changes nothing;
// a task that holds another program is refused (0x0228). An interrupt up to 255 is claimed
// by a task of an interrupt-driven type (flags bits 0-2 nonzero): a second such task on it
// is refused (0x0204); a normal task's interrupt is no claim.
//
// EEPROM: the copy is loaded when a board is first started and at every reset; a direct
// write also updates the copy, so what was written to a module is what the copy shows.
//
// Channels: handles are unique in the process and never reused. Word 2 of a driver task's
// parameter area counts the channels open on that task; mdd8_reset_driver closes them all.
// mdd8_close_channel sets the handle to 0; closing an unknown handle is an error (0x0B40).
//
// Analog inputs of a V-39 (driver program 1068) read the signals the bench applies to the
// module's inputs: through the group's link factor (EEPROM word 5) to the converter, in
// counts of the set's range (word 5 of the set) with the converter's error, clamped to the
// range's span; a corrected channel (FLAGS bit 2 clear) applies the range's calibration
// word (gain low byte, offset high byte) as the calibration wizard computed it. A V-09's
// outputs (program 1067) drive the code written through the converter's error, corrected
// by the output's calibration word (offset low byte, gain high byte); the module's
// `outputs` on the bench hold what they drive (millionths of a V or mA). A V-43's inputs
// (program 1069) convert by the module's one range (EEPROM word 3) with 32768 counts per
// full scale and apply the input's correction pair; its latch channels (READMODE 2)
// answer the value latched by the read before. A V-24 (program 1070) samples its eight
// inputs together on the sample trigger (TRIGGER 0); its reads give that sample,
// corrected by the input's word 7 + n unless FLAGS bit 2 is set. A V-20/U (program 1063)
// converts its single-ended inputs and the differential AIN-0 by the range in word 7 of
// the 16-byte set (101, or 37 differential) with the input's correction pair; its AOUT-0
// drives by word 7 of its set (101, 37 or 38; 0 V for another) into `outputs` and keeps
// the code written, which its reads answer. A V-43's reads take the mean of OVERSAMPLING
// conversions of the module's noise counts.
//
// Where a module sits in the slot of the channel's task, its digital (0x101-0x103),
// control (0x401) and LED (0x402) channels act on the module's lines and registers, so
// that one channel reads what another wrote and tests apply input levels; a V-03's line
// groups drive where CONTROL 0 enables them, and READMODE 2 reads the levels latched by
// the last trigger.
#ifndef QVXW32_H
#define QVXW32_H

// The header serves C++ (the suite, with the platform's Windows types) and plain C (user
// programs, with the few types it needs of its own).
#ifdef __cplusplus
#include "win32/types.h"
#define QVXW32_API extern "C" KRT_EXPORT
#else
#include <stdint.h>
#ifndef WINAPI
#define WINAPI
#endif
#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef QVXW32_C_TYPES
#define QVXW32_C_TYPES
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef short SHORT;
#endif
#define QVXW32_API __attribute__((visibility("default")))
#endif

// Error codes (class << 8 | code).
#define QVX_ERR_BOARD_NOT_REACTING 0x0012
#define QVX_ERR_RESET_TIMEOUT 0x000B
#define QVX_ERR_MINI_ONLY 0x0101
#define QVX_ERR_RAM_OS_NOT_FOUND 0x0103
#define QVX_STATUS_ROM_OS 0x0106  // 262: a start found the board on its ROM/Mini-Zox
#define QVX_ERR_PROGRAM_NOT_FOUND 0x0111
#define QVX_ERR_NO_BOARD_MEMORY 0x0113
#define QVX_ERR_CARD_INVALID 0x0201
#define QVX_ERR_INTERRUPT 0x0204
#define QVX_ERR_NOT_STARTED 0x0206
#define QVX_ERR_EEPROM_PARAMETER 0x0219
#define QVX_ERR_QVXM_CALL_ON_QV2 0x0221
#define QVX_ERR_QV2_CALL_ON_QVXM 0x0222
#define QVX_ERR_PARAM1 0x0226
#define QVX_ERR_PARAM2 0x0227
#define QVX_ERR_PARAM3 0x0228
#define QVX_ERR_NOT_SUPPORTED 0x0229
#define QVX_ERR_SEND_LENGTH 0x0232
#define QVX_ERR_RECEIVE_LENGTH 0x0233
#define QVX_ERR_UNKNOWN_MACRO 0x0236
#define QVX_ERR_NO_FUNCTION 0x0242
#define QVX_ERR_PAR_RW 0x0810
#define QVX_ERR_PAR_READ 0x0811
#define QVX_ERR_PAR_WRITE 0x0812
#define QVX_ERR_EXCLUSIVE 0x0819
#define QVX_ERR_HANDLE 0x0B40
#define QVX_ERR_DATA_TYPE 0x0B41
#define QVX_ERR_MDD_SERVICE 0x0B42
#define QVX_ERR_CHANNEL_SERVICE 0x0B43
#define QVX_ERR_MDD_NOT_INSTALLED 0x0B45
#define QVX_ERR_FLASH_SOFT_STATE 0x0C84
#define QVX_ERR_FLASH_SERVICE 0x0C86
#define QVX_ERR_FLASH_NONE 0x0C87
#define QVX_ERR_FLASH_IC 0x0C88
#define QVX_ERR_FLASH_ADDRESS 0x0C8A
#define QVX_ERR_FLASH_NOT_ERASED 0x0C8B
#define QVX_ERR_FLASH_PROTECTED 0x0C8C

// Channel information items and data kinds.
#define MDD_INFO_KIND 66
#define MDD_INFO_ACCESS 67
#define MDD_INFO_BLOCK_LENGTH 68  // also answered as 69
#define MDD_INFO_SERIAL_STATE 72  // bit 0 byte waiting, bit 1 transmit ready
#define MDD_INFO_OPEN_VALUES 80   // 80, 81, 82: the values c, a, b that mdd8_open_channel_callback passed on
#define MDD_INFO_SET_WORDS 96     // 96 + n: word n of the parameter set the channel was opened with
#define MDD_KIND_TRIGGER 1
#define MDD_KIND_BYTE 3
#define MDD_KIND_WORD 5
#define MDD_KIND_SHORT 6
#define MDD_KIND_DWORD 7
#define MDD_KIND_BLOCK 9

typedef void(CALLBACK* QvxErrorCallback)(void);
typedef void(CALLBACK* QvxServiceCallback)(DWORD request);


// Library
QVXW32_API WORD WINAPI qv8_bib_startup(WORD flags);
QVXW32_API WORD WINAPI qv8_exit(void);  // closes every channel of the process, forgets the selection
QVXW32_API WORD WINAPI qv8_get_lib_version(DWORD* version, DWORD* date);
QVXW32_API WORD WINAPI qv8_get_qvxdrv_version(DWORD* version, DWORD* date);  // version 0: not installed
// "7.C.003" from 0x07430300 (number, letter, build); dates (year << 16 | month << 8 | day) as "15.06.2021".
QVXW32_API WORD WINAPI qv8_create_version_string(char* text, DWORD version);
QVXW32_API WORD WINAPI qv8_create_date_string(char* text, DWORD date);

// Boards
QVXW32_API WORD WINAPI qv2_start(WORD card, WORD address, WORD flag, WORD mode, WORD irq, QvxErrorCallback cb, WORD timeout);
QVXW32_API WORD WINAPI qv6_start(WORD card, WORD address, WORD flag, WORD mode, WORD irq, QvxErrorCallback cb, WORD timeout);
QVXW32_API WORD WINAPI qv7_start(WORD card, WORD address, WORD flag, WORD mode, WORD irq, QvxErrorCallback cb, WORD timeout);
QVXW32_API WORD WINAPI qv8_start(WORD card, WORD address, WORD flag, WORD mode, WORD irq, QvxErrorCallback cb, WORD timeout);
QVXW32_API WORD WINAPI qv2_reset(WORD card, WORD address, WORD flag, WORD mode, WORD irq, QvxErrorCallback cb, const char* image,
                      WORD timeout);
QVXW32_API WORD WINAPI qv6_reset(WORD card, WORD address, WORD flag, WORD mode, WORD irq, QvxErrorCallback cb, const char* image,
                      WORD timeout);
QVXW32_API WORD WINAPI qv7_reset(WORD card, WORD address, WORD flag, WORD mode, WORD irq, QvxErrorCallback cb, const char* image,
                      WORD timeout);
QVXW32_API WORD WINAPI qv8_reset(WORD card, WORD address, WORD flag, WORD mode, WORD irq, QvxErrorCallback cb, const char* image,
                      WORD timeout);
QVXW32_API WORD WINAPI qv8_select_card(WORD card);
QVXW32_API WORD WINAPI qv8_get_selected_card(void);  // 0xFFFF when none
QVXW32_API WORD WINAPI qv8_reacting(void);           // 1 when the selected board reacts
// Record of `size` bytes (u32 size @0 = 80 in): u32 board type @4, u32 0 @8, u32 connection
// @12, u32 identifier @16 (unique, 100 or more), u32 interrupt @20, u32 card @24.
// Non-zero when the board is configured.
QVXW32_API WORD WINAPI qv8_get_config(WORD card, void* record, WORD size);
// Record (16 bytes): u16 card @0, u16 version @2, u32 serial @4, u32 identifier @8,
// u16 connection @12, u16 board type @14.
QVXW32_API WORD WINAPI qv8_get_card_info(void* record);
// Lab board: present 1, kind 0 h, 1 a, 2 d, 3 i; revision 1 A, 2 B.
QVXW32_API WORD WINAPI qv2_card_check(BYTE* present, BYTE* kind, BYTE* revision);
QVXW32_API WORD WINAPI qv8_type_check(void);  // 1 ROM-Zox, 2 RAM-Zox, 0 Mini-Zox
QVXW32_API WORD WINAPI qv8_get_os_version(char* text);
// 2 locks the selected board for this process; another process on the bench gets 0x0819
// until it is released (0) or the holder ends.
QVXW32_API WORD WINAPI qv8_exclusive_lock(WORD mode);

// Errors
QVXW32_API WORD WINAPI qv8_set_error_handling(QvxErrorCallback cb);
QVXW32_API WORD WINAPI qv8_get_error_class_and_code(BYTE* errorClass, BYTE* code);
// Record (16 bytes): u16 class @0, u16 code @2, u16 message @4, u16 diagnosis @6,
// u16 class << 8 | code @8, u16 card @10.
QVXW32_API WORD WINAPI qv8_get_error_info(void* record);
QVXW32_API WORD WINAPI qv8_get_message(void);
QVXW32_API WORD WINAPI qv8_clear_error(void);
QVXW32_API WORD WINAPI qv8_clear(void);

// Service requests: the callback gets the request word; only after qv8_allow_requests.
QVXW32_API WORD WINAPI qv8_set_service(QvxServiceCallback cb);
QVXW32_API WORD WINAPI qv8_allow_requests(void);

// Tasks and programs (tasks 1 to 1023; task 0 is the operating system)
QVXW32_API WORD WINAPI qv8_transfer_and_install(const char* file, WORD reserved, WORD task, WORD program, WORD irq, WORD flags,
                                     DWORD dataSize);
QVXW32_API WORD WINAPI qv8_install_task(WORD task, WORD program, WORD irq, WORD flags, DWORD dataSize, DWORD value);
QVXW32_API WORD WINAPI qv8_get_pgm_installed(WORD task);  // 0: none
QVXW32_API WORD WINAPI qv8_get_task_number(WORD program, WORD* found);
// Program (0) and task (256) description blocks; offset 4: program | version char << 16 |
// revision char << 24; 260 bits 0-2: task type; 264 bits 0-15: parameter area size in
// bytes; 276/280 data start and end; 512 + TDT length: parameter area start.
QVXW32_API WORD WINAPI qv8_get_task_info(WORD task, WORD offset, DWORD* value);
// Interrupts up to 255 by owner; larger numbers are program numbers. 0xFFFF: none.
QVXW32_API WORD WINAPI qv8_get_int_task(WORD irq, WORD* task, BYTE* level);
QVXW32_API WORD WINAPI qv8_call_proc(WORD task, WORD proc);
// status 0 ok (the answer repeats the parameters), 1 time-out, 24 no such task or function.
QVXW32_API WORD WINAPI qv8_call_func(WORD task, WORD func, WORD count, const void* params, WORD maxAnswer, WORD* answerLength,
                          void* answer, BYTE* status);
QVXW32_API WORD WINAPI qv8_allocate_ram(WORD task, WORD a, WORD b, WORD c, DWORD* size, DWORD* address);

// Parameter areas
QVXW32_API BYTE WINAPI qv8_read_par_byte(WORD task, WORD offset);
QVXW32_API WORD WINAPI qv8_read_par_word(WORD task, WORD offset);
QVXW32_API WORD WINAPI qv8_read_par_dword(WORD task, WORD offset, DWORD* value);
QVXW32_API WORD WINAPI qv8_read_par_block(WORD task, WORD offset, WORD count, void* buffer);
QVXW32_API WORD WINAPI qv8_write_par_byte(WORD task, WORD offset, BYTE value);
QVXW32_API WORD WINAPI qv8_write_par_word(WORD task, WORD offset, WORD value);
QVXW32_API WORD WINAPI qv8_write_par_dword(WORD task, WORD offset, DWORD value);
QVXW32_API WORD WINAPI qv8_write_par_block(WORD task, WORD offset, WORD count, const void* data);
// Set 4 (104 bytes): u32 card type @16, u32 interrupt @24; set 6 (28 bytes): u32 service
// request count @12. mode 1 read, 2 write.
QVXW32_API WORD WINAPI qv8_parameter_control(WORD set, WORD mode, void* block);

// Task data areas
QVXW32_API WORD WINAPI qv8_read_data(WORD task, WORD offset, WORD count, void* buffer);
QVXW32_API WORD WINAPI qv8_write_data(WORD task, WORD offset, WORD count, const void* data);
QVXW32_API WORD WINAPI qv8_reset_r_pointer(WORD task);
QVXW32_API WORD WINAPI qv8_read_data_block(WORD task, WORD count, void* buffer);  // from the read pointer, which advances

// EEPROM (slot 0 the board, 1-10 modules, slot + 32 a J-Port link)
QVXW32_API WORD WINAPI qv8_read_eeprom_copy(WORD slot, WORD word);
QVXW32_API WORD WINAPI qv8_write_eeprom_copy(WORD slot, WORD word, WORD value);
QVXW32_API WORD WINAPI qv8_read_eeprom_direct(WORD area, WORD word);
QVXW32_API WORD WINAPI qv8_write_eeprom_direct(WORD area, WORD word, WORD value);

// Board memory: the RAM pointer advances with every read and write; the flash reads at
// 0xFFF80000 + offset (and 0xFFF00000 + offset).
QVXW32_API WORD WINAPI qv8_set_ram_pointer(DWORD address);
QVXW32_API WORD WINAPI qv8_read_ram(WORD count, void* buffer);
QVXW32_API WORD WINAPI qv8_write_ram(WORD count, const void* data);
QVXW32_API WORD WINAPI qv8_get_free_ram_size(WORD reserved, DWORD* size);

// 8-bit ports
QVXW32_API BYTE WINAPI qv8_in8_port(WORD port);
QVXW32_API WORD WINAPI qv8_out8_port(WORD port, BYTE value);

// Macro commands: `format` bits 0-3 the parameter kind, 4-7 the answer kind.
QVXW32_API WORD WINAPI qv8_send_macro(WORD code, WORD format, WORD length, WORD answerWord, const void* params, void* answer);
QVXW32_API WORD WINAPI qv8_set_macro_interruptible(WORD on);

// Flash: selector 0 with id 0x11 (QVX-8) or 6 (QVX-6, QVX-7) addresses the board's device;
// any other answers 0x0C88. Items 0 maker, 1 device, 2 size exponent | sector exponent << 8,
// 3 organisation, 4 protection of sector `param`, 5 state of erase job `param` (0 done),
// 10 soft state. Modes 11 erase state, 12 end erase (outside the erase state it changes
// nothing), 13 program state, 14 end programming. A reset ends either state. The erase
// takes flash offsets and erases every sector that first..last touches; the top 64 KiB
// hold the board's Zox until they are erased.
QVXW32_API WORD WINAPI qv8_get_flash_info(WORD sel, WORD id, WORD item, WORD param);
QVXW32_API WORD WINAPI qv8_set_flash_mode(WORD sel, WORD id, WORD mode, WORD reserved);
QVXW32_API WORD WINAPI qv8_erase_flash_sector(WORD sel, WORD id, DWORD first, DWORD last);  // the job number
QVXW32_API WORD WINAPI qv8_program_flash(WORD sel, WORD id, DWORD address, WORD count, const void* data);
QVXW32_API WORD WINAPI qv8_read_flash(WORD sel, WORD id, DWORD offset, WORD count, void* buffer);

// Module-driver channels
QVXW32_API DWORD WINAPI mdd8_open_channel(WORD task, WORD size, const void* parameterSet);
QVXW32_API DWORD WINAPI mdd8_open_channel_callback(WORD task, WORD size, const void* parameterSet, DWORD c, DWORD a, DWORD b);
QVXW32_API WORD WINAPI mdd8_close_channel(DWORD* handle);
QVXW32_API WORD WINAPI mdd8_check_handle_valid(DWORD handle);  // 1 valid
QVXW32_API WORD WINAPI mdd8_reset_driver(WORD task);
QVXW32_API BYTE WINAPI mdd8_read_channel_byte(DWORD handle);
QVXW32_API WORD WINAPI mdd8_read_channel_word(DWORD handle);
QVXW32_API SHORT WINAPI mdd8_read_channel_short(DWORD handle);
QVXW32_API DWORD WINAPI mdd8_read_channel_dword(DWORD handle);
QVXW32_API WORD WINAPI mdd8_write_channel_byte(DWORD handle, BYTE value);
QVXW32_API WORD WINAPI mdd8_write_channel_word(DWORD handle, WORD value);
QVXW32_API WORD WINAPI mdd8_write_channel_short(DWORD handle, SHORT value);
QVXW32_API WORD WINAPI mdd8_write_channel_dword(DWORD handle, DWORD value);
QVXW32_API WORD WINAPI mdd8_read_channel_block(DWORD handle, WORD count, void* buffer);  // bytes read
QVXW32_API WORD WINAPI mdd8_write_channel_block(DWORD handle, WORD count, const void* data);
QVXW32_API WORD WINAPI mdd8_trigger_channel(DWORD handle);
QVXW32_API WORD WINAPI mdd8_send_channel_command(DWORD handle, WORD command);  // timers: 166 start, 167 stop
QVXW32_API DWORD WINAPI mdd8_get_channel_info(DWORD handle, WORD item);
QVXW32_API WORD WINAPI mdd8_get_diagnosis(void);

#endif
