// The class library as MFC code includes it; these classes live in afxwin.h so far.
#pragma once

#include "afxwin.h"
#include "mfc/propsheet.h"
#include "mfc/filedlg.h"
