// QVXCHM's dialog templates: the INS-file settings, the board and module pages and the
// channel read/write dialog.
#include <afxwin.h>

#include "chm_resource.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// Shared by all templates here. It takes effect only because each style includes DS_SETFONT.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
// The scroll bar appears when the choices do not fit into the dropped list.
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL;
// ES_WANTRETURN lets Enter start a new line in the text instead of pressing the sheet's default
// button.
constexpr DWORD kNotes = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
// The sheet hosts each page as a child window and uses the template's caption as the label of its
// tab.
constexpr DWORD kPage = WS_CHILD | WS_CAPTION | WS_DISABLED | DS_SETFONT;

// The labels have id -1 because no code addresses them; only controls that are read or set need an
// id of their own.
const user::DialogItem kInsFileItems[] = {
    LText("Task number of CHM real time  task:", -1, {7, 9, 130, 8}),
    EditText(IDC_INS_TASK, {140, 7, 50, 12}, ES_AUTOHSCROLL),
    LText("Name of INS-file:", -1, {7, 27, 130, 8}),
    EditText(IDC_INS_NAME, {7, 38, 243, 12}, ES_AUTOHSCROLL),
    DefPushButton("OK", IDOK, {140, 58, 50, 14}),
    PushButton("Abbrechen", IDCANCEL, {200, 58, 50, 14}),
};
const user::DialogTemplate kInsFile = {
    .style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
    .rect = {0, 0, 257, 79},
    .caption = "INS-file settings",
    .font = kFont,
    .items = kInsFileItems,
};

// A combo box's height covers the dropped list, so 90 is not the height of the closed field and
// may overlap the rows below.
const user::DialogItem kBoardItems[] = {
    LText("Name:", -1, {7, 9, 50, 8}),
    EditText(IDC_CFG_NAME, {60, 7, 180, 12}, ES_AUTOHSCROLL),
    LText("Type:", -1, {7, 27, 50, 8}),
    ComboBox(IDC_CFG_TYPE, {60, 25, 120, 90}, kDropList | kTabStop),
    LText("Number:", -1, {7, 45, 50, 8}),
    ComboBox(IDC_CFG_NUMBER, {60, 43, 60, 90}, kDropList | kTabStop),
    LText("Description:", -1, {7, 63, 50, 8}),
    EditText(IDC_CFG_DESCRIPTION, {60, 61, 180, 50}, kNotes),
};
const user::DialogTemplate kBoard = {
    .style = kPage,
    .rect = {0, 0, 250, 120},
    .caption = "Board",
    .font = kFont,
    .items = kBoardItems,
};

// Uses the same control ids as the board page but has no IDC_CFG_NUMBER, so code serving both
// pages must not rely on that control. The description starts 18 units higher and is 18 taller, so
// both end at 111 (43 + 68 and 61 + 50).
const user::DialogItem kModuleItems[] = {
    LText("Name:", -1, {7, 9, 50, 8}),
    EditText(IDC_CFG_NAME, {60, 7, 180, 12}, ES_AUTOHSCROLL),
    LText("Type:", -1, {7, 27, 50, 8}),
    ComboBox(IDC_CFG_TYPE, {60, 25, 120, 90}, kDropList | kTabStop),
    LText("Description:", -1, {7, 45, 50, 8}),
    EditText(IDC_CFG_DESCRIPTION, {60, 43, 180, 68}, kNotes),
};
const user::DialogTemplate kModule = {
    .style = kPage,
    .rect = {0, 0, 250, 120},
    .caption = "Module",
    .font = kFont,
    .items = kModuleItems,
};

// The field for the data read is read-only: it shows a result and takes no input.
const user::DialogItem kReadWriteItems[] = {
    LText("Data (hex):", -1, {7, 9, 45, 8}),
    EditText(IDC_RW_WRITE_DATA, {55, 7, 150, 12}, ES_AUTOHSCROLL),
    PushButton("Write", IDC_RW_WRITE, {212, 6, 50, 14}),
    LText("Data (hex):", -1, {7, 29, 45, 8}),
    EditText(IDC_RW_READ_DATA, {55, 27, 150, 12}, ES_AUTOHSCROLL | ES_READONLY),
    PushButton("Read", IDC_RW_READ, {212, 26, 50, 14}),
};
const user::DialogTemplate kReadWrite = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT,
    .rect = {0, 0, 269, 47},
    .caption = "Read -Write to Channel",
    .font = kFont,
    .items = kReadWriteItems,
};

// Ties each dialog id to its template; a new template needs a line here as well as its id in the
// header.
const user::DialogEntry kDialogs[] = {
    {IDD_CHM_INSFILE, &kInsFile},
    {IDD_CHM_CONFIG_BOARD, &kBoard},
    {IDD_CHM_CONFIG_MODULE, &kModule},
    {IDD_CHM_READ_WRITE, &kReadWrite},
};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

}  // namespace
