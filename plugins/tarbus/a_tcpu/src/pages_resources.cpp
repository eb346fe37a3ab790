// The templates of the Tasks, Memory and Macro pages and of their dialogs, the task tree's
// icons and the task menu.
#include <windows.h>

#include <commctrl.h>

#include "board_edit_dialogs.h"
#include "tcpu_icons.h"
#include "tcpu_resource.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;
using S = CSaveMemoryDialog;

// Holds the layout of three property pages and their dialogs, plus a menu and icons, as constant
// data. Items go into templates, templates into lists keyed by ID, and the lists into one resource
// table that is handed over on the last line. Behaviour is limited to what window styles give;
// apart from fixed labels, the fields and lists start empty and wait for code to fill them.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
constexpr DWORD kPageStyle = WS_CHILD | WS_DISABLED | WS_CAPTION | DS_SETFONT;
// WS_VISIBLE is absent because a modal dialog is shown by the system once it has been initialized.
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// The height given to a combo box with this style covers the opened list, not just the closed
// field, hence values such as 60 or 120 in a single row.
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL;

// Works on a copy of the item and clears only its visibility. The control is still created under
// its ID, so code can find it and show it later.
constexpr user::DialogItem Hidden(user::DialogItem item) {
  item.style &= ~WS_VISIBLE;
  return item;
}

// ---- Tasks ----

const user::DialogItem kTaskItems[] = {
    LText("Number of tasks:", -1, {7, 9, 60, 8}),
    EditText(IDC_TASK_COUNT, {70, 7, 40, 12}, ES_READONLY | ES_AUTOHSCROLL),
    LText("Sort by:", -1, {125, 9, 30, 8}),
    ComboBox(IDC_TASK_SORT, {158, 7, 90, 60}, kDropList),
    Control(WC_TREEVIEWA, "", IDC_TASK_TREE, {7, 25, 140, 276},
            TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | kBorder | kTabStop),
    ListBox(IDC_TASK_INFO, {152, 25, 268, 276}, LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | kTabStop),
    PushButton("Update Task List", IDC_TASK_UPDATE_LIST, {7, 308, 80, 14}),
    PushButton("Update Task Info", IDC_TASK_UPDATE_INFO, {152, 308, 80, 14}),
    LText("Update interval:", -1, {270, 311, 60, 8}),
    ComboBox(IDC_TASK_INTERVAL, {335, 308, 85, 120}, kDropList),
};
// The tree and the list both end at 25 + 276 = 301; LBS_NOINTEGRALHEIGHT keeps the list from
// shrinking to whole lines and breaking that. TVS_SHOWSELALWAYS keeps the chosen task marked while
// the focus is elsewhere.
const user::DialogTemplate kTaskPage = {
    .style = kPageStyle, .rect = {0, 0, 427, 330}, .caption = "Tasks", .font = kFont, .items = kTaskItems};

// The value is hexadecimal, so the field has no ES_NUMBER, which would refuse the digits A to F.
const user::DialogItem kParamItems[] = {
    EditText(IDC_TASK_PARAM_VALUE, {10, 16, 60, 12}, ES_AUTOHSCROLL),
    LText("hex", -1, {74, 18, 20, 8}),
    DefPushButton("OK", IDOK, {129, 7, 50, 14}),
    PushButton("Abbrechen", IDCANCEL, {129, 25, 50, 14}),
};
const user::DialogTemplate kParamDialog = {
    .style = kModal, .rect = {0, 0, 186, 46}, .caption = "Change task parameter", .font = kFont, .items = kParamItems};

// ES_NUMBER filters typed characters but sets no range: 300 fits the priority field, so the limit
// of 255 is a matter for the code that reads it.
const user::DialogItem kWakeupItems[] = {
    LText("Priority (0=highest ... 255=lowest)", -1, {7, 9, 130, 8}),
    EditText(IDC_WAKEUP_PRIORITY, {140, 7, 50, 12}, ES_NUMBER | ES_AUTOHSCROLL),
    LText("Hold Off Time (Timer Ticks)", -1, {7, 27, 130, 8}),
    EditText(IDC_WAKEUP_HOLDOFF, {140, 25, 50, 12}, ES_NUMBER | ES_AUTOHSCROLL),
    LText("Intervall (Timer Ticks)", -1, {7, 45, 130, 8}),
    EditText(IDC_WAKEUP_INTERVAL, {140, 43, 50, 12}, ES_NUMBER | ES_AUTOHSCROLL),
    LText("Number of calls", -1, {7, 63, 130, 8}),
    EditText(IDC_WAKEUP_CALLS, {140, 61, 50, 12}, ES_NUMBER | ES_AUTOHSCROLL),
    DefPushButton("OK", IDOK, {196, 7, 50, 14}),
    PushButton("Abbrechen", IDCANCEL, {196, 25, 50, 14}),
};
const user::DialogTemplate kWakeupDialog = {
    .style = kModal, .rect = {0, 0, 252, 90}, .caption = "Wakup TI-Task", .font = kFont, .items = kWakeupItems};

