// Text of an older-family driver error. The driver reports a 16-bit result whose high
// byte is the error class and whose low byte the code within that class.
//
// Several libraries compile this function in (each holds its own hidden copy), so it is
// never exported.
#pragma once

#include <windows.h>

// The longest text has 78 characters; the buffer must hold at least this many bytes.
constexpr int kQvxErrorTextSize = 79;

// Writes the zero-terminated text for (errClass, code) into buffer. Callers pass bits 8
// to 15 of the driver result as the class and bits 0 to 7 as the code.
void qvx_error_text(char* buffer, BYTE errClass, BYTE code);
