// The templates, strings and picture of A_V34.
#include <afxwin.h>

#include "qvx_module/bit_button.h"
#include "user/resource.h"
#include "v34_ids.h"
#include QVXMOD_PICTURE_HEADER

namespace {

using namespace user::dlg;
using namespace v34;
using qvxmod::BitButton;

// Shared by the configuration and input/output templates; the main dialog spells out its own set
// because it adds a minimize box. DS_SETFONT announces a point size and face in the template, so
// it belongs together with `.font`. WS_VISIBLE shows the window without a ShowWindow call.
constexpr DWORD kWindow = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
// Positions and sizes below are dialog units derived from this font: a quarter of its average
// character width across, an eighth of its height down. Another face or size therefore rescales
// the dialogs as a whole.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
// Makes the static control show a bitmap; its title is then a resource id, IDB_V34_PICTURE, which
// kBitmaps has to hold.
constexpr DWORD kStaticBitmap = 0x0000000Eu;  // SS_BITMAP
// A drop-down list takes no typed text, so the selection is an entry's index or nothing, the two
// cases CollectControls handles. CBS_SORT must stay out: it would order the entries by text and
// change the index that is stored.
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL;

// ---- main dialog
const user::DialogItem kMainItems[] = {
    Control(user::kStaticAtom, IDB_V34_PICTURE, IDC_MAIN_PICTURE, {7, 7, 60, 90}, kStaticBitmap),
    LText("", IDC_MAIN_MODEL, {76, 7, 150, 24}),
    LText("", IDC_MAIN_DESCRIPTION, {76, 36, 170, 40}),
    PushButton("C&onfiguration", IDC_MAIN_CONFIGURATION, {7, 106, 56, 14}),
    PushButton("In&put / Output", IDC_MAIN_INOUT, {67, 106, 60, 14}),
    PushButton("Reset &MDD", IDC_MAIN_RESET_MDD, {131, 106, 56, 14}),
    DefPushButton("E&xit", IDC_MAIN_EXIT, {201, 106, 45, 14}),
};
// Rectangles are left, top, width, height. The size leaves 7 units beyond the outermost control:
// Exit ends at 201 + 45 = 246 and 106 + 14 = 120, which gives 253 by 127.
const user::DialogTemplate kMain = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 253, 127}, .font = kFont, .items = kMainItems};

