// V044_MDD: the library of the V-44 PROFIBUS DP master module, over the bench.
//
// Every call acts on the board QVXW32 has selected and on the V-44 in the given slot
// (0 to 10). It answers only while the library has been started (v044_bib_startup), a V-44
// sits in the slot and the module's board-side program (809) runs on the slot's task
// (task = slot); otherwise it fails. Results are 16-bit, 0 = success. The master's mode is
// one byte: 0x40 stop. A hard reset and a master reset stop the master; a download keeps
// the configuration and leaves the master offline (0x00) until the next reset stops it.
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
#define V044_ERR_PARAMETER 0x0006     // a null pointer where a result goes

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

#endif
