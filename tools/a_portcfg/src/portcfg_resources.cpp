// The Tasklist (130), General (131), Onboard programs (133), Driver (134) and Test (135) pages and the
// sheet's icon (143).
#include <windows.h>

#include "portcfg_icon.h"
#include "portcfg_ids.h"
#include "user/cc_updown.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// Describes the sheet's five pages and its icon as constant tables instead of a resource script.
// Each page has an array of controls and a template that adds style, size, caption and font;
// kDialogs and kIcons tie these to the ids, and kResources joins both for KRT_RESOURCES. Control
// ids count only within their page: 1007 is the card number on General, a button on Driver and
// Onboard programs, and the parity list on Test.
constexpr DWORD kPageStyle = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
// The height given to a drop-down list includes its opened part, so a box 120 units high may reach
// over the rows below it without covering them while closed.
constexpr DWORD kDropList = 0x0003u | WS_VSCROLL;                               // CBS_DROPDOWNLIST
// UDS_AUTOBUDDY attaches the spin control to the control just before it, so it must directly
// follow its edit field in the item array. UDS_SETBUDDYINT then writes the position into that
// field.
constexpr DWORD kSpin = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;
// All rectangles are in dialog units, which are derived from this font, so another face or size
// rescales every page.
const user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};

// A label and the text it names, on one row of a group.
#define ROW(label, id, x, y) LText(label, -1, {x, y, 62, 8}), LText("", id, {short(x + 64), y, 80, 8})

// ROW puts the text 64 units right of its label: a label at 15 gives a text at 79, in line with
// the two lists and the task field. The Hardware rows are 11 units apart and the last, at 235,
// ends at 243; one more would end at 254, beyond the group's bottom edge at 251.
const user::DialogItem kGeneralItems[] = {
    GroupBox(" Interface ", -1, {7, 7, 246, 46}),
    LText("Device name", -1, {15, 21, 60, 8}),
    ComboBox(IDC_GENERAL_COM, {79, 19, 70, 120}, kDropList),
    LText("Configuration:", -1, {15, 37, 60, 8}),
    ComboBox(IDC_GENERAL_CONFIG, {79, 35, 70, 60}, kDropList),
    GroupBox(" NT communication driver ", -1, {7, 57, 246, 34}),
    ROW("Version: ", IDC_GENERAL_VERSION, 15, 68),
    ROW("Status:", IDC_GENERAL_DRIVER_STATUS, 15, 79),
    GroupBox(" ZOX communication task ", -1, {7, 95, 246, 48}),
    LText("Task number:", -1, {15, 107, 62, 8}),
    EditText(IDC_GENERAL_TASK, {79, 105, 40, 12}),
    Control(UPDOWN_CLASSA, "", IDC_GENERAL_TASK_SPIN, {119, 105, 10, 12}, kSpin),
    ROW("Program name:", IDC_GENERAL_PROGRAM, 15, 120),
    ROW("Status: ", IDC_GENERAL_TASK_STATUS, 15, 131),
    GroupBox(" Hardware ", -1, {7, 147, 246, 104}),
    ROW("Module type:", IDC_GENERAL_MODULE_TYPE, 15, 158),
    ROW("Physical interface:", IDC_GENERAL_PHYSICAL, 15, 169),
    ROW("Revision:", IDC_GENERAL_REVISION, 15, 180),
    ROW("Card number:", IDC_GENERAL_CARD, 15, 191),
    ROW("Module number:", IDC_GENERAL_MODULE, 15, 202),
    ROW("Interface index:", IDC_GENERAL_INDEX, 15, 213),
    ROW("SCC Type:", IDC_GENERAL_SCC, 15, 224),
    ROW("Clock frequency:", IDC_GENERAL_CLOCK, 15, 235),
};
const user::DialogTemplate kGeneral = {
    .style = kPageStyle, .rect = {0, 0, 260, 258}, .caption = "General", .font = kFont, .items = kGeneralItems};

// The buttons are centred: 80 units on the left and 100 of width leave 80 on the right of the
// 260-unit page.
const user::DialogItem kDriverItems[] = {
    PushButton("&Install device", IDC_DRIVER_INSTALL, {80, 40, 100, 14}),
    PushButton("Remo&ve device", IDC_DRIVER_REMOVE_DEVICE, {80, 70, 100, 14}),
    PushButton("Remove &driver and devices", IDC_DRIVER_REMOVE_DRIVER, {80, 100, 100, 14}),
};
const user::DialogTemplate kDriver = {
    .style = kPageStyle, .rect = {0, 0, 260, 258}, .caption = "Driver", .font = kFont, .items = kDriverItems};

// The Tasklist page's check boxes only show whether a file is there.
constexpr DWORD kShowOnly = WS_DISABLED;
// The check box starts one unit above the texts and is two units taller, so their centres match:
// for y 21 the box covers 20 to 30 and the text 21 to 29.
#define PROGRAM(name, task, present, y) \
  LText("", name, {15, y, 90, 8}), LText("", task, {110, y, 40, 8}), CheckBox("", present, {160, short(y - 1), 12, 10}, kShowOnly)