const user::MenuItem kTaskMenuItems[] = {
    {ID_TASK_WAKEUP, "Wakeup"},
    {ID_TASK_SLEEP, "Sleep"},
};
// A popup menu cannot be tracked from a menu bar itself, so the commands sit one level down, where
// GetSubMenu with position 0 finds them. The popup entry needs no command ID and has 0.
const user::MenuItem kTaskMenuBar[] = {{0, "Task", MF_POPUP, kTaskMenuItems}};
const user::MenuTemplate kTaskMenu = {.items = kTaskMenuBar};

// ---- Memory ----

const user::DialogItem kMemoryItems[] = {
    GroupBox("Memory size", -1, {7, 7, 170, 50}),
    LText("Size:", -1, {14, 19, 40, 8}),
    LText("", IDC_MEM_SIZE, {14, 30, 70, 12}, SS_SUNKEN),
    LText("Free:", -1, {92, 19, 40, 8}),
    LText("", IDC_MEM_FREE, {92, 30, 78, 12}, SS_SUNKEN),
    LText("", IDC_MEM_FREE_RANGE, {14, 43, 156, 12}, SS_SUNKEN),
    GroupBox("Jump to Address", -1, {184, 7, 189, 50}),
    LText("Physical address:", -1, {191, 19, 60, 8}),
    EditText(IDC_MEM_ADDRESS, {191, 30, 60, 12}, ES_AUTOHSCROLL),
    LText("h", -1, {254, 32, 8, 8}),
    PushButton("Address Converter", IDC_MEM_CONVERTER, {290, 29, 76, 14}),
    Hidden(PushButton("&Goto", IDC_MEM_GOTO, {265, 29, 22, 14})),
    PushButton("Up&date", IDC_MEM_UPDATE, {7, 262, 60, 14}),
    PushButton("Save ...", IDC_MEM_SAVE, {75, 262, 60, 14}),
    LText("Physical address:", -1, {9, 64, 60, 8}),
    LText("hex", -1, {70, 64, 20, 8}),
    LText("Data:", -1, {110, 64, 30, 8}),
    LText("hex", -1, {140, 64, 20, 8}),
    LText("ASCII", -1, {290, 64, 30, 8}),
    ListBox(IDC_MEM_LIST, {7, 74, 355, 182}, LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | kTabStop),
    Control(user::kScrollBarAtom, "", IDC_MEM_SCROLL, {362, 74, 11, 182}, SBS_VERT),
};
// The scroll bar is a control of its own, set against the list's right edge (7 + 355 = 362) with
// the same top and height. It does not move the list by itself: code must answer its messages and
// refill the lines. Moving or resizing the list means changing both items.
const user::DialogTemplate kMemoryPage = {
    .style = kPageStyle, .rect = {0, 0, 380, 286}, .caption = "Memory", .font = kFont, .items = kMemoryItems};

// The control IDs come from the dialog class, so template and class cannot drift apart. The start
// address is read-only, and only the bytes can be edited.
const user::DialogItem kEditItems[] = {
    LText("Start address:", -1, {7, 9, 50, 8}),
    EditText(CMemoryEditDialog::IDC_START, {60, 7, 60, 12}, ES_READONLY | ES_AUTOHSCROLL),
    LText("hex", -1, {123, 9, 15, 8}),
    LText("Memory:", -1, {7, 27, 50, 8}),
    EditText(CMemoryEditDialog::IDC_MEMORY, {60, 25, 185, 12}, ES_AUTOHSCROLL),
    DefPushButton("Write memory", IDOK, {60, 45, 60, 14}),
    PushButton("Cancel", IDCANCEL, {130, 45, 60, 14}),
};
// The write button is the default button with IDOK, so Enter in the memory field starts the write.
const user::DialogTemplate kEditDialog = {
    .style = kModal, .rect = {0, 0, 252, 66}, .caption = "Memory editor", .font = kFont, .items = kEditItems};

