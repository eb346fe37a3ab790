// Helpers of the INS interpreter's field readers.
#pragma once

#include <afx.h>

namespace ins {

constexpr char kHexDigits[] = "0123456789ABCDEFabcdef";
constexpr char kDecimalDigits[] = "0123456789";

// CheckField on the length characters at p.
int CheckChars(LPCTSTR p, int length, int maxLength, LPCTSTR allowed);

// Reads a hexadecimal number as the runtime's strtoul does with base 16 (0 when the text
// holds none; 0xFFFFFFFF when it is too large).
DWORD ReadHex(LPCTSTR text);

// Text of an older-family driver result: the error text, class and code; errorCode
// becomes code * 256 + class.
CString LibraryErrorText(WORD result, WORD& errorCode);

}  // namespace ins
