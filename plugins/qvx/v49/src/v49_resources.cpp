// A_V49's templates, strings, pictures and icons.
#include <afxwin.h>

#include "a_v49_res.h"
#include "user/resource.h"
#include "v49_ids.h"

namespace {

using namespace user::dlg;
using namespace v49;

// Describes the plug-in's dialogs, strings, bitmaps and icons as constant tables instead of a
// resource script. Control arrays go into templates, the templates and data blocks are keyed by
// the ids from v49_ids.h, and kResources gathers the four kinds for KRT_RESOURCES. The dialog
// classes depend on more than the ids: the order of radio buttons, group marks and combo entries
// decides which numbers their data exchange yields. A change of order here therefore changes
// behavior there.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
// The style that lets the static control show a bitmap and accept STM_SETIMAGE, which the main
// dialog uses to set the picture for the unit's kind.
constexpr DWORD kStaticBitmap = 0x0000000Eu;                        // SS_BITMAP
// The user can only pick an entry, not type one. Without CBS_SORT the entries keep the order in
// which they are added, which index-based exchange needs.
constexpr DWORD kDropList = 0x0003u | 0x00200000u | kTabStop;        // CBS_DROPDOWNLIST | WS_VSCROLL
// Single selection is what lets the test dialog work with one selected row. Showing the selection
// always keeps that row marked while the focus is on a button such as Send.
constexpr DWORD kReport = 0x0001u | 0x0004u | 0x0008u;               // LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS
// The box toggles itself, so click handlers only read its state and never set it in response.
constexpr DWORD kAutoCheck = 0x0003u | kTabStop;                     // BS_AUTOCHECKBOX
// Behaves as a check box but looks like a button that stays pressed. The test dialog writes "0" or
// "1" on it to match its state.
constexpr DWORD kBitButton = 0x0003u | 0x1000u | kTabStop;           // BS_AUTOCHECKBOX | BS_PUSHLIKE
// Checking one of these clears the others of its group, and a group runs up to the next control
// with the group style.
constexpr DWORD kAutoRadio = 0x0009u;                                // BS_AUTORADIOBUTTON
constexpr DWORD kSunken = 0x1000u;                                   // SS_SUNKEN
// WS_VISIBLE is needed here because creating a modeless dialog does not show it by itself.
// DS_SETFONT tells Windows that the template carries a font.
constexpr DWORD kModeless = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
// WS_VISIBLE is left out, since DoModal shows the window after OnInitDialog has filled it.
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// ---- 129: the main dialog
const user::DialogItem kMainItems[] = {
    Control(user::kStaticAtom, IDB_MODULE, IDC_PICTURE, {7, 7, 60, 90}, kStaticBitmap),
    LText("", IDC_MODEL, {76, 7, 150, 24}),
    LText("", IDC_DESCRIPTION, {76, 34, 190, 64}),
    PushButton("C&onfiguration", IDC_CONFIGURATION, {7, 106, 60, 14}, kTabStop),
    PushButton("Te&st", IDC_TEST, {72, 106, 60, 14}, kTabStop),
    DefPushButton("E&xit", IDOK, {221, 106, 45, 14}, kTabStop),
};
// The caption is only a placeholder that OnInitDialog replaces. The Exit button carries IDOK, so
// both it and the Enter key reach OnOK, which destroys the window instead of ending a modal loop.
const user::DialogTemplate kMain = {
    .style = kModeless | WS_MINIMIZEBOX, .rect = {0, 0, 273, 127}, .caption = "V-49", .font = kFont, .items = kMainItems};

// ---- 130: the test dialog
const user::DialogItem kTestItems[] = {
    GroupBox("Send", -1, {7, 4, 396, 96}),
    Control("SysListView32", "", IDC_OBJECTS, {13, 15, 330, 80}, kReport | kBorder | kTabStop),
    PushButton("Ne&w", IDC_NEW, {348, 15, 50, 13}, kTabStop),
    PushButton("Se&nd", IDC_SEND, {348, 31, 50, 13}, kTabStop),
    PushButton("S&et data", IDC_SET_DATA, {348, 47, 50, 13}, kTabStop),
    PushButton("&Delete", IDC_DELETE, {348, 63, 50, 13}, kTabStop),
    PushButton("Delete &all", IDC_DELETE_ALL, {348, 79, 50, 13}, kTabStop),
    GroupBox("Receive", -1, {7, 104, 396, 96}),
    Control("SysListView32", "", IDC_LOG, {13, 115, 330, 80}, kReport | kBorder | kTabStop),
    PushButton("Delete &messages", IDC_DELETE_MESSAGES, {348, 115, 50, 24}, kTabStop | 0x2000u),  // BS_MULTILINE
    CheckBox("Receive all &IDs", IDC_RECEIVE_ALL, {13, 206, 80, 10}, kAutoCheck),
    PushButton("Sa&ve", IDC_SAVE, {100, 204, 45, 14}, kTabStop),
    PushButton("&Load", IDC_LOAD, {150, 204, 45, 14}, kTabStop),
    GroupBox("DOUT", IDC_OUTPUT_GROUP, {205, 200, 120, 22}),
    LText("DOUT-0", IDC_OUTPUT0_LABEL, {211, 210, 28, 8}),
    CheckBox("0", IDC_OUTPUT0, {240, 208, 14, 11}, kBitButton),
    LText("DOUT-1", IDC_OUTPUT1_LABEL, {263, 210, 28, 8}),
    CheckBox("0", IDC_OUTPUT1, {292, 208, 14, 11}, kBitButton),
    DefPushButton("E&xit", IDOK, {353, 206, 50, 14}, kTabStop),
};
// Exit works through IDOK as in the main dialog. The template is laid out for two outputs; for
// kind 2 OnInitDialog renames the group and the first label and hides the second pair. Both lists
// are created without columns, which OnInitDialog adds.
const user::DialogTemplate kTest = {
    .style = kModeless | WS_MINIMIZEBOX, .rect = {0, 0, 410, 228}, .caption = "V-49 Test", .font = kFont, .items = kTestItems};

// ---- 132: the message-object dialog
const user::DialogItem kObjectItems[] = {
    LText("Name:", -1, {7, 9, 40, 8}),
    EditText(IDC_NAME, {50, 7, 150, 12}, ES_AUTOHSCROLL | kTabStop),
    LText("ID [hex]:", -1, {7, 25, 40, 8}),
    EditText(IDC_OBJECT_ID, {50, 23, 50, 12}, kTabStop),
    GroupBox("Properties", -1, {7, 40, 193, 58}),
    RadioButton("Send", IDC_SEND_RADIO, {13, 51, 50, 10}, kAutoRadio | kGroup | kTabStop),
    RadioButton("Receive", IDC_RECEIVE_RADIO, {13, 63, 50, 10}, kAutoRadio),
    CheckBox("Exclusive", IDC_EXCLUSIVE, {13, 80, 50, 10}, kAutoCheck | kGroup),
    RadioButton("Active", IDC_ACTIVE, {100, 51, 90, 10}, kAutoRadio | kGroup | kTabStop),
    RadioButton("Passive", IDC_PASSIVE, {100, 63, 90, 10}, kAutoRadio),
    RadioButton("Active && Passive", IDC_ACTIVE_PASSIVE, {100, 75, 90, 10}, kAutoRadio),
    GroupBox("Data", -1, {7, 101, 193, 42}, kGroup),
    LText("Number:", -1, {13, 114, 40, 8}),
    ComboBox(IDC_DATA_COUNT, {60, 112, 30, 120}, kDropList),
    LText("Data [hex]:", -1, {13, 128, 40, 8}),
    EditText(IDC_DATA, {60, 126, 134, 12}, kTabStop),
    GroupBox("Service function", -1, {7, 146, 193, 42}),
    LText("Task number:", -1, {13, 158, 60, 8}),
    EditText(IDC_TASK_NUMBER, {80, 156, 40, 12}, kTabStop),
    LText("Function number:", -1, {13, 172, 60, 8}),
    EditText(IDC_FUNCTION_NUMBER, {80, 170, 40, 12}, kTabStop),
    DefPushButton("OK", IDOK, {207, 7, 50, 14}, kTabStop),
    PushButton("Cancel", IDCANCEL, {207, 24, 50, 14}, kTabStop),
};
// Each entry's position equals its number, so the selected index is used directly as the byte
// count: choosing "3" gives count_ 3 and a data mask of three groups. Inserting or reordering
// entries would break this.
const user::DialogInitEntry kObjectInit[] = {
    {IDC_DATA_COUNT, "0"}, {IDC_DATA_COUNT, "1"}, {IDC_DATA_COUNT, "2"}, {IDC_DATA_COUNT, "3"}, {IDC_DATA_COUNT, "4"},
    {IDC_DATA_COUNT, "5"}, {IDC_DATA_COUNT, "6"}, {IDC_DATA_COUNT, "7"}, {IDC_DATA_COUNT, "8"},
};
// The item order carries the radio values. The Send group holds Send (0) and Receive (1) and ends
// at the Exclusive box, which starts a new group. The second group holds Active (0), Passive (1)
// and both (2) and ends at the Data frame. Without those group marks DDX_Radio would count on into
// the controls that follow.
const user::DialogTemplate kObject = {.style = kModal,
                                      .rect = {0, 0, 264, 195},
                                      .caption = "Configurate message object",
                                      .font = kFont,
                                      .items = kObjectItems,
                                      .init = kObjectInit};

// ---- 137: the configuration dialog
const user::DialogItem kConfigItems[] = {
    LText("Standard values (CiA proposal 102, version 2.0):", -1, {7, 9, 160, 8}),
    ComboBox(IDC_STANDARD_RATES, {170, 7, 70, 120}, kDropList),
    GroupBox("Bit-Timing-Parameter", -1, {7, 24, 233, 110}),
    LText("tQ [ns] (= n/quarz clock):", -1, {13, 37, 100, 8}),
    EditText(IDC_TQ, {170, 35, 40, 12}, kTabStop),
    LText("tSEG1/tQ (= 3...16):", -1, {13, 52, 100, 8}),
    EditText(IDC_TSEG1, {170, 50, 40, 12}, kTabStop),
    LText("tSEG2/tQ (= 2...8):", -1, {13, 67, 100, 8}),
    EditText(IDC_TSEG2, {170, 65, 40, 12}, kTabStop),
    LText("tSJW/tQ (= 1...4):", -1, {13, 82, 100, 8}),
    EditText(IDC_TSJW, {170, 80, 40, 12}, kTabStop),
    LText("Samples per Bit:", -1, {13, 97, 100, 8}),
    ComboBox(IDC_SAMPLES, {170, 95, 40, 60}, kDropList),
    LText("Bit rate [kBit/s]:", -1, {13, 114, 100, 8}),
    LText("", IDC_BIT_RATE, {170, 112, 60, 12}, kSunken),
    LText("ID format [bit]:", -1, {13, 140, 100, 8}),
    ComboBox(IDC_ID_FORMAT, {170, 138, 40, 60}, kDropList),
    CheckBox("Set bus termination resistor", IDC_TERMINATION, {13, 155, 150, 10}, kAutoCheck),
    CheckBox("Initialize module after hardware reset with eeprom values", IDC_INIT_AFTER_RESET, {13, 168, 220, 10},
             kAutoCheck),
    GroupBox("CAN controller", -1, {247, 24, 110, 70}),
    LText("CAN  quarz clock [MHz]:", -1, {253, 37, 80, 8}),
    LText("", IDC_QUARTZ, {335, 37, 18, 8}),
    LText("Type:", -1, {253, 52, 40, 8}),
    LText("", IDC_TYPE, {335, 52, 18, 8}),
    LText("Revision:", -1, {253, 67, 40, 8}),
    LText("", IDC_REVISION, {335, 67, 18, 8}),
    GroupBox("DOUT", IDC_OUTPUT_GROUP, {247, 98, 110, 36}),
    LText("DOUT-0:", IDC_OUTPUT0_LABEL, {253, 111, 30, 8}),
    CheckBox("0", IDC_OUTPUT0, {285, 109, 14, 11}, kBitButton),
    LText("DOUT-1:", IDC_OUTPUT1_LABEL, {305, 111, 30, 8}),
    CheckBox("0", IDC_OUTPUT1, {337, 109, 14, 11}, kBitButton),
    PushButton("&Load ...", IDC_CFG_LOAD, {247, 140, 52, 14}, kTabStop),
    PushButton("Sa&ve ...", IDC_CFG_SAVE, {305, 140, 52, 14}, kTabStop),
    DefPushButton("OK", IDOK, {247, 164, 52, 14}, kTabStop),
    PushButton("Cancel", IDCANCEL, {305, 164, 52, 14}, kTabStop),
};
// Each box has its two values at index 0 and 1, so an index is not the value itself: index 1 means
// 3 samples in one box and 29 bits in the other. The box for the standard rates has no entries in
// this table.
const user::DialogInitEntry kConfigInit[] = {
    {IDC_SAMPLES, "1"}, {IDC_SAMPLES, "3"}, {IDC_ID_FORMAT, "11"}, {IDC_ID_FORMAT, "29"}};
// Control ids need to be unique only within one dialog. This one shares 1024 and 1025 for the
// outputs with the test dialog, and its load and save buttons have the same numbers as the ones
// there.
const user::DialogTemplate kConfig = {.style = kModeless,
                                      .rect = {0, 0, 364, 185},
                                      .caption = "V-49 Configuration",
                                      .font = kFont,
                                      .items = kConfigItems,
                                      .init = kConfigInit};

// Some entries are fragments that the code joins: for slot 3 the slot word, the number and the
// error title become "Tile-Bay 3: Error V-49". A translation or rewording has to keep such parts
// fitting together. AFX_IDS_APP_TITLE is MFC's own id for the application title.
const user::StringEntry kStrings[] = {
    {IDS_SLOT_WORD, "Tile-Bay"},
    {IDS_FILE_NOT_OPENED, "File could not be opened!"},
    {IDS_FILE_ERROR, "File error!"},
    {IDS_NOT_CONFIG_FILE, "This file is not a correct configuration file!"},
    {IDS_TRANSFER_QUESTION, "Do you want to transfer this configuration into module EEPROM?"},
    {IDS_ASSISTANT, "V-49 Assistant"},
    {IDS_CONFIG_FROM, "Configuration from "},
    {IDS_ERROR_TITLE, "Error V-49"},
    {IDS_DESCRIPTION,
     "- 1 MBits/s CAN module with full CAN functionality\r\n- Supports CAN specification 2.0 A and 2.0 B (11-bit and "
     "29-bit identifiers)\r\n- Electrically isolated physical interface to the CAN bus\r\n- BUS terminating resistor can "
     "be switched into circuit using the software"},
    {IDS_NOT_INSTALLED, "Module-Driver-Task could not be installed!"},
    {IDS_ANOTHER_PROGRAM,
     "Module-Driver-Task could not be installed!\r\nAnother programm is already installed at this tasknumber!"},
    {AFX_IDS_APP_TITLE, "Quorva KRT32 (A_V49.DLL)"},
    {IDS_LINK_ASSISTANT, "J-F04 Assistant"},
};

// The ids are those the dialog classes pass to CDialog and Create. The entries hold pointers to
// the templates, which therefore have static lifetime.
const user::DialogEntry kDialogs[] = {
    {IDD_MAIN, &kMain}, {IDD_TEST, &kTest}, {IDD_OBJECT, &kObject}, {IDD_CONFIG, &kConfig}};
// Each entry pairs a data block with its size. The main dialog loads the link picture for kind 2
// and the module picture otherwise.
const user::DataEntry kBitmaps[] = {
    {IDB_MODULE, {a_v49_res_v49_bmp, a_v49_res_v49_bmp_size}},
    {IDB_LINK, {a_v49_res_jf03_bmp, a_v49_res_jf03_bmp_size}},
};
// Icons are looked up by id, so their order here is free. The image index used in the lists comes
// from the order in which the test dialog loads them.
const user::DataEntry kIcons[] = {
    {IDI_ACTIVE, {a_v49_res_active_ico, a_v49_res_active_ico_size}},
    {IDI_INACTIVE, {a_v49_res_inactive_ico, a_v49_res_inactive_ico_size}},
    {IDI_ERROR_LINE, {a_v49_res_error_line_ico, a_v49_res_error_line_ico_size}},
    {IDI_RECEIVED, {a_v49_res_received_ico, a_v49_res_received_ico_size}},
};
// A new dialog, string, bitmap or icon needs an entry in one of these four tables, as an id in
// v49_ids.h alone gives it no content.
const user::ResourceTable kResources = {
    .dialogs = kDialogs, .strings = kStrings, .bitmaps = kBitmaps, .icons = kIcons};
KRT_RESOURCES(kResources);

}  // namespace
