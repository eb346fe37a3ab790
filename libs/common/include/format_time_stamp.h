// The time of a bus log's rows: the current local time as "%H:%M:%S".
//
// Several libraries compile this function in (each holds its own hidden copy), so it is
// never exported.
#pragma once

#include <afx.h>

CString FormatTimeStamp();
