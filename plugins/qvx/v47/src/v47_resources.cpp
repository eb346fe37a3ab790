// The templates, strings and picture of A_V47.
#include <afxwin.h>

#include "user/resource.h"
#include "v47_ids.h"
#include QVXMOD_PICTURE_HEADER

namespace {

using namespace user::dlg;
using namespace v47;

// Holds the plug-in's user interface as constant data: dialog templates, the string table and the
// picture, gathered at the end into one resource table that is handed to KRT_RESOURCES. A template
// joins an item array, laid out in dialog units, with a style, a size and the common font. Texts
// that depend on the slot or the module's type, and the entries of the drop-down lists, are left
// empty here and filled at run time. Controls are found by their ids, so the numbers in the arrays
// are an interface to the dialog code and the tests.
constexpr DWORD kWindow = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
// The same as kWindow without WS_VISIBLE. Windows shows a modal dialog whatever its template says,
// whereas a modeless one stays hidden until somebody shows it, unless the template carries that
// style.
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// The form MFC expects of a property page: a disabled child with a caption. The sheet enables the
// page it shows, and the caption text becomes the page's tab label.
constexpr DWORD kPage = WS_CHILD | WS_CAPTION | WS_DISABLED | DS_SETFONT;
// Dialog units are measured from this font, so another face or size rescales every rectangle below
// at once. Windows reads the font from a template only when DS_SETFONT is among its styles, which
// is why all the styles here include it.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
// Turns a static control into a picture whose text field names a bitmap resource instead of a
// caption. The main dialog passes IDB_V47_PICTURE there, so that id has to be present in kBitmaps
// too.
constexpr DWORD kStaticBitmap = 0x0000000Eu;  // SS_BITMAP
// A list without typing, so the dialog code only ever has to handle entries it put there itself.
// The height in such a control's rectangle is that of the opened list: {14, 18, 86, 50} drops down
// to 50 units although the closed box is one line high.
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL;
// Used together with BS_AUTOCHECKBOX: the button toggles by itself on a click and stays pressed
// while it is checked, so its check state holds the bit and its caption can show the same bit as
// text.
constexpr DWORD kPushLike = BS_PUSHLIKE;
// The starting state of a control that depends on the counter's mode. The dialog has to enable
// what the mode allows; a control it does not touch stays grey instead of accepting a setting that
// has no meaning in that mode.
constexpr DWORD kOff = WS_DISABLED;

// ---- main dialog
const user::DialogItem kMainItems[] = {
    Control(user::kStaticAtom, IDB_V47_PICTURE, IDC_MAIN_PICTURE, {7, 7, 60, 90}, kStaticBitmap),
    LText("", IDC_MAIN_MODEL, {76, 7, 150, 24}),
    LText("", IDC_MAIN_DESCRIPTION, {76, 34, 190, 64}),
    PushButton("C&onfiguration", IDC_MAIN_CONFIGURATION, {7, 106, 56, 14}),
    PushButton("In&put / Output / Counter", IDC_MAIN_INOUT, {67, 106, 90, 14}),
    PushButton("Reset &MDD", IDC_MAIN_RESET_MDD, {161, 106, 56, 14}),
    DefPushButton("E&xit", IDC_MAIN_EXIT, {221, 106, 45, 14}),
};
// The styles of kWindow plus a minimize box. There is no caption because the title carries the
// slot number, as in "Tile-Bay 3: V-47 Assistant", and the model and description texts are empty
// because they differ between the V-47 and the V-51. The size follows from the lower right button
// with a margin of 7: 221 + 45 + 7 = 273 wide and 106 + 14 + 7 = 127 high.
const user::DialogTemplate kMain = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 273, 127}, .font = kFont, .items = kMainItems};

// ---- EEPROM configuration dialog
const user::DialogItem kConfigItems[] = {
    LText("Type:", -1, {7, 7, 30, 8}),
    LText("", IDC_CFG_TYPE, {7, 17, 30, 8}),
    LText("Revision:", -1, {45, 7, 35, 8}),
    LText("", IDC_CFG_REVISION, {45, 17, 30, 8}),
    CheckBox("Initialize module after hardware reset with eeprom values", IDC_CFG_RESET_INIT, {7, 34, 210, 10}),
    DefPushButton("&OK", IDOK, {7, 54, 50, 14}),
    PushButton("&Cancel", IDCANCEL, {61, 54, 50, 14}),
    PushButton("&Load ...", IDC_CFG_LOAD, {119, 54, 50, 14}),
    PushButton("Sa&ve ...", IDC_CFG_SAVE, {173, 54, 50, 14}),
};
// Has no caption of its own, since the title names where the values came from, "EEPROM" or the
// path of a value file, and changes while the dialog is open. The size again leaves 7 units beyond
// the last button: 173 + 50 + 7 = 230 and 54 + 14 + 7 = 75.
const user::DialogTemplate kConfig = {.style = kWindow, .rect = {0, 0, 230, 75}, .font = kFont, .items = kConfigItems};

