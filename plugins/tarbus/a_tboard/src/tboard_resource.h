// Resource ids of a_tboard: its page templates, controls, pictures and icon.
#pragma once

// Page templates.
#define IDD_PROPPAGE_GENERAL_BOARD 8000
#define IDD_PROPPAGE_ORB2426_LED 8001  // also the ORB-1536's LED page
#define IDD_PROPPAGE_ORB243_LED 8002
#define IDD_PROPPAGE_ORB244_LED 8003
#define IDD_PROPPAGE_ORB238_LED 1006
#define IDD_PROPPAGE_ORB238_BLOCK 4003

// The sheet's icon.
#define IDI_TBOARD 8006

// The ORB-238's block diagram (650 x 462) and the board pictures of the General page.
#define IDB_ORB238_BLOCK 104
#define IDB_BOARD_ORB238 8100
#define IDB_BOARD_ORB240 8101
#define IDB_BOARD_ORB241 8102
#define IDB_BOARD_ORB242_3 8103
#define IDB_BOARD_ORB242_4 8104
#define IDB_BOARD_ORB242_6 8105
#define IDB_BOARD_ORB243 8106
#define IDB_BOARD_ORB244 8107
#define IDB_BOARD_KIT 8108
#define IDB_BOARD_ORB1536 8109

// The General page.
#define IDC_EDIT_TYPE 8003
#define IDC_EDIT_BOARD_ID 8002
#define IDC_EDIT_SLOT_LAYER 8009
#define IDC_EDIT_SERIAL 8008
#define IDC_EDIT_VERSION 8005
#define IDC_EDIT_STATE 7009
#define IDC_EDIT_DATE 7010
#define IDC_EDIT_CHIP_DESIGN 7007
#define IDC_EDIT_DESCRIPTION 7001
#define IDC_PICTURE 7102

// The LED pages: the one-LED toggle, the two-LED toggles (Link or LAN LED, Power LED) and
// the ORB-238's sixteen check boxes.
#define IDC_BUTTON_LED 8004
#define IDC_BUTTON_LINK_LED 8031
#define IDC_BUTTON_POWER_LED 8005
#define IDC_CHECK_LED_FIRST 8010
#define IDC_CHECK_LED_LAST 8025

// The block page's picture.
#define IDC_BLOCK_PICTURE 8030
