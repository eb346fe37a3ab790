// V044_MDD: the library of the V-44 PROFIBUS DP master module, over the bench.
//
// Every call acts on the board QVXW32 has selected and on the V-44 in the given slot
// (0 to 10). It answers only while the library has been started (v044_bib_startup), a V-44
// sits in the slot and the module's board-side program (809) runs on the slot's task
// (task = slot, or the task v044_set_tasknum gave); otherwise it fails. Results are 16-bit,
// 0 = success. The master's mode is one byte: 0x40 stop, 0xC0 operate. A hard reset and a
// master reset stop the master; a download keeps the configuration and leaves the master
// offline (0x00) until the next reset stops it. In operate mode the master exchanges data
// with the slave of the bench file's "dp" block once a bus cycle on its DP line.
#ifndef V044_MDD_H
#define V044_MDD_H

#include "win32/types.h"

#define V044_API extern "C" KRT_EXPORT

// Results besides 0 (success); a bench fault answers its own code.
#define V044_ERR_NOT_STARTED 0x0001   // v044_bib_startup was not called, or failed
#define V044_ERR_NO_BOARD 0x0002      // no board selected, or no bench
#define V044_ERR_NO_MODULE 0x0003     // no V-44 in the slot (or a slot above 10)
#define V044_ERR_NO_PROGRAM 0x0004    // program 809 does not run on the slot's task
#define V044_ERR_FILE 0x0005          // the configuration file does not open or is empty
#define V044_ERR_PARAMETER 0x0006     // a null pointer where a result goes, or a count other than 1
#define V044_ERR_MODE 0x0007          // a mode other than 0x40 and 0xC0, or 0xC0 from another than 0x40
#define V044_ERR_NO_SLAVE 0x0008      // no such slave in the master's configuration
#define V044_ERR_NOT_OPERATING 0x0009 // the master is not in operate mode

constexpr WORD kV044Program = 809;  // V044TASK.EXE

V044_API WORD WINAPI v044_bib_startup(void);
V044_API WORD WINAPI v044_configure(WORD slot);
// The FPGA's version byte (high nibble major, low nibble minor); 0 when the call fails.
V044_API BYTE WINAPI v044_get_fpga_version(WORD slot);
// The master's 8-byte status record: byte 0 its mode, byte 4 its firmware version.
V044_API WORD WINAPI v044_get_master_status_struct(WORD slot, BYTE* record);
V044_API WORD WINAPI v044_hard_reset(WORD slot);
V044_API WORD WINAPI v044_get_master_mode(WORD slot, BYTE* mode);
// Hands the configuration file (a Windows path) to the master; `result` gets 0.
V044_API WORD WINAPI v044_download_file(WORD slot, const char* path, BYTE* result);
V044_API WORD WINAPI v044_reset_master(WORD slot);
// The task the other calls need program 809 at, in place of the slot's task.
V044_API WORD WINAPI v044_set_tasknum(WORD task);
// 0xC0 (operate, only from 0x40) or 0x40 (stop).
V044_API WORD WINAPI v044_set_master_mode(WORD slot, BYTE mode);
// Takes the slaves' data of the last bus cycles into the library's view.
V044_API WORD WINAPI v044_refresh_slave_datastruct(WORD slot);
// *active 1 when slave `address` answered in the last bus cycle, else 0.
V044_API WORD WINAPI v044_check_slave_active(WORD slot, BYTE address, BYTE* active);
// `count` input bytes of the slave from `offset` (0 where it sent none).
V044_API WORD WINAPI v044_get_slave_byte(WORD slot, BYTE address, WORD offset, BYTE* bytes, WORD count);
// Output byte `offset` of the slave in the next bus cycles (count 1).
V044_API WORD WINAPI v044_set_slave_byte(WORD slot, BYTE address, WORD offset, BYTE value, WORD count);

#endif
