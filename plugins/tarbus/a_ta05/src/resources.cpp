// The T-A05 plug-in's resources: its icon and the AIN page.
#include <windows.h>

#include "a_ta05_icon.h"
#include "ta05.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;
using namespace tarbus::ain_style;

// Lays out the AIN page and registers it with the plug-in's icon under the ids of ta05.h, which
// the page's message map and data exchange use as well. The IDC_GRAPH text is an empty frame:
// OnInitDialog reads its rectangle to place the chart.
const user::DialogItem kAinItems[] = {
    LText("Double-click on 'AIN-x' in the list below to change the channel properties !", -1, {7, 4, 300, 8}),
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
const user::DialogTemplate kAinPage = {
    .style = kPage,
    .rect = {0, 0, 380, 270},
    .caption = "AIN",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kAinItems,
};

const user::DialogEntry kDialogs[] = {{IDD_PROPPAGE_AIN, &kAinPage}};
// IDI_TA05 and IDC_CALIBRATION share the number 4000 without a clash, because icons and a dialog's
// controls are looked up separately; the plug-in entry refers to the icon by this id.
const user::DataEntry kIcons[] = {{IDI_TA05, {TARBUS_ICON, TARBUS_ICON_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .icons = kIcons};
KRT_RESOURCES(kResources);

}  // namespace
