// The T-A06 plug-in's resources: its icon and the AIN page.
#include <windows.h>

#include "a_ta06_icon.h"
#include "ta06.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;
using namespace tarbus::ain_style;

// OnInitDialog hides the supply readout by id range, so its edits, group box and labels must keep
// ids from 4037 to 4046. The empty IDC_GRAPH text reserves the area where the page creates its
// graph window. Items with id -1 are fixed text that no code looks up.
const user::DialogItem kAinItems[] = {
    LText("Double-click on 'AIN-x' in the list below to change the channel properties !", -1, {7, 4, 300, 8}),
    Control("SysListView32", "", IDC_CHANNEL_LIST, {7, 14, 366, 100}, kReport | kBorder | kTabStop),
    LText("", IDC_GRAPH, {7, 120, 250, 112}, kFrame),
    LText("Graphical display:", -1, {265, 120, 80, 8}),
    ComboBox(IDC_GRAPH_CHANNEL, {265, 130, 108, 80}, kDropDownList),
    PushButton("Single read", IDC_SINGLE_READ, {265, 150, 50, 14}),
    CheckBox("Continuous read", IDC_CONTINUOUS_READ, {320, 152, 60, 10}),
    LText("Repetition rate", -1, {265, 172, 50, 8}),
    EditText(IDC_REPETITION, {317, 170, 30, 12}, 0x2000u),
    LText("[ms]", -1, {350, 172, 20, 8}),
    PushButton("Calibration ...", IDC_CALIBRATION, {265, 190, 108, 14}),
    PushButton("Reset all calibration data", IDC_RESET_CALIBRATION, {265, 208, 108, 14}),
    GroupBox("Power consumption", IDC_POWER_GROUP, {7, 236, 366, 28}),
    LText("at +3.3 V :", 4041, {15, 249, 38, 8}),
    EditText(IDC_POWER_3V3, {55, 247, 50, 12}, kCentredReadOnly),
    LText("mA", 4042, {108, 249, 12, 8}),
    LText("at +12 V :", 4043, {135, 249, 38, 8}),
    EditText(IDC_POWER_12V, {175, 247, 50, 12}, kCentredReadOnly),
    LText("mA", 4044, {228, 249, 12, 8}),
    LText("at -12V :", 4045, {255, 249, 38, 8}),
    EditText(IDC_POWER_M12V, {295, 247, 50, 12}, kCentredReadOnly),
    LText("mA", 4046, {348, 249, 12, 8}),
};
// The page must enclose its items: the group box, the lowest one, ends at 236 + 28 = 264 of 270
// vertically and at 7 + 366 = 373 of 380 horizontally.
const user::DialogTemplate kAinPage = {
    .style = kPage,
    .rect = {0, 0, 380, 270},
    .caption = "AIN",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kAinItems,
};

// The id has to match the one CProppageAin passes to its CPropertyPage base.
const user::DialogEntry kDialogs[] = {{IDD_PROPPAGE_AIN, &kAinPage}};
// IDI_TA06 shares the number 4000 with IDC_CALIBRATION, which is no clash, since one names an icon
// and the other a control.
const user::DataEntry kIcons[] = {{IDI_TA06, {TARBUS_ICON, TARBUS_ICON_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .icons = kIcons};
KRT_RESOURCES(kResources);

}  // namespace
