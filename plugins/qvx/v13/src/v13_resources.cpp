// The templates, strings and picture of A_V13.
#include <afxwin.h>

#include "qvx_module/bit_button.h"
#include "user/resource.h"
#include "v13_ids.h"
#include QVXMOD_PICTURE_HEADER

namespace {

using namespace user::dlg;
using namespace v13;
using qvxmod::BitButton;

// Shared by the configuration and output dialogs. The main dialog spells out its own style because
// it adds WS_MINIMIZEBOX.
constexpr DWORD kWindow = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
// With this style the static control shows a bitmap instead of text, so the item's first argument
// is a bitmap id that must also appear in kBitmaps.
constexpr DWORD kStaticBitmap = 0x0000000Eu;  // SS_BITMAP
// CBS_DROPDOWNLIST allows no typed text, so the mode is known by the index of the selected entry.
// CBS_SORT is left out, since sorting would change those indexes.
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL;

// ---- main dialog
const user::DialogItem kMainItems[] = {
    Control(user::kStaticAtom, IDB_V13_PICTURE, IDC_MAIN_PICTURE, {7, 7, 60, 90}, kStaticBitmap),
    LText("", IDC_MAIN_MODEL, {76, 7, 150, 24}),
    LText("", IDC_MAIN_DESCRIPTION, {76, 34, 190, 64}),
    PushButton("C&onfiguration", IDC_MAIN_CONFIGURATION, {7, 106, 56, 14}),
    PushButton("Out&put", IDC_MAIN_OUTPUT, {67, 106, 56, 14}),
    PushButton("Reset &MDD", IDC_MAIN_RESET_MDD, {127, 106, 56, 14}),
    DefPushButton("E&xit", IDOK, {221, 106, 45, 14}),
};
// The model and description items are empty here; their texts are the strings IDS_MODEL and
// IDS_DESCRIPTION, named in the plug-in's constants.
const user::DialogTemplate kMain = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 273, 127}, .font = kFont, .items = kMainItems};

// ---- configuration dialog
const user::DialogItem kConfigItems[] = {
    LText("Type:", -1, {7, 7, 30, 8}),
    LText("", IDC_CFG_TYPE, {7, 17, 30, 8}),
    LText("Revision:", -1, {45, 7, 35, 8}),
    LText("", IDC_CFG_REVISION, {45, 17, 30, 8}),
    CheckBox("Initialize module after hardware reset with EEPROM values", IDC_CFG_RESET_INIT, {7, 32, 220, 10}),
    LText("Operation mode:", -1, {7, 48, 56, 8}),
    ComboBox(IDC_CFG_MODE, {66, 46, 120, 70}, kDropList),
    GroupBox("DOUT after reset", -1, {7, 60, 80, 112}),
    LText("DOUT-0:", -1, {14, 72, 34, 8}),
    BitButton(1013, {50, 70, 16, 11}),
    LText("DOUT-1:", -1, {14, 85, 34, 8}),
    BitButton(1016, {50, 83, 16, 11}),
    LText("DOUT-2:", -1, {14, 98, 34, 8}),
    BitButton(1017, {50, 96, 16, 11}),
    LText("DOUT-3:", -1, {14, 111, 34, 8}),
    BitButton(1018, {50, 109, 16, 11}),
    LText("DOUT-4:", -1, {14, 124, 34, 8}),
    BitButton(1019, {50, 122, 16, 11}),
    LText("DOUT-5:", -1, {14, 137, 34, 8}),
    BitButton(1020, {50, 135, 16, 11}),
    LText("DOUT-6:", -1, {14, 150, 34, 8}),
    BitButton(1021, {50, 148, 16, 11}),
    LText("DOUT-7:", -1, {14, 163, 34, 8}),
    BitButton(1022, {50, 161, 16, 11}),
    DefPushButton("&OK", IDOK, {7, 180, 50, 14}),
    PushButton("&Cancel", IDCANCEL, {61, 180, 50, 14}),
    PushButton("&Load ...", IDC_CFG_LOAD, {120, 140, 50, 14}),
    PushButton("Sa&ve ...", IDC_CFG_SAVE, {120, 160, 50, 14}),
};
// The order counts, because the position is the mode's index. The EEPROM holds a different code
// for it: indexes 0, 1, 2 and 3 are stored as 0, 1, 3 and 7. Moving an entry would attach its text
// to another mode.
const user::DialogInitEntry kConfigInit[] = {
    {IDC_CFG_MODE, "Output disable"}, {IDC_CFG_MODE, "Output enable"}, {IDC_CFG_MODE, "Output, Watchdog enable"},
    {IDC_CFG_MODE, "Output, Watchdog, NMI enable"}};
// The bit buttons' ids have a gap: DOUT-0 is 1013, but DOUT-1 to DOUT-7 are 1016 to 1022. Code
// must go through ConfigBitId(n) rather than add n to the first id.
const user::DialogTemplate kConfig = {
    .style = kWindow, .rect = {0, 0, 234, 201}, .font = kFont, .items = kConfigItems, .init = kConfigInit};

