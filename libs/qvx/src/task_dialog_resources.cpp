// The task window's and the task-byte editor's templates, the tree's icons and the task
// titles.
#include <afxwin.h>

#include "board_edit_dialogs.h"
#include "qvx_res.h"
#include "qvx_resource.h"
#include "task_dialog.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;
using T = CTaskDialog;

// Describes the task window, the small editor for one task byte, the window titles and the icons
// of the tree. CTaskDialog opens the editor by kParamIdd and loads the icons by their ids, so
// those numbers link the tables to the code.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
constexpr DWORD kItemWindow = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;

// TVS_SHOWSELALWAYS keeps the selected node marked while the list has the focus, which matters
// because the list's rows belong to that node. LBS_USETABSTOPS is needed for the tab stops that
// OnInitDialog sets. The list must not get LBS_SORT, as its lines are matched to the details array
// by position.
const user::DialogItem kTaskItems[] = {
    DefPushButton("E&xit", CItemDialog::kExitButton, {340, 7, 50, 14}),
    PushButton("Up&date", T::IDC_UPDATE, {340, 25, 50, 14}),
    LText("Number of installed tasks:", -1, {7, 9, 90, 8}),
    LText("Number of tasks", T::IDC_COUNT, {100, 7, 60, 12}, SS_SUNKEN),
    Control(WC_TREEVIEWA, "Tree1", T::IDC_TREE, {7, 25, 110, 200},
            TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | kBorder | kTabStop),
    ListBox(T::IDC_DETAILS, {122, 25, 210, 200}, LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | kTabStop),
};
const user::DialogTemplate kTask = {
    .style = kItemWindow,
    .rect = {0, 0, 397, 232},
    .caption = "Task - Dialog",
    .font = kFont,
    .items = kTaskItems,
};

// Without ES_AUTOHSCROLL the field accepts no more typing than fits its width, which suits a byte
// in hex.
const user::DialogItem kParamItems[] = {
    EditText(CTaskParamDialog::IDC_VALUE, {20, 9, 30, 12}),
    LText("hex", -1, {54, 11, 20, 8}),
    DefPushButton("OK", IDOK, {90, 7, 50, 14}),
    PushButton("Cancel", IDCANCEL, {90, 25, 50, 14}),
};
const user::DialogTemplate kParam = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 147, 46},
    .caption = "Change task parameter",
    .font = kFont,
    .items = kParamItems,
};

const user::DialogEntry kDialogs[] = {
    {T::IDD, &kTask},
    {T::kParamIdd, &kParam},
};
const user::StringEntry kStrings[] = {
    {7, "QVX-8 - Task informations"},
    {8, "QVX-6 - Task informations"},
    {9, "QVX-2 - Task informations"},
};
// The order here does not matter: icons are requested by id, and their image numbers come from the
// order of loading in CTaskDialog::OnInitDialog.
const user::DataEntry kIcons[] = {
    {IDI_TASK_NI, {qvx_res_task_ni_ico, qvx_res_task_ni_ico_size}},
    {IDI_TASK_II, {qvx_res_task_ii_ico, qvx_res_task_ii_ico_size}},
    {IDI_TASK_DI, {qvx_res_task_di_ico, qvx_res_task_di_ico_size}},
    {IDI_TASK_ROOT, {qvx_res_task_root_ico, qvx_res_task_root_ico_size}},
    {IDI_TASK_PDT, {qvx_res_task_pdt_ico, qvx_res_task_pdt_ico_size}},
    {IDI_TASK_TDT, {qvx_res_task_tdt_ico, qvx_res_task_tdt_ico_size}},
    {IDI_TASK_DATA, {qvx_res_task_data_ico, qvx_res_task_data_ico_size}},
    {IDI_TASK_PARAMETER, {qvx_res_task_parameter_ico, qvx_res_task_parameter_ico_size}},
    {IDI_TASK_TI, {qvx_res_task_ti_ico, qvx_res_task_ti_ico_size}},
};
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings, .icons = kIcons};
KRT_RESOURCES(kResources);

}  // namespace
