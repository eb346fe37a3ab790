// Code page Windows-1252 (the ANSI code page) and UTF-8, and the Win32 conversions
// between multi-byte text and wide characters. WCHAR holds one Unicode code point here.
#pragma once

#include <string>
#include <string_view>

#include "win32/types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define WC_ERR_INVALID_CHARS 0x00000080

#ifndef ERROR_NO_UNICODE_TRANSLATION
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#endif

KRT_BEGIN_EXPORTS

namespace w32 {

// The code point of a 1252 byte. 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to U+0081.. as
// Windows maps them.
char32_t Cp1252ToUnicode(unsigned char c);
// The 1252 byte of a code point, or -1 when 1252 has none.
int UnicodeToCp1252(char32_t cp);

std::string Cp1252ToUtf8(std::string_view text);
// Characters 1252 lacks and malformed sequences become '?'.
std::string Utf8ToCp1252(std::string_view text);

}  // namespace w32

UINT WINAPI GetACP();
UINT WINAPI GetOEMCP();
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar);

KRT_END_EXPORTS
