// The T-A01 plug-in's resources: its icon, the AIN page and the channel settings dialog.
#include <windows.h>

#include "a_ta01_icon.h"
#include "ta01.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;
using namespace tarbus::ain_style;

// Describes the plug-in's two dialogs and its icon as constant tables instead of a resource
// script. Item arrays go into dialog templates, templates and icon bytes into entries keyed by id,
// and the entries into one table that is registered at the end. The page's code finds its controls
// by the same ids, so an id must change in both places together.
const user::DialogItem kAinItems[] = {
    LText("Double-click on 'AIN-x' in the list below to change the channel properties !", IDC_HINT, {7, 4, 300, 8}),
    Control("SysListView32", "", IDC_CHANNEL_LIST, {7, 14, 366, 120}, kReport | kBorder | kTabStop),
    LText("", IDC_GRAPH, {7, 140, 250, 122}, kFrame),
    LText("Graphical display:", -1, {265, 140, 80, 8}),
    ComboBox(IDC_GRAPH_CHANNEL, {265, 150, 108, 80}, kDropDownList),
    PushButton("Single read", IDC_SINGLE_READ, {265, 170, 50, 14}),
    CheckBox("Continuous read", IDC_CONTINUOUS_READ, {318, 172, 62, 10}),
    LText("Repetition rate", -1, {265, 192, 50, 8}),
    EditText(IDC_REPETITION, {317, 190, 30, 12}, 0x2000u),
    LText("[ms]", -1, {350, 192, 20, 8}),
    PushButton("Calibration ...", IDC_CALIBRATION, {265, 210, 108, 14}),
    PushButton("Reset all calibration data", IDC_RESET_CALIBRATION, {265, 228, 108, 14}),
};
// Sizes are in dialog units. The list ends at 7 + 366 = 373 of 380, so widening it means widening
// the page too.
const user::DialogTemplate kAinPage = {
    .style = kPage,
    .rect = {0, 0, 380, 270},
    .caption = "AIN",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kAinItems,
};

// The ids come from kSettingsIds, which SettingsItems also compares against to fill the three
// combo boxes; no choices are listed here.
const user::DialogItem kSettingsItems[] = {
    LText("Type:", -1, {7, 9, 60, 8}),
    ComboBox(kSettingsIds.kind, {70, 7, 120, 80}, kDropDownList | kTabStop),
    LText("Range:", -1, {7, 27, 60, 8}),
    ComboBox(kSettingsIds.range, {70, 25, 120, 120}, kDropDownList | kTabStop),
    LText("HW-Oversampling", -1, {7, 45, 60, 8}),
    ComboBox(kSettingsIds.hwOversampling, {70, 43, 120, 80}, kDropDownList | kTabStop),
    LText("SW-Oversampling", -1, {7, 63, 60, 8}),
    EditText(kSettingsIds.swOversampling, {70, 61, 60, 12}, 0x2000u | kTabStop),
    PushButton("Reset calibration data", kSettingsIds.reset, {7, 82, 100, 14}),
    DefPushButton("OK", IDOK, {30, 104, 50, 14}),
    PushButton("Abbrechen", IDCANCEL, {120, 104, 50, 14}),
};
// DS_SETFONT belongs with the font entry: a Windows dialog template carries a point size and face
// only with that style.
const user::DialogTemplate kSettings = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 200, 125},
    .caption = "Settings",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kSettingsItems,
};

// IDD_PROPPAGE_AIN is the id the page passes to the CPropertyPage constructor.
const user::DialogEntry kDialogs[] = {{IDD_PROPPAGE_AIN, &kAinPage}, {kSettingsIds.dialog, &kSettings}};
const user::DataEntry kIcons[] = {{IDI_TA01, {TARBUS_ICON, TARBUS_ICON_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .icons = kIcons};
KRT_RESOURCES(kResources);

}  // namespace
