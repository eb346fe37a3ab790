// The templates, strings and picture of A_V08.
#include <afxwin.h>
#include <commctrl.h>

#include <span>

#include "qvx_module/templates.h"
#include "user/resource.h"
#include "v08_ids.h"
#include QVXMOD_PICTURE_HEADER

namespace {

using namespace user::dlg;
using namespace v08;
using namespace qvxmod::templates;



// ---- main dialog
const user::DialogItem kMainItems[] = {
    Control(user::kStaticAtom, IDB_V08_PICTURE, IDC_MAIN_PICTURE, {7, 7, 60, 90}, kStaticBitmap),
    LText("", IDC_MAIN_MODEL, {76, 7, 150, 24}),
    LText("", IDC_MAIN_DESCRIPTION, {76, 36, 160, 62}),
    PushButton("C&onfiguration", IDC_MAIN_CONFIGURATION, {7, 106, 54, 14}),
    PushButton("Out&put", IDC_MAIN_OUTPUT, {65, 106, 54, 14}),
    PushButton("Reset &MDD", IDC_MAIN_RESET_MDD, {123, 106, 54, 14}),
    DefPushButton("E&xit", IDC_MAIN_EXIT, {191, 106, 45, 14}),
};
// The size leaves a margin of 7 units beyond the last button: 191 + 45 + 7 = 243 wide and 106 + 14
// + 7 = 127 high. The model and description texts start empty. The underlined letters O, P, M and
// X differ, so a new button needs another one.
const user::DialogTemplate kMain = {
    .style = kMainWindow,
    .rect = {0, 0, 243, 127},
    .caption = "V-08 Main",
    .font = kFont,
    .items = kMainItems};

// ---- configuration dialog
#define V08_RANGE(n, y) \
  LText("AOUT-" #n ":", -1, {14, y + 2, 28, 8}), ComboBox(kRangeList[n], {44, y, 90, 100}, kDropList)
// One row for output n at height y. n is both pasted into the label and used as an index, so it
// must be a literal 0 or 1. The label sits 2 units lower to line up with the text in the field.
// The list's height of 60 includes its dropped part.
#define V08_RESET_VALUE(n, y)                                                                  \
  LText("AOUT-" #n ":", -1, {14, y + 2, 28, 8}), EditText(kConfigValue[n], {44, y, 50, 12}), \
      ComboBox(kFormat[n], {98, y, 40, 60}, kDropList), Slider(kConfigSlider[n], {142, y, 140, 14})

// Labels and group boxes carry -1 because no code addresses them. The order of the items is also
// the tab order, as in any Windows dialog template. The rows of a group are 16 units apart, and a
// further row would need a taller group and everything below it moved down.
const user::DialogItem kConfigItems[] = {
    LText("Type:", -1, {7, 7, 30, 8}),
    LText("", IDC_CFG_TYPE, {7, 17, 30, 8}),
    LText("Revision:", -1, {45, 7, 35, 8}),
    LText("", IDC_CFG_REVISION, {45, 17, 30, 8}),
    CheckBox("Initialize module after hardware reset with EEPROM values", IDC_CFG_RESET_INIT, {90, 16, 200, 10}),
    GroupBox("Output ranges (Jumper configuration)", -1, {7, 32, 285, 46}),
    V08_RANGE(0, 44),
    V08_RANGE(1, 60),
    GroupBox("Output voltage after reset", -1, {7, 82, 285, 46}),
    V08_RESET_VALUE(0, 94),
    V08_RESET_VALUE(1, 110),
    DefPushButton("&OK", IDOK, {7, 134, 50, 14}),
    PushButton("&Cancel", IDCANCEL, {61, 134, 50, 14}),
    PushButton("Cali&bration ...", IDC_CFG_CALIBRATION, {120, 134, 60, 14}),
    PushButton("&Load ...", IDC_CFG_LOAD, {188, 134, 50, 14}),
    PushButton("Sa&ve ...", IDC_CFG_SAVE, {242, 134, 50, 14}),
};
#undef V08_RANGE
#undef V08_RESET_VALUE

// The order is fixed, since the code uses a display mode as the index in this list. The last entry
// is the physical unit; CV08Config::ShowUnit replaces it with "mA" when the output has the current
// range.
#define V08_FORMATS(id) {id, "Dec"}, {id, "Hex"}, {id, "V"}
// Same order as kRangeTable, because PickRange uses the list index there: choosing entry 3, "0 ...
// 10 V", stores kRangeTable[3].code, 0x2214. A range added to one must be added to the other at
// the same place, and kRanges raised.
#define V08_RANGES(id)                                                                                      \
  {id, "0 ... 20 mA"}, {id, "0 ... 2,5 V"}, {id, "0 ... 5 V"}, {id, "0 ... 10 V"}, {id, "-2,5 ... 2,5 V"}, \
      {id, "-5 ... 5 V"}, {id, "-10 ... 10 V"}
// Each entry names the list it goes into, so both outputs need their own full set.
const user::DialogInitEntry kConfigInit[] = {V08_RANGES(kRangeList[0]), V08_RANGES(kRangeList[1]),
                                             V08_FORMATS(kFormat[0]), V08_FORMATS(kFormat[1])};
// The output dialog has no range lists. Its format lists use the same ids as those of the
// configuration dialog, so the same macro fills them.
const user::DialogInitEntry kOutputInit[] = {V08_FORMATS(kFormat[0]), V08_FORMATS(kFormat[1])};
#undef V08_FORMATS
#undef V08_RANGES

// Without .init the range lists would be empty, and the selection made in FillControls would find
// no entry.
const user::DialogTemplate kConfig = {.style = kWindow,
                                      .rect = {0, 0, 299, 155},
                                      .caption = "V-08 Configuration",
                                      .font = kFont,
                                      .items = kConfigItems,
                                      .init = kConfigInit};

// ---- output dialog
#define V08_OUTPUT(n, y)                                                                                   \
  GroupBox("AOUT-" #n, -1, {7, y, 285, 28}), OutputField(kOutputValue[n], {14, y + 10, 50, 12}),           \
      ComboBox(kFormat[n], {68, y + 10, 40, 60}, kDropList), Slider(kOutputSlider[n], {112, y + 9, 174, 14})
// The hidden button is still a real control, so the IDC_OUT_SET that CV08Output hands to its base
// class exists in the dialog. Each group is 28 units high, and the second starts 4 units below the
// first, at 7 + 28 + 4 = 39.
const user::DialogItem kOutputItems[] = {
    V08_OUTPUT(0, 7),
    V08_OUTPUT(1, 39),
    Hidden(PushButton("Set AOUT", IDC_OUT_SET, {7, 72, 50, 14}), true),
    DefPushButton("E&xit", IDC_OUT_EXIT, {242, 72, 50, 14}),
};
#undef V08_OUTPUT
// As wide as the configuration dialog; the height is the button row's end at 86 plus a margin of
// 7.
const user::DialogTemplate kOutput = {.style = kWindow,
                                      .rect = {0, 0, 299, 93},
                                      .caption = "V-08 Output",
                                      .font = kFont,
                                      .items = kOutputItems,
                                      .init = kOutputInit};

// ---- calibration pages
const user::DialogItem kStartItems[] = {LText("", IDC_CAL_INSTRUCTION, {7, 7, 246, 86})};
// The label has no id, and the list is the only control of this page that the wizard addresses, as
// its outputList.
const user::DialogItem kSelectItems[] = {
    LText("Please choose the output, that should be calibrated.", -1, {7, 7, 246, 16}),
    LText("AOUT:", -1, {7, 32, 30, 8}),
    ComboBox(IDC_CAL_OUTPUT, {40, 30, 70, 70}, kDropList),
};
// The entries stand in output order, so index n is AOUT-n.
const user::DialogInitEntry kSelectInit[] = {{IDC_CAL_OUTPUT, "AOUT-0"}, {IDC_CAL_OUTPUT, "AOUT-1"}};

// The four value pages differ in label and field id but share the prompt and unit ids, so the
// wizard needs just one id for each of those. The item lists are named constants, not temporaries,
// and so live as long as kPages.
constexpr auto kReference1Items = ValuePage("Reference signal 1:", IDC_CAL_REFERENCE1, IDC_CAL_PROMPT, IDC_CAL_UNIT);
constexpr auto kTrue1Items = ValuePage("True value 1:", IDC_CAL_TRUE1, IDC_CAL_PROMPT, IDC_CAL_UNIT);
constexpr auto kReference2Items = ValuePage("Reference signal 2:", IDC_CAL_REFERENCE2, IDC_CAL_PROMPT, IDC_CAL_UNIT);
constexpr auto kTrue2Items = ValuePage("True value 2:", IDC_CAL_TRUE2, IDC_CAL_PROMPT, IDC_CAL_UNIT);
// Two texts that start empty: the outcome, and below it the factors. IDC_CAL_RESULT has the same
// number as the prompt, so a prompt cannot be added to this page without a new id.
const user::DialogItem kResultItems[] = {LText("", IDC_CAL_RESULT, {7, 7, 246, 30}),
                                         LText("", IDC_CAL_FACTORS, {7, 44, 246, 20})};

// In step order, with the step number written into each caption. kDialogs picks the pages by
// index, so an inserted page shifts the indexes there and changes every "of 7". Only the second
// page has a list to fill.
const user::DialogTemplate kPages[] = {
    Page("V-08 Calibration - Step 1 of 7", kStartItems),
    Page("V-08 Calibration - Step 2 of 7", kSelectItems, kSelectInit),
    Page("V-08 Calibration - Step 3 of 7", kReference1Items),
    Page("V-08 Calibration - Step 4 of 7", kTrue1Items),
    Page("V-08 Calibration - Step 5 of 7", kReference2Items),
    Page("V-08 Calibration - Step 6 of 7", kTrue2Items),
    Page("V-08 Calibration - Step 7 of 7", kResultItems),
};

// Strings are found by id, so their order here is free. The four value prompts and the
// configuration title end in a space because a name is to follow them; keep it when editing. Line
// breaks are written as \r\n, the form Windows text uses. AFX_IDS_APP_TITLE is MFC's own id for
// the application title, not one from v08_ids.h.
const user::StringEntry kStrings[] = {
    {IDS_TRANSFER, "Do you want to transfer this configuration into module EEPROM?"},
    {IDS_FILE_NOT_OPENED, "File could not be opened!"},
    {IDS_FILE_ERROR, "File error!"},
    {IDS_NOT_CONFIG_FILE, "This file is not a correct configuration file!"},
    {IDS_SLOT_WORD, "Tile-Bay"},
    {IDS_ASSISTANT, "V-08 Assistant"},
    {IDS_CONFIG_TITLE, "V-08 Configuration from "},
    {IDS_OUTPUT_TITLE, "V-08 Output"},
    {IDS_ERROR_TITLE, "Error V-08"},
    {IDS_NOT_INSTALLED, "MDD could not be installed!"},
    {IDS_DESCRIPTION,
     "- 2 analog outputs, 12 bit resolution\r\n- Galvanically isolated from the base board\r\n- 8 output ranges "
     "possible for each channel\r\n- Both channels can be set simultaneously"},
    {IDS_JUMPER_HINT, "You have to change the jumper configuration!"},
    {IDS_MODEL, "V-08"},
    {IDS_CAL_INSTRUCTION,
     "To calibrate the V-08 you have to do:\r\n- Select the analog output you want to calibrate\r\n- Output a first "
     "reference signal\r\n- Read the true value with a measuring device and enter the value\r\n- Output a second "
     "reference signal\r\n- Read the true value with a measuring device and enter the value"},
    {IDS_CAL_REFERENCE1, "Please enter the first reference output signal for "},
    {IDS_CAL_REFERENCE2, "Please enter the second reference output signal for "},
    {IDS_CAL_TRUE1, "Please enter the first true value from your measuring device from "},
    {IDS_CAL_TRUE2, "Please enter second true value from your measuring device from "},
    {IDS_CAL_SUCCESS,
     "The calibration was successful!\r\nPlease press the 'FINISH' button to write values into module EEPROM!"},
    {IDS_CAL_ERROR, "Error!\r\nThe calibration factors are out of range!"},
    {IDS_ANOTHER_PROGRAM,
     "Module Device Driver could not be installed!\r\nAnother programm is already installed at this tasknumber!"},
    {IDS_CLOSE_WINDOWS, "Please close windows before Reset MDD."},
    {IDS_OPEN_CHANNELS, "There are opened MDD channels!\r\nPlease close all opened channels."},
    {AFX_IDS_APP_TITLE, "Quorva KRT32 (A_V08.DLL)"},
};

// Joins each dialog id to its template. The ids of the calibration pages do not ascend with the
// steps, so each pair is written out: IDD_CAL_START is 145 but belongs to kPages[0]. A new dialog
// needs an entry here as well as its template.
const user::DialogEntry kDialogs[] = {
    {IDD_V08_MAIN, &kMain},           {IDD_V08_OUTPUT, &kOutput},       {IDD_V08_CONFIG, &kConfig},
    {IDD_CAL_START, &kPages[0]},      {IDD_CAL_SELECT, &kPages[1]},     {IDD_CAL_REFERENCE1, &kPages[2]},
    {IDD_CAL_TRUE1, &kPages[3]},      {IDD_CAL_REFERENCE2, &kPages[4]}, {IDD_CAL_TRUE2, &kPages[5]},
    {IDD_CAL_RESULT, &kPages[6]},
};
// The picture's bytes and size come from the header that the build names in QVXMOD_PICTURE_HEADER.
// The id must be the one that the bitmap control in kMainItems refers to.
const user::DataEntry kBitmaps[] = {{IDB_V08_PICTURE, {QVXMOD_PICTURE, QVXMOD_PICTURE_SIZE}}};
// Stands after all the tables because it refers to them; a table left out here would not reach
// KRT_RESOURCES.
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings, .bitmaps = kBitmaps};
KRT_RESOURCES(kResources);

}  // namespace
