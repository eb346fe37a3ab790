// The T-F02 plug-in's resources: its icon, the PROFIBUS page and its three dialogs.
#include <windows.h>

#include "a_tf02_icon.h"
#include "tf02.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// Describes the plug-in's windows as constant tables instead of a resource script. Style constants
// feed the item arrays, each array feeds a dialog template, and kDialogs pairs the templates with
// the IDD_ numbers that the page and dialog constructors pass to MFC. KRT_RESOURCES receives the
// finished table together with the icon. The IDC_ numbers must match those in the DoDataExchange
// and OnInitDialog code, which finds its controls by them.
constexpr DWORD kPageStyle = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
// A drop-down list accepts no typed text, so a choice is always one of the filled entries and has
// item data for Chosen to read.
constexpr DWORD kDropList = 0x0003u | 0x00200000u | kTabStop;                 // CBS_DROPDOWNLIST | WS_VSCROLL
// Single selection matters: the slot lookups ask for the first selected row and take it as the
// whole selection.
constexpr DWORD kReport = 0x0001u | 0x0004u | 0x0008u;                         // LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS
constexpr DWORD kBorder = 0x00800000u;
// The status text is several lines joined by \r\n, which a single-line edit would not break.
constexpr DWORD kMultiline = 0x0004u | 0x0800u | 0x00200000u;                  // ES_MULTILINE | ES_READONLY, WS_VSCROLL
constexpr DWORD kReadOnly = 0x0080u | 0x0800u;                                 // ES_AUTOHSCROLL | ES_READONLY
// Keeps letters out of the address field but does not limit the value; the range is checked in
// DoDataExchange.
constexpr DWORD kNumber = 0x2000u | kTabStop;                                  // ES_NUMBER
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};

// The order of the items is also the tab order. Labels and group boxes use -1 because no code
// addresses them.
const user::DialogItem kPageItems[] = {
    PushButton("Configuration ...", IDC_CONFIGURATION, {7, 7, 70, 14}, kTabStop),
    PushButton("Update", IDC_UPDATE, {82, 7, 50, 14}, kTabStop),
    PushButton("Trigger Watchdog", IDC_TRIGGER_WATCHDOG, {137, 7, 65, 14}, kTabStop),
    EditText(IDC_SUMMARY, {7, 26, 396, 12}, kReadOnly),
    LText("Status:", -1, {7, 44, 60, 8}),
    EditText(IDC_STATUS, {7, 54, 130, 84}, kMultiline),
    GroupBox("Events", -1, {142, 42, 261, 96}),
    Control("SysListView32", "", IDC_EVENTS, {148, 53, 249, 80}, kReport | kBorder | kTabStop),
    GroupBox("Cyclic data", -1, {7, 142, 396, 110}),
    Control("SysListView32", "", IDC_SLOT_DATA, {13, 153, 384, 94}, kReport | kBorder | kTabStop),
};
// The lower group box ends at 403 by 252 dialog units, so the page size leaves a narrow margin; a
// larger item needs a larger rect here.
const user::DialogTemplate kPage = {
    .style = kPageStyle, .rect = {0, 0, 410, 258}, .caption = "PROFIBUS", .font = kFont, .items = kPageItems};

// The range in the address label repeats the limits of DDV_MinMaxUInt and has to change with them.
const user::DialogItem kConfigItems[] = {
    Control("SysListView32", "", IDC_SLOT_LIST, {7, 7, 260, 150}, kReport | kBorder | kTabStop),
    LText("Slave address (3 ... 123):", -1, {7, 165, 90, 8}),
    EditText(IDC_ADDRESS, {100, 163, 40, 12}, kNumber),
    PushButton("Save configuration", IDC_SAVE_CONFIG, {275, 7, 75, 14}, kTabStop),
    PushButton("Load configuration", IDC_LOAD_CONFIG, {275, 25, 75, 14}, kTabStop),
    DefPushButton("OK", IDOK, {275, 145, 75, 14}, kTabStop),
    PushButton("Cancel", IDCANCEL, {275, 163, 75, 14}, kTabStop),
};
const user::DialogTemplate kConfig = {
    .style = kModal, .rect = {0, 0, 357, 184}, .caption = "Configuration", .font = kFont, .items = kConfigItems};

// A combo's height includes its dropped list, hence 120 for the sixteen sizes against 60 for the
// two-entry combos.
const user::DialogItem kIdItems[] = {
    LText("Type:", -1, {10, 12, 50, 8}),
    ComboBox(IDC_TYPE, {65, 10, 130, 60}, kDropList),
    LText("Data Type:", -1, {10, 30, 50, 8}),
    ComboBox(IDC_DATA_TYPE, {65, 28, 130, 60}, kDropList),
    LText("Data Size:", -1, {10, 48, 50, 8}),
    ComboBox(IDC_DATA_SIZE, {65, 46, 130, 120}, kDropList),
    DefPushButton("OK", IDOK, {205, 10, 50, 14}, kTabStop),
    PushButton("Cancel", IDCANCEL, {205, 28, 50, 14}, kTabStop),
};
const user::DialogTemplate kId = {
    .style = kModal, .rect = {0, 0, 265, 68}, .caption = "ID Configuration", .font = kFont, .items = kIdItems};

const user::DialogItem kDataItems[] = {
    LText("Data (hex):", -1, {10, 12, 45, 8}),
    EditText(IDC_DATA, {58, 10, 250, 12}, kTabStop | 0x0080u),  // ES_AUTOHSCROLL: a slot of 16 words is wider than the edit
    DefPushButton("OK", IDOK, {318, 10, 50, 14}, kTabStop),
    PushButton("Cancel", IDCANCEL, {318, 28, 50, 14}, kTabStop),
};
const user::DialogTemplate kData = {
    .style = kModal, .rect = {0, 0, 378, 50}, .caption = "Set Data", .font = kFont, .items = kDataItems};

// A dialog is found through its number here, so a new one needs both a template and an entry.
const user::DialogEntry kDialogs[] = {{IDD_PROPPAGE_PROFIBUS, &kPage},
                                      {IDD_PROFIBUS_CONFIG, &kConfig},
                                      {IDD_PROFIBUS_ID, &kId},
                                      {IDD_PROFIBUS_DATA, &kData}};
const user::DataEntry kIcons[] = {{IDI_TF02, {TARBUS_ICON, TARBUS_ICON_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .icons = kIcons};
KRT_RESOURCES(kResources);

}  // namespace
