// Resource, control and string ids of A_V06, shared by its templates, its code and its
// tests.
#pragma once

namespace v06 {

// Dialogs and the module picture.
constexpr int IDB_V06_PICTURE = 129;
constexpr int IDD_V06_CONFIG = 130;
constexpr int IDD_V06_INPUT = 131;
constexpr int IDD_V06_MAIN = 134;

// Main dialog (Exit is IDOK).
constexpr int IDC_MAIN_CONFIGURATION = 1014;
constexpr int IDC_MAIN_INPUT = 1015;
constexpr int IDC_MAIN_MODEL = 1018;
constexpr int IDC_MAIN_DESCRIPTION = 1019;
constexpr int IDC_MAIN_PICTURE = 1020;
constexpr int IDC_MAIN_RESET_MDD = 1022;

// Configuration dialog (IDOK, IDCANCEL).
constexpr int IDC_CFG_RESET_INIT = 1001;
constexpr int IDC_CFG_TYPE = 1002;
constexpr int IDC_CFG_REVISION = 1003;
constexpr int IDC_CFG_NW1 = 1004;  // NW 1 to NW 4: 1004 to 1007
constexpr int IDC_CFG_NW4 = 1007;
constexpr int IDC_CFG_DIN0_IRQE = 1008;
constexpr int IDC_CFG_DIN1_IRQB = 1009;
constexpr int IDC_CFG_B3_12 = 1010;
constexpr int IDC_CFG_B3_34 = 1011;
constexpr int IDC_CFG_SAVE = 1012;
constexpr int IDC_CFG_LOAD = 1013;

// Input dialog (Exit is IDOK).
constexpr int IDC_IN_DIN0_IRQE = 1008;
constexpr int IDC_IN_DIN1_IRQB = 1009;
constexpr int IDC_IN_AUTO = 1020;
constexpr int IDC_IN_READ = 1021;
constexpr int IDC_IN_DIN0 = 1047;  // DIN-k at 1047 + k

constexpr int kInputs = 16, kNetworks = 4;

// Strings.
enum : unsigned {
  IDS_TRANSFER = 1, IDS_SET_B3_12, IDS_REMOVE_B3_12, IDS_SET_B3_34, IDS_REMOVE_B3_34, IDS_FILE_NOT_OPENED,
  IDS_FILE_ERROR, IDS_NOT_CONFIG_FILE, IDS_SLOT_WORD, IDS_ASSISTANT, IDS_CONFIG_TITLE, IDS_INPUT_TITLE,
  IDS_ERROR_TITLE, IDS_DESCRIPTION, IDS_CHANGE_NETWORK, IDS_NOT_INSTALLED, IDS_ANOTHER_PROGRAM, IDS_CLOSE_WINDOWS,
  IDS_OPEN_CHANNELS = 57345,
};

}  // namespace v06
