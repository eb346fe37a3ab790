// The templates, strings and picture of A_V24.
#include <afxwin.h>
#include <commctrl.h>

#include <span>

#include "qvx_module/templates.h"
#include "user/resource.h"
#include "v24_ids.h"
#include QVXMOD_PICTURE_HEADER

namespace {

using namespace user::dlg;
using namespace v24;
using namespace qvxmod::templates;



// ---- main dialog
const user::DialogItem kMainItems[] = {
    Control(user::kStaticAtom, IDB_V24_PICTURE, IDC_MAIN_PICTURE, {7, 7, 60, 90}, kStaticBitmap),
    LText("", IDC_MAIN_MODEL, {76, 7, 150, 24}),
    LText("", IDC_MAIN_DESCRIPTION, {76, 36, 170, 62}),
    PushButton("C&onfiguration", IDC_MAIN_CONFIGURATION, {7, 106, 54, 14}),
    PushButton("In&put", IDC_MAIN_INPUT, {65, 106, 54, 14}),
    PushButton("Reset &MDD", IDC_MAIN_RESET_MDD, {123, 106, 54, 14}),
    DefPushButton("E&xit", IDOK, {201, 106, 45, 14}),
};
// The rectangle is in dialog units and leaves a margin of 7 around the items: "E&xit" ends at 201
// + 45 = 246 of 253 across and at 106 + 14 = 120 of 127 down. A control that is moved or added
// needs the size worked out again. Model and description are empty here and get their text at run
// time.
const user::DialogTemplate kMain = {
    .style = kMainWindow,
    .rect = {0, 0, 253, 127},
    .caption = "V-24 Main",
    .font = kFont,
    .items = kMainItems};

// Expands to bare entries without a trailing comma, so that it can stand among others in an
// initializer list. The same count reads differently under each entry: -2048 is "-2048" in Dec,
// "F800" in Hex and "-5.000" in V.
#define V24_FORMATS(id) {id, "Dec"}, {id, "Hex"}, {id, "V"}
// The numbers have gaps: 9, 11 and 13 have no entry, so from Mode 10 on the place in the list is
// no longer the mode. Mode 10 stands at index 9 and Mode 15 at index 12. A module whose word 5
// holds mode 9 therefore shows no selection, and the transfer writes that 9 back unless another
// mode is picked. The tests compare these texts literally, spacing included.
#define V24_MODES(id)                                                                                         \
  {id, "Mode 0 (Software / Ext. an.)"}, {id, "Mode 1 (Software / Timer A)"},                                  \
      {id, "Mode 2 (Timer A pos. / Ext. dig.)"}, {id, "Mode 3 (Timer A pos. / Timer A)"},                     \
      {id, "Mode 4 (Timer A neg. / Ext. dig.)"}, {id, "Mode 5 (Timer A neg. / Timer A)"},                     \
      {id, "Mode 6 (Ext. dig. pos. / Ext. dig.)"}, {id, "Mode 7 (Ext. dig. neg. / Ext. dig.)"},               \
      {id, "Mode 8 ( Software / Ext. an.)"}, {id, "Mode 10 (Timer A pos. / Ext. an.)"},                       \
      {id, "Mode 12 (Timer A neg. / Ext. an.)"}, {id, "Mode 14 (Ext. an. pos. / Ext. an)"},                   \
      {id, "Mode 15 (Ext. an neg. / Ext. an.)"}
// The place in the list is not the stored value: IRQ-B, IRQ-C and IRQ-D at indices 1 to 3 stand
// for 5, 6 and 7. These sit in the high byte of EEPROM word 5, so 0x060F shows IRQ-C together with
// Mode 15.
#define V24_INTERRUPTS(id) {id, "No"}, {id, "IRQ-B"}, {id, "IRQ-C"}, {id, "IRQ-D"}

// ---- configuration dialog
const user::DialogItem kConfigItems[] = {
    LText("Type:", -1, {7, 7, 30, 8}),
    LText("", IDC_CFG_TYPE, {7, 17, 30, 8}),
    LText("Revision:", -1, {45, 7, 35, 8}),
    LText("", IDC_CFG_REVISION, {45, 17, 30, 8}),
    CheckBox("Initialize module after hardware reset", IDC_CFG_RESET_INIT, {90, 16, 200, 10}),
    LText("Mode (Trigger / Interrupt):", -1, {7, 36, 100, 8}),
    ComboBox(IDC_CFG_MODE, {110, 34, 150, 120}, kDropList),
    LText("Interrupt:", -1, {7, 54, 100, 8}),
    ComboBox(IDC_CFG_INTERRUPT, {110, 52, 60, 70}, kDropList),
    GroupBox("Output voltage after reset", -1, {7, 72, 285, 30}),
    LText("AOUT-0:", -1, {14, 86, 28, 8}),
    EditText(IDC_CFG_VALUE, {44, 84, 50, 12}),
    ComboBox(IDC_CFG_FORMAT, {98, 84, 40, 60}, kDropList),
    Slider(IDC_CFG_SLIDER, {142, 84, 140, 14}),
    DefPushButton("&OK", IDOK, {7, 110, 50, 14}),
    PushButton("&Cancel", IDCANCEL, {61, 110, 50, 14}),
    PushButton("Cali&bration ...", IDC_CFG_CALIBRATION, {120, 110, 60, 14}),
    PushButton("&Load ...", IDC_CFG_LOAD, {188, 110, 50, 14}),
    PushButton("Sa&ve ...", IDC_CFG_SAVE, {242, 110, 50, 14}),
};
// Each entry names its control, which lets one flat array fill all three combo boxes: 13 modes, 4
// interrupts and 3 formats.
const user::DialogInitEntry kConfigInit[] = {V24_MODES(IDC_CFG_MODE), V24_INTERRUPTS(IDC_CFG_INTERRUPT),
                                             V24_FORMATS(IDC_CFG_FORMAT)};
// The caption is only a starting text; the open dialog is titled with its slot and the source, as
// in "Tile-Bay 2: V-24 Configuration from EEPROM".
const user::DialogTemplate kConfig = {.style = kWindow,
                                      .rect = {0, 0, 299, 131},
                                      .caption = "V-24 Configuration",
                                      .font = kFont,
                                      .items = kConfigItems,
                                      .init = kConfigInit};

// ---- input dialog
#define V24_INPUT(n, y)                                                                              \
  LText("AIN-" #n ":", -1, {14, y + 2, 28, 8}), EditText(kInputValue[n], {44, y, 50, 12}, ES_READONLY), \
      ComboBox(kInputFormat[n], {98, y, 40, 60}, kDropList)
// V24_INPUT makes three controls per input: label, read-only value and format list. Its n is both
// pasted into the label and used as index into kInputValue and kInputFormat, so it has to be a
// plain digit: V24_INPUT(3, 130) gives "AIN-3:" beside kInputValue[3]. The rows are 16 units
// apart, and the last one ends at 194 + 12 = 206, just inside the group box, which ends at 71 +
// 138 = 209.
const user::DialogItem kInputItems[] = {
    GroupBox("Configuration", -1, {7, 7, 285, 60}),
    LText("Mode (Trigger / Interrupt):", -1, {14, 20, 100, 8}),
    ComboBox(IDC_IN_MODE, {120, 18, 150, 120}, kDropList),
    LText("Interrupt after trigger:", -1, {14, 36, 100, 8}),
    ComboBox(IDC_IN_INTERRUPT, {120, 34, 60, 70}, kDropList),
    LText("Value correction:", -1, {14, 52, 100, 8}),
    ComboBox(IDC_IN_CORRECTION, {120, 50, 60, 40}, kDropList),
    GroupBox("AIN-0 ... AIN-7", -1, {7, 71, 145, 138}),
    V24_INPUT(0, 82), V24_INPUT(1, 98), V24_INPUT(2, 114), V24_INPUT(3, 130),
    V24_INPUT(4, 146), V24_INPUT(5, 162), V24_INPUT(6, 178), V24_INPUT(7, 194),
    GroupBox("Read mode", -1, {158, 71, 134, 66}),
    CheckBox("Read automatically", IDC_IN_AUTO, {165, 84, 120, 10}),
    PushButton("Read inputs", IDC_IN_READ, {165, 98, 60, 14}),
    PushButton("Software trigger", IDC_IN_TRIGGER, {165, 116, 60, 14}),
    GroupBox("AOUT-0", -1, {7, 213, 285, 30}),
    OutputField(IDC_IN_AOUT_VALUE, {14, 225, 50, 12}),
    ComboBox(IDC_IN_AOUT_FORMAT, {68, 225, 40, 60}, kDropList),
    Slider(IDC_IN_AOUT_SLIDER, {112, 224, 174, 16}, TBS_AUTOTICKS),
    Hidden(PushButton("Set AOUT", IDC_IN_SET, {7, 249, 50, 14}), true),
    DefPushButton("E&xit", IDOK, {242, 249, 50, 14}),
};
#undef V24_INPUT
// Every input has a format list with its own id, so the three formats are repeated for each of
// them; a list left out here would come up empty. A further input needs an entry here as well as a
// row in kInputItems.
const user::DialogInitEntry kInputInit[] = {
    V24_MODES(IDC_IN_MODE),          V24_INTERRUPTS(IDC_IN_INTERRUPT),  {IDC_IN_CORRECTION, "On"},
    {IDC_IN_CORRECTION, "Off"},      V24_FORMATS(kInputFormat[0]),      V24_FORMATS(kInputFormat[1]),
    V24_FORMATS(kInputFormat[2]),    V24_FORMATS(kInputFormat[3]),      V24_FORMATS(kInputFormat[4]),
    V24_FORMATS(kInputFormat[5]),    V24_FORMATS(kInputFormat[6]),      V24_FORMATS(kInputFormat[7]),
    V24_FORMATS(IDC_IN_AOUT_FORMAT),
};
#undef V24_FORMATS
#undef V24_MODES
#undef V24_INTERRUPTS
// The height follows from the bottom buttons, 249 + 14 + 7 = 270.
const user::DialogTemplate kInput = {.style = kWindow,
                                     .rect = {0, 0, 299, 270},
                                     .caption = "V-24 Input",
                                     .font = kFont,
                                     .items = kInputItems,
                                     .init = kInputInit};

// ---- calibration selection
const user::DialogItem kSelectItems[] = {
    LText("Which type of device do you want to calibrate?", -1, {7, 7, 180, 10}),
    DefPushButton("A&IN", IDC_SEL_AIN, {7, 26, 50, 14}),
    PushButton("A&OUT", IDC_SEL_AOUT, {67, 26, 50, 14}),
    PushButton("&Cancel", IDCANCEL, {137, 26, 50, 14}),
};
// The style is spelled out here instead of taking kWindow. DS_SETFONT has to stay, because Windows
// reads a font from a dialog template only when that bit is set. AIN and AOUT carry ids of their
// own rather than IDOK, so the id that closes the dialog tells which wizard to run; Cancel runs
// neither. AIN is the default button, so Enter picks it.
const user::DialogTemplate kSelect = {.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                      .rect = {0, 0, 194, 47},
                                      .caption = "V-24 Calibration",
                                      .font = kFont,
                                      .items = kSelectItems};

// ---- calibration pages
const user::DialogItem kStartItems[] = {LText("", IDC_CAL_INSTRUCTION, {7, 7, 246, 86})};
// Nothing is selected when the page opens, and Next stays on it until an input is chosen. The
// combo box height of 100 includes the dropped list, not just the closed field.
const user::DialogItem kInputChoiceItems[] = {
    LText("Please choose the input, that should be calibrated.", -1, {7, 7, 246, 16}),
    LText("AIN:", -1, {7, 32, 30, 8}),
    ComboBox(IDC_CAL_INPUT, {40, 30, 70, 100}, kDropList),
};
// The choice decides which EEPROM word the wizard overwrites, 7 plus the input number: AIN-3 goes
// to word 10 and AIN-7 to word 14.
const user::DialogInitEntry kInputChoiceInit[] = {
    {IDC_CAL_INPUT, "AIN-0"}, {IDC_CAL_INPUT, "AIN-1"}, {IDC_CAL_INPUT, "AIN-2"}, {IDC_CAL_INPUT, "AIN-3"},
    {IDC_CAL_INPUT, "AIN-4"}, {IDC_CAL_INPUT, "AIN-5"}, {IDC_CAL_INPUT, "AIN-6"}, {IDC_CAL_INPUT, "AIN-7"}};

// Text shown beside the number field; it sets no limit by itself. It is constexpr because the page
// items below are constant expressions that take it as an argument.
constexpr const char* kVolts = "V (-5 ... 5 V)";
// Both wizards use these items, so no wording for one of them belongs here. The prompt is set at
// run time: the input wizard asks to apply a signal to the chosen input, the output wizard to
// enter a value for AOUT-0.
constexpr auto kReference1Items = ValuePage("Reference signal 1:", IDC_CAL_REFERENCE1, IDC_CAL_PROMPT, IDC_CAL_UNIT,
                                            kVolts);
// Prompt and unit keep the ids of the first page, which works because each page is a dialog of its
// own. The value field has a separate id.
constexpr auto kReference2Items = ValuePage("Reference signal 2:", IDC_CAL_REFERENCE2, IDC_CAL_PROMPT, IDC_CAL_UNIT,
                                            kVolts);
// Used by the output wizard alone, since the module cannot measure its own output and the user
// types what an instrument shows. With a converter 2 % low and 3 counts down, a reference of -4 V
// is entered here as about -3.93.
constexpr auto kTrue1Items = ValuePage("True value 1:", IDC_CAL_TRUE1, IDC_CAL_PROMPT, IDC_CAL_UNIT, kVolts);
constexpr auto kTrue2Items = ValuePage("True value 2:", IDC_CAL_TRUE2, IDC_CAL_PROMPT, IDC_CAL_UNIT, kVolts);
// Both texts are filled at run time. The factors take two lines, such as "Gain: -128" and "Offset:
// 0", and stay empty when the calibration is out of range.
const user::DialogItem kResultItems[] = {LText("", IDC_CAL_RESULT, {7, 7, 246, 30}),
                                         LText("", IDC_CAL_FACTORS, {7, 44, 246, 20})};

// kDialogs refers to these pages by index, and the step numbers are typed into the titles.
// Inserting a page means renumbering the titles here and shifting the indices there.
const user::DialogTemplate kInPages[] = {
    Page("V-24 Calibration - Step 1 of 5", kStartItems),
    Page("V-24 Calibration - Step 2 of 5", kInputChoiceItems, kInputChoiceInit),
    Page("V-24 Calibration - Step 3 of 5", kReference1Items),
    Page("V-24 Calibration - Step 4 of 5", kReference2Items),
    Page("V-24 Calibration - Step 5 of 5", kResultItems),
};
// Each true value follows directly on its reference, because leaving the reference page drives
// AOUT-0 and the reading has to be taken while that value is still on the output. There is no page
// to choose a channel, as AOUT-0 is the only output.
const user::DialogTemplate kOutPages[] = {
    Page("V-24 Calibration - Step 1 of 6", kStartItems),
    Page("V-24 Calibration - Step 2 of 6", kReference1Items),
    Page("V-24 Calibration - Step 3 of 6", kTrue1Items),
    Page("V-24 Calibration - Step 4 of 6", kReference2Items),
    Page("V-24 Calibration - Step 5 of 6", kTrue2Items),
    Page("V-24 Calibration - Step 6 of 6", kResultItems),
};

// Some texts are fragments completed at run time, so their trailing space matters: "Please apply
// the first reference signal to " is followed by "AIN-7.", and the configuration title by its
// source. The micro sign is the single byte 0xB5 of Windows-1252, not UTF-8. MFC takes the
// application's title from AFX_IDS_APP_TITLE.
const user::StringEntry kStrings[] = {
    {IDS_TRANSFER, "Do you want to transfer this configuration into module EEPROM?"},
    {IDS_FILE_NOT_OPENED, "File could not be opened!"},
    {IDS_FILE_ERROR, "File error!"},
    {IDS_NOT_CONFIG_FILE, "This file is not a correct configuration file!"},
    {IDS_SLOT_WORD, "Tile-Bay"},
    {IDS_ASSISTANT, "V-24 Assistant"},
    {IDS_CONFIG_TITLE, "V-24 Configuration from "},
    {IDS_INPUT_TITLE, "V-24 Input"},
    {IDS_ERROR_TITLE, "Error V-24"},
    {IDS_NOT_INSTALLED, "MDD could not be installed!"},
    {IDS_DESCRIPTION,
     "- 8 analog inputs, can be sampled simultaneously\r\n- 12 bits resolution\r\n- 3 \xB5"
     "s conversion time\r\n- Trigger inputs: 1 analog and 1 digital\r\n- 1 analog output, 12 bits resolution"},
    {IDS_CALIB_TITLE, "V-24 Calibration"},
    {IDS_MODEL, "V-24"},
    {IDS_IN_INSTRUCTION,
     "To calibrate the analog inputs from V-24 you have to do:\r\n- Select an analog input\r\n- Apply a first "
     "reference signal on the selected input\r\n- Apply a second reference signal on the selected input"},
    {IDS_IN_FIRST, "Please apply the first reference signal to "},
    {IDS_IN_SECOND, "Please apply the second reference signal to "},
    {IDS_OUT_INSTRUCTION,
     "To calibrate the analog output AOUT-0 from V-24 you have to do:\r\n- Output a first reference signal\r\n- Read "
     "the true value with a measuring device and enter the value\r\n- Output a second reference signal\r\n- Read the "
     "true value with a measuring device and enter the value"},
    {IDS_OUT_REFERENCE1, "Please enter the first reference output signal for AOUT-0."},
    {IDS_OUT_TRUE1, "Please enter the first true value from your measuring device from AOUT-0."},
    {IDS_OUT_REFERENCE2, "Please enter the second reference output signal for AOUT-0"},
    {IDS_OUT_TRUE2, "Please enter the second true value from your measuring device from AOUT-0."},
    {IDS_CAL_SUCCESS,
     "The calibration was successful!\r\nPlease press the 'FINISH' button to write values into module EEPROM!"},
    {IDS_CAL_ERROR, "Error!\r\nThe calibration factors are out of range!"},
    {IDS_ANOTHER_PROGRAM,
     "QVX-M Device Driver could not be installed!\r\nAnother programm is already installed at this tasknumber!"},
    {IDS_CLOSE_WINDOWS, "Please close windows before Reset MDD."},
    {IDS_OPEN_CHANNELS, "There are opened MDD channels!\r\nPlease close all opened channels."},
    {AFX_IDS_APP_TITLE, "Quorva KRT32 (A_V24.DLL)"},
};

// The compiler cannot check that an id meets its page, and a wrong index would show the wrong
// step. The index is one less than the step in the title: IDD_OUT_REFERENCE2 takes kOutPages[3],
// step 4 of 6.
const user::DialogEntry kDialogs[] = {
    {IDD_V24_MAIN, &kMain},           {IDD_V24_INPUT, &kInput},         {IDD_V24_CONFIG, &kConfig},
    {IDD_CALIB_SELECT, &kSelect},     {IDD_IN_START, &kInPages[0]},     {IDD_IN_SELECT, &kInPages[1]},
    {IDD_IN_REFERENCE1, &kInPages[2]}, {IDD_IN_REFERENCE2, &kInPages[3]}, {IDD_IN_RESULT, &kInPages[4]},
    {IDD_OUT_START, &kOutPages[0]},   {IDD_OUT_REFERENCE1, &kOutPages[1]}, {IDD_OUT_TRUE1, &kOutPages[2]},
    {IDD_OUT_REFERENCE2, &kOutPages[3]}, {IDD_OUT_TRUE2, &kOutPages[4]}, {IDD_OUT_RESULT, &kOutPages[5]},
};
// The id has to match the one in the first item of kMainItems, through which the static control
// finds its picture. The bytes and their size come from the header named by QVXMOD_PICTURE_HEADER.
const user::DataEntry kBitmaps[] = {{IDB_V24_PICTURE, {QVXMOD_PICTURE, QVXMOD_PICTURE_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings, .bitmaps = kBitmaps};
// All tables above are local to this unnamed namespace, so this line is what makes them available
// to the rest of the module. A template, string or picture missing from the three lists in
// kResources is not passed on.
KRT_RESOURCES(kResources);

}  // namespace
