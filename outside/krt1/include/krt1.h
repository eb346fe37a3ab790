// KRT1: the suite's support library. It keeps the user level and the installation's
// folders, reads and writes the suite's registry settings, shows the older-family driver's
// pending errors in its error box, dispatches service requests, opens help pages, converts
// bit fields and converter values, and keeps EEPROM value files.
//
// EEPROM value files are text (code page 1252, CRLF):
//     ; KRT1 EEPROM values
//     [0027]
//     Count=32
//     W00=0027
//     ...
// LoadEepromValues answers 0 loaded, 1 cancelled, 2 the file did not open, 3 not a value
// file, 4 a value file without the key's section or with another word count.
//
// Text buffers whose size the caller does not pass (paths, registry strings) receive at
// most MAX_PATH (260) bytes including the terminator.
#pragma once

#include "win32/registry.h"
#include "win32/types.h"

typedef void(CALLBACK* KrtSrqFunction)(DWORD request, DWORD handle);

// User level: 0 user, 1 supervisor, 2 super-supervisor.
KRT_API WORD WINAPI SetUserMode(WORD mode);
KRT_API WORD WINAPI GetUserMode();

// Registry: CreateReg opens (creating) a key under HKEY_CURRENT_USER. 1 = done, 0 = failed.
KRT_API WORD WINAPI CreateReg(const char* path, HKEY* key);
KRT_API WORD WINAPI ReadRegDword(HKEY key, const char* name, DWORD* value);
KRT_API WORD WINAPI ReadRegString(HKEY key, const char* name, char* buffer);
KRT_API WORD WINAPI WriteRegDword(HKEY key, const char* name, DWORD value);
KRT_API WORD WINAPI WriteRegString(HKEY key, const char* name, const char* text);

// Folders, as Windows paths without a trailing '\'. The installation folder defaults to the
// parent of the folder that holds this library, the driver folder to its "driver" folder,
// the INS folder to the registry's "ins_file_path" (SOFTWARE\Quorva\KRT32\SETTINGS) or its
// "ins" folder. SetInsPath also writes "ins_file_path".
KRT_API WORD WINAPI SetKrt32Path(const char* folder);
KRT_API WORD WINAPI GetKrt32Path(char* buffer);
KRT_API WORD WINAPI SetMddPath(const char* folder);
KRT_API WORD WINAPI GetMddPath(char* buffer);
KRT_API WORD WINAPI SetInsPath(const char* folder);
KRT_API WORD WINAPI GetInsPath(char* buffer);
KRT_API WORD WINAPI SetTarbusTimeout(WORD timeout);  // 0.1 s
KRT_API WORD WINAPI GetTarbusTimeout();

// Opens <installation>\help\<topic> (the file's stem + ".htm" without a topic) with the
// desktop's viewer; when the page is missing it does nothing and says so on standard error.
// 0 opened, 1 not.
KRT_API WORD WINAPI ShowHelpFile(const char* file, const char* topic, DWORD reserved);

// Errors of the older family's driver. GetErrorHandler and Qv8EndAccess show a pending
// error in KRT1's error box with the caption given, clear it and answer 1; else 0.
KRT_API WORD WINAPI GetErrorMessage(char* text, WORD errorClass, WORD code);
KRT_API WORD WINAPI GetErrorHandler(const char* caption, DWORD reserved1, DWORD reserved2);
KRT_API WORD WINAPI Qv8EndAccess(WORD slot, const char* caption);
// The error callback for the driver's starts and resets: it notes that an error came; the
// box is shown by GetErrorHandler.
KRT_API void WINAPI Krt32ErrorHandler();
// The service-request callback for the driver: calls every registered function with the
// request word and its registration handle.
KRT_API void WINAPI Krt32SrqHandler(DWORD request);
KRT_API DWORD WINAPI SetKrtSrqFunction(KrtSrqFunction function, DWORD kind);
KRT_API WORD WINAPI ClearKrtSrqFunction(DWORD handle);

// Bit fields: bits first..last (either order) moved down to bit 0, and replaced.
KRT_API WORD WINAPI BITxy(WORD value, WORD first, WORD last);
KRT_API WORD WINAPI usBITxy(WORD value, WORD first, WORD last);
KRT_API DWORD WINAPI ulBITxy(DWORD value, WORD first, WORD last);
KRT_API WORD WINAPI ucxyBIT(BYTE* target, WORD first, WORD last, BYTE value);
KRT_API WORD WINAPI usxyBIT(WORD* target, WORD first, WORD last, WORD value);
KRT_API WORD WINAPI ulxyBIT(DWORD* target, WORD first, WORD last, DWORD value);

// "512 Bytes", "64.00 KB", "1.50 MB", "2.00 GB".
KRT_API WORD WINAPI GetDataSizeUnit(double bytes, char* text);

// The address converter: shows a real-mode segment:offset (from *segment, *offset) and its
// linear address (segment x 16 + offset, also written to *linear) in a modal box titled
// "Address Converter". Returns the button that closed it. Null pointers count as 0.
KRT_API WORD WINAPI SegmentOffset(DWORD* segment, DWORD* offset, DWORD* linear, DWORD flags);

// Converter values of a range code (12 bits: 4096 codes unipolar 0..4095 for 34-38 and 129,
// -4095..0 for 66-70, 2048 per half range -2048..2047 for 97-102). Formats 0 decimal,
// 1 hexadecimal (the code's bits), 2 physical ("2.500 V", "10.000 mA"). An unknown range
// gives "---" and code 0; texts beyond the span clamp to it.
KRT_API WORD WINAPI ADValueToString(char* text, int value, WORD format, WORD range, WORD bits);
KRT_API int WINAPI StringToDAValue(const char* text, WORD format, WORD range, WORD bits);

// EEPROM value files: the user chooses the file in the platform's open or save dialog;
// fileName (200 bytes) receives its Windows path. A save replaces the file whole or
// leaves it as it was.
KRT_API WORD WINAPI SaveEepromValues(WORD count, const WORD* words, const char* key, const char* text, char* fileName);
KRT_API WORD WINAPI LoadEepromValues(WORD count, WORD* words, const char* key, const char* text, char* fileName);
