// A_V08: the plug-in of the older family's isolated analog output module V-08 (module type
// id 8). Its driver is the module's MDD program 1066, installed under the slot's task; OK
// writes EEPROM words 0 to 31, directly and into the driver's copy; its boxes are not
// task-modal.
#include "qvx_module/plugin_app.h"
#include "v08_ids.h"
#include "v08_module.h"

namespace {

using namespace qvxmod;
using namespace v08;

const DialogIds kV08Ids = {
    .mainDialog = IDD_V08_MAIN,
    .mainInOut = IDC_MAIN_OUTPUT,
    .mainConfig = IDC_MAIN_CONFIGURATION,
    .mainResetMdd = v08::IDC_MAIN_RESET_MDD,
    .mainExit = v08::IDC_MAIN_EXIT,
    .mainModel = v08::IDC_MAIN_MODEL,
    .mainDescription = v08::IDC_MAIN_DESCRIPTION,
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

const PluginConstants kV08 = {
    .eepromKey = "[0008]",
    .mddFile = "QV8D0800.LIB",
    .program = 1066,
    .helpTopic = "krt32_help_v08.htm",
    .readFirst = 0,
    .readLast = 31,
    .write = kWriteEepromAll,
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
            .transferQuestion = IDS_TRANSFER,
            .fileNotOpened = IDS_FILE_NOT_OPENED,
            .fileError = IDS_FILE_ERROR,
            .notConfigFile = IDS_NOT_CONFIG_FILE,
            .closeWindows = IDS_CLOSE_WINDOWS,
            .openChannels = IDS_OPEN_CHANNELS,
            .inOutButton = 0,
            .notInstalled = IDS_NOT_INSTALLED,
            .anotherProgram = IDS_ANOTHER_PROGRAM,
        },
    .ids = &kV08Ids,
    .taskModalBoxes = false,
};

}  // namespace

QVX_MODULE_PLUGIN(a_v08, kV08, CV08Module)
