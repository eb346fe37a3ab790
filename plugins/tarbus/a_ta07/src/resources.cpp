// The T-A07 plug-in's resources: its icon, the AIN page and the channel settings dialog.
#include <windows.h>

#include "a_ta07_icon.h"
#include "ta07.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;
using namespace tarbus::ain_style;

// Supplies the AIN page and the channel settings dialog as static tables instead of a compiled
// resource script. An item array feeds a template, kDialogs pairs the template with its id, and
// kResources gathers dialogs and icon for KRT_RESOURCES. The tables refer to each other by address
// or name, so each stands before the one that uses it.
const user::DialogItem kAinItems[] = {
    LText("Double click 'AIN-x' to set channel parameters", -1, {7, 4, 300, 8}),
    Control("SysListView32", "", IDC_CHANNEL_LIST, {7, 14, 366, 120}, kReport | kBorder | kTabStop),
    LText("", IDC_GRAPH, {7, 140, 250, 122}, kFrame),
    LText("Graphical display:", -1, {265, 140, 80, 8}),
    ComboBox(IDC_GRAPH_CHANNEL, {265, 150, 108, 80}, kDropDownList),
    PushButton("Single read", IDC_SINGLE_READ, {265, 170, 50, 14}),
    CheckBox(" Continuous read", IDC_CONTINUOUS_READ, {318, 172, 62, 10}),
    LText("Repetition rate", -1, {265, 192, 50, 8}),
    EditText(IDC_REPETITION, {317, 190, 30, 12}, 0x2000u),
    LText("[ms]", -1, {350, 192, 20, 8}),
    PushButton("Calibration ...", IDC_CALIBRATION, {265, 210, 108, 14}),
    PushButton("Reset all calibration data", IDC_RESET_CALIBRATION, {265, 228, 108, 14}),
};
const user::DialogTemplate kAinPage = {
    .style = kPage,
    .rect = {0, 0, 380, 270},
    .caption = "AIN",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kAinItems,
};

// The rows are 18 units apart, and a combo's height includes its dropped list. The first one runs
// from 7 to 87 on paper, over the rows below, yet closed it takes only its edit line.
const user::DialogItem kSettingsItems[] = {
    LText("Sample mode:", -1, {7, 9, 60, 8}),
    ComboBox(kSettingsIds.sampleMode, {70, 7, 120, 80}, kDropDownList | kTabStop),
    LText("Filter frequency:", -1, {7, 27, 60, 8}),
    ComboBox(kSettingsIds.filter, {70, 25, 120, 80}, kDropDownList | kTabStop),
    LText("Oversampling:", -1, {7, 45, 60, 8}),
    ComboBox(kSettingsIds.oversampling, {70, 43, 120, 120}, kDropDownList | kTabStop),
    LText("Trigger:", -1, {7, 63, 60, 8}),
    ComboBox(kSettingsIds.trigger, {70, 61, 120, 80}, kDropDownList | kTabStop),
    LText("Sensor type:", -1, {7, 81, 60, 8}),
    ComboBox(kSettingsIds.sensor, {70, 79, 120, 120}, kDropDownList | kTabStop),
    PushButton("Reset calibration data", kSettingsIds.reset, {7, 100, 100, 14}),
    DefPushButton("OK", IDOK, {30, 122, 50, 14}),
    PushButton("Cancel", IDCANCEL, {120, 122, 50, 14}),
};
// DS_SETFONT tells the dialog manager that a font follows, so it belongs with .font below.
const user::DialogTemplate kSettings = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 200, 143},
    .caption = "Settings",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kSettingsItems,
};

const user::DialogEntry kDialogs[] = {{IDD_PROPPAGE_AIN, &kAinPage}, {kSettingsIds.dialog, &kSettings}};
// The icon's 4000 equals IDC_CALIBRATION; they don't clash, since one names a resource and the
// other a control.
const user::DataEntry kIcons[] = {{IDI_TA07, {TARBUS_ICON, TARBUS_ICON_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .icons = kIcons};
KRT_RESOURCES(kResources);

}  // namespace
