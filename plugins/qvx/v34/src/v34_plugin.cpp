// A_V34: the plug-in of the older family's converter module V-34 (module type id 34). Its
// driver is the module's MDD program 1061, installed under the slot's task; its EEPROM has
// six words, read from the driver's copy and written directly only, and its input/output
// dialog reads the inputs every 100 ms with timer 1.
#include "qvx_module/plugin_app.h"
#include "v34_ids.h"
#include "v34_module.h"

namespace {

using namespace qvxmod;
using namespace v34;

const DialogIds kV34Ids = {
    .mainDialog = IDD_V34_MAIN,
    .mainInOut = v34::IDC_MAIN_INOUT,
    .mainConfig = IDC_MAIN_CONFIGURATION,
    .mainResetMdd = v34::IDC_MAIN_RESET_MDD,
    .mainExit = v34::IDC_MAIN_EXIT,
    .mainModel = v34::IDC_MAIN_MODEL,
    .mainDescription = v34::IDC_MAIN_DESCRIPTION,
    .configLoad = IDC_CFG_LOAD,
    .configSave = IDC_CFG_SAVE,
    .configResetInit = IDC_CFG_RESET_INIT,
    .configType = IDC_CFG_TYPE,
    .configRevision = IDC_CFG_REVISION,
    .configCalibration = -1,
    .ioAuto = v34::IDC_IO_AUTO,
    .ioRead = v34::IDC_IO_READ,
    .ioExit = -1,  // Exit is the dialog's own (OnCancelKillTimer)
};

const PluginConstants kV34 = {
    .eepromKey = "[0022]",
    .mddFile = "QV8D2200.LIB",
    .program = 1061,
    .helpTopic = "krt32_help_v34.htm",
    .readFirst = 0,
    .readLast = kImageWords - 1,
    .write = {0, kImageWords - 1, false},
    .timerMs = 100,
    .strings =
        {
            .slotWord = IDS_SLOT_WORD,
            .modelName = 0,  // "V-34" (CV34Module::MainTexts)
            .errorTitle = IDS_ERROR_TITLE,
            .assistantTitle = IDS_ASSISTANT,
            .description = IDS_DESCRIPTION,
            .configTitle = IDS_CONFIG_TITLE,
            .ioTitle = IDS_IO_TITLE,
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
    .ids = &kV34Ids,
};

}  // namespace

QVX_MODULE_PLUGIN(a_v34, kV34, CV34Module)
