// Resource, control and string ids of A_V47, shared by its templates, its code and its
// tests.
#pragma once

namespace v47 {

// Dialogs and the module picture.
constexpr int IDD_COUNTER_CONFIG = 131;
constexpr int IDD_V47_MAIN = 132;
constexpr int IDB_V47_PICTURE = 134;
constexpr int IDD_PAGE_COUNTER = 138;
constexpr int IDD_PAGE_INT = 139;
constexpr int IDD_PAGE_DIN_DOUT_LED = 140;
constexpr int IDD_V47_CONFIG = 142;

// Main dialog: "E&xit" 1, "C&onfiguration" 2, "In&put / Output / Counter" 3, "Reset &MDD" 4.
constexpr int IDC_MAIN_EXIT = 1;
constexpr int IDC_MAIN_CONFIGURATION = 2;
constexpr int IDC_MAIN_INOUT = 3;
constexpr int IDC_MAIN_RESET_MDD = 4;
constexpr int IDC_MAIN_MODEL = 1088;
constexpr int IDC_MAIN_DESCRIPTION = 1089;
constexpr int IDC_MAIN_PICTURE = 1091;

// EEPROM configuration dialog (IDOK, IDCANCEL).
constexpr int IDC_CFG_LOAD = 1119;
constexpr int IDC_CFG_SAVE = 1120;
constexpr int IDC_CFG_RESET_INIT = 1123;
constexpr int IDC_CFG_TYPE = 1124;
constexpr int IDC_CFG_REVISION = 1125;

// Counter configuration dialog (IDOK, IDCANCEL).
constexpr int IDC_CC_READ_MODE = 1121;
constexpr int IDC_CC_AUTOSTART = 1042;
constexpr int IDC_CC_AUTOFREEZE = 1052;
constexpr int IDC_CC_CONTINUE = 1043;
constexpr int IDC_CC_EXTERN = 1044;
constexpr int IDC_CC_OVERRIDE = 1051;
constexpr int IDC_CC_EDGE_LABEL = 1072, IDC_CC_EDGE = 1070;
constexpr int IDC_CC_AUTOLOAD_LABEL = 1073, IDC_CC_AUTOLOAD = 1071;
constexpr int IDC_CC_INPUT_LABEL = 1055, IDC_CC_INPUT = 1054;
constexpr int IDC_CC_OUTPUT_LABEL = 1057, IDC_CC_OUTPUT = 1056;
constexpr int IDC_CC_START_LABEL = 1037, IDC_CC_START = 1028;
constexpr int IDC_CC_STOP_LABEL = 1038, IDC_CC_STOP = 1029;
constexpr int IDC_CC_LOAD_LABEL = 1039, IDC_CC_LOAD = 1030;
constexpr int IDC_CC_FREEZE_LABEL = 1040, IDC_CC_FREEZE = 1031;
constexpr int IDC_CC_RESET_LABEL = 1041, IDC_CC_RESET = 1032;
constexpr int IDC_CC_TIME_LABEL = 1075, IDC_CC_TIME = 1036;
// The interrupt check boxes by bit of `interrupts` (bit 0 "Underflow counter 0" ...).
constexpr int kInterruptBoxes[10] = {1059, 1060, 1061, 1062, 1063, 1064, 1065, 1068, 1067, 1066};

// Counter page: the controls of counter k's column.
struct CounterColumn {
  int group, modeGroup, mode, configuration, commandGroup;
  int reset, stop, start, freeze, load;
  int loadLabel, loadEdit, readGroup, autoRead, read, valueLabel, value, statusLabel, status;
};
constexpr CounterColumn kColumns[3] = {
    {-1, -1, 1002, 1025, -1, 1033, 1030, 1029, 1032, 1031, -1, 1035, -1, 1013, 1003, -1, 1001, -1, 1034},
    {1016, 1076, 1000, 1026, 1078, 1042, 1039, 1038, 1041, 1040, 1084, 1043, 1092, 1014, 1005, 1080, 1006, 1082, 1036},
    {1017, 1077, 1004, 1027, 1079, 1048, 1045, 1044, 1047, 1046, 1085, 1049, 1093, 1015, 1007, 1081, 1012, 1083, 1037},
};
constexpr int IDC_CASCADE_LABEL = 1086;
constexpr int IDC_CASCADE = 1010;

// Interrupt page: INT-n's mask box, DIN-n's edge box, the interrupt-line list.
constexpr int IDC_INT_MASK0 = 1133;  // to 1148
constexpr int IDC_INT_EDGE0 = 1117;  // to 1128
constexpr int IDC_INT_IRQ_LINE = 1090;

// DIN/DOUT/LED page.
constexpr int IDC_DIN0 = 1097;   // to 1108
constexpr int IDC_DOUT0 = 1109;  // to 1112
constexpr int IDC_LED0 = 1094, IDC_LED1 = 1095;
constexpr int IDC_DOUT_USED0 = 1113;  // to 1115
constexpr int IDC_DIO_AUTO = 1118;
constexpr int IDC_DIO_READ = 1096;

// The sheet's added button.
constexpr int IDC_SHEET_EXIT = 1087;

// Timers of the pages.
constexpr unsigned kCounterTimer = 100, kDioTimer = 200;
constexpr unsigned kPollMs = 100;

// Strings.
enum : unsigned {
  IDS_SLOT_WORD = 1, IDS_ERROR_TITLE, IDS_NOT_INSTALLED, IDS_ANOTHER_PROGRAM, IDS_V47_ASSISTANT,
  IDS_V51_ASSISTANT = 7, IDS_V47_DESCRIPTION, IDS_V51_DESCRIPTION, IDS_OPEN_CHANNELS, IDS_CLOSE_WINDOWS,
  IDS_V47_COUNTER = 13, IDS_V51_COUNTER = 15, IDS_CONFIG_FROM, IDS_TRANSFER, IDS_FILE_NOT_OPENED, IDS_FILE_ERROR,
  IDS_NOT_CONFIG_FILE,
};

}  // namespace v47
