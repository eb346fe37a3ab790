// Resource, control and string ids of A_V13, shared by its templates, its code and its
// tests.
#pragma once

namespace v13 {

// Dialogs and the module picture.
constexpr int IDD_V13_MAIN = 129;
constexpr int IDD_V13_OUTPUT = 130;
constexpr int IDD_V13_CONFIG = 131;
constexpr int IDB_V13_PICTURE = 132;

// Main dialog (Exit is IDOK).
constexpr int IDC_MAIN_CONFIGURATION = 1000;
constexpr int IDC_MAIN_OUTPUT = 1001;
constexpr int IDC_MAIN_MODEL = 1023;
constexpr int IDC_MAIN_DESCRIPTION = 1024;
constexpr int IDC_MAIN_RESET_MDD = 1025;
constexpr int IDC_MAIN_PICTURE = 1026;

// Configuration dialog (IDOK, IDCANCEL).
constexpr int IDC_CFG_MODE = 1002;
constexpr int IDC_CFG_SAVE = 1011;
constexpr int IDC_CFG_LOAD = 1012;
constexpr int IDC_CFG_RESET_INIT = 1123;
constexpr int IDC_CFG_TYPE = 1124;
constexpr int IDC_CFG_REVISION = 1125;
// The bit button of DOUT-n's level after reset: DOUT-0 1013, DOUT-1 to DOUT-7 1016 to 1022.
constexpr int ConfigBitId(int n) { return n == 0 ? 1013 : 1015 + n; }

// Output dialog (Exit is IDOK).
constexpr int IDC_OUT_FIRST = 1014;  // DOUT-n = 1014 + n
constexpr int IDC_OUT_LAST = 1021;
constexpr int IDC_OUT_MODE = 1022;

// Strings.
enum : unsigned {
  IDS_FILE_NOT_OPENED = 1, IDS_FILE_ERROR, IDS_NOT_CONFIG_FILE, IDS_TRANSFER, IDS_SLOT_WORD, IDS_ASSISTANT,
  IDS_CONFIG_TITLE, IDS_OUTPUT_TITLE, IDS_ERROR_TITLE, IDS_DESCRIPTION, IDS_NOT_INSTALLED, IDS_ANOTHER_PROGRAM,
  IDS_MODEL,
  IDS_OPEN_CHANNELS = 57345, IDS_CLOSE_WINDOWS = 57346,
};

}  // namespace v13
