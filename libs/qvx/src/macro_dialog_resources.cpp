// The macro dialog's template.
#include <afxwin.h>

#include "macro_dialog.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;
using D = CMacroDialog;

// Describes the macro dialog as static template data, with control ids taken from the dialog
// class, and registers it as a resource.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// Exit carries IDOK, so the base class's OnOK ends the dialog and the message map needs no entry
// for it. Send is the default button instead. LBS_USETABSTOPS must stay, because the command lines
// contain a tab and OnInitDialog sets a stop for it. Answer and history are read-only and are
// filled by Run alone.
const user::DialogItem kMacroItems[] = {
    LText("Macro commands:", -1, {7, 7, 100, 8}),
    ListBox(D::IDC_COMMANDS, {7, 17, 200, 108}, LBS_SORT | LBS_USETABSTOPS | WS_VSCROLL | kTabStop),
    PushButton("&Delete List", D::IDC_DELETE_LIST, {215, 17, 50, 14}),
    PushButton("E&xit", IDOK, {215, 35, 50, 14}),
    LText("Macro:", -1, {7, 132, 40, 8}),
    EditText(D::IDC_MACRO, {50, 130, 157, 12}, ES_AUTOHSCROLL),
    DefPushButton("Sen&d", D::IDC_SEND, {215, 129, 50, 14}),
    LText("Answer:", -1, {7, 148, 40, 8}),
    EditText(D::IDC_ANSWER, {50, 146, 157, 12}, ES_READONLY | ES_AUTOHSCROLL),
    EditText(D::IDC_HISTORY, {7, 164, 258, 60}, ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL),
};
const user::DialogTemplate kMacro = {
    .style = kModal,
    .rect = {0, 0, 272, 231},
    .caption = "KRT32 - Macro",
    .font = kFont,
    .items = kMacroItems,
};

const user::DialogEntry kDialogs[] = {
    {D::IDD, &kMacro},
};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

}  // namespace