const user::DialogItem kSaveItems[] = {
    LText("Start address (hex):", -1, {7, 9, 80, 8}),
    EditText(S::IDC_START, {90, 7, 60, 12}, ES_AUTOHSCROLL),
    LText("Stop address (hex):", -1, {7, 27, 80, 8}),
    EditText(S::IDC_STOP, {90, 25, 60, 12}, ES_AUTOHSCROLL),
    LText("Line size in file (Byte):", -1, {7, 45, 80, 8}),
    EditText(S::IDC_LINE_SIZE, {90, 43, 60, 12}, ES_AUTOHSCROLL),
    CheckBox("Save address", S::IDC_SAVE_ADDRESS, {7, 62, 80, 10}),
    LText("File name:", -1, {7, 80, 80, 8}),
    EditText(S::IDC_FILE, {7, 91, 120, 12}, ES_AUTOHSCROLL),
    PushButton("...", S::IDC_BROWSE, {131, 91, 19, 12}),
    DefPushButton("OK", IDOK, {20, 117, 50, 14}),
    PushButton("Cancel", IDCANCEL, {87, 117, 50, 14}),
};
// The file row sets the width: the field ends at 127, the browse button runs from 131 to 150, and
// a margin of 7 gives 157.
const user::DialogTemplate kSaveDialog = {
    .style = kModal, .rect = {0, 0, 157, 141}, .caption = "Save memory", .font = kFont, .items = kSaveItems};

// ---- Macro ----

const user::DialogItem kMacroItems[] = {
    LText("Macro command (hex):", -1, {7, 9, 90, 8}),
    Hidden(CheckBox("Disable format check of macro", IDC_MACRO_UNCHECKED, {220, 8, 150, 10})),
    ComboBox(IDC_MACRO_COMMAND, {7, 20, 310, 150}, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL),
    DefPushButton("Send", IDC_MACRO_SEND, {325, 19, 50, 14}),
    EditText(IDC_MACRO_LOG, {7, 40, 368, 204}, ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL),
    PushButton("Delete", IDC_MACRO_DELETE, {325, 250, 50, 14}),
};
// The command box is CBS_DROPDOWN, unlike the other combo boxes here, so a macro can be typed as
// well as picked. The log has no horizontal scrolling, so long lines wrap.
const user::DialogTemplate kMacroPage = {
    .style = kPageStyle, .rect = {0, 0, 382, 271}, .caption = "Macro", .font = kFont, .items = kMacroItems};

const user::DialogEntry kDialogs[] = {
    {IDD_PROPPAGE_TASK, &kTaskPage},     {IDD_TASK_PARAM, &kParamDialog},   {IDD_WAKEUP_TI, &kWakeupDialog},
    {IDD_PROPPAGE_MEMORY, &kMemoryPage}, {IDD_MEMORY_EDIT, &kEditDialog},   {IDD_SAVE_MEMORY, &kSaveDialog},
    {IDD_PROPPAGE_MACRO, &kMacroPage},
};
const user::MenuEntry kMenus[] = {{IDR_TASK_MENU, &kTaskMenu}};
// Builds an entry from an ID and a file name: task_ti yields tcpu_icons_task_ti_ico and its _size
// companion. Both must be declared in tcpu_icons.h, and the name follows the icon file, not the
// ID, as IDI_TASK_INTERRUPT with task_interrupt_group shows.
#define TCPU_ICON(id, file) {id, {tcpu_icons_##file##_ico, tcpu_icons_##file##_ico_size}}
const user::DataEntry kIcons[] = {
    TCPU_ICON(IDI_TASK_ROOT, task_root),
    TCPU_ICON(IDI_TASK_TI, task_ti),
    TCPU_ICON(IDI_TASK_NI, task_ni),
    TCPU_ICON(IDI_TASK_II, task_ii),
    TCPU_ICON(IDI_TASK_DI, task_di),
    TCPU_ICON(IDI_TASK_PDT, task_pdt),
    TCPU_ICON(IDI_TASK_TDT, task_tdt),
    TCPU_ICON(IDI_TASK_PARAMETER, task_parameter),
    TCPU_ICON(IDI_TASK_DATA, task_data),
    TCPU_ICON(IDI_TASK_INTERRUPT, task_interrupt_group),
    TCPU_ICON(IDI_TASK_NI_GROUP, task_ni_group),
};
#undef TCPU_ICON
// Other source files can use the same names for their tables, since the unnamed namespace keeps
// these local to this one.
const user::ResourceTable kResources = {.dialogs = kDialogs, .menus = kMenus, .icons = kIcons};
KRT_RESOURCES(kResources);

}  // namespace
