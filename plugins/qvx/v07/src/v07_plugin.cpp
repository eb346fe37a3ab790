// A_V07: the plug-in of the older family's isolated-output module V-07/B (module type id
// 7). Its driver is the module's MDD program 1059, installed under the slot's task; OK
// writes EEPROM words 1 to 31, directly and into the driver's copy.
#include "qvx_module/plugin_app.h"
#include "v07_ids.h"
#include "v07_module.h"

namespace {

using namespace qvxmod;
using namespace v07;

const DialogIds kV07Ids = {
    .mainDialog = IDD_V07_MAIN,
    .mainInOut = IDC_MAIN_OUTPUT,
    .mainConfig = IDC_MAIN_CONFIGURATION,
    .mainResetMdd = v07::IDC_MAIN_RESET_MDD,
    .mainExit = IDOK,
    .mainModel = v07::IDC_MAIN_MODEL,
    .mainDescription = v07::IDC_MAIN_DESCRIPTION,
    .configLoad = IDC_CFG_LOAD,
    .configSave = IDC_CFG_SAVE,
    .configResetInit = IDC_CFG_RESET_INIT,
    .configType = IDC_CFG_TYPE,
    .configRevision = IDC_CFG_REVISION,
    .configCalibration = -1,  // none
    .ioAuto = -1,             // the output dialog reads once, at opening
    .ioRead = -1,
    .ioExit = IDOK,
};

const PluginConstants kV07 = {
    .eepromKey = "[0007]",
    .mddFile = "QV8D0700.LIB",
    .program = 1059,
    .helpTopic = "krt32_help_v07b.htm",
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
    .ids = &kV07Ids,
};

}  // namespace

QVX_MODULE_PLUGIN(a_v07, kV07, CV07Module)