// ---- configuration dialog
const user::DialogItem kConfigItems[] = {
    LText("Type:", -1, {7, 7, 30, 8}),
    LText("", IDC_CFG_TYPE, {7, 17, 30, 8}),
    LText("Revision:", -1, {45, 7, 35, 8}),
    LText("", IDC_CFG_REVISION, {45, 17, 30, 8}),
    CheckBox("Initialize module after hardware reset with EEPROM values", IDC_CFG_RESET_INIT, {90, 12, 210, 10}),
    GroupBox("DC/DC converter", -1, {7, 32, 140, 30}),
    ComboBox(IDC_CFG_DCDC, {14, 44, 120, 80}, kDropList),
    GroupBox("Jumpers J1", -1, {7, 68, 140, 86}),
    CheckBox("Connect Pin 1 and Pin 2", IDC_CFG_JUMPER0 + 0, {14, 80, 120, 10}),
    CheckBox("Connect Pin 3 and Pin 4", IDC_CFG_JUMPER0 + 1, {14, 92, 120, 10}),
    CheckBox("Connect Pin 5 and Pin 6", IDC_CFG_JUMPER0 + 2, {14, 104, 120, 10}),
    CheckBox("Connect Pin 7 and Pin 8", IDC_CFG_JUMPER0 + 3, {14, 116, 120, 10}),
    CheckBox("Connect Pin 9 and Pin 10", IDC_CFG_JUMPER0 + 4, {14, 128, 120, 10}),
    CheckBox("Connect Pin 11 and Pin 12", IDC_CFG_JUMPER0 + 5, {14, 140, 120, 10}),
    GroupBox("LEDs", -1, {155, 32, 150, 58}),
    LText("LED-0:", -1, {162, 46, 26, 8}),
    BitButton(IDC_CFG_LED0 + 0, {190, 44, 16, 11}),
    LText("LED-1:", -1, {162, 60, 26, 8}),
    BitButton(IDC_CFG_LED0 + 1, {190, 58, 16, 11}),
    LText("LED-2:", -1, {162, 74, 26, 8}),
    BitButton(IDC_CFG_LED0 + 2, {190, 72, 16, 11}),
    LText("LED-3:", -1, {212, 46, 26, 8}),
    BitButton(IDC_CFG_LED0 + 3, {240, 44, 16, 11}),
    LText("LED-4:", -1, {212, 60, 26, 8}),
    BitButton(IDC_CFG_LED0 + 4, {240, 58, 16, 11}),
    LText("LED-5:", -1, {212, 74, 26, 8}),
    BitButton(IDC_CFG_LED0 + 5, {240, 72, 16, 11}),
    LText("LED-6:", -1, {262, 46, 26, 8}),
    BitButton(IDC_CFG_LED0 + 6, {288, 44, 16, 11}),
    LText("LED-7:", -1, {262, 60, 26, 8}),
    BitButton(IDC_CFG_LED0 + 7, {288, 58, 16, 11}),
    GroupBox("Interrupt links", -1, {155, 96, 150, 58}),
    CheckBox("Connect DIN-0 with IRQ-B", IDC_CFG_LINK0 + 0, {162, 106, 130, 10}),
    CheckBox("Connect DIN-1 with IRQ-E", IDC_CFG_LINK0 + 1, {162, 118, 130, 10}),
    CheckBox("Connect DIN-2 with IRQ-C", IDC_CFG_LINK0 + 2, {162, 130, 130, 10}),
    CheckBox("Connect DIN-3 with IRQ-D", IDC_CFG_LINK0 + 3, {162, 142, 130, 10}),
    GroupBox("Resistance network", -1, {7, 160, 140, 30}),
    LText("NW1:", -1, {14, 174, 22, 8}),
    EditText(IDC_CFG_NW1, {38, 172, 50, 12}, ES_AUTOHSCROLL),
    LText("Ohm", -1, {92, 174, 20, 8}),
    DefPushButton("&OK", IDOK, {155, 176, 34, 14}),
    PushButton("&Cancel", IDCANCEL, {193, 176, 34, 14}),
    PushButton("&Load ...", IDC_CFG_LOAD, {231, 160, 36, 14}),
    PushButton("Sa&ve ...", IDC_CFG_SAVE, {269, 160, 36, 14}),
};
// The order carries meaning: an entry's position is the value kept in the low four bits of word 2,
// so "4 Watt" is 3 and "6 Watt" 4. An entry put in between would show another converter for
// modules already configured; a new one goes at the end, where four bits leave room up to index
// 15.
const user::DialogInitEntry kConfigInit[] = {
    {IDC_CFG_DCDC, "No"},      {IDC_CFG_DCDC, "2 Watt (DIL-24)"}, {IDC_CFG_DCDC, "3 Watt (DIL-24)"},
    {IDC_CFG_DCDC, "4 Watt"},  {IDC_CFG_DCDC, "6 Watt"},
};
// The right-hand group boxes end at 155 + 150 = 305 and the lowest controls at 176 + 14 = 190; 7
// units of margin make 312 by 197. `.init` supplies the converter list, without which FillControls
// would have no entry to select.
const user::DialogTemplate kConfig = {
    .style = kWindow, .rect = {0, 0, 312, 197}, .font = kFont, .items = kConfigItems, .init = kConfigInit};

