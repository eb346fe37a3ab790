// The templates, strings and picture of A_V09.
#include <afxwin.h>
#include <commctrl.h>

#include "qvx_module/bit_button.h"
#include "user/resource.h"
#include "v09_ids.h"
#include QVXMOD_PICTURE_HEADER

namespace {

using namespace user::dlg;
using namespace v09;
using qvxmod::BitButton;

constexpr DWORD kWindow = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
// A page is a child without WS_VISIBLE and starts disabled, so the window that hosts it has to
// show and enable it.
constexpr DWORD kPage = WS_CHILD | WS_CAPTION | WS_DISABLED | DS_SETFONT;
// Dialog units derive from the font, so another face or size rescales every rectangle below. The
// DS_SETFONT in each template style tells Windows that the template carries a font.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
constexpr DWORD kStaticBitmap = 0x0000000Eu;  // SS_BITMAP
// A drop-down list takes no typed text, so a selection can only be one of its entries. Without
// CBS_SORT in the style, the entries are not put into alphabetical order.
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL;
constexpr DWORD kHidden = 0x10000000u;        // WS_VISIBLE, taken off the defaults below
// The hidden, disabled component controls.
constexpr DWORD kComponent = WS_DISABLED;

// Styles passed to the item helpers can only add bits, so the visible bit has to be removed
// afterwards. The control still exists under its id and can be filled and read like a visible one.
constexpr user::DialogItem Hide(user::DialogItem item) {
  item.style &= ~kHidden;
  return item;
}
// The trackbar class must be registered by the common controls library before a dialog with a
// slider is created, or the creation fails. A template cannot hold a slider's limits: it starts at
// 0 to 100 until the dialog's code sets others.
constexpr user::DialogItem Slider(int id, user::DialogRect r) {
  return Control(TRACKBAR_CLASS, "", id, r, kTabStop | TBS_HORZ | TBS_BOTH | TBS_NOTICKS);
}
// The output dialog's value fields: one line high, several-line mode with want-return and
// no vertical scrolling, so that Enter gives the edit's text-full notification.
constexpr user::DialogItem OutputField(int id, user::DialogRect r) {
  return EditText(id, r, ES_MULTILINE | ES_WANTRETURN | ES_AUTOHSCROLL);
}

// ---- main dialog
const user::DialogItem kMainItems[] = {
    Control(user::kStaticAtom, IDB_V09_PICTURE, IDC_MAIN_PICTURE, {7, 7, 60, 90}, kStaticBitmap),
    LText("", IDC_MAIN_MODEL, {76, 7, 150, 24}),
    LText("", IDC_MAIN_DESCRIPTION, {76, 36, 160, 62}),
    PushButton("C&onfiguration", IDC_MAIN_CONFIGURATION, {7, 106, 54, 14}),
    PushButton("Out&put", IDC_MAIN_OUTPUT, {65, 106, 54, 14}),
    PushButton("Reset &MDD", IDC_MAIN_RESET_MDD, {123, 106, 54, 14}),
    DefPushButton("E&xit", IDOK, {191, 106, 45, 14}),
};
// The style is written out because this is the one window here with a minimize box; the other two
// dialogs share kWindow.
const user::DialogTemplate kMain = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 243, 127},
    .caption = "V-09 Main",
    .font = kFont,
    .items = kMainItems};

// ---- configuration dialog
#define V09_COMPONENTS(n, jumper, resistors, pair, y)                                                       \
  Hide(CheckBox("DA Converter", ComponentId(n, kDaConverter), {300, y, 60, 10}, kComponent)),              \
      Hide(ComboBox(ComponentId(n, kAmplifier), {362, y, 50, 40}, kDropList | kComponent)),                \
      Hide(CheckBox(jumper, ComponentId(n, kJumper), {414, y, 50, 10}, kComponent)),                       \
      Hide(CheckBox(resistors, ComponentId(n, kResistors), {466, y, 40, 10}, kComponent)),                 \
      Hide(CheckBox(pair, ComponentId(n, kJumperPair), {508, y, 70, 10}, kComponent))

