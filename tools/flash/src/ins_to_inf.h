// The INS line normaliser of the conversion.
#pragma once

#include <afxwin.h>

namespace flash {

// Trims the line and puts it in upper case; an older-family command line (DEVICE, INST,
// PAR, PROC, FUNC, CMD in their M6, M7 and M8 forms) becomes its fields zero-padded to
// their widths and joined by single blanks. Blank and comment lines are accepted as they
// are. 0 accepted, 1 refused (a field too wide shows "Parameter error!").
WORD NormalizeInsLine(CString& line);

}  // namespace flash
