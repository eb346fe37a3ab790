// Resource, control and string ids of A_V09, shared by its templates, its code and its
// tests.
#pragma once

namespace v09 {

// Dialogs and the module picture.
constexpr int IDD_V09_MAIN = 129;
constexpr int IDB_V09_PICTURE = 130;
constexpr int IDD_V09_OUTPUT = 131;
constexpr int IDD_V09_CONFIG = 132;
// The calibration's pages, steps 1 to 7.
constexpr int IDD_CAL_START = 133;
constexpr int IDD_CAL_SELECT = 134;
constexpr int IDD_CAL_REFERENCE1 = 135;
constexpr int IDD_CAL_TRUE1 = 136;
constexpr int IDD_CAL_REFERENCE2 = 137;
constexpr int IDD_CAL_TRUE2 = 138;
constexpr int IDD_CAL_RESULT = 139;

constexpr int kOutputs = 4;

// Main dialog (Exit is IDOK).
constexpr int IDC_MAIN_CONFIGURATION = 1000;
constexpr int IDC_MAIN_OUTPUT = 1001;
constexpr int IDC_MAIN_RESET_MDD = 1002;
constexpr int IDC_MAIN_PICTURE = 1003;
constexpr int IDC_MAIN_MODEL = 1055;
constexpr int IDC_MAIN_DESCRIPTION = 1056;

// Configuration dialog (IDOK, IDCANCEL).
constexpr int IDC_CFG_LOAD = 1002;
constexpr int IDC_CFG_SAVE = 1003;
constexpr int IDC_CFG_RESET_INIT = 1004;
// The hidden component controls: the DC/DC converter's, then five per output.
constexpr int IDC_CFG_DCDC = 1005;
constexpr int IDC_CFG_DCDC_B5 = 1006;
constexpr int IDC_CFG_DCDC_B6 = 1007;
constexpr int IDC_CFG_COMPONENTS = 1008;  // + 5 n: DA converter, amplifier, jumper, resistors, jumper pair
constexpr int ComponentId(int output, int k) { return IDC_CFG_COMPONENTS + 5 * output + k; }
enum Component { kDaConverter = 0, kAmplifier = 1, kJumper = 2, kResistors = 3, kJumperPair = 4 };
constexpr int IDC_CFG_TYPE = 1028;
constexpr int IDC_CFG_REVISION = 1029;
constexpr int IDC_CFG_SUPPLY = 1030;  // + 0 to 3: jumpers B5, B6, B15, B16
constexpr int IDC_CFG_RANGE = 1034;   // + n: the range list of AOUT-n
constexpr int IDC_CFG_VERSION = 1040;
constexpr int IDC_CFG_DOUT = 1042;
constexpr int IDC_CFG_CALIBRATION = 1060;
constexpr int kConfigValue[kOutputs] = {1038, 1045, 1048, 1051};
constexpr int kFormat[kOutputs] = {1039, 1046, 1049, 1052};  // both dialogs
constexpr int kSlider[kOutputs] = {1041, 1047, 1050, 1053};  // both dialogs

// Output dialog.
constexpr int IDC_OUT_DOUT = 1007;
constexpr int IDC_OUT_SET = 1051;  // hidden "Set AOUT"
constexpr int IDC_OUT_EXIT = 1054;
constexpr int kOutputValue[kOutputs] = {1043, 1044, 1045, 1048};
constexpr int kOutputGroup[kOutputs] = {-1, -1, 1057, 1058};  // AOUT-0 and AOUT-1's boxes have none

// Calibration pages.
constexpr int IDC_CAL_INSTRUCTION = 1050;
constexpr int IDC_CAL_OUTPUT = 1007;
constexpr int IDC_CAL_PROMPT = 1055;
constexpr int IDC_CAL_RANGE_TEXT = 1061;
constexpr int IDC_CAL_REFERENCE1 = 1056;
constexpr int IDC_CAL_TRUE1 = 1009;
constexpr int IDC_CAL_REFERENCE2 = 1057;
constexpr int IDC_CAL_TRUE2 = 1011;
constexpr int IDC_CAL_RESULT = 1055;
constexpr int IDC_CAL_FACTORS = 1058;

// Strings.
enum : unsigned {
  IDS_ACCEPT = 1,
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
  IDS_HINT_RANGE = 12,   // + n: AOUT-n's jumpers
  IDS_HINT_SUPPLY = 16,  // + 0 to 3: B5, B6, B15, B16
  IDS_MODEL = 20,
  IDS_CAL_INSTRUCTION = 21,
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

}  // namespace v09