// ---- counter configuration dialog: every control but OK, Cancel, the group boxes and the
// labels of the input, output and command lists starts disabled
const user::DialogItem kCounterConfigItems[] = {
    GroupBox("Read mode", -1, {7, 7, 100, 30}),
    ComboBox(IDC_CC_READ_MODE, {14, 18, 86, 50}, kDropList | kOff),
    GroupBox("Submode", -1, {7, 42, 200, 78}),
    CheckBox("Autostart", IDC_CC_AUTOSTART, {14, 53, 60, 10}, kOff),
    CheckBox("Autofreeze", IDC_CC_AUTOFREEZE, {78, 53, 60, 10}, kOff),
    CheckBox("Override", IDC_CC_OVERRIDE, {142, 53, 60, 10}, kOff),
    CheckBox("Continue", IDC_CC_CONTINUE, {14, 65, 60, 10}, kOff),
    CheckBox("Extern", IDC_CC_EXTERN, {78, 65, 60, 10}, kOff),
    LText("Edge:", IDC_CC_EDGE_LABEL, {14, 82, 74, 8}, kOff),
    ComboBox(IDC_CC_EDGE, {92, 80, 100, 80}, kDropList | kOff),
    LText("Autoload / Autoreset:", IDC_CC_AUTOLOAD_LABEL, {14, 100, 74, 8}, kOff),
    ComboBox(IDC_CC_AUTOLOAD, {92, 98, 100, 60}, kDropList | kOff),
    GroupBox("Input/Output", -1, {214, 7, 160, 50}),
    LText("Input:", IDC_CC_INPUT_LABEL, {220, 20, 32, 8}),
    ComboBox(IDC_CC_INPUT, {256, 18, 110, 80}, kDropList | kOff),
    LText("Output:", IDC_CC_OUTPUT_LABEL, {220, 38, 32, 8}),
    ComboBox(IDC_CC_OUTPUT, {256, 36, 110, 60}, kDropList | kOff),
    GroupBox("Controlling", -1, {214, 62, 160, 112}),
    LText("Start:", IDC_CC_START_LABEL, {220, 75, 55, 8}),
    ComboBox(IDC_CC_START, {278, 73, 90, 80}, kDropList | kOff),
    LText("Stop:", IDC_CC_STOP_LABEL, {220, 91, 55, 8}),
    ComboBox(IDC_CC_STOP, {278, 89, 90, 100}, kDropList | kOff),
    LText("Load:", IDC_CC_LOAD_LABEL, {220, 107, 55, 8}),
    ComboBox(IDC_CC_LOAD, {278, 105, 90, 80}, kDropList | kOff),
    LText("Freeze:", IDC_CC_FREEZE_LABEL, {220, 123, 55, 8}),
    ComboBox(IDC_CC_FREEZE, {278, 121, 90, 80}, kDropList | kOff),
    LText("Reset:", IDC_CC_RESET_LABEL, {220, 139, 55, 8}),
    ComboBox(IDC_CC_RESET, {278, 137, 90, 80}, kDropList | kOff),
    LText("Frequence/Time:", IDC_CC_TIME_LABEL, {220, 157, 55, 8}, kOff),
    ComboBox(IDC_CC_TIME, {278, 155, 90, 120}, kDropList | kOff),
    GroupBox("Interrupt", -1, {7, 125, 200, 80}),
    CheckBox("Underflow counter 0", 1059, {14, 137, 90, 10}, kOff),
    CheckBox("Overflow counter 0", 1060, {14, 149, 90, 10}, kOff),
    CheckBox("End counter 0", 1061, {14, 161, 90, 10}, kOff),
    CheckBox("Invalid counter 0", 1062, {14, 173, 90, 10}, kOff),
    CheckBox("Underflow counter 1", 1063, {14, 185, 90, 10}, kOff),
    CheckBox("Overflow counter 1", 1064, {110, 137, 90, 10}, kOff),
    CheckBox("End counter 1", 1065, {110, 149, 90, 10}, kOff),
    CheckBox("Underflow counter 2", 1068, {110, 161, 90, 10}, kOff),
    CheckBox("Overflow counter 2", 1067, {110, 173, 90, 10}, kOff),
    CheckBox("End counter 2", 1066, {110, 185, 90, 10}, kOff),
    DefPushButton("&OK", IDOK, {7, 212, 50, 14}),
    PushButton("&Cancel", IDCANCEL, {61, 212, 50, 14}),
};
// The caption is fixed and carries no slot number, and the tests find the dialog by exactly this
// text. The interrupt boxes run down the left column and then down the right one, but their ids do
// not follow that order throughout: counter 2's Underflow, Overflow and End are 1068, 1067 and
// 1066. Whoever maps boxes to interrupt bits therefore needs a table of ids and cannot add the bit
// number to the first id.
const user::DialogTemplate kCounterConfig = {
    .style = kModal, .rect = {0, 0, 381, 233}, .caption = "Counter configuration", .font = kFont,
    .items = kCounterConfigItems};
