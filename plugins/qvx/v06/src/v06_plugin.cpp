// A_V06: the plug-in of the older family's isolated-input module V-06/A (module type id 6).
// Its driver is the module's MDD program 1058, installed under the slot's task; its EEPROM
// words 1 to 15 are written directly and then into the driver's copy, and its input dialog
// reads every 500 ms. It also explains a change of the jumper word to the user
// (_a_v06_JumperInfo@16).
#include <cstring>

#include "qvx_module/plugin_app.h"
#include "v06_ids.h"
#include "v06_module.h"

namespace {

using namespace qvxmod;
using namespace v06;

const DialogIds kV06Ids = {
    .mainDialog = IDD_V06_MAIN,
    .mainInOut = IDC_MAIN_INPUT,
    .mainConfig = IDC_MAIN_CONFIGURATION,
    .mainResetMdd = v06::IDC_MAIN_RESET_MDD,
    .mainExit = IDOK,
    .mainModel = v06::IDC_MAIN_MODEL,
    .mainDescription = v06::IDC_MAIN_DESCRIPTION,
    .configLoad = IDC_CFG_LOAD,
    .configSave = IDC_CFG_SAVE,
    .configResetInit = IDC_CFG_RESET_INIT,
    .configType = IDC_CFG_TYPE,
    .configRevision = IDC_CFG_REVISION,
    .configCalibration = -1,
    .ioAuto = IDC_IN_AUTO,
    .ioRead = IDC_IN_READ,
    .ioExit = IDOK,
};

const PluginConstants kV06 = {
    .eepromKey = "[0006]",
    .mddFile = "QV8D0600.LIB",
    .program = 1058,
    .helpTopic = "krt32_help_v06a.htm",
    .readFirst = 0,
    .readLast = 31,
    .write = {1, 15, true},  // word 0 and words 16 to 31 are never written
    .timerMs = 500,
    .strings =
        {
            .slotWord = IDS_SLOT_WORD,
            .modelName = 0,  // "V-06/A" (CV06Module::MainTexts)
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
    .ids = &kV06Ids,
};

}  // namespace

QVX_MODULE_PLUGIN(a_v06, kV06, CV06Module)

// What the user has to do at jumper B3 when EEPROM word `word` (its low byte compared)
// changes from `oldValue` to `newValue`: for word 3 one line per half of B3 that changed
// (bit 0 pins 1-2, bit 1 pins 3-4), else nothing. `text` holds at least 68 bytes.
KRT_API void WINAPI a_v06_JumperInfo(DWORD word, WORD oldValue, WORD newValue, char* text) {
  if (!text) return;
  text[0] = 0;
  if ((word & 0xFF) != 3) return;
  const bool old12 = oldValue & 1, new12 = newValue & 1, old34 = oldValue & 2, new34 = newValue & 2;
  if (!old12 && new12) std::strcpy(text, "You have to set jumper B3 1-2!");
  else if (old12 && !new12) std::strcpy(text, "You have to remove jumper B3 1-2!");
  if (!old34 && new34) std::strcat(text, "\nYou have to set jumper B3 3-4!");
  else if (old34 && !new34) std::strcat(text, "\nYou have to remove jumper B3 3-4!");
}
