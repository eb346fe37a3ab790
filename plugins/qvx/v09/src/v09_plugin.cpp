// A_V09: the plug-in of the older family's analog output module V-09 (module type id 9).
// Its driver is the module's MDD program 1067, installed under the slot's task; OK writes
// EEPROM words 1 to 31, directly and into the driver's copy; its boxes are not task-modal.
#include "qvx_module/plugin_app.h"
#include "v09_ids.h"
#include "v09_module.h"

namespace {

using namespace qvxmod;
using namespace v09;

const DialogIds kV09Ids = {
    .mainDialog = IDD_V09_MAIN,
    .mainInOut = IDC_MAIN_OUTPUT,
    .mainConfig = IDC_MAIN_CONFIGURATION,
    .mainResetMdd = v09::IDC_MAIN_RESET_MDD,
    .mainExit = IDOK,
    .mainModel = v09::IDC_MAIN_MODEL,
    .mainDescription = v09::IDC_MAIN_DESCRIPTION,
    .configLoad = IDC_CFG_LOAD,
    .configSave = IDC_CFG_SAVE,
    .configResetInit = IDC_CFG_RESET_INIT,
    .configType = IDC_CFG_TYPE,
    .configRevision = IDC_CFG_REVISION,
    .configCalibration = IDC_CFG_CALIBRATION,
    .ioAuto = -1,  // the output dialog has neither
    .ioRead = -1,
    .ioExit = IDC_OUT_EXIT,
};

const PluginConstants kV09 = {
    .eepromKey = "[0009]",
    .mddFile = "QV8D0900.LIB",
    .program = 1067,
    .helpTopic = "krt32_help_v09.htm",
    .readFirst = 0,
    .readLast = 31,
    .write = kWriteEeprom,
    .timerMs = 0,
    .strings =
        {
            .slotWord = IDS_SLOT_WORD,
            .modelName = IDS_MODEL,
            .errorTitle = IDS_ERROR_TITLE,
            .assistantTitle = IDS_ASSISTANT,
            .description = IDS_DESCRIPTION,
            .configTitle = IDS_CONFIG_TITLE,
            .ioTitle = IDS_OUTPUT_TITLE,
            .transferQuestion = IDS_ACCEPT,
            .fileNotOpened = IDS_FILE_NOT_OPENED,
            .fileError = IDS_FILE_ERROR,
            .notConfigFile = IDS_NOT_CONFIG_FILE,
            .closeWindows = IDS_CLOSE_WINDOWS,
            .openChannels = IDS_OPEN_CHANNELS,
            .inOutButton = 0,
            .notInstalled = IDS_NOT_INSTALLED,
            .anotherProgram = IDS_ANOTHER_PROGRAM,
        },
    .ids = &kV09Ids,
    .taskModalBoxes = false,
};

}  // namespace

QVX_MODULE_PLUGIN(a_v09, kV09, CV09Module)