// ---- counter page: three columns of the same controls
const user::DialogItem kCounterItems[] = {
    GroupBox("Counter-0", -1, {5, 5, 120, 200}),
    GroupBox("Mode", -1, {10, 15, 110, 42}),
    ComboBox(1002, {15, 26, 100, 120}, kDropList),
    PushButton("Configuration", 1025, {15, 41, 100, 12}),
    GroupBox("Commands", -1, {10, 60, 110, 62}),
    PushButton("Reset", 1033, {15, 71, 32, 12}),
    PushButton("Stop", 1030, {49, 71, 32, 12}),
    PushButton("Start", 1029, {83, 71, 32, 12}),
    PushButton("Freeze", 1032, {15, 86, 32, 12}),
    PushButton("Load", 1031, {49, 86, 32, 12}),
    LText("Load value:", -1, {15, 104, 40, 8}),
    EditText(1035, {57, 102, 58, 12}, ES_AUTOHSCROLL),
    GroupBox("Read", -1, {10, 125, 110, 75}),
    CheckBox("Read automatically", 1013, {15, 136, 100, 10}),
    PushButton("Read", 1003, {15, 149, 40, 12}),
    LText("Value:", -1, {15, 166, 26, 8}),
    LText("", 1001, {43, 166, 72, 8}),
    LText("Status:", -1, {15, 180, 26, 8}),
    LText("", 1034, {43, 180, 72, 8}),
    GroupBox("Counter-1", 1016, {130, 5, 120, 200}),
    GroupBox("Mode", 1076, {135, 15, 110, 42}),
    ComboBox(1000, {140, 26, 100, 120}, kDropList),
    PushButton("Configuration", 1026, {140, 41, 100, 12}),
    GroupBox("Commands", 1078, {135, 60, 110, 62}),
    PushButton("Reset", 1042, {140, 71, 32, 12}),
    PushButton("Stop", 1039, {174, 71, 32, 12}),
    PushButton("Start", 1038, {208, 71, 32, 12}),
    PushButton("Freeze", 1041, {140, 86, 32, 12}),
    PushButton("Load", 1040, {174, 86, 32, 12}),
    LText("Load value:", 1084, {140, 104, 40, 8}),
    EditText(1043, {182, 102, 58, 12}, ES_AUTOHSCROLL),
    GroupBox("Read", 1092, {135, 125, 110, 75}),
    CheckBox("Read automatically", 1014, {140, 136, 100, 10}),
    PushButton("Read", 1005, {140, 149, 40, 12}),
    LText("Value:", 1080, {140, 166, 26, 8}),
    LText("", 1006, {168, 166, 72, 8}),
    LText("Status:", 1082, {140, 180, 26, 8}),
    LText("", 1036, {168, 180, 72, 8}),
    GroupBox("Counter-2", 1017, {255, 5, 120, 200}),
    GroupBox("Mode", 1077, {260, 15, 110, 42}),
    ComboBox(1004, {265, 26, 100, 120}, kDropList),
    PushButton("Configuration", 1027, {265, 41, 100, 12}),
    GroupBox("Commands", 1079, {260, 60, 110, 62}),
    PushButton("Reset", 1048, {265, 71, 32, 12}),
    PushButton("Stop", 1045, {299, 71, 32, 12}),
    PushButton("Start", 1044, {333, 71, 32, 12}),
    PushButton("Freeze", 1047, {265, 86, 32, 12}),
    PushButton("Load", 1046, {299, 86, 32, 12}),
    LText("Load value:", 1085, {265, 104, 40, 8}),
    EditText(1049, {307, 102, 58, 12}, ES_AUTOHSCROLL),
    GroupBox("Read", 1093, {260, 125, 110, 75}),
    CheckBox("Read automatically", 1015, {265, 136, 100, 10}),
    PushButton("Read", 1007, {265, 149, 40, 12}),
    LText("Value:", 1081, {265, 166, 26, 8}),
    LText("", 1012, {293, 166, 72, 8}),
    LText("Status:", 1083, {265, 180, 26, 8}),
    LText("", 1037, {293, 180, 72, 8}),
    LText("Counter cascade:", IDC_CASCADE_LABEL, {5, 212, 60, 8}),
    ComboBox(IDC_CASCADE, {68, 210, 90, 80}, kDropList),
};
// The columns repeat at a distance of 125 units (x = 5, 130, 255). In the columns of counters 1
// and 2 the group boxes and labels have ids as well, because a cascade or the encoder pair takes
// those counters away and their whole column is then hidden; counter 0's stay -1 as its column
// remains. The ids have no common step between columns, for example 1002, 1000 and 1004 for the
// mode lists, so code working on column k needs a table.
const user::DialogTemplate kCounterPage = {
    .style = kPage, .rect = {0, 0, 380, 228}, .caption = "Counter", .font = kFont, .items = kCounterItems};

