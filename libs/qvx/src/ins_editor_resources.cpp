// The INS editor's and the installation-flags dialog's templates, the editor's menu and
// strings.
#include <afxwin.h>

#include "ins_editor.h"
#include "ins_flags_dialog.h"
#include "qvx_resource.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;
using E = CInsEditorDialog;

constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
// The user can select and copy but not type, while the program can still set the text.
constexpr DWORD kReadOnlyPane = ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
// A drop-down list takes no typed text, so its selection is one of its entries or none, the two
// cases CInsFlagsDialog::Compose handles.
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL;

// The position field has no border.
constexpr user::DialogItem Borderless(user::DialogItem item) {
  // Clears the border bit alone; item is a copy, so the argument stays as it was.
  item.style &= ~kBorder;
  return item;
}
// Fails the build if EditText's default style gains a bit besides the border, or loses one of
// these two.
static_assert(Borderless(EditText(1, {0, 0, 1, 1})).style == (kChildVisible | kTabStop));

// The order of the items is also the tab order. IDC_TEXT_FRAME marks the place where OnInitDialog
// puts the editing window. The right edges line up at 393: 7 + 386 for the frame, 333 + 60 for the
// position and 50 + 343 for the panes.
const user::DialogItem kEditorItems[] = {
    Control(user::kStaticAtom, "", E::IDC_TEXT_FRAME, {7, 7, 386, 160}, SS_ETCHEDFRAME),
    DefPushButton("&Exit", E::IDC_EXIT, {7, 172, 60, 14}),
    PushButton("S&yntax check", E::IDC_SYNTAX_CHECK, {72, 172, 60, 14}),
    PushButton("Execute &line", E::IDC_EXECUTE_LINE, {137, 172, 60, 14}),
    PushButton("Execute &all", E::IDC_EXECUTE_ALL, {202, 172, 60, 14}),
    PushButton("Insert Flag&s", E::IDC_INSERT_FLAGS, {267, 172, 60, 14}),
    Borderless(EditText(E::IDC_POSITION, {333, 175, 60, 10}, ES_READONLY | ES_RIGHT)),
    LText("Syntax:", -1, {7, 193, 40, 8}),
    EditText(E::IDC_SYNTAX, {50, 191, 343, 20}, kReadOnlyPane),
    LText("Help:", -1, {7, 216, 40, 8}),
    EditText(E::IDC_HELP_TEXT, {50, 214, 343, 28}, kReadOnlyPane | WS_VSCROLL),
    LText("Messages:", -1, {7, 247, 40, 8}),
    EditText(E::IDC_MESSAGES, {50, 245, 343, 60}, kReadOnlyPane | WS_VSCROLL),
};
// Has no caption because SetTitle sets one during OnInitDialog. The size leaves a margin of 7
// units: 393 + 7 = 400 across and 245 + 60 + 7 = 312 down.
const user::DialogTemplate kEditor = {
    .style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
    .rect = {0, 0, 400, 312},
    .font = kFont,
    .menu = int(E::kMenu),
    .items = kEditorItems,
};

