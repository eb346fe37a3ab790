// Resource, control and string ids of A_V03, shared by its templates, its code and its
// tests.
#pragma once

namespace v03 {

// Dialogs and the module picture.
constexpr int IDD_V03_MAIN = 130;
constexpr int IDB_V03_PICTURE = 132;
constexpr int IDD_V03_INOUT = 133;
constexpr int IDD_V03_CONFIG = 134;

// Main dialog (Exit is IDOK).
constexpr int IDC_MAIN_CONFIGURATION = 1000;
constexpr int IDC_MAIN_INOUT = 1001;
constexpr int IDC_MAIN_PICTURE = 1007;
constexpr int IDC_MAIN_MODEL = 1073;
constexpr int IDC_MAIN_DESCRIPTION = 1074;
constexpr int IDC_MAIN_RESET_MDD = 1075;

// Configuration dialog (IDOK, IDCANCEL).
constexpr int IDC_CFG_SAVE = 1002;
constexpr int IDC_CFG_LOAD = 1003;
constexpr int IDC_CFG_TRIGGER = 1047;
constexpr int IDC_CFG_GROUP0 = 1072;  // to 1076: "DIO-0 - DIO-7" ... "DIO-32 - DIO-39"
constexpr int IDC_CFG_INT0 = 1078;    // to 1081: "Connect INT-0 with IRQ-A" ... INT-3
constexpr int IDC_CFG_FIRST_BIT = 1083;  // the levels after reset: 1083 to 1122
constexpr int IDC_CFG_LAST_BIT = 1122;
constexpr int IDC_CFG_RESET_INIT = 1123;
constexpr int IDC_CFG_TYPE = 1124;
constexpr int IDC_CFG_REVISION = 1125;

// The bit button of DIO-n in the configuration dialog: DIO-8 sits between DIO-1 and DIO-2.
constexpr int ConfigBitId(int n) { return n == 0 ? 1083 : n == 1 ? 1084 : n == 8 ? 1085 : n < 8 ? 1084 + n : 1083 + n; }

// Input/output dialog (Exit is IDOK).
constexpr int IDC_IO_FIRST_OUT = 1000;  // the output bit buttons: 1000 to 1039
constexpr int IDC_IO_LAST_OUT = 1039;
constexpr int IDC_IO_AUTO = 1040;
constexpr int IDC_IO_SOFT_TRIGGER = 1041;
constexpr int IDC_IO_READ = 1042;
constexpr int IDC_IO_READ_MODE = 1044;
constexpr int IDC_IO_GROUP0 = 1071;  // then 1111 to 1114 for groups 1 to 4
constexpr int IDC_IO_INT0 = 1072;    // then 1095 to 1097 for INT-1 to INT-3
constexpr int IDC_IO_TRIGGER = 1074;

// The output bit button of DIO-n: DIO-2 is 1039, DIO-n 999 + n from DIO-3 on.
constexpr int OutputBitId(int n) { return n < 2 ? 1000 + n : n == 2 ? 1039 : 999 + n; }
// The input indicator of DIO-n.
constexpr int InputId(int n) { return n < 24 ? 1047 + n : 1055 + n; }
constexpr int IoGroupId(int g) { return g == 0 ? IDC_IO_GROUP0 : 1110 + g; }
constexpr int IoIntId(int k) { return k == 0 ? IDC_IO_INT0 : 1094 + k; }

// Strings.
enum : unsigned {
  IDS_TRANSFER = 1, IDS_FILE_NOT_OPENED, IDS_FILE_ERROR, IDS_NOT_CONFIG_FILE, IDS_SLOT_WORD,
  IDS_ASSISTANT = 7, IDS_CONFIG_TITLE, IDS_IO_TITLE, IDS_OUTPUTS_ENABLED, IDS_OUTPUTS_DISABLED, IDS_NOT_INSTALLED,
  IDS_ERROR_TITLE, IDS_DESCRIPTION, IDS_ANOTHER_PROGRAM, IDS_CLOSE_WINDOWS, IDS_OPEN_CHANNELS,
  IDS_MODEL = 18,
};

}  // namespace v03
