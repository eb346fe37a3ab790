// ORBW32: the newer family's driver library. Every function returns a 32-bit value whose
// low 16 bits are the result: 0 success, else an error code. Boards are numbered 0 to 99,
// modules addressed by board, slot (0 to 15) and layer (0 to 15).
//
// Length and count pointers (marked "len16") are read and written as 16-bit values, so
// callers may pass a u16 or a u32 holding a value below 65536.
#pragma once

#include <cstddef>

#include "win32/types.h"

// Program install record (in memory only; the path pointer is pointer-sized).
#pragma pack(push, 1)
struct OrbInstallRecord {
  const char* file;
  WORD program;
  WORD reserved;
  WORD task;
  WORD taskType;  // 0 NI, 1 II, 3 TI
  WORD level;
  WORD interrupt;
  WORD flags;     // 0x0008 task type given, 0x0600 no data size, 0x0800 auto-init, 0x1000 activate
  DWORD dataSize;
};
#pragma pack(pop)
static_assert(offsetof(OrbInstallRecord, program) == sizeof(void*), "record layout");
static_assert(offsetof(OrbInstallRecord, task) == sizeof(void*) + 4, "record layout");
static_assert(offsetof(OrbInstallRecord, flags) == sizeof(void*) + 12, "record layout");
static_assert(offsetof(OrbInstallRecord, dataSize) == sizeof(void*) + 14, "record layout");

typedef void(CALLBACK* OrbChannelCallback)(DWORD channel, void* user, DWORD length, void* data);

// Library
KRT_API DWORD WINAPI orb_init_lib(DWORD flags);
KRT_API DWORD WINAPI orb_exit_lib();
KRT_API DWORD WINAPI orb_get_lib_version(DWORD* version, DWORD* date);
KRT_API DWORD WINAPI orb_get_drv_version(DWORD* version, DWORD* date);
// Texts of at most 11 characters; date 0 gives an empty date text.
KRT_API DWORD WINAPI orb_get_version_string(DWORD version, DWORD date, char* versionText, char* dateText);
// len16 in: buffer size; out: text length, 0 when the code has no text.
KRT_API DWORD WINAPI orb_get_error_message(WORD code, void* length, char* text);
KRT_API DWORD WINAPI orb_clear_error();

// Boards: record u16 type @0, u16 version @4 (letter low, number high), u32 serial @6.
KRT_API DWORD WINAPI orb_get_board_info(WORD board, void* record);
KRT_API DWORD WINAPI orb_board_reacting(WORD board);
KRT_API DWORD WINAPI orb_reset_board(WORD board, WORD timeout);  // timeout in 0.1 s
KRT_API DWORD WINAPI orb_set_timeout(WORD board, DWORD timeout);
KRT_API DWORD WINAPI orb_set_board_led(WORD board, DWORD led, DWORD on);

// Modules: record (12 bytes) u16 type @0, sub type byte @2 (byte 3 is 0), u16 version @6,
// u16 info words @8 and @10.
KRT_API DWORD WINAPI orb_get_module_info(WORD board, WORD slot, WORD layer, void* record);
// Module ports, one value of `width` bytes (1, 2 or 4): port 8 the chip version (read
// only), 0x40 the window enable word, 0x42 (66) the base of the module's register window
// (where the slot's window lies until written). Other ports below 0x100 read 0 until written.
KRT_API DWORD WINAPI orb_read_port(WORD board, WORD slot, WORD layer, DWORD port, DWORD count, DWORD width,
                                   void* value);
KRT_API DWORD WINAPI orb_write_port(WORD board, WORD slot, WORD layer, DWORD port, DWORD count, DWORD width,
                                    const void* value);
// A chip's configuration register (the chip-design version in the high byte of register 8).
KRT_API DWORD WINAPI orb_read_config_reg(WORD board, WORD slot, WORD layer, DWORD reg, DWORD* value);