// These ids are plain numbers without names in portcfg_ids.h, so a change here must be repeated by
// hand wherever the page uses them. They follow no fixed pattern: the third row has 1003 for the
// name and 1004 for the task, while in the other rows the name's id is the higher one.
const user::DialogItem kTasklistItems[] = {
    GroupBox(" Driver interface ", -1, {7, 7, 246, 52}),
    PROGRAM(1002, 1001, 1032, 21),
    PROGRAM(1010, 1009, 1033, 33),
    PROGRAM(1003, 1004, 1034, 45),
    GroupBox(" Communication tasks ", -1, {7, 65, 246, 52}),
    PROGRAM(1014, 1013, 1035, 79),
    PROGRAM(1012, 1011, 1036, 91),
    LText("Interrupt number:", -1, {15, 103, 90, 8}),
    LText("", 1020, {110, 103, 40, 8}),
    GroupBox(" Onboard program path ", -1, {7, 123, 246, 40}),
    EditText(1016, {15, 138, 170, 12}, 0x80u),  // ES_AUTOHSCROLL
    PushButton("&Browse...", 1000, {192, 137, 54, 14}),
};
#undef PROGRAM
const user::DialogTemplate kTasklist = {
    .style = kPageStyle, .rect = {0, 0, 260, 258}, .caption = "Tasklist", .font = kFont, .items = kTasklistItems};

const user::DialogItem kRtProgItems[] = {
    LText("Press 'Flash EEPROM' or 'autostart group' to ensure that onboard programs\nare installed "
          "automatically.\nYou need to do this only once per board!",
          1037, {10, 10, 240, 30}),
    PushButton("Program communication tasks into &Flash EEPROM", 1004, {30, 50, 200, 14}),
    PushButton("&Install communication tasks now (temporarily)", 1006, {30, 75, 200, 14}),
    PushButton("Sa&ve .INS file as...", 1007, {30, 100, 200, 14}),
    CheckBox("use &QVXCOMLD starter service", 1005, {30, 130, 200, 10}),
    PushButton("&Remove QVXCOMLD service", 1039, {30, 150, 200, 14}),
};
const user::DialogTemplate kRtProg = {.style = kPageStyle,
                                      .rect = {0, 0, 260, 258},
                                      .caption = "Onboard programs",
                                      .font = kFont,
                                      .items = kRtProgItems};

// The input lines are shown by push buttons whose captions serve as the display. Their step is 23
// units for a width of 22, so the fifth, at 227, ends at 249, inside the group's right edge at
// 253.
const user::DialogItem kTestItems[] = {
    GroupBox(" Parameters ", -1, {7, 7, 118, 92}),
    LText("Baudrate:", -1, {13, 20, 44, 8}),
    ComboBox(1004, {60, 18, 58, 100}, kDropList),
    LText("Data bits:", -1, {13, 36, 44, 8}),
    ComboBox(1005, {60, 34, 58, 60}, kDropList),
    LText("Stop bits:", -1, {13, 52, 44, 8}),
    ComboBox(1006, {60, 50, 58, 60}, kDropList),
    LText("Parity:", -1, {13, 68, 44, 8}),
    ComboBox(1007, {60, 66, 58, 60}, kDropList),
    LText("Flow:", -1, {13, 84, 44, 8}),
    ComboBox(1008, {60, 82, 58, 60}, kDropList),
    GroupBox(" Control lines (output) ", -1, {131, 7, 122, 46}),
    LText("RTS:", -1, {137, 20, 30, 8}),
    PushButton("Auto", 1014, {137, 30, 34, 14}),
    LText("DTR:", -1, {175, 20, 30, 8}),
    PushButton("Auto", 1015, {175, 30, 34, 14}),
    LText("break:", -1, {213, 20, 30, 8}),
    PushButton("OFF", 1020, {213, 30, 34, 14}),
    GroupBox(" Control lines (input) ", -1, {131, 55, 122, 44}),
    LText("CTS:", -1, {135, 66, 22, 8}),
    PushButton("OFF", 1016, {135, 77, 22, 14}),
    LText("DSR:", -1, {158, 66, 22, 8}),
    PushButton("OFF", 1017, {158, 77, 22, 14}),
    LText("DCD:", -1, {181, 66, 22, 8}),
    PushButton("OFF", 1018, {181, 77, 22, 14}),
    LText("RING:", -1, {204, 66, 22, 8}),
    PushButton("OFF", 1019, {204, 77, 22, 14}),
    LText("break:", -1, {227, 66, 22, 8}),
    PushButton("OFF", 1021, {227, 77, 22, 14}),
    EditText(1012, {7, 105, 246, 124}, 0x0004u | 0x0040u | WS_VSCROLL),  // ES_MULTILINE, ES_AUTOVSCROLL
    PushButton("&Open", 1013, {203, 236, 50, 14}),
};
const user::DialogTemplate kTest = {
    .style = kPageStyle, .rect = {0, 0, 260, 258}, .caption = "Test", .font = kFont, .items = kTestItems};

// A new page needs its template entered here under its id as well as an AddPage call in the sheet.
const user::DialogEntry kDialogs[] = {{IDD_PAGE_TEST, &kTest},
                                      {IDD_PAGE_TASKLIST, &kTasklist},
                                      {IDD_PAGE_GENERAL, &kGeneral},
                                      {IDD_PAGE_RTPROG, &kRtProg},
                                      {IDD_PAGE_DRIVER, &kDriver}};
const user::DataEntry kIcons[] = {{IDI_PORTCFG, {portcfg_icon_portcfg_ico, portcfg_icon_portcfg_ico_size}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .icons = kIcons};
KRT_RESOURCES(kResources);

}  // namespace
