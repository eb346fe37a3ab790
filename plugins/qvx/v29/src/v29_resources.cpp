// The templates, strings and picture of A_V29.
#include <afxwin.h>
#include <commctrl.h>

#include "qvx_module/templates.h"
#include "user/resource.h"
#include "v29_ids.h"
#include QVXMOD_PICTURE_HEADER

namespace {

using namespace user::dlg;
using namespace v29;
using namespace qvxmod::templates;


// ---- main dialog
const user::DialogItem kMainItems[] = {
    Control(user::kStaticAtom, IDB_V29_PICTURE, IDC_MAIN_PICTURE, {7, 7, 60, 90}, kStaticBitmap),
    LText("", IDC_MAIN_MODEL, {76, 7, 150, 24}),
    LText("", IDC_MAIN_DESCRIPTION, {76, 36, 160, 66}),
    PushButton("C&onfiguration", IDC_MAIN_CONFIGURATION, {7, 106, 54, 14}),
    PushButton("Out&put", IDC_MAIN_OUTPUT, {65, 106, 54, 14}),
    PushButton("Reset &MDD", IDC_MAIN_RESET_MDD, {123, 106, 54, 14}),
    DefPushButton("E&xit", IDC_MAIN_EXIT, {191, 106, 45, 14}),
};
// The size follows from the items plus a margin of 7 units: Exit ends at 191 + 45 = 236 across and
// 106 + 14 = 120 down, giving 243 by 127. A control that is moved or added at the edge needs a new
// rect.
const user::DialogTemplate kMain = {
    .style = kMainWindow,
    .rect = {0, 0, 243, 127},
    .caption = "V-29 Main",
    .font = kFont,
    .items = kMainItems};

// ---- configuration dialog
#define V29_RESET_VALUE(n, y)                                                                  \
  LText("AOUT-" #n ":", -1, {14, y + 2, 28, 8}), EditText(kConfigValue[n], {44, y, 50, 12}), \
      ComboBox(kFormat[n], {98, y, 40, 60}, kDropList), Slider(kSlider[n], {142, y, 140, 14})

// The order of the items is also the tab order. kGroup on the first button of B2 and of B3 keeps
// the two pairs apart; without it, choosing a B3 position would clear the one chosen for B2.
// kGroup on B4 ends the B3 group. Labels and frames have the id -1, as no code addresses them.
const user::DialogItem kConfigItems[] = {
    LText("Type:", -1, {7, 7, 30, 8}),
    LText("", IDC_CFG_TYPE, {7, 17, 30, 8}),
    LText("Revision:", -1, {45, 7, 35, 8}),
    LText("", IDC_CFG_REVISION, {45, 17, 30, 8}),
    CheckBox("Initialize module after hardware reset with EEPROM values", IDC_CFG_RESET_INIT, {90, 16, 200, 10}),
    GroupBox("Output voltage after reset", -1, {7, 32, 285, 46}),
    V29_RESET_VALUE(0, 44),
    V29_RESET_VALUE(1, 60),
    GroupBox("Jumper configuration", -1, {7, 82, 285, 84}),
    CheckBox("B1 (Connect pin 1 from St2 with ground)", IDC_CFG_B1, {14, 94, 270, 10}),
    RadioButton("B2: 1-2 (Connect pin 6 from St2 with ground)", IDC_CFG_B2_12, {14, 106, 270, 10}, kGroup | kTabStop),
    RadioButton("B2: 2-3 (Connect pin 6 from St2 with -15 V)", IDC_CFG_B2_23, {14, 118, 270, 10}),
    RadioButton("B3: 1-2 (Connect pin 5 from St2 with ground)", IDC_CFG_B3_12, {14, 130, 270, 10}, kGroup | kTabStop),
    RadioButton("B3: 2-3 (Connect pin 5 from St2 with +15 V)", IDC_CFG_B3_23, {14, 142, 270, 10}),
    CheckBox("B4 (Connect pin 10 from St2 with ground)", IDC_CFG_B4, {14, 154, 270, 10}, kGroup),
    DefPushButton("&OK", IDOK, {7, 172, 50, 14}),
    PushButton("&Cancel", IDCANCEL, {61, 172, 50, 14}),
    PushButton("&Load ...", IDC_CFG_LOAD, {188, 172, 50, 14}),
    PushButton("Sa&ve ...", IDC_CFG_SAVE, {242, 172, 50, 14}),
};
#undef V29_RESET_VALUE

// Expands to three list entries for one combo box. FillControls selects an entry by using the
// display mode qvxmod::kPhysical as the list index, so the order of the texts must match the
// numbers of the modes.
#define V29_FORMATS(id) {id, "Dec"}, {id, "Hex"}, {id, "V"}
// One table serves both dialogs, because the format lists have the same two ids in each of them.
const user::DialogInitEntry kFormatInit[] = {V29_FORMATS(kFormat[0]), V29_FORMATS(kFormat[1])};
#undef V29_FORMATS

// The caption here is replaced once the dialog runs: the title then names the slot and the source
// of the values, EEPROM or a file path.
const user::DialogTemplate kConfig = {.style = kWindow,
                                      .rect = {0, 0, 299, 193},
                                      .caption = "V-29 Configuration",
                                      .font = kFont,
                                      .items = kConfigItems,
                                      .init = kFormatInit};

// ---- output dialog
#define V29_OUTPUT(n, y)                                                                                   \
  GroupBox("AOUT-" #n, -1, {7, y, 285, 28}), OutputField(kOutputValue[n], {14, y + 10, 50, 12}),           \
      ComboBox(kFormat[n], {68, y + 10, 40, 60}, kDropList), Slider(kSlider[n], {112, y + 9, 174, 14})
// The field ids 1001 and 1002 also occur in the main dialog, which does no harm because an id has
// to be unique only within its own dialog. The hidden button stays in the template since
// CV29Output passes IDC_OUT_SET to its base class. The frames are 28 units high and start at 7 and
// 39, so 4 units remain between them.
const user::DialogItem kOutputItems[] = {
    V29_OUTPUT(0, 7),
    V29_OUTPUT(1, 39),
    Hidden(PushButton("Set AOUT", IDC_OUT_SET, {7, 72, 50, 14})),
    DefPushButton("E&xit", IDC_OUT_EXIT, {242, 72, 50, 14}),
};
#undef V29_OUTPUT
// As wide as the configuration dialog; the height is the buttons' lower edge, 72 + 14 = 86, plus
// the margin of 7.
const user::DialogTemplate kOutput = {.style = kWindow,
                                      .rect = {0, 0, 299, 93},
                                      .caption = "V-29 Output",
                                      .font = kFont,
                                      .items = kOutputItems,
                                      .init = kFormatInit};

// The tests compare several of these texts literally, including the slot word that begins the
// window titles. In the description the literal is split after \xB1, the plus-minus sign in the
// Windows code page, because a hex escape takes in all hex digits that follow and would swallow
// the 10 or 20.
const user::StringEntry kStrings[] = {
    {IDS_FILE_NOT_OPENED, "File could not be opened!"},
    {IDS_FILE_ERROR, "File error!"},
    {IDS_NOT_CONFIG_FILE, "This file is not a correct configuration file!"},
    {IDS_SLOT_WORD, "Tile-Bay"},
    {IDS_CONFIG_TITLE, "V-29 Configuration from \""},  // no closing quote
    {IDS_TRANSFER, "Do you want to transfer this configuration into module EEPROM?"},
    {IDS_ASSISTANT, "V-29 Assistant"},
    {IDS_OUTPUT_TITLE, "V-29 Output"},
    {IDS_ERROR_TITLE, "Error V-29"},
    {IDS_NOT_INSTALLED, "MDD could not be installed!"},
    {IDS_DESCRIPTION,
     "- 2 analog outputs\r\n- 16 bits resolution\r\n- Galvanically isolated from the base board\r\n"
     "- Output voltage range: \xB1"
     "10 V\r\n- Max. output current: \xB1"
     "20 mA\r\n- Both channels can be set simultaneously"},
    {IDS_JUMPER_HINT, "You have to change the jumper configuration!"},
    {IDS_ANOTHER_PROGRAM,
     "QVX-M Device Driver could not be installed!\r\nAnother programm is already installed at this tasknumber!"},
    {IDS_MODEL, "V-29"},
    {IDS_OPEN_CHANNELS, "There are opened MDD channels!\r\nPlease close all opened channels."},
    {IDS_CLOSE_WINDOWS, "Please close windows before Reset MDD."},
    {AFX_IDS_APP_TITLE, "Quorva KRT32 (A_V29.DLL)"},
};

// The table holds addresses of the templates, which therefore have to be objects that live as long
// as the module, as these constants do. The ids are the ones the dialog constructors and the
// plug-in's DialogIds name.
const user::DialogEntry kDialogs[] = {
    {IDD_V29_MAIN, &kMain},
    {IDD_V29_OUTPUT, &kOutput},
    {IDD_V29_CONFIG, &kConfig},
};
// The id must be the one the first item of kMainItems refers to. The picture's data and size come
// from the header that the build names in QVXMOD_PICTURE_HEADER.
const user::DataEntry kBitmaps[] = {{IDB_V29_PICTURE, {QVXMOD_PICTURE, QVXMOD_PICTURE_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings, .bitmaps = kBitmaps};
KRT_RESOURCES(kResources);

}  // namespace
