// The options dialog (6001) and the progress dialog (6000).
#include <windows.h>

#include "helpdesk_ids.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// Rectangles are x, y, width and height in dialog units. The check boxes stand 14 units apart, and
// the last ends at 142 + 10 = 152, inside the group box, which ends at 58 + 104 = 162; a further
// row needs a taller box and lower buttons. The network box is indented because it is enabled only
// with the one above it.
const user::DialogItem kOptionsItems[] = {
    LText("", IDC_HELPDESK_INSTRUCTION, {7, 7, 246, 26}),
    LText("File name:", -1, {7, 40, 40, 8}),
    EditText(IDC_HELPDESK_FILE_NAME, {50, 38, 184, 13}, ES_AUTOHSCROLL),
    PushButton("...", IDC_HELPDESK_BROWSE, {238, 38, 15, 13}),
    GroupBox("Add Information about", -1, {7, 58, 246, 104}),
    CheckBox("Board and modules", IDC_HELPDESK_BOARDS, {15, 72, 230, 10}),
    CheckBox("PC Operating System and QUORVA system files", IDC_HELPDESK_SYSTEM, {15, 86, 230, 10}),
    CheckBox("Libraries and drivers", IDC_HELPDESK_LIBRARIES, {15, 100, 230, 10}),
    CheckBox("Check also network drives", IDC_HELPDESK_NETWORK, {27, 114, 218, 10}),
    CheckBox("Registry", IDC_HELPDESK_REGISTRY, {15, 128, 230, 10}),
    CheckBox("Create ZIP file", IDC_HELPDESK_ZIP, {15, 142, 230, 10}),
    DefPushButton("Create", IDOK, {142, 170, 50, 14}),
    PushButton("Cancel", IDCANCEL, {203, 170, 50, 14}),
};
// Dialog units follow the font, so another face or size rescales the whole layout.
const user::DialogTemplate kOptions = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 260, 191},
    .caption = "QUORVA Helpdesk File",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kOptionsItems,
};

// The Stop button has an identifier of its own and reaches OnStop through the message map, while
// Escape arrives by OnCancel.
const user::DialogItem kProgressItems[] = {
    LText("STATUS:", -1, {7, 9, 30, 8}),
    EditText(IDC_HELPDESK_STATUS, {40, 7, 213, 13}, ES_AUTOHSCROLL | ES_READONLY),
    LText("This process can take some minutes.\nPlease wait ...", IDC_HELPDESK_WAIT_TEXT, {7, 28, 180, 18}),
    PushButton("Stop", IDC_HELPDESK_STOP, {203, 30, 50, 14}),
};
const user::DialogTemplate kProgress = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 260, 52},
    .caption = "Creating Helpdesk File ...",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kProgressItems,
};

// Ties the identifiers that the two dialog constructors pass to CDialog to their templates.
const user::DialogEntry kDialogs[] = {{IDD_HELPDESK_PROGRESS, &kProgress}, {IDD_HELPDESK_OPTIONS, &kOptions}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

}  // namespace
