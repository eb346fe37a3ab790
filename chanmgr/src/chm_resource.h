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

// "File", "Module View" and "Channel View", the pages of the main sheet
#define IDD_CHM_PAGE_FILE 144
#define IDD_CHM_PAGE_MODVIEW 145
#define IDD_CHM_PAGE_CHAVIEW 146
#define IDC_FILE_CONFIG_NAME 1030
#define IDC_FILE_USER 1031
#define IDC_FILE_DATE 1032
#define IDC_FILE_DESCRIPTION 1033
#define IDC_FILE_NEW 1034
#define IDC_FILE_OPEN 1035
#define IDC_FILE_SAVE 1036
#define IDC_FILE_SAVE_AS 1037
#define IDC_FILE_CREATE_INS 1038
#define IDC_MODVIEW_TREE 1040
#define IDC_CHAVIEW_LIST 1041

// The views' images: one strip of 16x16 images (0 unused, board, free slot, device, closed
// channel, open channel, MDD).
#define IDB_CHM_VIEW_IMAGES 150

// The commands of the views' context menus (the menus are named resources).
#define ID_CHM_ADD_BOARD 32801
#define ID_CHM_ADD_MODULE 32802
#define ID_CHM_ADD_CHANNEL 32803
#define ID_CHM_DELETE 32804
#define ID_CHM_CONFIGURATION 32805
#define ID_CHM_OPEN 32806
#define ID_CHM_CLOSE 32807
#define ID_CHM_READ_WRITE 32808
