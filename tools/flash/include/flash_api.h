// The exports of the flash library (stdcall; the decorated names of Windows are found under
// the plain names below). Results: 0 success, 1 a failure already shown in a box, 0xFFFF a
// driver error reported through the library's flash error flag.
#pragma once

#include "flash_records.h"
#include "win32/types.h"

// The Flash Assistant of board `board` of type 6, 7 or 8 (the board selected in the driver):
// the dialog's result, or 0 when the board has no flash or it cannot be read.
KRT_API DWORD WINAPI a_flash(WORD boardType, BYTE board, const char* image);

// The unattended installation: the INS file's programs, its INF text, the loader and the
// header into the flash of board `board` of type 6, 7 or 8; 0 written, 1 failed (shown).
KRT_API WORD WINAPI a_flash_program(WORD boardType, WORD board, const char* image, const char* insPath,
                                    const char* comment);

// INS to INF: mode 0 measures the program files, 1 copies them to board RAM, 2 programs
// them into the flash, from `start` on; 0, 1, 100, 200, 300 or 0xFFFF.
KRT_API WORD WINAPI qv8_install_flash(const char* insPath, BYTE mode, DWORD start, DWORD* next, WORD* loaderTask);
KRT_API WORD WINAPI qv_file_to_qv8(const char* file, DWORD fileOffset, DWORD boardAddress, DWORD* fileSize, BYTE mode);
KRT_API void WINAPI qv_create_m8insf(char* line, DWORD fileSize, DWORD* address, BYTE mode);
KRT_API WORD WINAPI qv_get_file_date(const char* file, char* text);
KRT_API DWORD WINAPI qv_upcase_line(char* line);
KRT_API void WINAPI qv_convert_line_M8DEVICE(DWORD);
KRT_API void WINAPI qv_convert_line_M8INST(DWORD);
KRT_API void WINAPI qv_convert_line_M8PAR(DWORD);
KRT_API void WINAPI qv_convert_line_M8PROC(DWORD);
KRT_API void WINAPI qv_convert_line_M8CMD(DWORD);
KRT_API void WINAPI qv_convert_line_M8FUNC(DWORD);

// Flash access.
KRT_API void WINAPI qv8_get_flash_info_struct(BYTE selector, BYTE id, flash::FlashInfo* info);
KRT_API WORD WINAPI qv8_read_flash_header(BYTE selector, BYTE id, flash::FlashHeader* header);
KRT_API WORD WINAPI qv8_erase_all_user_sectors(BYTE selector, BYTE id, DWORD limit);
KRT_API WORD WINAPI qv9_read_flash(DWORD, DWORD, DWORD address, WORD count, void* buffer);
KRT_API WORD WINAPI qv8_get_free_flash_size(DWORD, DWORD, DWORD* upper, DWORD* base, DWORD* lower);
