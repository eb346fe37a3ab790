// a_helpdesk: the support report.
#pragma once

#include "win32/types.h"

// Asks for the report's file and sections, writes the report on a worker thread under a
// progress dialog, packs it into a ZIP archive when asked, and returns when the run is
// over. Always 0. Found by name also as "_MakeHelpdeskFile@0".
KRT_API DWORD WINAPI MakeHelpdeskFile();