// EEPROM words (byte-addressed) and areas (area 27: the production record).
KRT_API DWORD WINAPI orb_open_eeprom(WORD board, WORD slot, WORD layer, DWORD flags);
KRT_API DWORD WINAPI orb_close_eeprom(WORD board, WORD slot, WORD layer, DWORD flags);
KRT_API DWORD WINAPI orb_read_eeprom(WORD board, WORD slot, WORD layer, DWORD offset, DWORD count, void* buffer);
KRT_API DWORD WINAPI orb_write_eeprom(WORD board, WORD slot, WORD layer, DWORD offset, DWORD count,
                                      const void* data);
KRT_API DWORD WINAPI orb_read_eeprom_area(WORD board, WORD slot, WORD layer, WORD area, DWORD offset, DWORD length,
                                          void* buffer, DWORD flags);
KRT_API DWORD WINAPI orb_write_eeprom_area(WORD board, WORD slot, WORD layer, WORD area, DWORD offset, DWORD length,
                                           const void* data, DWORD flags);
KRT_API DWORD WINAPI orb_get_eeprom_area_size(WORD board, WORD slot, WORD layer, WORD area, DWORD* size);
KRT_API DWORD WINAPI orb_create_eeprom_area(WORD board, WORD slot, WORD layer, WORD area, DWORD bytes, DWORD flag);
KRT_API DWORD WINAPI orb_delete_eeprom_area(WORD board, WORD slot, WORD layer, WORD area, DWORD flags);
KRT_API DWORD WINAPI orb_get_free_eeprom_block(WORD board, WORD slot, WORD layer, DWORD* freeBytes);
// Writes the checksum of an area (the 16-bit sum of its bytes) into the EEPROM directory.
KRT_API DWORD WINAPI orb_checksum_eeprom_area(WORD board, WORD slot, WORD layer, WORD area);

// CPU connection (slot 0, layer 0 is the PC itself). `osCode` (optional) receives the
// u16 operating-system code: 0 Mini-Zox, 1 ROM-Zox, 2 RAM-Zox, 5 CE, 6 Cezox.
KRT_API DWORD WINAPI orb_connect_cpu(WORD board, WORD slot, WORD layer, void* osCode, DWORD* cpu);
KRT_API DWORD WINAPI orb_exit_cpu(DWORD* cpu);
KRT_API DWORD WINAPI orb_reacting(DWORD cpu);
// Record (14 bytes, packed): u16 OS code @0, u32 version @2, u32 @6, u32 build date @10.
// The record is always written whole: a caller that wants only the OS code passes a
// record and reads its first u16 (a bare u16 would be overrun).
KRT_API DWORD WINAPI orb_get_os_version(DWORD cpu, void* record);
KRT_API DWORD WINAPI orb_load_zox(DWORD cpu, const char* image);  // "ROM" or a Zox image file
// Macro commands: code, format (low nibble the parameters, high nibble the answer), the
// parameters. Lengths are len16. The checked form refuses a command whose length does not
// fit its format; the bench answers 00 00, 01 20, the chip version (27 22 06 80), the LED
// (30, 31, 33 10) and the clock (34 20, 35 02, 36 30, 36 80, 37 08); others answer zeros.
KRT_API DWORD WINAPI orb_send_macro(DWORD cpu, void* commandLength, void* answerLength, const void* command,
                                    void* answer, void* statusLength, void* status);
KRT_API DWORD WINAPI orb_send_macroX(DWORD cpu, void* commandLength, void* answerLength, const void* command,
                                     void* answer, void* statusLength, void* status);

// Tasks and programs.
KRT_API DWORD WINAPI orb_task_info(DWORD cpu, WORD task, DWORD code, DWORD* value);
KRT_API DWORD WINAPI orb_get_installed_tasks(DWORD cpu, BYTE* bits);
KRT_API DWORD WINAPI orb_get_task_number_prog(DWORD cpu, WORD program, DWORD* reserved, WORD* task);
KRT_API DWORD WINAPI orb_transfer_and_install(DWORD cpu, const OrbInstallRecord* record, WORD* task);
KRT_API DWORD WINAPI orb_call_proc(DWORD cpu, WORD task, WORD procedure);
KRT_API DWORD WINAPI orb_get_max_blocksize(DWORD cpu, WORD* maxParams, WORD* maxAnswer);
KRT_API DWORD WINAPI orb_call_func(DWORD cpu, WORD task, WORD function, void* paramCount, const void* params,
                                   void* answerLength, void* answer);
