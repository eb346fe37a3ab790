// The T-F04 plug-in's resources: its icon, the CAN page and its three dialogs, and the
// "Internal Diagnosis" page.
#include <windows.h>

#include "a_tf04_icon.h"
#include "tf04.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// Describes the plug-in's dialogs and icon as constant tables, which the last lines gather into
// one resource table. Each dialog is a list of controls and a template that adds style, size,
// caption and font. The control numbers are what the page and dialog classes use to reach their
// controls, so both sides must agree. Several behaviours those classes count on, such as single
// selection and unsorted lists, come from the style constants here.
constexpr DWORD kPageStyle = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
// CBS_SORT must stay out: the rate and data count lists are read by row number, which has to match
// the order of adding.
constexpr DWORD kDropList = 0x0003u | 0x00200000u | kTabStop;                 // CBS_DROPDOWNLIST | WS_VSCROLL
// Single selection lets the page treat the first selected row as the only one. LVS_SHOWSELALWAYS
// keeps that row marked while a button beside the list has the focus.
constexpr DWORD kReport = 0x0001u | 0x0004u | 0x0008u;                         // LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS
constexpr DWORD kBorder = 0x00800000u;
// The interface text consists of lines ended by "\r\n", which only a multiline edit shows as
// separate lines.
constexpr DWORD kMultiline = 0x0004u | 0x0800u;                                // ES_MULTILINE | ES_READONLY
constexpr DWORD kReadOnly = 0x0001u | 0x0800u;                                 // ES_CENTER | ES_READONLY
// The box changes its own state on a click, so the page's handler for "Receive all IDs" can read
// the new state directly.
constexpr DWORD kAutoCheck = 0x0003u | kTabStop;                               // BS_AUTOCHECKBOX
// DS_SETFONT announces that the template carries a font, so it belongs together with kFont; the
// page style includes the same bit.
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};

// The order of the items is also the order in which the Tab key visits them. Plain captions use
// -1, as no code addresses them. The labels of the power group have numbers of their own, because
// the page hides them by number when there is no test adapter; a new label there needs a number
// between IDC_POWER_GROUP and IDC_POWER_LAST.
const user::DialogItem kCanItems[] = {
    GroupBox("Interface Configuration", -1, {7, 4, 160, 58}),
    EditText(IDC_INTERFACE_TEXT, {13, 15, 100, 42}, kMultiline),
    PushButton("Change ...", IDC_CHANGE, {117, 15, 45, 14}, kTabStop),
    PushButton("Reset", IDC_RESET, {117, 32, 45, 14}, kTabStop),
    CheckBox("Receive all &IDs", IDC_RECEIVE_ALL, {173, 10, 80, 10}, kAutoCheck),
    GroupBox("Message Object Configuration", -1, {7, 64, 396, 100}),
    Control("SysListView32", "", IDC_OBJECT_LIST, {13, 75, 330, 84}, kReport | kBorder | kTabStop),
    PushButton("Ne&w", IDC_NEW, {348, 75, 50, 13}, kTabStop),
    PushButton("Se&nd", IDC_SEND, {348, 90, 50, 13}, kTabStop),
    PushButton("S&et data", IDC_SET_DATA, {348, 105, 50, 13}, kTabStop),
    PushButton("&Delete", IDC_DELETE, {348, 120, 50, 13}, kTabStop),
    PushButton("Delete &all", IDC_DELETE_ALL, {348, 135, 50, 13}, kTabStop),
    PushButton("Sa&ve configuration", IDC_SAVE_CONFIG, {173, 24, 80, 14}, kTabStop),
    PushButton("&Load configuration", IDC_LOAD_CONFIG, {173, 42, 80, 14}, kTabStop),
    GroupBox("Bus Logging", -1, {7, 166, 396, 86}),
    Control("SysListView32", "", IDC_LOG_LIST, {13, 177, 330, 70}, kReport | kBorder | kTabStop),
    PushButton("Delete &messages", IDC_DELETE_MESSAGES, {348, 177, 50, 24}, kTabStop | 0x2000u),  // BS_MULTILINE
    GroupBox("Power consumption", IDC_POWER_GROUP, {260, 4, 143, 58}),
    LText("at +3.3 V:", 1041, {266, 16, 34, 8}),
    EditText(IDC_POWER_3V3, {302, 14, 70, 12}, kReadOnly),
    LText("mA", 1042, {376, 16, 12, 8}),
    LText("at +12 V:", 1043, {266, 31, 34, 8}),
    EditText(IDC_POWER_12V, {302, 29, 70, 12}, kReadOnly),
    LText("mA", 1044, {376, 31, 12, 8}),
    LText("at -12 V:", 1045, {266, 46, 34, 8}),
    EditText(IDC_POWER_M12V, {302, 44, 70, 12}, kReadOnly),
    LText("mA", IDC_POWER_LAST, {376, 46, 12, 8}),
};
const user::DialogTemplate kCanPage = {
    .style = kPageStyle, .rect = {0, 0, 410, 258}, .caption = "CAN", .font = kFont, .items = kCanItems};

