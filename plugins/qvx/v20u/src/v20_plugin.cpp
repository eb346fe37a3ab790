// A_V20: the plug-in of the older family's V-20/U (module type id 20), an analog input and
// output module for external 5B panels. Its driver is the module's MDD program 1063,
// installed under the slot's task; OK writes EEPROM words 0 to 31, directly and into the
// driver's copy.
#include "qvx_module/plugin_app.h"
#include "v20_ids.h"
#include "v20_module.h"

namespace {

using namespace qvxmod;
using namespace v20;

const PluginConstants kV20 = {
    .eepromKey = "[0014]",
    .mddFile = "QV8D1400.LIB",
    .program = 1063,
    .helpTopic = "krt32_help_v20u.htm",
    .readFirst = 0,
    .readLast = 31,
    .write = kWriteEepromAll,
    .timerMs = 500,
    .strings =
        {
            .slotWord = IDS_SLOT_WORD,
            .modelName = IDS_MODEL,
            .errorTitle = IDS_ERROR_TITLE,
            .assistantTitle = IDS_ASSISTANT,
            .description = IDS_DESCRIPTION,
            .configTitle = IDS_CONFIG_TITLE,
            .ioTitle = IDS_INOUT_TITLE,
            .transferQuestion = IDS_TRANSFER,
            .fileNotOpened = IDS_FILE_NOT_OPENED,
            .fileError = IDS_FILE_ERROR,
            .notConfigFile = IDS_NOT_CONFIG_FILE,
            .closeWindows = IDS_CLOSE_WINDOWS,
            .openChannels = IDS_OPEN_CHANNELS,
            .inOutButton = IDS_INOUT_BUTTON,
        },
};

}  // namespace

QVX_MODULE_PLUGIN(a_v20, kV20, CV20Module)
