// Resource and control ids of the older family's module plug-ins, shared by the framework,
// the module parts and their tests. A module part numbers its own controls from
// kFirstModuleControl up, its own dialogs from kFirstModuleDialog up and its strings
// wherever it likes; the framework finds its texts by role (PluginStrings).
#pragma once

namespace qvxmod {

// The main dialog of every slot and the picture it shows (the plug-in's own bitmap).
constexpr int IDD_MAIN_DIALOG = 129;
constexpr int IDB_MODULE_PICTURE = 130;

// Main dialog.
constexpr int IDC_MAIN_INOUT = 1000;        // "In&put" (or the plug-in's wording)
constexpr int IDC_MAIN_CONFIG = 1001;       // "C&onfiguration"
constexpr int IDC_MAIN_RESET_MDD = 1002;    // "Reset &MDD"
constexpr int IDC_MAIN_EXIT = 1003;         // "E&xit"
constexpr int IDC_MAIN_MODEL = 1004;        // the model name in the large font
constexpr int IDC_MAIN_DESCRIPTION = 1005;  // the module's feature list
constexpr int IDC_MAIN_PICTURE = 1006;      // the module picture

// Configuration dialog (besides IDOK "&OK" and IDCANCEL "&Cancel").
constexpr int IDC_CONFIG_LOAD = 1010;         // "&Load ..."
constexpr int IDC_CONFIG_SAVE = 1011;         // "Sa&ve ..."
constexpr int IDC_CONFIG_CALIBRATION = 1012;  // "Cali&bration ..." where the module has one
constexpr int IDC_CONFIG_RESET_INIT = 1013;   // "Initialize module after hardware reset with eeprom values"
constexpr int IDC_CONFIG_TYPE = 1014;         // the type id in decimal
constexpr int IDC_CONFIG_REVISION = 1015;     // "", "A" ... "O"

// Input/output dialog.
constexpr int IDC_IO_AUTO = 1020;  // "Read automatically"
constexpr int IDC_IO_READ = 1021;  // the button that reads once ("Read inputs")
constexpr int IDC_IO_EXIT = 1022;  // "E&xit"

constexpr int kFirstModuleControl = 1100;
constexpr int kFirstModuleDialog = 140;

// The ids by which the framework finds its dialogs and common controls. A plug-in whose
// templates number them otherwise gives its own (PluginConstants::ids); these are the
// framework's.
struct DialogIds {
  int mainDialog = IDD_MAIN_DIALOG;
  int mainInOut = IDC_MAIN_INOUT;
  int mainConfig = IDC_MAIN_CONFIG;
  int mainResetMdd = IDC_MAIN_RESET_MDD;
  int mainExit = IDC_MAIN_EXIT;
  int mainModel = IDC_MAIN_MODEL;
  int mainDescription = IDC_MAIN_DESCRIPTION;
  int configLoad = IDC_CONFIG_LOAD;
  int configSave = IDC_CONFIG_SAVE;
  int configResetInit = IDC_CONFIG_RESET_INIT;
  int configType = IDC_CONFIG_TYPE;
  int configRevision = IDC_CONFIG_REVISION;
  int configCalibration = IDC_CONFIG_CALIBRATION;
  int ioAuto = IDC_IO_AUTO;
  int ioRead = IDC_IO_READ;
  int ioExit = IDC_IO_EXIT;
};
inline constexpr DialogIds kFrameworkIds{};

// The framework's own templates, registered once the plug-in's tables are: a plug-in's
// template of the same id (its own main dialog 129) is the one found.
void RegisterFrameworkResources();

}  // namespace qvxmod