// One row of the values after reset. The argument n is used both as text and as an index, so it
// must be a plain digit: 2 gives the label "AOUT-2:" and the ids 1048, 1049 and 1050. The label is
// 8 units high beside a 12-unit field, and y + 2 centres it.
#define V09_RESET_VALUE(n, y)                                                                  \
  LText("AOUT-" #n ":", -1, {14, y + 2, 28, 8}), EditText(kConfigValue[n], {44, y, 50, 12}), \
      ComboBox(kFormat[n], {98, y, 40, 60}, kDropList), Slider(kSlider[n], {142, y, 140, 14})

// The order of the items is the tab order, so a new control belongs where the keyboard should
// reach it. The component controls begin at x = 300, beyond the template's width of 299: they are
// out of view as well as hidden, and showing them would also need a wider dialog. The height of a
// combo box includes its dropped-down list, hence 80 units in rows only 14 apart.
const user::DialogItem kConfigItems[] = {
    LText("Type:", -1, {7, 7, 30, 8}),
    LText("", IDC_CFG_TYPE, {7, 17, 30, 8}),
    LText("Revision:", -1, {45, 7, 35, 8}),
    LText("", IDC_CFG_REVISION, {45, 17, 30, 8}),
    LText("Version:", -1, {90, 7, 35, 8}),
    ComboBox(IDC_CFG_VERSION, {90, 16, 50, 80}, kDropList),
    CheckBox("Initialize module after hardware reset with EEPROM values", IDC_CFG_RESET_INIT, {150, 17, 140, 10}),
    GroupBox("Jumper configuration", -1, {7, 34, 285, 62}),
    CheckBox("Jumper B5 (Connect stripline S4 from SP-Bus with +15 V)", IDC_CFG_SUPPLY + 0, {14, 46, 270, 10}),
    CheckBox("Jumper B6 (Connect stripline S5 from SP-Bus with -15 V)", IDC_CFG_SUPPLY + 1, {14, 58, 270, 10}),
    CheckBox("Jumper B15 (Connect +12 V from SP-Bus with module)", IDC_CFG_SUPPLY + 2, {14, 70, 270, 10}),
    CheckBox("Jumper B16 (Connect -12 V from SP-Bus with module)", IDC_CFG_SUPPLY + 3, {14, 82, 270, 10}),
    GroupBox("DOUT-0 value after reset", -1, {7, 100, 100, 26}),
    LText("DOUT-0:", -1, {14, 112, 30, 8}),
    BitButton(IDC_CFG_DOUT, {48, 110, 16, 11}),
    GroupBox("AOUT ranges (jumper configuration)", -1, {112, 100, 180, 74}),
    LText("AOUT-0:", -1, {119, 114, 30, 8}),
    ComboBox(IDC_CFG_RANGE + 0, {152, 112, 80, 80}, kDropList),
    LText("AOUT-1:", -1, {119, 128, 30, 8}),
    ComboBox(IDC_CFG_RANGE + 1, {152, 126, 80, 80}, kDropList),
    LText("AOUT-2:", -1, {119, 142, 30, 8}),
    ComboBox(IDC_CFG_RANGE + 2, {152, 140, 80, 80}, kDropList),
    LText("AOUT-3:", -1, {119, 156, 30, 8}),
    ComboBox(IDC_CFG_RANGE + 3, {152, 154, 80, 80}, kDropList),
    GroupBox("AOUT values after reset", -1, {7, 178, 285, 78}),
    V09_RESET_VALUE(0, 190),
    V09_RESET_VALUE(1, 206),
    V09_RESET_VALUE(2, 222),
    V09_RESET_VALUE(3, 238),
    Hide(GroupBox("Information about hardware components", -1, {296, 7, 285, 100})),
    Hide(CheckBox("DC/DC Converter", IDC_CFG_DCDC, {300, 20, 70, 10}, kComponent)),
    Hide(CheckBox("Jumper B5", IDC_CFG_DCDC_B5, {372, 20, 50, 10}, kComponent)),
    Hide(CheckBox("Jumper B6", IDC_CFG_DCDC_B6, {424, 20, 50, 10}, kComponent)),
    V09_COMPONENTS(0, "Jumper B1", "R1, R2", "Jumper B7, B8", 34),
    V09_COMPONENTS(1, "Jumper B2", "R3, R4", "Jumper B9, B10", 48),
    V09_COMPONENTS(2, "Jumper B3", "R5, R7", "Jumper B11, B12", 62),
    V09_COMPONENTS(3, "Jumper B4", "R6, R8", "Jumper B13, B14", 76),
    DefPushButton("&OK", IDOK, {7, 262, 50, 14}),
    PushButton("&Cancel", IDCANCEL, {61, 262, 50, 14}),
    PushButton("Cali&bration ...", IDC_CFG_CALIBRATION, {124, 262, 60, 14}),
    PushButton("&Load ...", IDC_CFG_LOAD, {188, 262, 50, 14}),
    PushButton("Sa&ve ...", IDC_CFG_SAVE, {242, 262, 50, 14}),
};
#undef V09_COMPONENTS
#undef V09_RESET_VALUE

// The id argument is the number of a format list. The order of the entries decides their list
// index: 0 for "Dec", 1 for "Hex", 2 for "V/mA".
#define V09_FORMATS(id) {id, "Dec"}, {id, "Hex"}, {id, "V/mA"}
// The third entry has list index 2, but the decoded amplifier field holds 3 for "INA 105", so the
// field cannot serve directly as the index.
#define V09_AMPLIFIER(n) {WORD(ComponentId(n, kAmplifier)), "No"}, {WORD(ComponentId(n, kAmplifier)), "OP"}, \
                         {WORD(ComponentId(n, kAmplifier)), "INA 105"}
// The versions stand in the order of kVersionTable, so entry 3, "4U", is also version 3 there, the
// first with four outputs. The numbers 1039, 1046, 1049 and 1052 repeat kFormat and have to follow
// any change to it.
const user::DialogInitEntry kConfigInit[] = {
    {IDC_CFG_VERSION, "2U"}, {IDC_CFG_VERSION, "2i"}, {IDC_CFG_VERSION, "2Ui"},
    {IDC_CFG_VERSION, "4U"}, {IDC_CFG_VERSION, "4i"}, {IDC_CFG_VERSION, "4Ui"},
    V09_FORMATS(1039), V09_FORMATS(1046), V09_FORMATS(1049), V09_FORMATS(1052),
    V09_AMPLIFIER(0), V09_AMPLIFIER(1), V09_AMPLIFIER(2), V09_AMPLIFIER(3),
};
const user::DialogTemplate kConfig = {.style = kWindow,
                                      .rect = {0, 0, 299, 283},
                                      .caption = "V-09 Configuration",
                                      .font = kFont,
                                      .items = kConfigItems,
                                      .init = kConfigInit};

// ---- output dialog
#define V09_OUTPUT(n, group, y)                                                                          \
  GroupBox("AOUT-" #n, group, {7, y, 285, 28}), OutputField(kOutputValue[n], {14, y + 10, 50, 12}), \
      ComboBox(kFormat[n], {68, y + 10, 40, 60}, kDropList), Slider(kSlider[n], {112, y + 9, 174, 14})

// Only the boxes of AOUT-2 and AOUT-3 have ids, 1057 and 1058 as in kOutputGroup, because a
// two-output version lacks just these and code needs an id to reach a box. Some numbers mean
// something else in the configuration dialog: 1045 is the value field of AOUT-2 here but of AOUT-1
// there, and 1051 is the hidden button here but the value field of AOUT-3 there.
const user::DialogItem kOutputItems[] = {
    GroupBox("DOUT", -1, {7, 7, 100, 26}),
    LText("DOUT-0:", -1, {14, 19, 30, 8}),
    BitButton(IDC_OUT_DOUT, {48, 17, 16, 11}),
    V09_OUTPUT(0, -1, 38),
    V09_OUTPUT(1, -1, 70),
    V09_OUTPUT(2, 1057, 102),
    V09_OUTPUT(3, 1058, 134),
    Hide(PushButton("Set AOUT", IDC_OUT_SET, {180, 12, 50, 14})),
    DefPushButton("E&xit", IDC_OUT_EXIT, {242, 168, 50, 14}),
};
#undef V09_OUTPUT
// The format lists have the same ids in both dialogs, so the same four expansions serve here.
const user::DialogInitEntry kOutputInit[] = {V09_FORMATS(1039), V09_FORMATS(1046), V09_FORMATS(1049),
                                             V09_FORMATS(1052)};
#undef V09_FORMATS
#undef V09_AMPLIFIER
// The width equals that of the configuration dialog, and the height of 189 leaves 7 units below
// the Exit button, which ends at 168 + 14 = 182.
const user::DialogTemplate kOutput = {.style = kWindow,
                                      .rect = {0, 0, 299, 189},
                                      .caption = "V-09 Output",
                                      .font = kFont,
                                      .items = kOutputItems,
                                      .init = kOutputInit};

// ---- calibration pages
constexpr user::DialogRect kPageRect = {0, 0, 260, 100};

// The text is empty in the template and has to be set at run time. Six lines of 8 units, as in
// IDS_CAL_INSTRUCTION, need 48 of the 86 units.
const user::DialogItem kStartItems[] = {LText("", IDC_CAL_INSTRUCTION, {7, 7, 246, 86})};
const user::DialogItem kSelectItems[] = {
    LText("Please choose the output, that should be calibrated.", -1, {7, 7, 246, 16}),
    LText("AOUT:", -1, {7, 32, 30, 8}),
    ComboBox(IDC_CAL_OUTPUT, {40, 30, 70, 70}, kDropList),
};
// The entries stand in output order, so list index n is AOUT-n.
const user::DialogInitEntry kSelectInit[] = {
    {IDC_CAL_OUTPUT, "AOUT-0"}, {IDC_CAL_OUTPUT, "AOUT-1"}, {IDC_CAL_OUTPUT, "AOUT-2"}, {IDC_CAL_OUTPUT, "AOUT-3"}};

// The four value pages differ only in the label and the id of the edit field. They can share the
// prompt and range text ids because each page is a dialog of its own; for the same reason
// IDC_CAL_PROMPT and IDC_CAL_RESULT can both be 1055.
#define V09_VALUE_PAGE(label, field)                                                              \
  LText("", IDC_CAL_PROMPT, {7, 7, 246, 26}), LText(label, -1, {7, 44, 70, 8}),                  \
      EditText(field, {80, 42, 60, 12}, ES_AUTOHSCROLL), LText("", IDC_CAL_RANGE_TEXT, {146, 44, 100, 8})
// Two pairs of reference and true value are needed because one pair cannot tell an offset from a
// gain error. If 5 V measures as 5.1 V, either could be the cause; if 0 V also measures as 0.1 V,
// it is the offset.
const user::DialogItem kReference1Items[] = {V09_VALUE_PAGE("Reference signal 1:", IDC_CAL_REFERENCE1)};
const user::DialogItem kTrue1Items[] = {V09_VALUE_PAGE("True value 1:", IDC_CAL_TRUE1)};
const user::DialogItem kReference2Items[] = {V09_VALUE_PAGE("Reference signal 2:", IDC_CAL_REFERENCE2)};
const user::DialogItem kTrue2Items[] = {V09_VALUE_PAGE("True value 2:", IDC_CAL_TRUE2)};
#undef V09_VALUE_PAGE
// The same page has to serve success and failure, so both texts start empty instead of being fixed
// in the template.
const user::DialogItem kResultItems[] = {LText("", IDC_CAL_RESULT, {7, 7, 246, 30}),
                                         LText("", IDC_CAL_FACTORS, {7, 44, 246, 20})};

// A span only refers to its array and does not keep it alive, so the items and entries must be
// static arrays like those above, not temporaries. Pages without a combo box leave out the last
// argument.
constexpr user::DialogTemplate Page(const char* caption, std::span<const user::DialogItem> items,
                                    std::span<const user::DialogInitEntry> init = {}) {
  return {.style = kPage, .rect = kPageRect, .caption = caption, .font = kFont, .items = items, .init = init};
}
// The index is the step in the caption minus one, and kDialogs relies on this order: kPages[3],
// step 4, becomes IDD_CAL_TRUE1.
const user::DialogTemplate kPages[] = {
    Page("V-09 Calibration - Step 1 of 7", kStartItems),
    Page("V-09 Calibration - Step 2 of 7", kSelectItems, kSelectInit),
    Page("V-09 Calibration - Step 3 of 7", kReference1Items),
    Page("V-09 Calibration - Step 4 of 7", kTrue1Items),
    Page("V-09 Calibration - Step 5 of 7", kReference2Items),
    Page("V-09 Calibration - Step 6 of 7", kTrue2Items),
    Page("V-09 Calibration - Step 7 of 7", kResultItems),
};

// Titles and prompts that end in a space are meant to be continued, so the space must stay. The
// hints are addressed as base plus index: IDS_HINT_RANGE + 2 is 14, the jumpers of AOUT-2. The
// four range hints end at 15 and the supply hints start at 16, so neither group can grow without
// renumbering. AFX_IDS_APP_TITLE is MFC's own id for the application's title.
const user::StringEntry kStrings[] = {
    {IDS_ACCEPT, "Do you want to accept this configuration?"},
    {IDS_FILE_NOT_OPENED, "File could not be opened!"},
    {IDS_FILE_ERROR, "File error!"},
    {IDS_NOT_CONFIG_FILE, "This file is not a correct configuration file!"},
    {IDS_SLOT_WORD, "Tile-Bay"},
    {IDS_ASSISTANT, "V-09 Assistant"},
    {IDS_CONFIG_TITLE, "V-09 Configuration from "},
    {IDS_OUTPUT_TITLE, "V-09 Output"},
    {IDS_ERROR_TITLE, "Error V-09"},
    {IDS_NOT_INSTALLED, "MDD could not be installed!"},
    {IDS_DESCRIPTION, "- 4 analog outputs\r\n- 12 bits resolution\r\n- 8 output ranges possible for each channel\r\n"
                      "- All channels can be set simultaneously"},
    {IDS_HINT_RANGE + 0, "You have to change jumper B1, B7 and B8!"},
    {IDS_HINT_RANGE + 1, "You have to change jumper B2, B9 and B10!"},
    {IDS_HINT_RANGE + 2, "You have to change jumper B3, B11 and B12!"},
    {IDS_HINT_RANGE + 3, "You have to change jumper B4, B13 and B14!"},
    {IDS_HINT_SUPPLY + 0, "You have to change jumper B5!"},
    {IDS_HINT_SUPPLY + 1, "You have to change jumper B6!"},
    {IDS_HINT_SUPPLY + 2, "You have to change jumper B15!"},
    {IDS_HINT_SUPPLY + 3, "You have to change jumper B16!"},
    {IDS_MODEL, "V-09"},
    {IDS_CAL_INSTRUCTION,
     "To calibrate the V-09 you have to do:\r\n- Select the analog output you want to calibrate\r\n- Output a first "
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
     "QVX-M Device Driver could not be installed!\r\nAnother programm is already installed at this tasknumber!"},
    {IDS_CLOSE_WINDOWS, "Please close windows before Reset MDD."},
    {IDS_OPEN_CHANNELS, "There are opened MDD channels!\r\nPlease close all opened channels."},
    {AFX_IDS_APP_TITLE, "Quorva KRT32 (A_V09.DLL)"},
};

// The entries hold pointers, so the templates must live as long as the table. A new dialog needs
// its id in v09_ids.h and an entry here; a template alone has no id.
const user::DialogEntry kDialogs[] = {
    {IDD_V09_MAIN, &kMain},           {IDD_V09_OUTPUT, &kOutput},       {IDD_V09_CONFIG, &kConfig},
    {IDD_CAL_START, &kPages[0]},      {IDD_CAL_SELECT, &kPages[1]},     {IDD_CAL_REFERENCE1, &kPages[2]},
    {IDD_CAL_TRUE1, &kPages[3]},      {IDD_CAL_REFERENCE2, &kPages[4]}, {IDD_CAL_TRUE2, &kPages[5]},
    {IDD_CAL_RESULT, &kPages[6]},
};
// The picture's bytes and size come from the header that the build names in QVXMOD_PICTURE_HEADER.
// The id must be the one that the first item of kMainItems uses.
const user::DataEntry kBitmaps[] = {{IDB_V09_PICTURE, {QVXMOD_PICTURE, QVXMOD_PICTURE_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings, .bitmaps = kBitmaps};
KRT_RESOURCES(kResources);

}  // namespace
