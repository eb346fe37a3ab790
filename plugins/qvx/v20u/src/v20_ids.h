// Resource, control and string ids of A_V20, shared by its templates, its code and its
// tests. The main dialog is the framework's (module_ids.h).
#pragma once

#include "qvx_module/module_ids.h"

namespace v20 {

// Templates.
constexpr int IDD_CONFIG = qvxmod::kFirstModuleDialog;    // 140
constexpr int IDD_INOUT = IDD_CONFIG + 1;
constexpr int IDD_CALIB_SELECT = IDD_CONFIG + 2;         // the kind of device
constexpr int IDD_CAL_START = IDD_CONFIG + 3;            // steps 1 to 5
constexpr int IDD_CAL_INPUT = IDD_CONFIG + 4;
constexpr int IDD_CAL_REFERENCE1 = IDD_CONFIG + 5;
constexpr int IDD_CAL_REFERENCE2 = IDD_CONFIG + 6;
constexpr int IDD_CAL_RESULT = IDD_CONFIG + 7;

// Configuration dialog (and the framework's common controls).
constexpr int IDC_CFG_PANEL_CONNECTED = qvxmod::kFirstModuleControl;  // 1100
constexpr int IDC_CFG_B1 = 1101;           // + 0 "B1: 1-2 ...", + 1 "B1: 2-3 ..."
constexpr int IDC_CFG_AOUT_RANGE = 1103;   // "AOUT range (B2):"
constexpr int IDC_CFG_B3 = 1104;           // + 0, + 1
constexpr int IDC_CFG_PANEL_GROUP = 1106;  // "Panel configuration"
constexpr int IDC_CFG_PANEL = 1107;        // "Panel:"
constexpr int IDC_CFG_PANEL_TYPE = 1108;   // "Type of panel:"
constexpr int IDC_CFG_ADDRESS = 1109;      // "Adress:"
constexpr int IDC_CFG_CONVERTER = 1110;    // "Type of converter:"
constexpr int IDC_CFG_AOUT_VALUE = 1111;   // AOUT-0 value after reset
constexpr int IDC_CFG_AOUT_MODE = 1112;
constexpr int IDC_CFG_AOUT_SLIDER = 1113;
constexpr int IDC_CFG_DOUT = 1120;         // + DOUT number (0, 1, 10 to 15, 20 to 25)
constexpr int IDC_CFG_DOUT_LABEL = 1150;   // + DOUT number: "DOUT-n:"

// Input/output dialog.
constexpr int IDC_IO_LABEL = 1200;         // + n: "AIN-n:"
constexpr int IDC_IO_VALUE = 1204;         // + n
constexpr int IDC_IO_MODE = 1208;          // + n: "Dec", "Hex", "V"
constexpr int IDC_IO_SINGLE = 1212;        // "Single ended"
constexpr int IDC_IO_DIFFERENCE = 1213;    // "Difference"
constexpr int IDC_IO_DOUT = 1220;          // + DOUT number (10 to 15, 20 to 25)
constexpr int IDC_IO_AOUT_VALUE = 1250;
constexpr int IDC_IO_AOUT_MODE = 1251;
constexpr int IDC_IO_AOUT_SLIDER = 1252;

// Calibration: the selection dialog's "AIN" (result 32) and the pages' controls.
constexpr int IDC_SEL_AIN = 1300;
constexpr int kSelectAin = 32;
constexpr int IDC_CAL_TEXT = 1310;         // instruction, prompt or result
constexpr int IDC_CAL_INPUT = 1311;        // step 2: "AIN:"
constexpr int IDC_CAL_VALUE = 1312;        // steps 3, 4: the reference
constexpr int IDC_CAL_UNIT = 1313;         // steps 3, 4: the text beside it
constexpr int IDC_CAL_FACTORS = 1314;      // step 5: gain and offset

// Strings.
enum : unsigned {
  IDS_ERROR_TITLE = 1,
  IDS_ASSISTANT = 3,
  IDS_SLOT_WORD = 4,
  IDS_FILE_NOT_OPENED = 5,
  IDS_FILE_ERROR = 6,
  IDS_NOT_CONFIG_FILE = 7,
  IDS_INOUT_TITLE = 8,
  IDS_TRANSFER = 9,
  IDS_CONFIG_TITLE = 10,
  IDS_DESCRIPTION = 11,
  IDS_CHANGE_JUMPERS = 12,
  IDS_CALIB_TITLE = 13,
  IDS_CALIB_INSTRUCTION = 14,
  IDS_CALIB_FIRST = 15,
  IDS_CALIB_SECOND = 16,
  IDS_CALIB_SUCCESS = 17,
  IDS_CALIB_ERROR = 18,
  IDS_CLOSE_WINDOWS = 20,
  IDS_OPEN_CHANNELS = 21,
  IDS_MODEL = 22,
  IDS_INOUT_BUTTON = 23,
};

}  // namespace v20
