// The templates, strings and picture of A_V06.
#include <afxwin.h>

#include "user/resource.h"
#include "v06_ids.h"
#include QVXMOD_PICTURE_HEADER

namespace {

using namespace user::dlg;
using namespace v06;

// Shared by the configuration and input dialogs; the main dialog spells out its own style because
// it adds a minimize box. DS_SETFONT announces that the template carries a font, so each template
// using this style also sets .font.
constexpr DWORD kWindow = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
// The rectangles below are in dialog units, which derive from this font, so another face or size
// rescales the windows together with their controls.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
// With this style the static shows a bitmap resource, so the item names IDB_V06_PICTURE in place
// of a text, and that id needs its entry in kBitmaps.
constexpr DWORD kStaticBitmap = 0x0000000Eu;  // SS_BITMAP

// ---- main dialog
const user::DialogItem kMainItems[] = {
    Control(user::kStaticAtom, IDB_V06_PICTURE, IDC_MAIN_PICTURE, {7, 7, 60, 90}, kStaticBitmap),
    LText("", IDC_MAIN_MODEL, {76, 7, 150, 24}),
    LText("", IDC_MAIN_DESCRIPTION, {76, 34, 190, 64}),
    PushButton("C&onfiguration", IDC_MAIN_CONFIGURATION, {7, 106, 56, 14}),
    PushButton("In&put", IDC_MAIN_INPUT, {67, 106, 56, 14}),
    PushButton("Reset &MDD", IDC_MAIN_RESET_MDD, {127, 106, 56, 14}),
    DefPushButton("E&xit", IDOK, {221, 106, 45, 14}),
};
// The size leaves a margin of 7 units: the Exit button ends at 221 + 45 = 266 of 273 across and at
// 106 + 14 = 120 of 127 down.
const user::DialogTemplate kMain = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 273, 127}, .font = kFont, .items = kMainItems};

// ---- configuration dialog
const user::DialogItem kConfigItems[] = {
    CheckBox("Initialize module after hardware reset with EEPROM values", IDC_CFG_RESET_INIT, {90, 12, 210, 10}),
    LText("Type:", -1, {7, 7, 30, 8}),
    LText("", IDC_CFG_TYPE, {7, 17, 30, 8}),
    LText("Revision:", -1, {45, 7, 35, 8}),
    LText("", IDC_CFG_REVISION, {45, 17, 30, 8}),
    GroupBox("Interrupt configuration", -1, {7, 32, 150, 38}),
    CheckBox("Connect DIN-0 with IRQ-E", IDC_CFG_DIN0_IRQE, {14, 44, 130, 10}),
    CheckBox("Connect DIN-1 with IRQ-B", IDC_CFG_DIN1_IRQB, {14, 56, 130, 10}),
    GroupBox("Hardware configuration", -1, {7, 76, 300, 84}),
    GroupBox("Resistance network", -1, {14, 88, 110, 66}),
    LText("NW 1:", -1, {20, 101, 24, 8}),
    EditText(IDC_CFG_NW1 + 0, {46, 99, 44, 12}, ES_AUTOHSCROLL),
    LText("Ohm", -1, {94, 101, 20, 8}),
    LText("NW 2:", -1, {20, 115, 24, 8}),
    EditText(IDC_CFG_NW1 + 1, {46, 113, 44, 12}, ES_AUTOHSCROLL),
    LText("Ohm", -1, {94, 115, 20, 8}),
    LText("NW 3:", -1, {20, 129, 24, 8}),
    EditText(IDC_CFG_NW1 + 2, {46, 127, 44, 12}, ES_AUTOHSCROLL),
    LText("Ohm", -1, {94, 129, 20, 8}),
    LText("NW 4:", -1, {20, 143, 24, 8}),
    EditText(IDC_CFG_NW1 + 3, {46, 141, 44, 12}, ES_AUTOHSCROLL),
    LText("Ohm", -1, {94, 143, 20, 8}),
    GroupBox("Jumper configuration", -1, {132, 88, 168, 40}),
    CheckBox("B3: 1-2 (Connect DIN-2 with IRQ-A)", IDC_CFG_B3_12, {138, 100, 156, 10}),
    CheckBox("B3: 3-4 (Connect DIN-3 with IRQ-C)", IDC_CFG_B3_34, {138, 112, 156, 10}),
    DefPushButton("&OK", IDOK, {7, 168, 50, 14}),
    PushButton("&Cancel", IDCANCEL, {61, 168, 50, 14}),
    PushButton("&Load ...", IDC_CFG_LOAD, {203, 168, 50, 14}),
    PushButton("Sa&ve ...", IDC_CFG_SAVE, {257, 168, 50, 14}),
};
// The same margin of 7 holds here: the hardware group ends at 7 + 300 = 307 of 314, the buttons at
// 168 + 14 = 182 of 189. The order of the items is also the tab order, so a control moved within
// the list changes the way the keyboard goes through the dialog.
const user::DialogTemplate kConfig = {.style = kWindow, .rect = {0, 0, 314, 189}, .font = kFont, .items = kConfigItems};

