// What A_QVX asks of the support library KRT1, bound by name at first use.
#pragma once

#include <afx.h>

namespace krt1 {

// The time-out of a Tarbus carrier's reset, in 0.1 s.
WORD TarbusTimeout();

// The folder of INS files; empty when KRT1 is missing.
CString InsPath();
// Stores the folder of INS files (nothing when KRT1 is missing).
void SetInsPath(const CString& path);

// Shows a pending older-family error in KRT1's error box under caption; 1 when it did, 0
// also when KRT1 is missing.
WORD ErrorHandler(const char* caption);
// The user level (0 the lowest); 0 when KRT1 is missing.
WORD UserMode();
// The product folder; empty when KRT1 is missing.
CString Krt32Path();
// The bits first to last of value, and value put into those bits of *target (KRT1's
// bit-field functions; computed here when KRT1 is missing).
DWORD BitField(DWORD value, WORD first, WORD last);
void SetBitField(DWORD* target, WORD first, WORD last, DWORD value);
// Opens a topic of a help file.
void ShowHelpFile(const char* file, const char* topic);

}  // namespace krt1
