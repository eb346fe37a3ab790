// KRT32's resource and command ids.
#pragma once

// Dialogs, menus, bitmaps.
#define IDD_ABOUTBOX 100
#define IDR_MAINFRAME 128
#define IDD_SETTINGS_ZOX 106
#define IDD_BOARD_BAR 162
#define IDD_SPLASH 181
#define IDD_CHANGE_BOARD_TYPE 202
#define IDD_SETTINGS_TIMEOUT 246
#define IDD_SETTINGS_MDD 247
#define IDB_SPLASH 250
#define IDR_MODULE_TEST_MENU 251
#define IDD_BOARD_STATUS 4002

// Controls.
#define IDC_RESET 1002
#define IDC_BOARD_LIST 1008
#define IDC_START 1020
#define IDC_HELP_BUTTON 1027
#define IDC_ZOX_FILE 1018
#define IDC_TIMEOUT_VALUE 1019
#define IDC_ZOX_BROWSE 1020
#define IDC_MDD_USE 1031
#define IDC_BOARD_TYPE 1041
#define IDC_ZOX_ROM 1047
#define IDC_ZOX_RAM 1048
#define IDC_ZOX_NO_AUTOLOAD 1049
#define IDC_MDD_TASK 1049
#define IDC_ABOUT_VERSION 1044
#define IDC_ABOUT_NOTICE 1045
#define IDC_ABOUT_MAKER 1046
#define IDC_NOTICE_TEXT 1050
#define IDC_BOARD_TREE 4101

// Commands.
#define ID_WINDOW_CLOSE_ALL 32776
#define ID_HELP_KRT32 32783
#define ID_SUPERVISOR_MODE 32789
#define ID_BOARD_LIST_KEY 32798
#define ID_CHANGE_BOARD_TYPE 32799
#define ID_CHANNEL_MANAGER 32807
#define ID_HELPDESK_FILE 32809
#define ID_SUPER_SUPERVISOR_MODE 32810
#define ID_USER_MODE 32811
#define ID_HELP_CHANNEL_MANAGER 32812
#define ID_VERSIONS 32813
#define ID_INS_EDITOR 32819
#define ID_INS_EXECUTE 32820
#define ID_ORB_SWITCH 32822
#define ID_TARBUS_ERROR_CODES 32823
#define ID_MODULE_TEST 32824
#define ID_MDD_TEST 32827
#define ID_SETTINGS 32828
#define ID_UPDATE_WINCE 32829
#define ID_CLEAN_BOOT 32830

// Strings.
#define IDS_MODULE_FILE_ERROR 61218
#define IDS_NO_BOARD_INSTALLED 61219
#define IDS_DLL_NOT_LOADED 61221
#define IDS_FUNCTION_NOT_LOADED 61222
#define IDS_ZOX_NO_MDD 61224
#define IDS_SLOT 61225
#define IDS_SLOT_EMPTY 61226
#define IDS_JPORT_FILE_ERROR 61228
#define IDS_CHANNEL 61229
#define IDS_CHANNEL_EMPTY 61230
#define IDS_TITLE_SUPERVISOR 61231
#define IDS_MINI_ZOX_RESET 61232
#define IDS_TITLE_SUPER_SUPERVISOR 61233
#define IDS_NOT_SUPPORTED 61234

// The program's version text and date, shown in the title, the splash and the about box.
#define KRT32_VERSION_TEXT "3.Q.005"
#define KRT32_VERSION_DATE "2010-08-23"

// The maker's texts of the about box and the splash.
#define KRT32_MAKER_NAME "Quorva Messtechnik"
#define KRT32_MAKER_NOTICE "Board installation, configuration and diagnosis for Quorva boards."

// Icons: the program's, the tree's default, and the tree items' (image index + base).
#define IDI_TREE_DEFAULT 299
#define IDI_TREE_BASE 300
