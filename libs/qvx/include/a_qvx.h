// A_QVX's exported functions, as its callers bind them.
#pragma once

#include <windows.h>

KRT_API DWORD WINAPI a_qvx_init(DWORD reserved);
// The library's pre-translation under its module state; non-zero when the message was handled.
KRT_API BOOL WINAPI a_qvx_filter_msg(MSG* msg);
// Installs the family's base module driver under task on the board started last; folder ends
// with a path separator. 0 installed.
KRT_API DWORD WINAPI a_qvx_install_mdd(WORD type, WORD task, LPCSTR folder);
// The modeless CPU and FPGA information windows; 0 when none opened.
KRT_API HWND WINAPI a_qvx_cpu(WORD type);
KRT_API HWND WINAPI a_qvx_fpga(WORD type);
// The modeless memory and task windows.
KRT_API HWND WINAPI a_qvx_memory(WORD type);
KRT_API HWND WINAPI a_qvx_task(WORD type);
// The modeless LED, timer and time/date windows, each on channels it closes when it goes.
KRT_API HWND WINAPI a_qvx_led(WORD type);
KRT_API HWND WINAPI a_qvx_timer(WORD type);
KRT_API HWND WINAPI a_qvx_time_date(WORD type);
// The modeless serial-interface window.
KRT_API HWND WINAPI a_qvx_serial_interface(WORD type);
// The modeless interrupt-controller window (types 6, 7 and 8).
KRT_API HWND WINAPI a_qvx_interrupt(WORD type);
// The modal EEPROM editor; 1 when values were changed and the user wants the board reset.
KRT_API DWORD WINAPI a_qvx_eeprom(WORD type);
// The modal macro and debugger dialogs.
KRT_API void WINAPI a_qvx_macro(WORD type);
KRT_API void WINAPI a_qvx_debugger(WORD type);
// The modal INS editor (the argument is not used).
KRT_API void WINAPI a_qvx_ins(DWORD reserved);
KRT_API WORD WINAPI a_qvx_srq_test(WORD type, DWORD value);
KRT_API DWORD WINAPI a_qvx_get_board_info_string(WORD number, WORD type, DWORD* size, char* buffer);
// Runs an INS file (null: asks for one) with the InstallFlags word; the result's low 16 bits
// are the installation's result.
KRT_API DWORD WINAPI a_qvx_install(LPCSTR path, DWORD flags);
