// QVXCHM's application object: the one channel configuration of the process.
#pragma once

#include <afxwin.h>

#include "chm_model.h"

class CChmApp : public CWinApp, public CChmModel {
 public:
  CChmApp();
  // Builds the empty configuration and the device types, then registers ChanAid1's
  // board and module types (a box when ChanAid1 does not load).
  BOOL InitInstance() override;
};

// The library's application object.
CChmApp& ChmApp();

// Registered with the board library and given to every start and reset.
void CALLBACK ChmErrorCallback();
