// Resource and control ids of A_PORTCFG, and the sheet's private messages.
#pragma once

#include <windows.h>

// Pages and the sheet's icon.
#define IDD_PAGE_TASKLIST 130
#define IDD_PAGE_GENERAL 131
#define IDD_PAGE_RTPROG 133
#define IDD_PAGE_DRIVER 134
#define IDD_PAGE_TEST 135
#define IDI_PORTCFG 143

// General page.
#define IDC_GENERAL_COM 1000
#define IDC_GENERAL_TASK 1001
#define IDC_GENERAL_PROGRAM 1002
#define IDC_GENERAL_TASK_STATUS 1003
#define IDC_GENERAL_PHYSICAL 1005
#define IDC_GENERAL_REVISION 1006
#define IDC_GENERAL_CARD 1007
#define IDC_GENERAL_MODULE 1008
#define IDC_GENERAL_INDEX 1009
#define IDC_GENERAL_SCC 1010
#define IDC_GENERAL_CLOCK 1011
#define IDC_GENERAL_DRIVER_STATUS 1012
#define IDC_GENERAL_VERSION 1013
#define IDC_GENERAL_MODULE_TYPE 1014
#define IDC_GENERAL_TASK_SPIN 1020
#define IDC_GENERAL_CONFIG 1021

// Driver page.
#define IDC_DRIVER_INSTALL 1007
#define IDC_DRIVER_REMOVE_DEVICE 1008
#define IDC_DRIVER_REMOVE_DRIVER 1009

// The sheet's two buttons.
#define IDC_SHEET_CANCEL 1001
#define IDC_SHEET_OK 1002

// To the sheet: wParam selects the command (0 install the device, 2 the board-side programs
// into the flash, 3 installed now through qvxcomld, 4 saved as an INS file, 16 wizard
// buttons from lParam, 17 title from lParam).
#define UM_INSTALL_DEVICE 0x7A54
// To the Tasklist page: wParam 0 writes the program subkeys, 1 checks that the programs run,
// 2 and 3 write the INS file with and without the board reset; for 2 and 3 lParam is a
// CString* holding the file's name, which becomes its full path.
#define UM_WRITE_INS 0x7A55
// From the Test page's terminal edit to the page: a typed character (WM_CHAR's wParam and
// lParam), before the edit shows it.
#define UM_TERM_CHAR 0x1400
#define PORTCFG_WRITE_PROGRAM_KEYS 0
#define PORTCFG_CHECK_TASKS 1
#define PORTCFG_WRITE_INS_RESET 2
#define PORTCFG_WRITE_INS 3

#define PORTCFG_INSTALL_DEVICE 0
#define PORTCFG_PROGRAM_FLASH 2
#define PORTCFG_INSTALL_NOW 3
#define PORTCFG_SAVE_INS 4
#define PORTCFG_SET_WIZARD_BUTTONS 16
#define PORTCFG_SET_TITLE 17
