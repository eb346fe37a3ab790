// The templates, strings and picture of A_V07.
#include <afxwin.h>

#include "qvx_module/bit_button.h"
#include "user/resource.h"
#include "v07_ids.h"
#include QVXMOD_PICTURE_HEADER

namespace {

using namespace user::dlg;
using namespace v07;
using qvxmod::BitButton;

// Style shared by the configuration and output dialogs; the main dialog spells out its own because
// it adds WS_MINIMIZEBOX. DS_SETFONT has to stay as long as a template names a font: it tells the
// dialog manager that point size and face follow in the template.
constexpr DWORD kWindow = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
// Dialog units derive from this font, so another face or size rescales every rectangle in the
// three templates. With the usual 6 by 13 pixel base units at 96 dpi, a 16 by 11 bit button is
// 16*6/4 = 24 pixels wide and 11*13/8, about 18, high.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
// With this style a static control takes its title as a bitmap resource, which is why
// IDB_V07_PICTURE stands where the other controls have their caption. The control then sizes
// itself to the bitmap, not to its rectangle.
constexpr DWORD kStaticBitmap = 0x0000000Eu;  // SS_BITMAP

// ---- main dialog
const user::DialogItem kMainItems[] = {
    Control(user::kStaticAtom, IDB_V07_PICTURE, IDC_MAIN_PICTURE, {7, 7, 60, 90}, kStaticBitmap),
    LText("", IDC_MAIN_MODEL, {76, 7, 150, 24}),
    LText("", IDC_MAIN_DESCRIPTION, {76, 34, 190, 64}),
    PushButton("C&onfiguration", IDC_MAIN_CONFIGURATION, {7, 106, 56, 14}),
    PushButton("Out&put", IDC_MAIN_OUTPUT, {67, 106, 56, 14}),
    PushButton("Reset &MDD", IDC_MAIN_RESET_MDD, {127, 106, 56, 14}),
    DefPushButton("E&xit", IDOK, {221, 106, 45, 14}),
};
// No caption here: the title carries the slot number ("Tile-Bay 6: V-07/B Assistant") and is set
// at run time, as are the empty model and description texts. The size leaves a margin of 7 units
// after the Exit button: 221 + 45 + 7 = 273 and 106 + 14 + 7 = 127.
const user::DialogTemplate kMain = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 273, 127}, .font = kFont, .items = kMainItems};

