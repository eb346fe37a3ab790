// The class library as MFC code includes it; these classes live in afxwin.h so far.
#pragma once

#include "afxwin.h"
#include "afxdlgs.h"  // property sheets, as extension code expects them
#include "mfc/bars.h"
