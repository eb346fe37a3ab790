// A_V03: the plug-in of the older family's digital I/O module V-03 (module type id 3). Its
// driver is the module's MDD program 1056, installed under the slot's task; its EEPROM is
// written directly, words 0 to 31, and its input/output dialog reads every 500 ms.
#include "qvx_module/plugin_app.h"
#include "v03_ids.h"
#include "v03_module.h"

namespace {

using namespace qvxmod;
using namespace v03;

const DialogIds kV03Ids = {
    .mainDialog = IDD_V03_MAIN,
    .mainInOut = v03::IDC_MAIN_INOUT,
    .mainConfig = IDC_MAIN_CONFIGURATION,
    .mainResetMdd = v03::IDC_MAIN_RESET_MDD,
    .mainExit = IDOK,
    .mainModel = v03::IDC_MAIN_MODEL,
    .mainDescription = v03::IDC_MAIN_DESCRIPTION,
    .configLoad = IDC_CFG_LOAD,
    .configSave = IDC_CFG_SAVE,
    .configResetInit = IDC_CFG_RESET_INIT,
    .configType = IDC_CFG_TYPE,
    .configRevision = IDC_CFG_REVISION,
    .ioAuto = v03::IDC_IO_AUTO,
    .ioRead = v03::IDC_IO_READ,
    .ioExit = IDOK,
};

const PluginConstants kV03 = {
    .eepromKey = "[0003]",
    .mddFile = "QV8D0300.LIB",
    .program = 1056,
    .helpTopic = "krt32_help_v03.htm",
    .readFirst = 0,
    .readLast = 31,
    .write = kWriteEepromDirect,
    .timerMs = 500,
    .strings =
        {
            .slotWord = IDS_SLOT_WORD,
            .modelName = IDS_MODEL,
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
    .ids = &kV03Ids,
};

}  // namespace

QVX_MODULE_PLUGIN(a_v03, kV03, CV03Module)
