// Resource, control and string ids of A_V29, shared by its templates, its code and its
// tests.
#pragma once

namespace v29 {

// Dialogs and the module picture.
constexpr int IDD_V29_MAIN = 129;
constexpr int IDD_V29_OUTPUT = 131;
constexpr int IDD_V29_CONFIG = 134;
constexpr int IDB_V29_PICTURE = 137;

constexpr int kOutputs = 2;

// Main dialog.
constexpr int IDC_MAIN_CONFIGURATION = 1000;
constexpr int IDC_MAIN_OUTPUT = 1001;
constexpr int IDC_MAIN_EXIT = 1002;
constexpr int IDC_MAIN_RESET_MDD = 1003;
constexpr int IDC_MAIN_MODEL = 1004;
constexpr int IDC_MAIN_DESCRIPTION = 1005;
constexpr int IDC_MAIN_PICTURE = 1006;

// Configuration dialog (IDOK, IDCANCEL).
constexpr int IDC_CFG_RESET_INIT = 1010;
constexpr int IDC_CFG_B1 = 1011;
constexpr int IDC_CFG_B4 = 1012;
constexpr int IDC_CFG_B2_12 = 1014;
constexpr int IDC_CFG_B2_23 = 1015;
constexpr int IDC_CFG_B3_12 = 1016;
constexpr int IDC_CFG_B3_23 = 1017;
constexpr int IDC_CFG_LOAD = 1018;
constexpr int IDC_CFG_SAVE = 1019;
constexpr int IDC_CFG_TYPE = 1028;
constexpr int IDC_CFG_REVISION = 1029;
constexpr int kConfigValue[kOutputs] = {1038, 1045};
constexpr int kFormat[kOutputs] = {1090, 1091};  // both dialogs
constexpr int kSlider[kOutputs] = {1005, 1006};  // both dialogs

// Output dialog.
constexpr int kOutputValue[kOutputs] = {1001, 1002};
constexpr int IDC_OUT_EXIT = 1003;
constexpr int IDC_OUT_SET = 1008;  // hidden "Set AOUT"

// Strings.
enum : unsigned {
  IDS_FILE_NOT_OPENED = 1,
  IDS_FILE_ERROR = 2,
  IDS_NOT_CONFIG_FILE = 3,
  IDS_SLOT_WORD = 4,
  IDS_CONFIG_TITLE = 5,
  IDS_TRANSFER = 6,
  IDS_ASSISTANT = 7,
  IDS_OUTPUT_TITLE = 8,
  IDS_ERROR_TITLE = 9,
  IDS_NOT_INSTALLED = 10,
  IDS_DESCRIPTION = 11,
  IDS_JUMPER_HINT = 12,
  IDS_ANOTHER_PROGRAM = 13,
  IDS_MODEL = 20,
  IDS_OPEN_CHANNELS = 57345,
  IDS_CLOSE_WINDOWS = 57346,
};

}  // namespace v29
