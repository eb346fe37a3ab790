// Resource, control and string ids of A_V24, shared by its templates, its code and its
// tests.
#pragma once

namespace v24 {

// Dialogs and the module picture.
constexpr int IDD_V24_MAIN = 129;
constexpr int IDD_V24_INPUT = 130;
constexpr int IDD_V24_CONFIG = 131;
constexpr int IDB_V24_PICTURE = 132;
// Asks whether the inputs or the output are to be calibrated, before either wizard starts.
constexpr int IDD_CALIB_SELECT = 148;
// The input calibration's pages, steps 1 to 5, and the output calibration's, steps 1 to 6.
constexpr int IDD_IN_START = 142;
constexpr int IDD_IN_SELECT = 143;
// These ids do not follow the steps: step 3 is 146, step 4 is 144 and step 5 is 145.
constexpr int IDD_IN_REFERENCE1 = 146;
constexpr int IDD_IN_REFERENCE2 = 144;
constexpr int IDD_IN_RESULT = 145;
constexpr int IDD_OUT_START = 149;
constexpr int IDD_OUT_REFERENCE1 = 150;
constexpr int IDD_OUT_TRUE1 = 151;
constexpr int IDD_OUT_REFERENCE2 = 152;
constexpr int IDD_OUT_TRUE2 = 153;
constexpr int IDD_OUT_RESULT = 154;

// Must equal kChannels: the dialog indexes the module's ainFormat up to this count, and its buffer
// of this many shorts receives a block of 16 bytes.
constexpr int kInputs = 8;

// Main dialog (Exit is IDOK).
constexpr int IDC_MAIN_CONFIGURATION = 1000;
// Control ids need to differ only within one dialog. 1001 is also IDC_CFG_RESET_INIT, and 1002
// serves the main, the configuration and the input dialog.
constexpr int IDC_MAIN_INPUT = 1001;
constexpr int IDC_MAIN_RESET_MDD = 1002;
constexpr int IDC_MAIN_PICTURE = 1036;
constexpr int IDC_MAIN_MODEL = 1037;
constexpr int IDC_MAIN_DESCRIPTION = 1038;

// Configuration dialog (IDOK, IDCANCEL).
constexpr int IDC_CFG_RESET_INIT = 1001;
constexpr int IDC_CFG_TYPE = 1002;
constexpr int IDC_CFG_REVISION = 1003;
constexpr int IDC_CFG_LOAD = 1011;
constexpr int IDC_CFG_SAVE = 1012;
constexpr int IDC_CFG_MODE = 1013;
constexpr int IDC_CFG_INTERRUPT = 1014;
constexpr int IDC_CFG_VALUE = 1015;
constexpr int IDC_CFG_FORMAT = 1016;
constexpr int IDC_CFG_SLIDER = 1020;
constexpr int IDC_CFG_CALIBRATION = 1045;

// Input dialog (Exit is IDOK).
constexpr int IDC_IN_MODE = 1013;
constexpr int IDC_IN_INTERRUPT = 1032;
constexpr int IDC_IN_CORRECTION = 1062;
// Indexed by input. The ids are not consecutive, AIN-0 having 1002 and AIN-1 1021, so they cannot
// be computed from the first.
constexpr int kInputValue[kInputs] = {1002, 1021, 1022, 1023, 1024, 1025, 1026, 1027};
// Indexed by input as well; the input dialog searches this list to find which input a format
// change belongs to.
constexpr int kInputFormat[kInputs] = {1081, 1082, 1083, 1084, 1085, 1086, 1087, 1088};
constexpr int IDC_IN_AUTO = 1033;
constexpr int IDC_IN_READ = 1030;
constexpr int IDC_IN_TRIGGER = 1029;
constexpr int IDC_IN_AOUT_VALUE = 1028;
constexpr int IDC_IN_AOUT_FORMAT = 1090;
constexpr int IDC_IN_AOUT_SLIDER = 1005;
constexpr int IDC_IN_SET = 1008;  // hidden "Set AOUT"

// Calibration selection and pages.
constexpr int IDC_SEL_AIN = 1060;
constexpr int IDC_SEL_AOUT = 1061;
constexpr int IDC_CAL_INSTRUCTION = 1050;
constexpr int IDC_CAL_INPUT = 1054;
constexpr int IDC_CAL_PROMPT = 1055;
constexpr int IDC_CAL_REFERENCE1 = 1056;
constexpr int IDC_CAL_REFERENCE2 = 1057;
constexpr int IDC_CAL_TRUE1 = 1009;
constexpr int IDC_CAL_TRUE2 = 1011;
constexpr int IDC_CAL_UNIT = 1059;
// Shares 1055 with IDC_CAL_PROMPT, which works because the prompts and the result are on different
// pages.
constexpr int IDC_CAL_RESULT = 1055;
constexpr int IDC_CAL_FACTORS = 1058;

// Strings.
enum : unsigned {
  IDS_TRANSFER = 1,
  IDS_FILE_NOT_OPENED = 2,
  IDS_FILE_ERROR = 3,
  IDS_NOT_CONFIG_FILE = 4,
  IDS_SLOT_WORD = 5,
  IDS_ASSISTANT = 6,
  IDS_CONFIG_TITLE = 7,
  IDS_INPUT_TITLE = 8,
  IDS_ERROR_TITLE = 9,
  IDS_NOT_INSTALLED = 10,
  IDS_DESCRIPTION = 11,
  IDS_CALIB_TITLE = 12,
  IDS_MODEL = 20,
  IDS_IN_INSTRUCTION = 21,
  // The prompt adds "AIN-3." or the like straight after this string and the next, so both must
  // bring their own trailing space.
  IDS_IN_FIRST = 22,
  IDS_IN_SECOND = 23,
  IDS_OUT_INSTRUCTION = 24,
  IDS_OUT_REFERENCE1 = 25,
  IDS_OUT_TRUE1 = 26,
  IDS_OUT_REFERENCE2 = 27,
  IDS_OUT_TRUE2 = 28,
  // This string and the next serve the result pages of both calibrations.
  IDS_CAL_SUCCESS = 29,
  IDS_CAL_ERROR = 30,
  IDS_ANOTHER_PROGRAM = 31,
  IDS_CLOSE_WINDOWS = 32,
  IDS_OPEN_CHANNELS = 33,
};

// The selection's results.
constexpr int kSelectAin = 0, kSelectAout = 1;

}  // namespace v24