// ---- input/output dialog
const user::DialogItem kIoItems[] = {
    GroupBox("LEDs", -1, {7, 7, 150, 58}),
    LText("LED-0:", -1, {14, 21, 26, 8}),
    BitButton(IDC_IO_LED0 + 0, {42, 19, 16, 11}),
    LText("LED-1:", -1, {14, 35, 26, 8}),
    BitButton(IDC_IO_LED0 + 1, {42, 33, 16, 11}),
    LText("LED-2:", -1, {14, 49, 26, 8}),
    BitButton(IDC_IO_LED0 + 2, {42, 47, 16, 11}),
    LText("LED-3:", -1, {64, 21, 26, 8}),
    BitButton(IDC_IO_LED0 + 3, {92, 19, 16, 11}),
    LText("LED-4:", -1, {64, 35, 26, 8}),
    BitButton(IDC_IO_LED0 + 4, {92, 33, 16, 11}),
    LText("LED-5:", -1, {64, 49, 26, 8}),
    BitButton(IDC_IO_LED0 + 5, {92, 47, 16, 11}),
    LText("LED-6:", -1, {114, 21, 26, 8}),
    BitButton(IDC_IO_LED0 + 6, {140, 19, 16, 11}),
    LText("LED-7:", -1, {114, 35, 26, 8}),
    BitButton(IDC_IO_LED0 + 7, {140, 33, 16, 11}),
    GroupBox("Inputs", -1, {165, 7, 80, 58}),
    LText("DIN-0:", -1, {172, 19, 26, 8}),
    LText("", IDC_IO_DIN0 + 0, {202, 19, 20, 8}),
    LText("DIN-1:", -1, {172, 30, 26, 8}),
    LText("", IDC_IO_DIN0 + 1, {202, 30, 20, 8}),
    LText("DIN-2:", -1, {172, 41, 26, 8}),
    LText("", IDC_IO_DIN0 + 2, {202, 41, 20, 8}),
    LText("DIN-3:", -1, {172, 52, 26, 8}),
    LText("", IDC_IO_DIN0 + 3, {202, 52, 20, 8}),
    GroupBox("Interrupt links", -1, {7, 71, 150, 58}),
    CheckBox("Connect DIN-0 with IRQ-B", IDC_IO_LINK0 + 0, {14, 81, 130, 10}),
    CheckBox("Connect DIN-1 with IRQ-E", IDC_IO_LINK0 + 1, {14, 93, 130, 10}),
    CheckBox("Connect DIN-2 with IRQ-C", IDC_IO_LINK0 + 2, {14, 105, 130, 10}),
    CheckBox("Connect DIN-3 with IRQ-D", IDC_IO_LINK0 + 3, {14, 117, 130, 10}),
    PushButton("Read DIN", IDC_IO_READ, {165, 75, 80, 14}),
    CheckBox("Read automatically", IDC_IO_AUTO, {165, 93, 80, 14}, BS_PUSHLIKE),
    DefPushButton("E&xit", IDC_IO_EXIT, {165, 115, 80, 14}),
};
// Outer edges 165 + 80 = 245 and 115 + 14 = 129, plus the margin of 7. Some ids repeat those of
// the main dialog, 1000 being Exit in both; a control is looked up within its own dialog, so they
// need to differ only there.
const user::DialogTemplate kIo = {.style = kWindow, .rect = {0, 0, 252, 136}, .font = kFont, .items = kIoItems};

// The configuration title ends in a space because the source follows it, as in "V-34 Configuration
// from EEPROM". In the description \xB1 is the plus-minus sign of the Western Windows code page;
// the space after it also ends the hex escape, which would otherwise take in the digits of 15.
const user::StringEntry kStrings[] = {
    {IDS_ASSISTANT, "V_34 Assistant"},
    {IDS_SLOT_WORD, "Tile-Bay"},
    {IDS_TRANSFER, "Do you want to transfer this configuration into module EEPROM?"},
    {IDS_FILE_NOT_OPENED, "File could not be opened!"},
    {IDS_FILE_ERROR, "File error!"},
    {IDS_NOT_CONFIG_FILE, "This file is not a correct configuration file!"},
    {IDS_CONFIG_TITLE, "V-34 Configuration from "},
    {IDS_IO_TITLE, "V-34 Input/Output"},
    {IDS_NOT_INSTALLED, "MDD could not be installed!"},
    {IDS_ERROR_TITLE, "Error V-34"},
    {IDS_DESCRIPTION, "- 4 opto-isolated interrupt inputs\r\n- DC/DC converter for \xB1 15 volts, 4 W\r\n- 8 LEDs"},
    {IDS_CHANGE_DCDC, "You have to change the DC/DC converter!"},
    {IDS_CHANGE_JUMPERS, "You have to change the jumper configuration from J1!"},
    {IDS_ANOTHER_PROGRAM,
     "QVX-M Device Driver could not be installed!\r\nAnother programm is already installed at this tasknumber!"},
    {IDS_CLOSE_WINDOWS, "Please close windows before Reset MDD."},
    {IDS_OPEN_CHANNELS, "There are opened MDD channels!\r\nPlease close all opened channels."},
    {AFX_IDS_APP_TITLE, "Quorva KRT32 (A_V34.DLL)"},
};

// CV34Config and CV34InOut hand their ids to the base classes, so an id and its template must stay
// paired here.
const user::DialogEntry kDialogs[] = {{IDD_V34_MAIN, &kMain}, {IDD_V34_CONFIG, &kConfig}, {IDD_V34_INOUT, &kIo}};
// Picture and size come from the header that the build names in QVXMOD_PICTURE_HEADER.
const user::DataEntry kBitmaps[] = {{IDB_V34_PICTURE, {QVXMOD_PICTURE, QVXMOD_PICTURE_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings, .bitmaps = kBitmaps};
KRT_RESOURCES(kResources);

}  // namespace
