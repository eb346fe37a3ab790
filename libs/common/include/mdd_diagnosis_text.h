// Text of a module driver's diagnosis word (the word the older-family driver library
// gives for a driver or channel service error).
//
// Several libraries compile this function in (each holds its own hidden copy), so it is
// never exported.
#pragma once

#include <windows.h>

// The longest text has 53 characters; the buffer must hold at least this many bytes.
constexpr int kMddDiagnosisTextSize = 54;

// Writes the zero-terminated text of the diagnosis word into buffer.
void mdd_diagnosis_text(char* buffer, WORD diagnosis);
