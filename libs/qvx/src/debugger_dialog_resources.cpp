// The debugger dialog's template.
#include <afxwin.h>

#include "debugger_dialog.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;
using D = CDebuggerDialog;

constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
// DS_SETFONT announces font data in the template; without it the size and face of kFont would not
// be used.
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL | kTabStop;

// Items given -1 cannot be told apart by GetDlgItem, so a label that code has to reach needs an ID
// of its own. Exit is IDOK and the default button, so pressing it ends in OnOK; Escape sends
// IDCANCEL though no button bears it. A combo box's height covers its opened list, so 80 is not
// the closed height.
const user::DialogItem kDebuggerItems[] = {
    GroupBox("State", -1, {7, 7, 200, 44}),
    LText("Kernel:", D::IDC_KERNEL_LABEL, {14, 20, 40, 8}),
    EditText(D::IDC_KERNEL_STATE, {60, 18, 140, 12}, ES_READONLY | ES_AUTOHSCROLL),
    LText("Interface:", D::IDC_INTERFACE_STATE_LABEL, {14, 35, 40, 8}),
    EditText(D::IDC_INTERFACE_STATE, {60, 33, 140, 12}, ES_READONLY | ES_AUTOHSCROLL),
    GroupBox("Settings", -1, {7, 56, 200, 112}),
    LText("Transferrate (Baud):", -1, {14, 70, 78, 8}),
    ComboBox(D::IDC_BAUD, {95, 68, 60, 80}, kDropList),
    LText("Interface:", D::IDC_INTERFACE_LABEL, {14, 86, 78, 8}),
    ComboBox(D::IDC_INTERFACE, {95, 84, 60, 50}, kDropList),
    LText("Debugger Version:", -1, {14, 102, 78, 8}),
    ComboBox(D::IDC_VERSION, {95, 100, 60, 70}, kDropList),
    LText("Quarz clock:", D::IDC_QUARTZ_LABEL, {14, 118, 78, 8}),
    ComboBox(D::IDC_QUARTZ, {95, 116, 60, 50}, kDropList),
    LText("Size of stack:", -1, {14, 134, 78, 8}),
    EditText(D::IDC_STACK, {95, 132, 60, 12}, ES_AUTOHSCROLL | ES_NUMBER),
    LText("Path of kernel program:", -1, {14, 150, 78, 8}),
    EditText(D::IDC_PATH, {95, 148, 105, 12}, ES_AUTOHSCROLL),
    PushButton("Star&t", D::IDC_START, {214, 7, 50, 14}),
    PushButton("Sto&p", D::IDC_STOP, {214, 25, 50, 14}),
    DefPushButton("E&xit", IDOK, {214, 154, 50, 14}),
};
// The size leaves a margin of 7 past the outermost items: the buttons end at 214 + 50 = 264 of
// 271, the groups at 56 + 112 = 168 of 175.
const user::DialogTemplate kDebugger = {
    .style = kModal,
    .rect = {0, 0, 271, 175},
    .caption = "KRT32 - Debugger settings",
    .font = kFont,
    .items = kDebuggerItems,
};

const user::DialogEntry kDialogs[] = {
    {D::IDD, &kDebugger},
};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

}  // namespace
