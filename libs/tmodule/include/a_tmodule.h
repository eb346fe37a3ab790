// a_tmodule's exported functions.
#pragma once

#include "win32/types.h"

// Links a_tmodule's resources and run-time classes into the calling module state's chain.
// Plug-ins call it once in their InitInstance, before they construct any page of the
// library.
KRT_API void Inita_tmodule();

// The generic module sheet of the module at (board, slot, layer), in the form of a module
// plug-in's entry (board, board type, slot, layer, 0xFFFFFFFF, 0); its window, or 0 when
// it could not be made. The sheet frees itself when its window is destroyed.
KRT_API HWND WINAPI a_tmodule(DWORD board, DWORD boardType, DWORD slot, DWORD layer, DWORD reserved1,
                              DWORD reserved2);

// The clean-boot wizard of the ORB-16 carrier and the Windows CE update wizard of the
// ORB-P14, over a serial port of the PC; both return 0.
KRT_API WORD WINAPI a_clean_boot();
KRT_API WORD WINAPI a_update_wince();
