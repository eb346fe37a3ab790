// QVXCHM's resource ids: its dialog templates and their controls.
#pragma once

// "INS-file settings"
#define IDD_CHM_INSFILE 140
#define IDC_INS_TASK 1001
#define IDC_INS_NAME 1002

// "Board" and "Module", the pages of the board and module configuration sheet
#define IDD_CHM_CONFIG_BOARD 141
#define IDD_CHM_CONFIG_MODULE 142
#define IDC_CFG_NAME 1010
#define IDC_CFG_TYPE 1011
#define IDC_CFG_NUMBER 1012
#define IDC_CFG_DESCRIPTION 1013

// "Read -Write to Channel"
#define IDD_CHM_READ_WRITE 143
#define IDC_RW_WRITE_DATA 1020
#define IDC_RW_READ_DATA 1021
#define IDC_RW_WRITE 1022
#define IDC_RW_READ 1023