// ---- input dialog: DIN-k's value static at 1047 + k, beside its label
#define V06_DIN(k, x, y) LText("DIN-" #k ":", -1, {x, y, 30, 8}), LText("", IDC_IN_DIN0 + k, {x + 32, y, 12, 8})
// The values stand in four columns of four, 64 units apart, with rows 11 units apart. V06_DIN(5,
// 78, 91) makes the label DIN-5: at x 78 and an empty text with id 1047 + 5 = 1052 at x 110. The
// ids have to stay consecutive, because the dialog's code reaches the texts by IDC_IN_DIN0 + k.
// BS_PUSHLIKE makes the automatic-read box look like a button that stays down while it is checked.
const user::DialogItem kInputItems[] = {
    GroupBox("Configuration", -1, {7, 7, 150, 38}),
    CheckBox("Connect DIN-0 with IRQ-E", IDC_IN_DIN0_IRQE, {14, 19, 130, 10}),
    CheckBox("Connect DIN-1 with IRQ-B", IDC_IN_DIN1_IRQB, {14, 31, 130, 10}),
    GroupBox("Read mode", -1, {165, 7, 100, 56}),
    CheckBox("Read automatically", IDC_IN_AUTO, {172, 19, 86, 14}, BS_PUSHLIKE),
    PushButton("Read inputs", IDC_IN_READ, {172, 39, 86, 14}),
    GroupBox("DIN-0 ... 15", -1, {7, 68, 258, 58}),
    V06_DIN(0, 14, 80), V06_DIN(1, 14, 91), V06_DIN(2, 14, 102), V06_DIN(3, 14, 113),
    V06_DIN(4, 78, 80), V06_DIN(5, 78, 91), V06_DIN(6, 78, 102), V06_DIN(7, 78, 113),
    V06_DIN(8, 142, 80), V06_DIN(9, 142, 91), V06_DIN(10, 142, 102), V06_DIN(11, 142, 113),
    V06_DIN(12, 206, 80), V06_DIN(13, 206, 91), V06_DIN(14, 206, 102), V06_DIN(15, 206, 113),
    DefPushButton("E&xit", IDOK, {215, 132, 50, 14}),
};
#undef V06_DIN
// The inputs group ends at 7 + 258 = 265 of 272 and the Exit button at 132 + 14 = 146 of 153,
// again 7 units from the edge.
const user::DialogTemplate kInput = {.style = kWindow, .rect = {0, 0, 272, 153}, .font = kFont, .items = kInputItems};

// The tests compare many of these texts character by character, so an edit here needs the same
// edit in v06_test.cpp. The four jumper texts also stand as literals in a_v06_JumperInfo.
// IDS_CONFIG_TITLE ends with a space because the source of the values, EEPROM or a file path,
// follows it in the caption.
const user::StringEntry kStrings[] = {
    {IDS_TRANSFER, "Do you want to transfer this configuration into module EEPROM?"},
    {IDS_SET_B3_12, "You have to set jumper B3 1-2!"},
    {IDS_REMOVE_B3_12, "You have to remove jumper B3 1-2!"},
    {IDS_SET_B3_34, "You have to set jumper B3 3-4!"},
    {IDS_REMOVE_B3_34, "You have to remove jumper B3 3-4!"},
    {IDS_FILE_NOT_OPENED, "File could not be opened!"},
    {IDS_FILE_ERROR, "File error!"},
    {IDS_NOT_CONFIG_FILE, "This file is not a correct configuration file!"},
    {IDS_SLOT_WORD, "Tile-Bay"},
    {IDS_ASSISTANT, "V-06/A Assistant"},
    {IDS_CONFIG_TITLE, "Configuration from "},
    {IDS_INPUT_TITLE, "V-06/A Input"},
    {IDS_ERROR_TITLE, "Error V-06/A"},
    {IDS_DESCRIPTION,
     "- 16 gavanically isolated inputs\r\n- 2 of them usable as multifunction inputs\r\n- All inputs can be sampled "
     "simultaneously\r\n- Configuration for wide input vpltage range possible"},
    {IDS_CHANGE_NETWORK, "You have to change the resistance network!"},
    {IDS_NOT_INSTALLED, "Mdd could not be installed!"},
    {IDS_ANOTHER_PROGRAM,
     "Module Device Driver could not be installed!\r\nAnother programm is already installed at this task-number!"},
    {IDS_CLOSE_WINDOWS, "Please close windows before Reset MDD."},
    {AFX_IDS_APP_TITLE, "Quorva KRT32 (A_V06.DLL)"},
    {IDS_OPEN_CHANNELS, "There are opened MDD channels!\r\nPlease close all opened channels."},
};

// The ids are the ones the dialog constructors pass on, so a template without its pair here could
// not be found by its id.
const user::DialogEntry kDialogs[] = {{IDD_V06_MAIN, &kMain}, {IDD_V06_CONFIG, &kConfig}, {IDD_V06_INPUT, &kInput}};
const user::DataEntry kBitmaps[] = {{IDB_V06_PICTURE, {QVXMOD_PICTURE, QVXMOD_PICTURE_SIZE}}};
// A new dialog, string or picture needs an entry in one of the three arrays gathered here.
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings, .bitmaps = kBitmaps};
KRT_RESOURCES(kResources);

}  // namespace
