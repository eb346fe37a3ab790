// Resource, control and string ids of A_V49, shared by its templates, its code and its tests.
#pragma once

namespace v49 {

// Dialogs.
constexpr int IDD_MAIN = 129;
constexpr int IDD_TEST = 130;
constexpr int IDD_OBJECT = 132;
constexpr int IDD_CONFIG = 137;

// Bitmaps and icons.
constexpr int IDB_MODULE = 144;  // the V-49
constexpr int IDB_LINK = 145;    // the J-F03 link
constexpr int IDI_ACTIVE = 131;
constexpr int IDI_INACTIVE = 134;
constexpr int IDI_ERROR_LINE = 135;
constexpr int IDI_RECEIVED = 136;

// Main dialog.
constexpr int IDC_TEST = 1000;
constexpr int IDC_CONFIGURATION = 1030;
constexpr int IDC_MODEL = 1031;
constexpr int IDC_DESCRIPTION = 1032;
constexpr int IDC_PICTURE = 1059;

// Test dialog.
constexpr int IDC_OBJECTS = 1001;
constexpr int IDC_NEW = 1002;
constexpr int IDC_SEND = 1003;
constexpr int IDC_DELETE_ALL = 1018;
constexpr int IDC_DELETE = 1019;
constexpr int IDC_LOG = 1020;
constexpr int IDC_DELETE_MESSAGES = 1021;
constexpr int IDC_SET_DATA = 1026;
constexpr int IDC_SAVE = 1029;
constexpr int IDC_LOAD = 1030;
constexpr int IDC_RECEIVE_ALL = 1036;

// Outputs, in the test and the configuration dialog.
constexpr int IDC_OUTPUT0 = 1024;
constexpr int IDC_OUTPUT1 = 1025;
constexpr int IDC_OUTPUT1_LABEL = 1054;
constexpr int IDC_OUTPUT0_LABEL = 1055;
constexpr int IDC_OUTPUT_GROUP = 1057;

// Message-object dialog.
constexpr int IDC_OBJECT_ID = 1003;
constexpr int IDC_SEND_RADIO = 1005;
constexpr int IDC_RECEIVE_RADIO = 1006;
constexpr int IDC_NAME = 1009;
constexpr int IDC_DATA_COUNT = 1010;
constexpr int IDC_DATA = 1011;
constexpr int IDC_EXCLUSIVE = 1012;
constexpr int IDC_ACTIVE = 1021;
constexpr int IDC_PASSIVE = 1022;
constexpr int IDC_ACTIVE_PASSIVE = 1023;
constexpr int IDC_TASK_NUMBER = 1037;
constexpr int IDC_FUNCTION_NUMBER = 1038;

// Configuration dialog.
constexpr int IDC_CFG_SAVE = 1029;
constexpr int IDC_CFG_LOAD = 1030;
constexpr int IDC_TYPE = 1033;
constexpr int IDC_REVISION = 1034;
constexpr int IDC_INIT_AFTER_RESET = 1035;
constexpr int IDC_STANDARD_RATES = 1038;
constexpr int IDC_TQ = 1039;
constexpr int IDC_TSEG1 = 1040;
constexpr int IDC_TSEG2 = 1041;
constexpr int IDC_TSJW = 1042;
constexpr int IDC_SAMPLES = 1043;
constexpr int IDC_BIT_RATE = 1046;
constexpr int IDC_TERMINATION = 1047;
constexpr int IDC_ID_FORMAT = 1050;
constexpr int IDC_QUARTZ = 1056;

// Strings.
constexpr unsigned IDS_SLOT_WORD = 1;
constexpr unsigned IDS_FILE_NOT_OPENED = 2;
constexpr unsigned IDS_FILE_ERROR = 3;
constexpr unsigned IDS_NOT_CONFIG_FILE = 4;
constexpr unsigned IDS_TRANSFER_QUESTION = 5;
constexpr unsigned IDS_ASSISTANT = 6;
constexpr unsigned IDS_CONFIG_FROM = 7;
constexpr unsigned IDS_ERROR_TITLE = 9;
constexpr unsigned IDS_DESCRIPTION = 10;
constexpr unsigned IDS_NOT_INSTALLED = 11;
constexpr unsigned IDS_ANOTHER_PROGRAM = 12;
constexpr unsigned IDS_LINK_ASSISTANT = 57345;

// The service-request message to the test dialog: wParam the request's low 16 bits,
// lParam the slot.
constexpr unsigned WM_CAN_REQUEST = 0x0400 + 5;

}  // namespace v49
