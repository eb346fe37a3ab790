// Resource ids of A_V39: its templates, controls and strings.
#pragma once

#include "qvx_module/module_ids.h"

namespace v39 {

// Templates (the main dialog, 129, is the framework's).
constexpr int IDD_INPUT = 130;
constexpr int IDD_CONFIG = 132;
constexpr int IDD_CALIB_SELECT = 139;     // step 2
constexpr int IDD_CALIB_REFERENCE1 = 140;  // step 3
constexpr int IDD_CALIB_REFERENCE2 = 141;  // step 4
constexpr int IDD_CALIB_RESULT = 143;      // step 5
constexpr int IDD_CALIB_START = 144;       // step 1

constexpr int kInputs = 16;
constexpr int kRanges = 16;

// Input dialog: one row per input n.
constexpr int IDC_IN_LABEL = qvxmod::kFirstModuleControl;        // + n: "AIN-n:"
constexpr int IDC_IN_VALUE = IDC_IN_LABEL + kInputs;             // + n: the value
constexpr int IDC_IN_MODE = IDC_IN_VALUE + kInputs;              // + n: "Dec", "Hex", unit
constexpr int IDC_IN_RANGE = IDC_IN_MODE + kInputs;              // + n: the range box
constexpr int IDC_IN_DIFFERENTIAL = IDC_IN_RANGE + kInputs;      // + n (0 to 7): "Differential"

// Configuration dialog.
constexpr int IDC_CFG_SETTLE = 1200;      // + range index: settle time edits
constexpr int IDC_CFG_ADC = 1220;         // "A/D converter:"
constexpr int IDC_CFG_AD526 = 1221;       // "AD526:"
constexpr int IDC_CFG_LINK_A = 1222;      // group A's multiplexer and Y-Port
constexpr int IDC_CFG_LINK_B = 1223;      // group B's
constexpr int IDC_CFG_AMPLIFICATION = 1224;

// Calibration pages.
constexpr int IDC_CAL_TEXT = 1300;        // instruction, request or result text
constexpr int IDC_CAL_RANGE = 1301;       // step 2: "Range:"
constexpr int IDC_CAL_INPUT = 1302;       // step 2: "Type of AIN:"
constexpr int IDC_CAL_VALUE = 1303;       // steps 3, 4: the reference
constexpr int IDC_CAL_UNIT = 1304;        // steps 3, 4: its unit and range
constexpr int IDC_CAL_FACTORS = 1305;     // step 5: gain and offset

// Strings.
enum : unsigned {
  IDS_TRANSFER = 1,
  IDS_NOT_INSTALLED = 2,
  IDS_FILE_NOT_OPENED = 8,
  IDS_FILE_ERROR = 9,
  IDS_NOT_CONFIG_FILE = 10,
  IDS_SLOT_WORD = 11,
  IDS_ASSISTANT = 12,
  IDS_CONFIG_TITLE = 13,
  IDS_INPUT_TITLE = 14,
  IDS_ERROR_TITLE = 15,
  IDS_DESCRIPTION = 16,
  IDS_CHANGE_CONVERTER = 17,
  IDS_CHANGE_AD526 = 18,
  IDS_CHANGE_YPORT_A = 19,
  IDS_CHANGE_YPORT_B = 20,
  IDS_CHANGE_LB = 21,
  IDS_CALIB_ERROR = 22,
  IDS_CALIB_SUCCESS = 23,
  IDS_CALIB_FIRST = 24,
  IDS_CALIB_SECOND = 25,
  IDS_CALIB_INSTRUCTION = 26,
  IDS_ANOTHER_PROGRAM = 27,
  IDS_CLOSE_WINDOWS = 28,
  IDS_OPEN_CHANNELS = 29,
  IDS_MODEL = 30,
};

}  // namespace v39
