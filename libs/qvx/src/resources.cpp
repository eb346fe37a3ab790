// A_QVX's resources: the item dialogs' templates and the library's strings.
#include <afxwin.h>

#include "item_dialogs.h"
#include "qvx_resource.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// A modeless item window: a popup with caption and system menu, shown when created.
constexpr DWORD kItemWindow = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};

// The left-hand labels have the id -1 and stay fixed, while the right-hand texts have ids of their
// own so that they can be replaced at run time. Rows are 14 units apart, from 21 to 77; a further
// row needs a taller group box and a lower button.
const user::DialogItem kCpuItems[] = {
    GroupBox("CPU Information", -1, {7, 7, 190, 90}),
    LText("Type:", -1, {15, 21, 90, 8}),
    LText("TYPE", IDC_CPU_TYPE, {110, 21, 80, 8}),
    LText("Manufacturer:", -1, {15, 35, 90, 8}),
    LText("MANUFACTURER", IDC_CPU_MANUFACTURER, {110, 35, 80, 8}),
    LText("Revision:", -1, {15, 49, 90, 8}),
    LText("REVISION", IDC_CPU_REVISION, {110, 49, 80, 8}),
    LText("Type of Co. Processor:", -1, {15, 63, 90, 8}),
    LText("COPROZ", IDC_CPU_COPROCESSOR, {110, 63, 80, 8}),
    LText("Clock (MHz):", -1, {15, 77, 90, 8}),
    LText("CPUCLOCK", IDC_CPU_CLOCK, {110, 77, 80, 8}),
    DefPushButton("E&xit", CItemDialog::kExitButton, {77, 104, 50, 14}, kTabStop),
};
const user::DialogTemplate kCpu = {
    .style = kItemWindow,
    .rect = {0, 0, 204, 125},
    .caption = "CPU information",
    .font = kFont,
    .items = kCpuItems,
};

// The button sends IDOK, unlike the CPU window's kExitButton, so closing takes the dialog's OK
// path. One text control holds the information: 42 units of height give room for five lines of 8.
const user::DialogItem kFpgaItems[] = {
    GroupBox("FPGA Version Information", -1, {7, 7, 170, 62}),
    LText("INFO", IDC_FPGA_INFO, {15, 21, 154, 42}),
    DefPushButton("Exit", IDOK, {67, 76, 50, 14}, kTabStop),
};
const user::DialogTemplate kFpga = {
    .style = kItemWindow,
    .rect = {0, 0, 184, 97},
    .caption = "FPGA information",
    .font = kFont,
    .items = kFpgaItems,
};

// The numbers are the classes' own IDD constants, which ties a template to the dialog that asks
// for it.
const user::DialogEntry kDialogs[] = {
    {CCpuDialog::IDD, &kCpu},
    {CFpgaDialog::IDD, &kFpga},
};
const user::StringEntry kStrings[] = {
    {IDS_NOT_IMPLEMENTED, "This module is not implemented."},
};
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings};
KRT_RESOURCES(kResources);

}  // namespace
