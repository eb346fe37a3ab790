// Resource, control and string ids of A_V43, shared by its templates, its code and its
// tests. The main dialog is the framework's (module_ids.h).
#pragma once

#include "qvx_module/module_ids.h"

namespace v43 {

// Templates.
constexpr int IDD_CONFIG = qvxmod::kFirstModuleDialog;  // 140
constexpr int IDD_INPUT = IDD_CONFIG + 1;
constexpr int IDD_CAL_START = IDD_CONFIG + 2;           // steps 1 to 5
constexpr int IDD_CAL_INPUT = IDD_CONFIG + 3;
constexpr int IDD_CAL_REFERENCE1 = IDD_CONFIG + 4;
constexpr int IDD_CAL_REFERENCE2 = IDD_CONFIG + 5;
constexpr int IDD_CAL_RESULT = IDD_CONFIG + 6;

// Configuration dialog (and the framework's common controls).
constexpr int IDC_CFG_RANGE = qvxmod::kFirstModuleControl;  // "Input range:"
constexpr int IDC_CFG_SETTLE = 1101;                        // + range index 0 to 3

// Input dialog.
constexpr int IDC_IN_VALUE = 1200;          // + n
constexpr int IDC_IN_MODE = 1204;           // + n: "Dec", "Hex", "V"
constexpr int IDC_IN_MIN = 1208;            // + n
constexpr int IDC_IN_MAX = 1212;            // + n
constexpr int IDC_IN_RESET_MINMAX = 1216;   // "Reset Min/Max"
constexpr int IDC_IN_READ_MODE = 1217;      // "Direct" ... "Latch"

// Calibration pages.
constexpr int IDC_CAL_TEXT = 1310;          // instruction, prompt or result
constexpr int IDC_CAL_INPUT = 1311;         // step 2: "AIN:"
constexpr int IDC_CAL_VALUE = 1312;         // steps 3, 4: the reference
constexpr int IDC_CAL_UNIT = 1313;          // steps 3, 4: the range text
constexpr int IDC_CAL_FACTORS = 1314;       // step 5: gain and offset

// Strings.
enum : unsigned {
  IDS_ERROR_TITLE = 1,
  IDS_SLOT_WORD = 2,
  IDS_ASSISTANT = 4,
  IDS_TRANSFER = 5,
  IDS_CONFIG_TITLE = 6,
  IDS_INPUT_TITLE = 7,
  IDS_FILE_NOT_OPENED = 8,
  IDS_FILE_ERROR = 9,
  IDS_NOT_CONFIG_FILE = 10,
  IDS_DESCRIPTION = 11,
  IDS_CHANGE_JUMPER = 12,
  IDS_CALIB_FIRST = 13,
  IDS_CALIB_SECOND = 14,
  IDS_CALIB_SUCCESS = 15,
  IDS_CALIB_ERROR = 16,
  IDS_CALIB_INSTRUCTION = 17,
  IDS_CLOSE_WINDOWS = 19,
  IDS_OPEN_CHANNELS = 20,
  IDS_MODEL = 21,
};

}  // namespace v43
