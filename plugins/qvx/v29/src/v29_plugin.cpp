// A_V29: the plug-in of the older family's isolated 16-bit analog output module V-29
// (module type id 0x1D). Its driver is the module's MDD program 1064, installed under the
// slot's task; OK writes EEPROM words 0 to 31, directly and into the driver's copy.
#include "qvx_module/plugin_app.h"
#include "v29_ids.h"
#include "v29_module.h"

namespace {

using namespace qvxmod;
using namespace v29;

const DialogIds kV29Ids = {
    .mainDialog = IDD_V29_MAIN,
    .mainInOut = IDC_MAIN_OUTPUT,
    .mainConfig = IDC_MAIN_CONFIGURATION,
    .mainResetMdd = v29::IDC_MAIN_RESET_MDD,
    .mainExit = v29::IDC_MAIN_EXIT,
    .mainModel = v29::IDC_MAIN_MODEL,
    .mainDescription = v29::IDC_MAIN_DESCRIPTION,
    .configLoad = IDC_CFG_LOAD,
    .configSave = IDC_CFG_SAVE,
    .configResetInit = IDC_CFG_RESET_INIT,
    .configType = IDC_CFG_TYPE,
    .configRevision = IDC_CFG_REVISION,
    .configCalibration = -1,  // the V-29 has no calibration
    .ioAuto = -1,             // the output dialog has neither
    .ioRead = -1,
    .ioExit = IDC_OUT_EXIT,
};

const PluginConstants kV29 = {
    .eepromKey = "[001D]",
    .mddFile = "QV8D1D00.LIB",
    .program = 1064,
    .helpTopic = "krt32_help_v29.htm",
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
    .ids = &kV29Ids,
};

}  // namespace

QVX_MODULE_PLUGIN(a_v29, kV29, CV29Module)
