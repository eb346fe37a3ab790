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

}  // namespace krt1
