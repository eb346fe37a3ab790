// The EEPROM editor's template, titles and boxes.
#include <afxwin.h>

#include "eeprom_dialog.h"
#include "qvx_resource.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;
using D = CEepromDialog;

constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// There is no LBS_SORT because the editor takes a row's position as its word number, which sorting
// would upset. LBS_USETABSTOPS expands the tab between number and value.
constexpr DWORD kWordList = LBS_USETABSTOPS | WS_VSCROLL | kTabStop;

// Bit i's push-like toggle; bit 15 stands on the left.
constexpr user::DialogItem BitToggle(int bit) {
  // Bit 15 lands at 110 and bit 0 at 110 + 10 * 15 = 260; each is ten units wide and so touches
  // its neighbours.
  return CheckBox("0", D::BitButton(bit), {short(110 + 10 * (15 - bit)), 56, 10, 12}, BS_PUSHLIKE);
}

// The loaded list takes no selection because "<<" writes its rows as a whole. The hex field is a
// plain edit control here; its four-digit mask is put on when the dialog opens.
const user::DialogItem kEepromItems[] = {
    ComboBox(D::IDC_AREA, {7, 7, 100, 120}, CBS_DROPDOWNLIST | WS_VSCROLL | kTabStop),
    ListBox(D::IDC_WORDS, {7, 24, 70, 156}, kWordList),
    LText("Dec:", -1, {85, 26, 20, 8}),
    EditText(D::IDC_DECIMAL, {110, 24, 40, 12}, ES_AUTOHSCROLL),
    LText("Hex:", -1, {85, 42, 20, 8}),
    EditText(D::IDC_HEX, {110, 40, 40, 12}, ES_AUTOHSCROLL),
    LText("Bin:", -1, {85, 58, 20, 8}),
    BitToggle(15), BitToggle(14), BitToggle(13), BitToggle(12), BitToggle(11), BitToggle(10), BitToggle(9),
    BitToggle(8), BitToggle(7), BitToggle(6), BitToggle(5), BitToggle(4), BitToggle(3), BitToggle(2),
    BitToggle(1), BitToggle(0),
    PushButton("Chan&ge", D::IDC_CHANGE, {110, 74, 50, 14}),
    GroupBox("EEPROM values from file", -1, {85, 95, 190, 85}),
    ListBox(D::IDC_LOADED, {92, 107, 70, 68}, kWordList | LBS_NOSEL),
    PushButton("&Load ...", D::IDC_LOAD, {170, 107, 50, 14}),
    PushButton("Sa&ve ...", D::IDC_SAVE, {170, 125, 50, 14}),
    PushButton("<<", D::IDC_WRITE_LOADED, {170, 143, 50, 14}),
    DefPushButton("E&xit", IDOK, {225, 7, 50, 14}),
};
// This caption does not stay: OnInitDialog replaces it with the title given to the constructor.
const user::DialogTemplate kEeprom = {
    .style = kModal,
    .rect = {0, 0, 282, 187},
    .caption = "EEPROM Editor",
    .font = kFont,
    .items = kEepromItems,
};

const user::DialogEntry kDialogs[] = {
    {D::IDD, &kEeprom},
};
// The file error answers result 2 of both loading and saving, the wrong-file text results 3 and 4
// of loading.
const user::StringEntry kStrings[] = {
    {IDS_EEPROM_TITLE_QVX8, "QVX-8 - EEPROM Editor"},
    {IDS_EEPROM_TITLE_QVX6, "QVX-6 - EEPROM Editor"},
    {IDS_EEPROM_TITLE_QVX2, "QVX-2 - EEPROM Editor"},
    {IDS_EEPROM_FILE_ERROR, "EEPROM file Error."},
    {IDS_EEPROM_WRONG_FILE, "This file is not a correct EEPROM file for this module."},
};
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings};
KRT_RESOURCES(kResources);

}  // namespace
