// Resource, control and string ids of A_V34, shared by its templates, its code and its
// tests.
#pragma once

namespace v34 {

// Dialogs and the module picture.
constexpr int IDD_V34_MAIN = 129;
constexpr int IDB_V34_PICTURE = 130;
constexpr int IDD_V34_INOUT = 132;
constexpr int IDD_V34_CONFIG = 133;

// Main dialog.
constexpr int IDC_MAIN_EXIT = 1000;
constexpr int IDC_MAIN_MODEL = 1001;
constexpr int IDC_MAIN_DESCRIPTION = 1002;
constexpr int IDC_MAIN_CONFIGURATION = 1003;
constexpr int IDC_MAIN_INOUT = 1004;
constexpr int IDC_MAIN_RESET_MDD = 1005;
constexpr int IDC_MAIN_PICTURE = 1006;

// Input/output dialog.
constexpr int IDC_IO_EXIT = 1000;
constexpr int IDC_IO_LED0 = 1006;   // LED-0 to LED-7: 1006 to 1013
constexpr int IDC_IO_DIN0 = 1014;   // DIN-0 to DIN-3: 1014 to 1017
constexpr int IDC_IO_LINK0 = 1018;  // the interrupt links: 1018 to 1021
constexpr int IDC_IO_READ = 1022;   // "Read DIN"
constexpr int IDC_IO_AUTO = 1023;   // "Read automatically"

// Configuration dialog (besides IDOK and IDCANCEL).
constexpr int IDC_CFG_TYPE = 1024;
constexpr int IDC_CFG_REVISION = 1025;
constexpr int IDC_CFG_RESET_INIT = 1026;
constexpr int IDC_CFG_DCDC = 1027;
constexpr int IDC_CFG_JUMPER0 = 1028;  // "Connect Pin 1 and Pin 2" to "... Pin 11 and Pin 12": 1028 to 1033
constexpr int IDC_CFG_LED0 = 1034;     // LED-0 to LED-7: 1034 to 1041
constexpr int IDC_CFG_LINK0 = 1042;    // the interrupt links: 1042 to 1045
constexpr int IDC_CFG_NW1 = 1046;
constexpr int IDC_CFG_LOAD = 1047;
constexpr int IDC_CFG_SAVE = 1048;

constexpr int kLeds = 8, kInputs = 4, kLinks = 4, kJumpers = 6;

// Strings.
enum : unsigned {
  IDS_ASSISTANT = 2, IDS_SLOT_WORD, IDS_TRANSFER, IDS_FILE_NOT_OPENED, IDS_FILE_ERROR, IDS_NOT_CONFIG_FILE,
  IDS_CONFIG_TITLE, IDS_IO_TITLE, IDS_NOT_INSTALLED, IDS_ERROR_TITLE, IDS_DESCRIPTION, IDS_CHANGE_DCDC,
  IDS_CHANGE_JUMPERS, IDS_ANOTHER_PROGRAM = 16, IDS_CLOSE_WINDOWS, IDS_OPEN_CHANNELS,
};

}  // namespace v34
