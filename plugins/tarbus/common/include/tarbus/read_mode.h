// The list text of a channel record's read mode, which every analog-input page of the
// family shows alike (a code without a text: its number).
#pragma once

#include <afxwin.h>

#include "win32/types.h"

namespace tarbus {

inline CString ReadModeText(DWORD code) {
  switch (code) {
    case 1: return "Direct";
    case 2: return "Latch";
    case 4: return "RAM";
    case 6: return "RAM-Latch";
    case 8: return "Multiple";
    case 16: return "DMA";
    case 32: return "Trigger";
    default: {
      CString text;
      text.Format("%lu", code);
      return text;
    }
  }
}

}  // namespace tarbus