// The lists are empty here and filled in OnInitDialog. The height of a drop-down list includes its
// opened part, hence 120 for the nine rates and 60 for the lists with two entries.
const user::DialogItem kInterfaceItems[] = {
    LText("Baud Rate:", -1, {10, 12, 60, 8}),
    ComboBox(IDC_BAUD_RATE, {75, 10, 60, 120}, kDropList),
    LText("Identifier size:", -1, {10, 32, 60, 8}),
    ComboBox(IDC_ID_SIZE, {75, 30, 60, 60}, kDropList),
    LText("Bus resistor:", -1, {10, 52, 60, 8}),
    ComboBox(IDC_RESISTOR, {75, 50, 60, 60}, kDropList),
    DefPushButton("OK", IDOK, {150, 10, 50, 14}, kTabStop),
    PushButton("Cancel", IDCANCEL, {150, 28, 50, 14}, kTabStop),
};
const user::DialogTemplate kInterface = {
    .style = kModal, .rect = {0, 0, 210, 72}, .caption = "Interface Configuration", .font = kFont, .items = kInterfaceItems};

// The identifier field is an ordinary edit control here; the dialog subclasses it at run time to
// give it the eight-digit hex mask. The remote check box is shown only while the type is "Send".
const user::DialogItem kObjectItems[] = {
    LText("Type:", -1, {10, 12, 50, 8}),
    ComboBox(IDC_OBJECT_TYPE, {65, 10, 80, 60}, kDropList),
    LText("ID [hex]:", -1, {10, 30, 50, 8}),
    EditText(IDC_OBJECT_ID, {65, 28, 80, 12}, kTabStop),
    LText("Name:", -1, {10, 48, 50, 8}),
    EditText(IDC_OBJECT_NAME, {65, 46, 120, 12}, kTabStop | 0x0080u),  // ES_AUTOHSCROLL
    CheckBox("send data also on remote request", IDC_REMOTE_ANSWER, {10, 66, 150, 10}, kAutoCheck),
    DefPushButton("OK", IDOK, {195, 10, 50, 14}, kTabStop),
    PushButton("Cancel", IDCANCEL, {195, 28, 50, 14}, kTabStop),
};
const user::DialogTemplate kObject = {
    .style = kModal, .rect = {0, 0, 255, 84}, .caption = "Message Objekt Settings", .font = kFont, .items = kObjectItems};

// The number list receives the rows 0 to 8, and choosing one rebuilds the mask of the data field
// below it.
const user::DialogItem kDataItems[] = {
    LText("Number:", -1, {10, 12, 50, 8}),
    ComboBox(IDC_DATA_COUNT, {65, 10, 40, 120}, kDropList),
    LText("Data [hex]:", -1, {10, 30, 50, 8}),
    EditText(IDC_DATA_BYTES, {65, 28, 110, 12}, kTabStop),
    DefPushButton("OK", IDOK, {185, 10, 50, 14}, kTabStop),
    PushButton("Cancel", IDCANCEL, {185, 28, 50, 14}, kTabStop),
};
const user::DialogTemplate kData = {
    .style = kModal, .rect = {0, 0, 245, 50}, .caption = "Message Object Data", .font = kFont, .items = kDataItems};

// The list gets its two columns from the page, 110 and 370 pixels wide; the second has to hold
// sixteen bytes in a fixed-width font.
const user::DialogItem kDiagnosisItems[] = {
    LText("CAN Channel:", -1, {7, 9, 50, 8}),
    ComboBox(IDC_DIAG_CHANNEL, {60, 7, 40, 60}, kDropList),
    PushButton("Update", IDC_UPDATE, {110, 6, 50, 14}, kTabStop),
    Control("SysListView32", "", IDC_REGISTER_LIST, {7, 26, 330, 200}, kReport | kBorder | kTabStop),
};
const user::DialogTemplate kDiagnosis = {.style = kPageStyle,
                                         .rect = {0, 0, 345, 232},
                                         .caption = "Internal Diagnosis",
                                         .font = kFont,
                                         .items = kDiagnosisItems};

// Ties each number that a page or dialog class passes to its base constructor to its template. A
// dialog without an entry here would not be found by that number.
const user::DialogEntry kDialogs[] = {{IDD_PROPPAGE_CAN, &kCanPage},
                                      {IDD_CAN_INTERFACE, &kInterface},
                                      {IDD_CAN_OBJECT, &kObject},
                                      {IDD_CAN_DATA, &kData},
                                      {IDD_PROPPAGE_DIAGNOSIS, &kDiagnosis}};
const user::DataEntry kIcons[] = {{IDI_TF04, {TARBUS_ICON, TARBUS_ICON_SIZE}}};
// Holds the tables by reference to the arrays above, so a new dialog has to be entered in kDialogs
// to become part of it.
const user::ResourceTable kResources = {.dialogs = kDialogs, .icons = kIcons};
KRT_RESOURCES(kResources);

}  // namespace
