// Resource ids of a_tmodule. Plug-ins find these resources through their own module
// state's chain once they have called Inita_tmodule.
#pragma once

// The General page ("Info").
#define IDD_PROPPAGE_GENERAL 7201
#define IDC_EDIT_DESCRIPTION 7001
#define IDC_EDIT_TYPE 7002
#define IDC_EDIT_SLOT_LAYER 7004
#define IDC_EDIT_VERSION 7005
#define IDC_EDIT_BOARD_ID 7006
#define IDC_EDIT_CHIP_DESIGN 7007
#define IDC_EDIT_SERIAL 7008
#define IDC_EDIT_STATE 7009
#define IDC_EDIT_DATE 7010
#define IDC_EDIT_POWER_3V3 7011
#define IDC_EDIT_POWER_12V 7012
#define IDC_EDIT_POWER_M12V 7013
#define IDC_PICTURE 7102
#define IDC_LABEL_POWER_3V3 7120
#define IDC_LABEL_POWER_12V 7121
#define IDC_LABEL_POWER_M12V 7122
#define IDC_UNIT_POWER_3V3 7123
#define IDC_UNIT_POWER_12V 7124
#define IDC_UNIT_POWER_M12V 7125
#define IDC_GROUP_POWER 7126
