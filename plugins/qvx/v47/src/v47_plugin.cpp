// A_V47: the plug-in of the older family's counter modules V-47 (module type id 47) and V-51
// (51), one library for both. Its driver is the modules' MDD program 1062, installed under
// the slot's task; it reports driver errors through KRT1's error handler, reads the EEPROM
// already in the entry, writes all 32 EEPROM words, and opens its own test sheet from the
// main dialog.
#include "qvx_module/plugin_app.h"
#include "v47_ids.h"
#include "v47_module.h"

namespace {

using namespace qvxmod;
using namespace v47;

const DialogIds kV47Ids = {
    .mainDialog = IDD_V47_MAIN,
    .mainInOut = v47::IDC_MAIN_INOUT,
    .mainConfig = IDC_MAIN_CONFIGURATION,
    .mainResetMdd = v47::IDC_MAIN_RESET_MDD,
    .mainExit = v47::IDC_MAIN_EXIT,
    .mainModel = v47::IDC_MAIN_MODEL,
    .mainDescription = v47::IDC_MAIN_DESCRIPTION,
    .configLoad = IDC_CFG_LOAD,
    .configSave = IDC_CFG_SAVE,
    .configResetInit = IDC_CFG_RESET_INIT,
    .configType = IDC_CFG_TYPE,
    .configRevision = IDC_CFG_REVISION,
    .configCalibration = -1,
    .ioAuto = -1,
    .ioRead = -1,
    .ioExit = -1,
};

const PluginConstants kV47 = {
    .eepromKey = "[002F]",
    .mddFile = "QV8D2F00.LIB",
    .program = 1062,
    .helpTopic = "krt32_help_v47.htm",
    .readFirst = 0,
    .readLast = 31,
    .write = kWriteEepromAll,
    .timerMs = 0,
    .strings =
        {
            .slotWord = IDS_SLOT_WORD,
            .modelName = 0,  // by the module's type (CV47Module::MainTexts)
            .errorTitle = IDS_ERROR_TITLE,
            .assistantTitle = IDS_V47_ASSISTANT,
            .description = IDS_V47_DESCRIPTION,
            .configTitle = IDS_CONFIG_FROM,
            .ioTitle = IDS_V47_COUNTER,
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
    .ids = &kV47Ids,
    .eepromAtEntry = true,
};

}  // namespace

QVX_MODULE_PLUGIN(a_v47, kV47, CV47Module)
