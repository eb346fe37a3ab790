// Resource, control and string ids of A_V07, shared by its templates, its code and its
// tests.
#pragma once

namespace v07 {

// Dialogs and the module picture.
constexpr int IDD_V07_MAIN = 129;
constexpr int IDB_V07_PICTURE = 131;
constexpr int IDD_V07_OUTPUT = 132;
constexpr int IDD_V07_CONFIG = 133;

// Main dialog (Exit is IDOK).
constexpr int IDC_MAIN_CONFIGURATION = 1000;
constexpr int IDC_MAIN_OUTPUT = 1001;
constexpr int IDC_MAIN_RESET_MDD = 1002;
constexpr int IDC_MAIN_PICTURE = 1037;
constexpr int IDC_MAIN_MODEL = 1038;
constexpr int IDC_MAIN_DESCRIPTION = 1039;

// Configuration dialog (IDOK, IDCANCEL).
constexpr int IDC_CFG_RESET_INIT = 1001;
constexpr int IDC_CFG_TYPE = 1002;
constexpr int IDC_CFG_REVISION = 1003;
constexpr int IDC_CFG_ENABLE = 1008;  // "Enable DOUT after reset"
constexpr int IDC_CFG_SAVE = 1012;
constexpr int IDC_CFG_LOAD = 1013;
constexpr int IDC_CFG_TLP521 = 1032;
constexpr int IDC_CFG_TLP627 = 1034;
// The bit button of DOUT-k's level after reset: DOUT-0 1011, DOUT-1 to DOUT-15 1014 to 1028.
constexpr int ConfigBitId(int k) { return k == 0 ? 1011 : 1013 + k; }

// Output dialog (Exit is IDOK).
constexpr int IDC_OUT_FIRST = 1007;  // DOUT-0 to DOUT-15: 1007 to 1022
constexpr int IDC_OUT_LAST = 1022;
constexpr int IDC_OUT_ENABLE = 1036;  // "Enable DOUT"

// Strings.
enum : unsigned {
  IDS_TRANSFER = 1, IDS_TLP521, IDS_TLP627, IDS_FILE_NOT_OPENED, IDS_FILE_ERROR, IDS_NOT_CONFIG_FILE, IDS_SLOT_WORD,
  IDS_ASSISTANT, IDS_CONFIG_TITLE, IDS_OUTPUT_TITLE, IDS_ERROR_TITLE, IDS_DESCRIPTION, IDS_NOT_INSTALLED,
  IDS_ANOTHER_PROGRAM, IDS_CLOSE_WINDOWS, IDS_MODEL,
  IDS_OPEN_CHANNELS = 57345,
};

}  // namespace v07
