// A_V43: the plug-in of the older family's V-43 (module type id 43), an isolated analog
// input module. Its driver is the module's MDD program 1069, installed under the slot's
// task; OK writes EEPROM words 0 to 31 directly into the module, not into the driver's copy.
#include "qvx_module/plugin_app.h"
#include "v43_ids.h"
#include "v43_module.h"

namespace {

using namespace qvxmod;
using namespace v43;

const PluginConstants kV43 = {
    .eepromKey = "[002B]",
    .mddFile = "QV8D2B00.LIB",
    .program = 1069,
    .helpTopic = "krt32_help_v43.htm",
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
            .ioTitle = IDS_INPUT_TITLE,
            .transferQuestion = IDS_TRANSFER,
            .fileNotOpened = IDS_FILE_NOT_OPENED,
            .fileError = IDS_FILE_ERROR,
            .notConfigFile = IDS_NOT_CONFIG_FILE,
            .closeWindows = IDS_CLOSE_WINDOWS,
            .openChannels = IDS_OPEN_CHANNELS,
            .inOutButton = 0,
        },
};

}  // namespace

QVX_MODULE_PLUGIN(a_v43, kV43, CV43Module)
