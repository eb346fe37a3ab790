// A_V39, the plug-in of the V-39 analog input module: its constants and its two exports.
#include "qvx_module/plugin_app.h"
#include "v39_dialogs.h"

namespace {

using namespace v39;

// Binds the module class to the plug-in frame: one macro joins the constants with CV39Module, and
// the two factory methods create the configuration and input dialogs, handing each the slot and
// this module, so both dialogs work on the same decoded fields.
const qvxmod::PluginConstants kV39 = {
    .eepromKey = "[0027]",
    .mddFile = "QV8D2700.LIB",
    .program = 1068,
    .helpTopic = "krt32_help_v39.htm",
    .readFirst = 0,
    .readLast = 31,
    .write = qvxmod::kWriteEeprom,
    .timerMs = 500,
    .strings = {IDS_SLOT_WORD, IDS_MODEL, IDS_ERROR_TITLE, IDS_ASSISTANT, IDS_DESCRIPTION, IDS_CONFIG_TITLE,
                IDS_INPUT_TITLE, IDS_TRANSFER, IDS_FILE_NOT_OPENED, IDS_FILE_ERROR, IDS_NOT_CONFIG_FILE,
                IDS_CLOSE_WINDOWS, IDS_OPEN_CHANNELS, 0},
};

}  // namespace

CConfigDialog* CV39Module::NewConfigDialog() { return new CV39Config(slot, this); }
CInOutDialog* CV39Module::NewInOutDialog() { return new CV39Input(slot, this); }

QVX_MODULE_PLUGIN(a_v39, kV39, CV39Module)
