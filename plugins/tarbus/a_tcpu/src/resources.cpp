// a_tcpu's resources: the plug-in's icon and the OS page's template.
#include <windows.h>

#include "a_tcpu_icon.h"
#include "tcpu_resource.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// A property page template must be a child without its own frame; its caption becomes the tab's
// label. DS_SETFONT is what makes the dialog take the font given in the template.
constexpr DWORD kPageStyle = WS_CHILD | WS_DISABLED | WS_CAPTION | DS_SETFONT;
constexpr DWORD kReadOnly = ES_READONLY | ES_AUTOHSCROLL;

// The group box and the captions carry id -1 because nothing has to look them up, while the fields
// and buttons use ids from tcpu_resource.h. Both buttons stand outside the group box, which ends
// at x = 257.
const user::DialogItem kOsItems[] = {
    GroupBox("Operating system information", -1, {7, 7, 250, 74}),
    LText("Type:", -1, {15, 24, 40, 8}),
    EditText(IDC_OS_TYPE, {60, 22, 186, 12}, kReadOnly),
    LText("Version:", -1, {15, 42, 40, 8}),
    EditText(IDC_OS_VERSION, {60, 40, 186, 12}, kReadOnly),
    LText("Date:", -1, {15, 60, 40, 8}),
    EditText(IDC_OS_DATE, {60, 58, 186, 12}, kReadOnly),
    PushButton("Load Zox ...", IDC_LOAD_ZOX, {265, 12, 108, 18}),
    PushButton("ROM Zox", IDC_ROM_ZOX, {265, 36, 108, 18}),
};
const user::DialogTemplate kOsPage = {
    .style = kPageStyle,
    .rect = {0, 0, 380, 270},
    .caption = "OS",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kOsItems,
};

const user::DialogEntry kDialogs[] = {{IDD_PROPPAGE_OS, &kOsPage}};
const user::DataEntry kIcons[] = {{IDI_CPU_PLUGIN, {TARBUS_ICON, TARBUS_ICON_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .icons = kIcons};
KRT_RESOURCES(kResources);

}  // namespace
