// a_tcpu's resources: the plug-in's icon, the OS and System Driver pages' templates and the
// driver wizard's pages.
#include <windows.h>

#include "a_tcpu_icon.h"
#include "tcpu_resource.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

constexpr DWORD kPageStyle = WS_CHILD | WS_DISABLED | WS_CAPTION | DS_SETFONT;
constexpr DWORD kReadOnly = ES_READONLY | ES_AUTOHSCROLL;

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

constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL;
constexpr DWORD kCapitals = ES_UPPERCASE | ES_AUTOHSCROLL;

const user::DialogItem kSysdrvItems[] = {
    LText("Version:", -1, {7, 9, 50, 8}),
    EditText(IDC_SYSDRV_VERSION, {60, 7, 120, 12}, kReadOnly),
    LText("Date:", -1, {7, 25, 50, 8}),
    EditText(IDC_SYSDRV_DATE, {60, 23, 120, 12}, kReadOnly),
    LText("User name:", -1, {7, 41, 50, 8}),
    EditText(IDC_SYSDRV_USERNAME, {60, 39, 240, 12}, kCapitals),
    LText("Description:", -1, {7, 57, 50, 8}),
    EditText(IDC_SYSDRV_DESCRIPTION, {60, 55, 240, 12}, kCapitals),
    LText("Sytem Driver:", -1, {7, 74, 80, 8}),
    ListBox(IDC_SYSDRV_LIST, {7, 84, 293, 166}, LBS_WANTKEYBOARDINPUT | WS_VSCROLL | WS_TABSTOP),
    PushButton("Add driver", IDC_SYSDRV_ADD, {7, 256, 90, 18}),
    PushButton("Install / Update Flash-ROM", IDC_SYSDRV_INSTALL, {105, 256, 100, 18}),
    PushButton("Create INS-file", IDC_SYSDRV_CREATE_INS, {213, 256, 87, 18}),
};
const user::DialogTemplate kSysdrvPage = {
    .style = kPageStyle,
    .rect = {0, 0, 307, 281},
    .caption = "System Driver",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kSysdrvItems,
};

const user::DialogItem kSelectItems[] = {
    LText("System Driver:", -1, {7, 7, 200, 8}),
    ComboBox(IDC_SYSDRV_KIND, {7, 18, 260, 100}, kDropList),
    GroupBox("Explanation", -1, {7, 40, 260, 80}),
    LText("", IDC_SYSDRV_EXPLANATION, {14, 52, 246, 62}),
};
const user::DialogTemplate kSelectPage = {
    .style = kPageStyle,
    .rect = {0, 0, 275, 130},
    .caption = "Select System Driver",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kSelectItems,
};

#define TCPU_HOST_ITEMS(check, note)                                        \
  LText("Ethernet Module:", -1, {7, 7, 200, 8}),                            \
      ComboBox(IDC_SYSDRV_MODULE, {7, 18, 260, 100}, kDropList),            \
      GroupBox("Slot/Layer on target system", -1, {7, 38, 260, 34}),        \
      LText("Slot:", -1, {14, 53, 24, 8}),                                  \
      ComboBox(IDC_SYSDRV_SLOT, {40, 51, 60, 120}, kDropList),              \
      LText("Layer:", -1, {120, 53, 24, 8}),                                \
      ComboBox(IDC_SYSDRV_LAYER, {148, 51, 60, 120}, kDropList),            \
      LText("Task-Number of driver:", -1, {7, 82, 90, 8}),                  \
      EditText(IDC_SYSDRV_HOST_TASK, {100, 80, 50, 12}, ES_NUMBER),         \
      CheckBox(check, IDC_SYSDRV_NI_TASK, {7, 100, 90, 10}),                \
      LText(note, -1, {100, 101, 167, 8})
const user::DialogItem kEthernetItems[] = {
    TCPU_HOST_ITEMS("Install as NI Task", "(only relevant for host connection without MDD)")};
const user::DialogItem kWlanItems[] = {TCPU_HOST_ITEMS("Install as NI Task?", "(checked = yes, blank = no)")};
#undef TCPU_HOST_ITEMS
const user::DialogTemplate kEthernetPage = {
    .style = kPageStyle,
    .rect = {0, 0, 275, 120},
    .caption = "Ethernet Host Connection Driver",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kEthernetItems,
};
const user::DialogTemplate kWlanPage = {
    .style = kPageStyle,
    .rect = {0, 0, 275, 120},
    .caption = "W-LAN Host Connection Driver",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kWlanItems,
};

const user::DialogItem kUserItems[] = {
    LText("Description:", -1, {7, 7, 60, 8}),
    EditText(IDC_SYSDRV_CMD_DESCRIPTION, {70, 5, 197, 12}, ES_AUTOHSCROLL),
    LText("Installation File Commands:", -1, {7, 24, 120, 8}),
    EditText(IDC_SYSDRV_COMMANDS, {7, 34, 260, 90}, ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL),
};
const user::DialogTemplate kUserPage = {
    .style = kPageStyle,
    .rect = {0, 0, 275, 130},
    .caption = "User Commands",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kUserItems,
};

const user::DialogItem kInterruptItems[] = {
    LText("Task-Number of driver:", -1, {7, 9, 90, 8}),
    EditText(IDC_SYSDRV_INT_TASK, {100, 7, 50, 12}, ES_NUMBER),
};
const user::DialogTemplate kInterruptPage = {
    .style = kPageStyle,
    .rect = {0, 0, 275, 60},
    .caption = "Interrupt Manager",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kInterruptItems,
};

const user::DialogEntry kDialogs[] = {
    {IDD_PROPPAGE_OS, &kOsPage},         {IDD_PROPPAGE_SYSDRV, &kSysdrvPage}, {IDD_SYSDRV_SELECT, &kSelectPage},
    {IDD_SYSDRV_ETHHOST, &kEthernetPage}, {IDD_SYSDRV_WLANHOST, &kWlanPage},  {IDD_SYSDRV_USERCMD, &kUserPage},
    {IDD_SYSDRV_INTDISP, &kInterruptPage},
};
const user::DataEntry kIcons[] = {{IDI_CPU_PLUGIN, {TARBUS_ICON, TARBUS_ICON_SIZE}}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .icons = kIcons};
KRT_RESOURCES(kResources);

}  // namespace