// ---- configuration dialog
const user::DialogItem kConfigItems[] = {
    LText("Type:", -1, {7, 7, 30, 8}),
    LText("", IDC_CFG_TYPE, {7, 17, 30, 8}),
    LText("Revision:", -1, {45, 7, 35, 8}),
    LText("", IDC_CFG_REVISION, {45, 17, 30, 8}),
    CheckBox("Initialize module after hardware reset with EEPROM values", IDC_CFG_RESET_INIT, {7, 34, 220, 10}),
    CheckBox("Enable DOUT after reset", IDC_CFG_ENABLE, {7, 48, 120, 10}),
    GroupBox("Type of optocoupler", -1, {7, 64, 150, 36}),
    RadioButton("TLP521 (V-07/B)", IDC_CFG_TLP521, {14, 75, 100, 10}, kGroup | kTabStop),
    RadioButton("TLP627 (V-07/Bx)", IDC_CFG_TLP627, {14, 87, 100, 10}),
    GroupBox("DOUT values after reset", -1, {7, 102, 150, 112}, kGroup),
    LText("DOUT-0:", -1, {14, 114, 34, 8}),
    BitButton(1011, {50, 112, 16, 11}),
    LText("DOUT-1:", -1, {14, 127, 34, 8}),
    BitButton(1014, {50, 125, 16, 11}),
    LText("DOUT-2:", -1, {14, 140, 34, 8}),
    BitButton(1015, {50, 138, 16, 11}),
    LText("DOUT-3:", -1, {14, 153, 34, 8}),
    BitButton(1016, {50, 151, 16, 11}),
    LText("DOUT-4:", -1, {14, 166, 34, 8}),
    BitButton(1017, {50, 164, 16, 11}),
    LText("DOUT-5:", -1, {14, 179, 34, 8}),
    BitButton(1018, {50, 177, 16, 11}),
    LText("DOUT-6:", -1, {14, 192, 34, 8}),
    BitButton(1019, {50, 190, 16, 11}),
    LText("DOUT-7:", -1, {14, 205, 34, 8}),
    BitButton(1020, {50, 203, 16, 11}),
    LText("DOUT-8:", -1, {84, 114, 34, 8}),
    BitButton(1021, {120, 112, 16, 11}),
    LText("DOUT-9:", -1, {84, 127, 34, 8}),
    BitButton(1022, {120, 125, 16, 11}),
    LText("DOUT-10:", -1, {84, 140, 34, 8}),
    BitButton(1023, {120, 138, 16, 11}),
    LText("DOUT-11:", -1, {84, 153, 34, 8}),
    BitButton(1024, {120, 151, 16, 11}),
    LText("DOUT-12:", -1, {84, 166, 34, 8}),
    BitButton(1025, {120, 164, 16, 11}),
    LText("DOUT-13:", -1, {84, 179, 34, 8}),
    BitButton(1026, {120, 177, 16, 11}),
    LText("DOUT-14:", -1, {84, 192, 34, 8}),
    BitButton(1027, {120, 190, 16, 11}),
    LText("DOUT-15:", -1, {84, 205, 34, 8}),
    BitButton(1028, {120, 203, 16, 11}),
    DefPushButton("&OK", IDOK, {7, 220, 50, 14}),
    PushButton("&Cancel", IDCANCEL, {61, 220, 50, 14}),
    PushButton("&Load ...", IDC_CFG_LOAD, {164, 180, 50, 14}),
    PushButton("Sa&ve ...", IDC_CFG_SAVE, {164, 200, 50, 14}),
};
// The bit buttons' ids are not consecutive: DOUT-0 is 1011, DOUT-k from 1 on is 1013 + k (DOUT-15:
// 1028), so code must map them, not count up from the first. kGroup on the first radio button and
// on the group box after the second bounds the radio group to those two. The caption is replaced
// once the source of the values is known.
const user::DialogTemplate kConfig = {
    .style = kWindow, .rect = {0, 0, 221, 241}, .caption = "V-07/B Configuration", .font = kFont, .items = kConfigItems};