KRT_API DWORD WINAPI orb_write_par_block(DWORD cpu, WORD task, DWORD start, void* count, const void* bytes);
KRT_API DWORD WINAPI orb_read_par_block(DWORD cpu, WORD task, DWORD start, void* count, void* bytes);
KRT_API DWORD WINAPI orb_read_par_uchar(DWORD cpu, WORD task, DWORD offset, BYTE* value);
KRT_API DWORD WINAPI orb_write_par_uchar(DWORD cpu, WORD task, DWORD offset, BYTE value);
KRT_API DWORD WINAPI orb_read_par_ushort(DWORD cpu, WORD task, DWORD offset, WORD* value);
KRT_API DWORD WINAPI orb_write_par_ushort(DWORD cpu, WORD task, DWORD offset, WORD value);
// A task's data area (its data size in bytes); len16 in: bytes wanted, out: bytes done.
KRT_API DWORD WINAPI orb_get_data(DWORD cpu, WORD task, DWORD offset, void* length, void* buffer);
KRT_API DWORD WINAPI orb_set_data(DWORD cpu, WORD task, WORD offset, void* length, const void* data);
// Sleep and wake-up: a task sleeps until woken; each wake-up is counted. The TI form takes
// u32 hold-off, u32 interval, u32 calls, u16 priority, which the bench checks for a
// non-zero interval.
KRT_API DWORD WINAPI orb_sleep_task(DWORD cpu, WORD task);
KRT_API DWORD WINAPI orb_wakeup_ni_task(DWORD cpu, WORD task, DWORD count);
KRT_API DWORD WINAPI orb_wakeup_ii_task(DWORD cpu, WORD task);
KRT_API DWORD WINAPI orb_wakeup_ti_task(DWORD cpu, WORD task, const void* params);
// Version word of a program part (0x90, 0x100, 0x102): version in the high 16 bits
// (number high byte, letter low byte); 0 when absent. `text` (optional) gets "V<n>.<l>".
KRT_API DWORD WINAPI orb_get_prog_version(DWORD cpu, WORD code, DWORD* version, char* text);

// CPU memory: RAM information (u32[4]: 0, size @4, first free @8, last free @12, for a
// ROM or RAM Zox), reads of up to 65535 bytes (len16 in/out), writes; a 4 KiB host block
// mapped for the module (request: four u16; len16 size in/out; u32 address out).
KRT_API DWORD WINAPI orb_get_ram_info(DWORD cpu, DWORD* info);
KRT_API DWORD WINAPI orb_read_memory(DWORD cpu, DWORD address, void* length, void* buffer);
KRT_API DWORD WINAPI orb_write_memory(DWORD cpu, DWORD address, void* length, const void* data);
KRT_API DWORD WINAPI orb_allocate_ram(DWORD cpu, const void* request, void* size, DWORD* address);

// Real-time clock: status word (bit 7 running, bit 2 24-hour mode), mode, and the date and
// time as 7 u16 (second, minute, hour, day, month 1-12, year, weekday 0 = Sunday). The
// clock runs on the bench clock from the time it was set.
KRT_API DWORD WINAPI orb_get_rtc_status(DWORD cpu, WORD* status);
KRT_API DWORD WINAPI orb_set_rtc_mode(DWORD cpu, WORD mode);
KRT_API DWORD WINAPI orb_get_date_and_time(DWORD cpu, WORD* record);
KRT_API DWORD WINAPI orb_set_date_and_time(DWORD cpu, const WORD* record);