using F = CInsFlagsDialog;
// The ids 1154 to 1160 must stay consecutive and in the order of kFields, since the dialog reaches
// each list as kFirstList + i. A combo box's height includes its dropped list, so 80 units fit in
// rows only 17 apart.
const user::DialogItem kFlagsItems[] = {
    LText("Task type if bit 3 of PDT flag is =0 and \"Who determines task type and interrupt number\" is =MxInst",
          -1, {7, 7, 190, 16}),
    ComboBox(1154, {200, 7, 110, 80}, kDropList | kTabStop),
    LText("Who determines task type and interrupt number:", -1, {7, 28, 190, 8}),
    ComboBox(1155, {200, 26, 110, 60}, kDropList | kTabStop),
    LText("Privileg level of program:", -1, {7, 45, 190, 8}),
    ComboBox(1156, {200, 43, 110, 80}, kDropList | kTabStop),
    LText("Program format:", -1, {7, 62, 190, 8}),
    ComboBox(1157, {200, 60, 110, 90}, kDropList | kTabStop),
    LText("How is the size of the data area fixed:", -1, {7, 79, 190, 8}),
    ComboBox(1158, {200, 77, 110, 80}, kDropList | kTabStop),
    LText("Call auto init procedure after installation:", -1, {7, 96, 190, 8}),
    ComboBox(1159, {200, 94, 110, 60}, kDropList | kTabStop),
    LText("Activate task immediately after installation:", -1, {7, 113, 190, 8}),
    ComboBox(1160, {200, 111, 110, 60}, kDropList | kTabStop),
    LText("Flags [hex]:", -1, {7, 132, 60, 8}),
    EditText(F::kFlagsField, {70, 130, 60, 12}, ES_AUTOHSCROLL),
    PushButton("Show Flags", F::kShowFlags, {135, 129, 60, 14}),
    DefPushButton("OK", IDOK, {200, 150, 50, 14}),
    PushButton("Cancel", IDCANCEL, {260, 150, 50, 14}),
};
// The margin is 7 units here too: 200 + 110 + 7 = 317 across and 150 + 14 + 7 = 171 down.
const user::DialogTemplate kFlags = {
    .style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
    .rect = {0, 0, 317, 171},
    .caption = "Installation Flags",
    .font = kFont,
    .items = kFlagsItems,
};

// Each id needs an ON_COMMAND entry in the editor's message map to have an effect.
const user::MenuItem kFileMenu[] = {
    {E::ID_FILE_NEW, "&New"},           {E::ID_FILE_OPEN, "&Open"}, {E::ID_FILE_SAVE, "&Save"},
    {E::ID_FILE_SAVE_AS, "Save &As..."}, {E::ID_FILE_EXIT, "&Exit"},
};
// The text after the tab is only displayed; it binds no key, so a changed shortcut must also
// change where the key is handled.
const user::MenuItem kEditMenu[] = {
    {E::ID_EDIT_COPY, "&Copy\tCtrl+C"},
    {E::ID_EDIT_CUT, "Cu&t\tCtrl+X"},
    {E::ID_EDIT_PASTE, "&Paste\tCtrl+V"},
};
const user::MenuItem kToolsMenu[] = {
    {E::ID_TOOLS_SYNTAX_CHECK, "&Syntax check\tAlt+Y"},
    {E::ID_TOOLS_INSERT_FLAGS, "&Insert flags\tAlt+S"},
    {E::ID_TOOLS_EXECUTE_LINE, "&Execute line\tAlt+L"},
    {E::ID_TOOLS_EXECUTE_ALL, "&Execute all\tAlt+A"},
};
// The entries open submenus and send no command of their own, so their id is 0.
const user::MenuItem kBar[] = {
    {0, "&File", MF_POPUP, kFileMenu},
    {0, "&Edit", MF_POPUP, kEditMenu},
    {0, "&Tools", MF_POPUP, kToolsMenu},
};
const user::MenuTemplate kMenu = {.items = kBar};

// The ids are those the two constructors pass to CDialog, which finds its template by them.
const user::DialogEntry kDialogs[] = {{E::IDD, &kEditor}, {F::IDD, &kFlags}};
const user::MenuEntry kMenus[] = {{int(E::kMenu), &kMenu}};
// The title for a file ends in a blank because SetTitle adds the path in brackets, while the one
// for a new text already contains them.
const user::StringEntry kStrings[] = {
    {IDS_INS_FILE_ERROR, "Installation file error.\r\nFile could not be opened!"},
    {IDS_INS_TITLE_NEW, "Quorva Installation file - []"},
    {IDS_INS_TITLE_FILE, "Quorva Installation file - "},
};
// Refers to the tables above by address or view, so they are kept at namespace scope, where they
// live as long as the module.
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings, .menus = kMenus};
KRT_RESOURCES(kResources);

}  // namespace