// ---- output dialog
const user::DialogItem kOutputItems[] = {
    PushButton("Outputs disabled", IDC_OUT_ENABLE, {7, 7, 80, 14}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    GroupBox("DOUT-0 ... 15", -1, {7, 30, 130, 112}),
    LText("DOUT-0:", -1, {14, 46, 34, 8}),
    PushButton("0", 1007, {50, 44, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-1:", -1, {14, 59, 34, 8}),
    PushButton("0", 1008, {50, 57, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-2:", -1, {14, 72, 34, 8}),
    PushButton("0", 1009, {50, 70, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-3:", -1, {14, 85, 34, 8}),
    PushButton("0", 1010, {50, 83, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-4:", -1, {14, 98, 34, 8}),
    PushButton("0", 1011, {50, 96, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-5:", -1, {14, 111, 34, 8}),
    PushButton("0", 1012, {50, 109, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-6:", -1, {14, 124, 34, 8}),
    PushButton("0", 1013, {50, 122, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-7:", -1, {14, 137, 34, 8}),
    PushButton("0", 1014, {50, 135, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-8:", -1, {78, 46, 34, 8}),
    PushButton("0", 1015, {114, 44, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-9:", -1, {78, 59, 34, 8}),
    PushButton("0", 1016, {114, 57, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-10:", -1, {78, 72, 34, 8}),
    PushButton("0", 1017, {114, 70, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-11:", -1, {78, 85, 34, 8}),
    PushButton("0", 1018, {114, 83, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-12:", -1, {78, 98, 34, 8}),
    PushButton("0", 1019, {114, 96, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-13:", -1, {78, 111, 34, 8}),
    PushButton("0", 1020, {114, 109, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-14:", -1, {78, 124, 34, 8}),
    PushButton("0", 1021, {114, 122, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-15:", -1, {78, 137, 34, 8}),
    PushButton("0", 1022, {114, 135, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    DefPushButton("E&xit", IDOK, {87, 150, 50, 14}),
};
// Here the ids do run on, DOUT-k being 1007 + k up to 1022. They overlap the configuration
// dialog's: 1014 is DOUT-7 here but DOUT-1 there, so an id means something only together with its
// dialog. The push-like check boxes flip their own state before the click is reported, but not
// their text; "0" and "Outputs disabled" are only starting captions that the dialog's code must
// keep in step.
const user::DialogTemplate kOutput = {
    .style = kWindow, .rect = {0, 0, 144, 171}, .caption = "V-07/B Output", .font = kFont, .items = kOutputItems};

// Titles are put together at run time: slot word, slot number, then the text, as in "Tile-Bay 6:
// Error V-07/B". IDS_CONFIG_TITLE keeps its trailing blank because "EEPROM" or a file's path is
// appended. The tests compare many of these texts letter by letter, so a changed wording must
// change there too.
const user::StringEntry kStrings[] = {
    {IDS_TRANSFER, "Do you want to transfer this configuration into module EEPROM?"},
    {IDS_TLP521, "You must have a optocoupler TLP521 (V-07/B)"},
    {IDS_TLP627, "You must have a optocoupler TLP627 (V-07/Bx)!"},
    {IDS_FILE_NOT_OPENED, "File could not be opened!"},
    {IDS_FILE_ERROR, "File error!"},
    {IDS_NOT_CONFIG_FILE, "This file is not a correct configuration!"},
    {IDS_SLOT_WORD, "Tile-Bay"},
    {IDS_ASSISTANT, "V-07/B Assistant"},
    {IDS_CONFIG_TITLE, "Configuration from "},
    {IDS_OUTPUT_TITLE, "V-07/B Output"},
    {IDS_ERROR_TITLE, "Error V-07/B"},
    {IDS_DESCRIPTION, "- 16 galvanically isolated outputs\r\n- Open collector outputs\r\n- Version /Bx with 80 mA and 100 "
                      "volt outputs available\r\n- Watchdog timer on the module"},
    {IDS_NOT_INSTALLED, "MDD could not be installed!"},
    {IDS_ANOTHER_PROGRAM, "QVX-M Device Driver could not be installed!\r\nAnother programm is already installed at this "
                          "tasknumber!"},
    {IDS_CLOSE_WINDOWS, "Please close windows before Reset MDD."},
    {IDS_MODEL, "V-07/B"},
    {AFX_IDS_APP_TITLE, "Quorva KRT32 (A_V07.DLL)"},
    {IDS_OPEN_CHANNELS, "There are opened MDD channels!\r\nPlease close all opened channels."},
};

// The entries point to the templates above, which have static storage and so outlive any dialog
// made from them.
const user::DialogEntry kDialogs[] = {{IDD_V07_MAIN, &kMain}, {IDD_V07_OUTPUT, &kOutput}, {IDD_V07_CONFIG, &kConfig}};
// The bytes and their size come from the header that the build names in QVXMOD_PICTURE_HEADER. The
// id must stay the one the main dialog's picture control uses.
const user::DataEntry kBitmaps[] = {{IDB_V07_PICTURE, {QVXMOD_PICTURE, QVXMOD_PICTURE_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings, .bitmaps = kBitmaps};
// kResources has internal linkage, so this line is what makes the table known outside this source
// file.
KRT_RESOURCES(kResources);

}  // namespace