// ---- interrupt page
const user::DialogItem kIntItems[] = {
    GroupBox("Interrupt-Controller", -1, {5, 5, 370, 70}),
    LText("INT-0", -1, {10, 16, 40, 8}),
    PushButton("masked", 1133, {10, 26, 40, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("INT-1", -1, {55, 16, 40, 8}),
    PushButton("masked", 1134, {55, 26, 40, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("INT-2", -1, {100, 16, 40, 8}),
    PushButton("masked", 1135, {100, 26, 40, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("INT-3", -1, {145, 16, 40, 8}),
    PushButton("masked", 1136, {145, 26, 40, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("INT-4", -1, {190, 16, 40, 8}),
    PushButton("masked", 1137, {190, 26, 40, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("INT-5", -1, {235, 16, 40, 8}),
    PushButton("masked", 1138, {235, 26, 40, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("INT-6", -1, {280, 16, 40, 8}),
    PushButton("masked", 1139, {280, 26, 40, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("INT-7", -1, {325, 16, 40, 8}),
    PushButton("masked", 1140, {325, 26, 40, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("INT-8", -1, {10, 46, 40, 8}),
    PushButton("masked", 1141, {10, 56, 40, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("INT-9", -1, {55, 46, 40, 8}),
    PushButton("masked", 1142, {55, 56, 40, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("INT-10", -1, {100, 46, 40, 8}),
    PushButton("masked", 1143, {100, 56, 40, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("INT-11", -1, {145, 46, 40, 8}),
    PushButton("masked", 1144, {145, 56, 40, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("INT-12", -1, {190, 46, 40, 8}),
    PushButton("masked", 1145, {190, 56, 40, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("INT-13", -1, {235, 46, 40, 8}),
    PushButton("masked", 1146, {235, 56, 40, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("INT-14", -1, {280, 46, 40, 8}),
    PushButton("masked", 1147, {280, 56, 40, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("INT-15", -1, {325, 46, 40, 8}),
    PushButton("masked", 1148, {325, 56, 40, 12}, BS_AUTOCHECKBOX | kPushLike),
    GroupBox("Active edge for DIN", -1, {5, 80, 370, 70}),
    LText("DIN-0", -1, {10, 91, 40, 8}),
    PushButton("+", 1117, {10, 101, 24, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("DIN-1", -1, {70, 91, 40, 8}),
    PushButton("+", 1118, {70, 101, 24, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("DIN-2", -1, {130, 91, 40, 8}),
    PushButton("+", 1119, {130, 101, 24, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("DIN-3", -1, {190, 91, 40, 8}),
    PushButton("+", 1120, {190, 101, 24, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("DIN-4", -1, {250, 91, 40, 8}),
    PushButton("+", 1121, {250, 101, 24, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("DIN-5", -1, {310, 91, 40, 8}),
    PushButton("+", 1122, {310, 101, 24, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("DIN-6", -1, {10, 121, 40, 8}),
    PushButton("+", 1123, {10, 131, 24, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("DIN-7", -1, {70, 121, 40, 8}),
    PushButton("+", 1124, {70, 131, 24, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("DIN-8", -1, {130, 121, 40, 8}),
    PushButton("+", 1125, {130, 131, 24, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("DIN-9", -1, {190, 121, 40, 8}),
    PushButton("+", 1126, {190, 131, 24, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("DIN-10", -1, {250, 121, 40, 8}),
    PushButton("+", 1127, {250, 131, 24, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("DIN-11", -1, {310, 121, 40, 8}),
    PushButton("+", 1128, {310, 131, 24, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("IRQ line of base board:", -1, {10, 162, 80, 8}),
    ComboBox(IDC_INT_IRQ_LINE, {95, 160, 60, 90}, kDropList),
};
// The 16 mask buttons (1133 to 1148) and the 12 edge buttons (1117 to 1128) must keep consecutive
// ids, because line n is addressed as first id plus n. Their starting captions "masked" and "+"
// are what a register of 0 means, the value the main dialog writes when it opens the register
// channels. The page has the same size as the other two, so the sheet needs no resizing when the
// tab changes.
const user::DialogTemplate kIntPage = {
    .style = kPage, .rect = {0, 0, 380, 228}, .caption = "Interrupt", .font = kFont, .items = kIntItems};

// ---- DIN/DOUT/LED page: the "used by" statics sit where their DOUT boxes are
const user::DialogItem kDioItems[] = {
    GroupBox("DIN", -1, {5, 5, 370, 50}),
    LText("DIN-0:", -1, {12, 18, 28, 8}),
    LText("0", 1097, {42, 18, 12, 8}),
    LText("DIN-1:", -1, {72, 18, 28, 8}),
    LText("0", 1098, {102, 18, 12, 8}),
    LText("DIN-2:", -1, {132, 18, 28, 8}),
    LText("0", 1099, {162, 18, 12, 8}),
    LText("DIN-3:", -1, {192, 18, 28, 8}),
    LText("0", 1100, {222, 18, 12, 8}),
    LText("DIN-4:", -1, {252, 18, 28, 8}),
    LText("0", 1101, {282, 18, 12, 8}),
    LText("DIN-5:", -1, {312, 18, 28, 8}),
    LText("0", 1102, {342, 18, 12, 8}),
    LText("DIN-6:", -1, {12, 34, 28, 8}),
    LText("0", 1103, {42, 34, 12, 8}),
    LText("DIN-7:", -1, {72, 34, 28, 8}),
    LText("0", 1104, {102, 34, 12, 8}),
    LText("DIN-8:", -1, {132, 34, 28, 8}),
    LText("0", 1105, {162, 34, 12, 8}),
    LText("DIN-9:", -1, {192, 34, 28, 8}),
    LText("0", 1106, {222, 34, 12, 8}),
    LText("DIN-10:", -1, {252, 34, 28, 8}),
    LText("0", 1107, {282, 34, 12, 8}),
    LText("DIN-11:", -1, {312, 34, 28, 8}),
    LText("0", 1108, {342, 34, 12, 8}),
    GroupBox("DOUT", -1, {5, 60, 250, 40}),
    LText("DOUT-0:", -1, {12, 76, 28, 8}),
    PushButton("0", 1109, {42, 74, 16, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("", 1113, {42, 76, 28, 16}, WS_DISABLED),
    LText("DOUT-1:", -1, {72, 76, 28, 8}),
    PushButton("0", 1110, {102, 74, 16, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("", 1114, {102, 76, 28, 16}, WS_DISABLED),
    LText("DOUT-2:", -1, {132, 76, 28, 8}),
    PushButton("0", 1111, {162, 74, 16, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("", 1115, {162, 76, 28, 16}, WS_DISABLED),
    LText("DOUT-3:", -1, {192, 76, 28, 8}),
    PushButton("0", 1112, {222, 74, 16, 12}, BS_AUTOCHECKBOX | kPushLike),
    GroupBox("LED", -1, {260, 60, 115, 40}),
    LText("LED-0:", -1, {266, 76, 26, 8}),
    PushButton("0", IDC_LED0, {294, 74, 16, 12}, BS_AUTOCHECKBOX | kPushLike),
    LText("LED-1:", -1, {318, 76, 26, 8}),
    PushButton("0", IDC_LED1, {346, 74, 16, 12}, BS_AUTOCHECKBOX | kPushLike),
    GroupBox("Read mode", -1, {5, 105, 150, 40}),
    CheckBox("Read automatically", IDC_DIO_AUTO, {12, 120, 80, 10}),
    PushButton("Read", IDC_DIO_READ, {98, 118, 50, 14}),
};
const user::DialogTemplate kDioPage = {
    .style = kPage, .rect = {0, 0, 380, 228}, .caption = "DIN/DOUT/LED", .font = kFont, .items = kDioItems};

// The texts by id. Titles are put together at run time: the slot word, the slot number, a colon
// and one of the titles, giving "Tile-Bay 3: V-47 Counter". "Configuration from " ends in a space
// because the source's name is appended to it. Texts that differ between the modules exist in
// pairs, one id for each type. The tests compare many of these strings literally, line breaks
// included, so a changed wording has to be changed there as well.
const user::StringEntry kStrings[] = {
    {IDS_SLOT_WORD, "Tile-Bay"},
    {IDS_ERROR_TITLE, "Error V-47"},
    {IDS_NOT_INSTALLED, "MDD could not be installed!"},
    {IDS_ANOTHER_PROGRAM, "Module Device Driver could not be installed!\r\nAnother program is already installed at this task-number!"},
    {IDS_V47_ASSISTANT, "V-47 Assistant"},
    {IDS_V51_ASSISTANT, "V-51 Assistant"},
    {IDS_V47_DESCRIPTION, "- 3 independent counter channels, max. count rate 10 MHz, 16 bits, cascadable\r\n- 13 operating modes "
                          "selectable per channel\r\n- 12 opto-isolated inputs and 4 outputs"},
    {IDS_V51_DESCRIPTION, "- 1 counter channel, max. count rate 10 MHz, 16 bits\r\n- 13 operating modes selectable per "
                          "channel\r\n- 12 opto-isolated inputs and 4 outputs"},
    {IDS_OPEN_CHANNELS, "There are opened MDD channels!\r\nPlease close all opened channels."},
    {IDS_CLOSE_WINDOWS, "Please close windows before Reset MDD."},
    {IDS_V47_COUNTER, "V-47 Counter"},
    {IDS_V51_COUNTER, "V-51 Counter"},
    {IDS_CONFIG_FROM, "Configuration from "},
    {IDS_TRANSFER, "Do you want to transfer this configuration into module EEPROM?"},
    {IDS_FILE_NOT_OPENED, "File could not be opened!"},
    {IDS_FILE_ERROR, "File error!"},
    {IDS_NOT_CONFIG_FILE, "This file is not a correct configuration file!"},
    {AFX_IDS_APP_TITLE, "Quorva KRT32 (A_V47.DLL)"},
};

// Connects the dialog ids of v47_ids.h with the templates above. A new template needs an entry
// here, otherwise it is only an unreferenced constant and its id leads to nothing.
const user::DialogEntry kDialogs[] = {{IDD_V47_MAIN, &kMain},           {IDD_V47_CONFIG, &kConfig},
                                      {IDD_COUNTER_CONFIG, &kCounterConfig}, {IDD_PAGE_COUNTER, &kCounterPage},
                                      {IDD_PAGE_INT, &kIntPage},         {IDD_PAGE_DIN_DOUT_LED, &kDioPage}};
// The picture's bytes come from the header that the build names in QVXMOD_PICTURE_HEADER. The size
// has to be passed beside the pointer, since the data does not carry its own length in this table.
const user::DataEntry kBitmaps[] = {{IDB_V47_PICTURE, {QVXMOD_PICTURE, QVXMOD_PICTURE_SIZE}}};
// Only gathers the three tables. It refers to them rather than repeating their contents, so they
// have to be defined before it and to last as long as the library, which their static storage
// ensures.
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings, .bitmaps = kBitmaps};
// The one place where the data leaves this file. Everything above is in an unnamed namespace and
// cannot be reached by name from other sources, so without this line the dialogs would have no
// templates.
KRT_RESOURCES(kResources);

}  // namespace
