// Resource, control and string ids of A_V08, shared by its templates, its code and its
// tests.
#pragma once

namespace v08 {

// Dialogs and the module picture.
constexpr int IDD_V08_MAIN = 129;
constexpr int IDD_V08_OUTPUT = 130;
constexpr int IDB_V08_PICTURE = 135;
constexpr int IDD_V08_CONFIG = 136;
// The calibration's pages, steps 1 to 7.
constexpr int IDD_CAL_START = 145;
// The page ids do not ascend in step order, so a page cannot be found by adding to the first one.
constexpr int IDD_CAL_SELECT = 138;
constexpr int IDD_CAL_REFERENCE1 = 139;
constexpr int IDD_CAL_TRUE1 = 140;
constexpr int IDD_CAL_REFERENCE2 = 141;
constexpr int IDD_CAL_TRUE2 = 143;
constexpr int IDD_CAL_RESULT = 144;

// Must equal kChannels in v08_image.h: the dialogs index the module's arrays with n < kOutputs.
constexpr int kOutputs = 2;

// Main dialog.
constexpr int IDC_MAIN_CONFIGURATION = 1000;
constexpr int IDC_MAIN_OUTPUT = 1001;
constexpr int IDC_MAIN_RESET_MDD = 1002;
// 1003 to 1005 occur again in the configuration dialog. Control ids need to be unique only within
// one dialog.
constexpr int IDC_MAIN_PICTURE = 1003;
constexpr int IDC_MAIN_DESCRIPTION = 1004;
constexpr int IDC_MAIN_MODEL = 1005;
constexpr int IDC_MAIN_EXIT = 1054;

// Configuration dialog (IDOK, IDCANCEL).
constexpr int IDC_CFG_LOAD = 1003;
constexpr int IDC_CFG_RESET_INIT = 1004;
constexpr int IDC_CFG_SAVE = 1005;
constexpr int IDC_CFG_CALIBRATION = 1006;
constexpr int IDC_CFG_TYPE = 1028;
constexpr int IDC_CFG_REVISION = 1029;
// In these arrays the index is the output number. The distance between the two ids differs from
// array to array, so take them from here instead of computing them.
constexpr int kRangeList[kOutputs] = {1034, 1035};
constexpr int kConfigValue[kOutputs] = {1038, 1045};
constexpr int kFormat[kOutputs] = {1039, 1046};  // both dialogs
// The same numbers as the main dialog's first two buttons, in another window.
constexpr int kConfigSlider[kOutputs] = {1000, 1001};

// Output dialog.
constexpr int kOutputValue[kOutputs] = {1043, 1044};
constexpr int kOutputSlider[kOutputs] = {1041, 1047};
constexpr int IDC_OUT_SET = 1051;  // hidden "Set AOUT"
constexpr int IDC_OUT_EXIT = 1054;

// Calibration pages.
constexpr int IDC_CAL_INSTRUCTION = 1015;
constexpr int IDC_CAL_OUTPUT = 1007;
constexpr int IDC_CAL_PROMPT = 1012;
constexpr int IDC_CAL_UNIT = 1013;
constexpr int IDC_CAL_REFERENCE1 = 1008;
constexpr int IDC_CAL_TRUE1 = 1009;
constexpr int IDC_CAL_REFERENCE2 = 1010;
constexpr int IDC_CAL_TRUE2 = 1011;
// Equal to IDC_CAL_PROMPT; the result page has no prompt, so the two never meet on one page.
constexpr int IDC_CAL_RESULT = 1012;
constexpr int IDC_CAL_FACTORS = 1014;

// Strings.
enum : unsigned {
  IDS_TRANSFER = 1,
  IDS_FILE_NOT_OPENED = 2,
  IDS_FILE_ERROR = 3,
  IDS_NOT_CONFIG_FILE = 4,
  IDS_SLOT_WORD = 5,
  IDS_ASSISTANT = 6,
  IDS_CONFIG_TITLE = 7,
  IDS_OUTPUT_TITLE = 8,
  IDS_ERROR_TITLE = 9,
  IDS_NOT_INSTALLED = 10,
  IDS_DESCRIPTION = 11,
  IDS_JUMPER_HINT = 12,
  IDS_MODEL = 20,
  IDS_CAL_INSTRUCTION = 21,
  // Both references come before both true values here, unlike the page order, so kWizard lists the
  // four by name.
  IDS_CAL_REFERENCE1 = 22,
  IDS_CAL_REFERENCE2 = 23,
  IDS_CAL_TRUE1 = 24,
  IDS_CAL_TRUE2 = 25,
  IDS_CAL_SUCCESS = 26,
  IDS_CAL_ERROR = 27,
  IDS_ANOTHER_PROGRAM = 28,
  IDS_CLOSE_WINDOWS = 29,
  IDS_OPEN_CHANNELS = 30,
};

}  // namespace v08
