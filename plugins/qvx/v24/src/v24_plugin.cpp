// A_V24: the plug-in of the older family's simultaneously sampling analog input module V-24
// (module type id 0x18) with its analog output. Its driver is the module's MDD program 1070,
// installed under the slot's task; it reads EEPROM words 0 to 23, and OK writes words 1 to
// 23, directly and into the driver's copy; its input dialog reads every 500 ms.
#include "qvx_module/plugin_app.h"
#include "v24_ids.h"
#include "v24_module.h"

namespace {

using namespace qvxmod;
using namespace v24;

const DialogIds kV24Ids = {
    .mainDialog = IDD_V24_MAIN,
    .mainInOut = IDC_MAIN_INPUT,
    .mainConfig = IDC_MAIN_CONFIGURATION,
    .mainResetMdd = v24::IDC_MAIN_RESET_MDD,
    .mainExit = IDOK,
    .mainModel = v24::IDC_MAIN_MODEL,
    .mainDescription = v24::IDC_MAIN_DESCRIPTION,
    .configLoad = IDC_CFG_LOAD,
    .configSave = IDC_CFG_SAVE,
    .configResetInit = IDC_CFG_RESET_INIT,
    .configType = IDC_CFG_TYPE,
    .configRevision = IDC_CFG_REVISION,
    .configCalibration = IDC_CFG_CALIBRATION,
    .ioAuto = IDC_IN_AUTO,
    .ioRead = IDC_IN_READ,
    .ioExit = IDOK,
};

const PluginConstants kV24 = {
    .eepromKey = "[0018]",
    .mddFile = "QV8D1800.LIB",
    .program = 1070,
    .helpTopic = "krt32_help_v24.htm",
    .readFirst = 0,
    .readLast = 23,
    .write = {1, 23, true},
    .timerMs = 500,
    .strings =
        {
            .slotWord = IDS_SLOT_WORD,
            .modelName = IDS_MODEL,
            .errorTitle = IDS_ERROR_TITLE,
            .assistantTitle = IDS_ASSISTANT,
            .description = IDS_DESCRIPTION,
            .configTitle = IDS_CONFIG_TITLE,
            .ioTitle = IDS_INPUT_TITLE,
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
    .ids = &kV24Ids,
};

}  // namespace

QVX_MODULE_PLUGIN(a_v24, kV24, CV24Module)