// The CPU's I/O space: words and bytes kept per address.
KRT_API DWORD WINAPI orb_read_io_word(DWORD cpu, DWORD address, WORD* value);
KRT_API DWORD WINAPI orb_write_io_word(DWORD cpu, DWORD address, WORD value);
KRT_API DWORD WINAPI orb_read_io_byte(DWORD cpu, DWORD address, BYTE* value);
KRT_API DWORD WINAPI orb_write_io_byte(DWORD cpu, DWORD address, BYTE value);

// Flash of a CPU module (unit 3). Info (24 bytes): u16 manufacturer @0, u32 size @4,
// u32 sector size @8, u32 sector count @12. Reads outside the flash answer 0xFF bytes and
// an error; a write only clears bits; an erase takes the first and the last address.
KRT_API DWORD WINAPI orb_get_flash_info(DWORD cpu, WORD slot, WORD layer, WORD unit, void* info);
KRT_API DWORD WINAPI orb_read_flash(DWORD cpu, WORD slot, WORD layer, WORD unit, DWORD address, DWORD length,
                                    void* buffer);
KRT_API DWORD WINAPI orb_write_flash(DWORD cpu, WORD slot, WORD layer, WORD unit, DWORD address, DWORD length,
                                     const void* data);
KRT_API DWORD WINAPI orb_erase_flash(DWORD cpu, WORD slot, WORD layer, WORD unit, DWORD first, DWORD last);
// Installs an INS file into the flash: the file's bytes are written behind the last used
// byte of the top sector's installation area (mode 2: system installation).
KRT_API DWORD WINAPI orb_write_ins_file_to_flash(DWORD cpu, WORD slot, WORD layer, WORD unit, const char* path,
                                                 DWORD mode);

// Module drivers and channels.
KRT_API DWORD WINAPI orb_load_mdd(DWORD cpu, WORD slot, WORD layer, DWORD reserved, WORD program, void* out,
                                  DWORD* driver);
KRT_API DWORD WINAPI orb_get_mdd_version(DWORD driver, DWORD* version, DWORD* date);
KRT_API DWORD WINAPI orb_get_mdd_path(char* buffer);
KRT_API DWORD WINAPI orb_open_channel(DWORD driver, DWORD size, const void* descriptor, OrbChannelCallback callback,
                                      void* user, DWORD* channel);
KRT_API DWORD WINAPI orb_close_channel(DWORD* channel);
KRT_API DWORD WINAPI orb_channel_control(DWORD channel, DWORD command, DWORD size, void* data);
KRT_API DWORD WINAPI orb_channel_info(DWORD channel, DWORD item, void* size, void* value);
KRT_API DWORD WINAPI orb_read_channel_uchar(DWORD channel, BYTE* value);
KRT_API DWORD WINAPI orb_read_channel_ushort(DWORD channel, WORD* value);
KRT_API DWORD WINAPI orb_read_channel_short(DWORD channel, SHORT* value);
KRT_API DWORD WINAPI orb_read_channel_long(DWORD channel, INT32* value);
KRT_API DWORD WINAPI orb_read_channel_ulong(DWORD channel, DWORD* value);
KRT_API DWORD WINAPI orb_write_channel_uchar(DWORD channel, BYTE value);
KRT_API DWORD WINAPI orb_write_channel_ushort(DWORD channel, WORD value);
KRT_API DWORD WINAPI orb_write_channel_long(DWORD channel, INT32 value);
KRT_API DWORD WINAPI orb_write_channel_ulong(DWORD channel, DWORD value);
// len16 in: bytes wanted / given; out: bytes read.
KRT_API DWORD WINAPI orb_read_channel_block(DWORD channel, void* length, void* buffer);
KRT_API DWORD WINAPI orb_write_channel_block(DWORD channel, void* length, const void* data);
KRT_API DWORD WINAPI orb_trigger_channel(DWORD channel);

// Indexed I/O registers of a CPU module (index port, register, mask of the bits to change: 0 all).
KRT_API DWORD WINAPI orb_write_io_indexed(DWORD cpu, DWORD port, DWORD reg, DWORD mask, DWORD value);
KRT_API DWORD WINAPI orb_read_io_indexed(DWORD cpu, DWORD port, DWORD reg, BYTE* value);
