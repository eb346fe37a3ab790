// A_V13: the plug-in of the older family's relay output module V-13 (module type id 13).
// Its driver is the module's MDD program 1060, installed under the slot's task; OK writes
// EEPROM words 1 to 31, directly and into the driver's copy.
#include "qvx_module/plugin_app.h"
#include "v13_ids.h"
#include "v13_module.h"

namespace {

using namespace qvxmod;
using namespace v13;

const DialogIds kV13Ids = {
    .mainDialog = IDD_V13_MAIN,
    .mainInOut = IDC_MAIN_OUTPUT,
    .mainConfig = IDC_MAIN_CONFIGURATION,
    .mainResetMdd = v13::IDC_MAIN_RESET_MDD,
    .mainExit = IDOK,
    .mainModel = v13::IDC_MAIN_MODEL,
    .mainDescription = v13::IDC_MAIN_DESCRIPTION,
    .configLoad = IDC_CFG_LOAD,
    .configSave = IDC_CFG_SAVE,
    .configResetInit = IDC_CFG_RESET_INIT,
    .configType = IDC_CFG_TYPE,
    .configRevision = IDC_CFG_REVISION,
    .configCalibration = -1,  // none
    .ioAuto = -1,             // the output dialog reads nothing
    .ioRead = -1,
    .ioExit = IDOK,
};

const PluginConstants kV13 = {
    .eepromKey = "[000D]",
    .mddFile = "QV8D0D00.LIB",
    .program = 1060,
    .helpTopic = "krt32_help_v13.htm",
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
    .ids = &kV13Ids,
};

}  // namespace

QVX_MODULE_PLUGIN(a_v13, kV13, CV13Module)