// ---- output dialog
const user::DialogItem kOutputItems[] = {
    LText("Operation mode:", -1, {7, 9, 56, 8}),
    ComboBox(IDC_OUT_MODE, {66, 7, 120, 70}, kDropList),
    GroupBox("DOUT", -1, {7, 48, 80, 112}),
    LText("DOUT-0:", -1, {14, 60, 34, 8}),
    PushButton("0", 1014, {50, 58, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-1:", -1, {14, 73, 34, 8}),
    PushButton("0", 1015, {50, 71, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-2:", -1, {14, 86, 34, 8}),
    PushButton("0", 1016, {50, 84, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-3:", -1, {14, 99, 34, 8}),
    PushButton("0", 1017, {50, 97, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-4:", -1, {14, 112, 34, 8}),
    PushButton("0", 1018, {50, 110, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-5:", -1, {14, 125, 34, 8}),
    PushButton("0", 1019, {50, 123, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-6:", -1, {14, 138, 34, 8}),
    PushButton("0", 1020, {50, 136, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    LText("DOUT-7:", -1, {14, 151, 34, 8}),
    PushButton("0", 1021, {50, 149, 16, 11}, BS_AUTOCHECKBOX | BS_PUSHLIKE),
    DefPushButton("E&xit", IDOK, {136, 146, 50, 14}),
};
// Must keep the same order as kConfigInit. Here the index itself goes to CONTROL 0, so choosing
// "Output, Watchdog enable" sends 2, while the configuration dialog stores 3 for the same choice.
const user::DialogInitEntry kOutputInit[] = {
    {IDC_OUT_MODE, "Output disable"}, {IDC_OUT_MODE, "Output enable"}, {IDC_OUT_MODE, "Output, Watchdog enable"},
    {IDC_OUT_MODE, "Output, Watchdog, NMI enable"}};
// Here the ids run without a gap, so DOUT-n is 1014 + n and DOUT-7 is 1021. They overlap the
// configuration dialog's: 1016 is DOUT-2 here but DOUT-1 there, so an id means nothing without its
// dialog. BS_AUTOCHECKBOX flips the pressed state by itself, but the caption stays "0" until code
// changes it.
const user::DialogTemplate kOutput = {
    .style = kWindow, .rect = {0, 0, 193, 167}, .font = kFont, .items = kOutputItems, .init = kOutputInit};

// Some entries are parts of longer captions: the slot word and number come first, as in "Tile-Bay
// 7: V-13 Output". "Configuration from " ends in a space because "EEPROM" or a file's path follows
// it. AFX_IDS_APP_TITLE is MFC's own id for the application title, which the message boxes about
// value files carry as their caption.
const user::StringEntry kStrings[] = {
    {IDS_FILE_NOT_OPENED, "File could not be opened!"},
    {IDS_FILE_ERROR, "File error!"},
    {IDS_NOT_CONFIG_FILE, "This file is not a correct configuration file!"},
    {IDS_TRANSFER, "Do you want to transfer this configuration into module EEPROM?"},
    {IDS_SLOT_WORD, "Tile-Bay"},
    {IDS_ASSISTANT, "V-13 Assistant"},
    {IDS_CONFIG_TITLE, "Configuration from "},
    {IDS_OUTPUT_TITLE, "V-13 Output"},
    {IDS_ERROR_TITLE, "Error V-13"},
    {IDS_DESCRIPTION, "- 8 relay outputs\r\n- 1 contact for each channel\r\n- 100 volt/ampere for each channel\r\n"
                      "- Watchdog timer on the module"},
    {IDS_NOT_INSTALLED, "MDD could not be installed!"},
    {IDS_ANOTHER_PROGRAM, "Module Device Driver could not be installed!\r\nAnother programm is already installed at "
                          "this tasknumber!"},
    {IDS_MODEL, "V-13"},
    {AFX_IDS_APP_TITLE, "Quorva KRT32 (A_V13.DLL)"},
    {IDS_OPEN_CHANNELS, "There are some opened MDD channels!\r\nPlease close channels with \"Reset MDD\"!"},
    {IDS_CLOSE_WINDOWS, "Please close windows before Reset MDD."},
};

// The table keeps pointers to the templates, so these have to stay static objects. IDD_V13_MAIN is
// also the id the plug-in's constants give as the main dialog.
const user::DialogEntry kDialogs[] = {{IDD_V13_MAIN, &kMain}, {IDD_V13_OUTPUT, &kOutput}, {IDD_V13_CONFIG, &kConfig}};
// The picture's bytes come from the header that the build names in QVXMOD_PICTURE_HEADER; the id
// is the one the main dialog's picture item refers to.
const user::DataEntry kBitmaps[] = {{IDB_V13_PICTURE, {QVXMOD_PICTURE, QVXMOD_PICTURE_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings, .bitmaps = kBitmaps};
KRT_RESOURCES(kResources);

}  // namespace
