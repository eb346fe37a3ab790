// The memory window's, the line editor's and the dump dialog's templates and the memory
// titles.
#include <afxwin.h>

#include "board_edit_dialogs.h"
#include "memory_dialog.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;
using M = CMemoryDialog;
using S = CSaveMemoryDialog;

// Lays out three dialogs as constant tables: the memory window, the memory line editor and the
// save dialog. An item array feeds its template, the template is paired with its resource number
// in kDialogs, and KRT_RESOURCES takes the result together with the window titles. Control ids
// come from the dialog classes, so a control and the code that handles it share one number.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
constexpr DWORD kItemWindow = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
// Differs from kItemWindow just by lacking WS_VISIBLE, so creating such a dialog does not show it
// yet; whatever runs it has to.
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// Save ... is hidden in the template; the window shows it when it opens.
constexpr user::DialogItem Hidden(user::DialogItem item) {
  // The item arrives by value, so clearing this one bit leaves the caller's item and the other
  // style bits as they were.
  item.style &= ~WS_VISIBLE;
  return item;
}

// The list asks for no WS_VSCROLL; a separate scroll bar stands at its right edge. The list spans
// 7 + 360 = 367, where IDC_SCROLL begins with the same top and height, so moving or resizing one
// means changing the other too.
const user::DialogItem kMemoryItems[] = {
    DefPushButton("E&xit", CItemDialog::kExitButton, {330, 7, 50, 14}),
    PushButton("Up&date", M::IDC_UPDATE, {330, 25, 50, 14}),
    Hidden(PushButton("Save ...", M::IDC_SAVE, {330, 43, 50, 14})),
    LText("Size:", -1, {7, 9, 30, 8}),
    LText("", M::IDC_SIZE, {40, 7, 60, 12}, SS_SUNKEN),
    LText("Free:", -1, {110, 9, 30, 8}),
    LText("", M::IDC_FREE, {140, 7, 70, 12}, SS_SUNKEN),
    LText("", M::IDC_FREE_RANGE, {215, 7, 105, 12}, SS_SUNKEN),
    GroupBox("Convert address", -1, {7, 24, 200, 44}),
    LText("Physical:", -1, {13, 37, 35, 8}),
    EditText(M::IDC_PHYSICAL, {48, 35, 50, 12}, ES_AUTOHSCROLL),
    LText("hex", -1, {100, 37, 15, 8}),
    LText("Segment:", -1, {120, 37, 35, 8}),
    EditText(M::IDC_SEGMENT, {155, 35, 40, 12}, ES_AUTOHSCROLL),
    LText("Offset:", -1, {120, 52, 35, 8}),
    EditText(M::IDC_OFFSET, {155, 50, 40, 12}, ES_AUTOHSCROLL),
    GroupBox("Goto address", -1, {212, 24, 110, 44}),
    LText("Physical address:", -1, {218, 37, 60, 8}),
    EditText(M::IDC_GOTO_ADDRESS, {218, 48, 50, 12}, ES_AUTOHSCROLL),
    LText("hex", -1, {270, 50, 15, 8}),
    PushButton("&Goto", M::IDC_GOTO, {287, 47, 30, 14}),
    LText("Physical address (hex)", -1, {9, 74, 80, 8}),
    LText("HEX", -1, {130, 74, 20, 8}),
    LText("ASCII", -1, {265, 74, 30, 8}),
    ListBox(M::IDC_VIEW, {7, 84, 360, 190}, LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | kTabStop),
    Control(user::kScrollBarAtom, "", M::IDC_SCROLL, {367, 84, 10, 190}, SBS_VERT),
};
// The size leaves 7 units beyond the outermost controls: the buttons end at 330 + 50 = 380 and the
// list at 84 + 190 = 274, giving 387 by 281.
const user::DialogTemplate kMemory = {
    .style = kItemWindow,
    .rect = {0, 0, 387, 281},
    .caption = "Memory Dialog",
    .font = kFont,
    .items = kMemoryItems,
};

// The start address is read-only, so a user can change the bytes but not where they go. Enter
// presses "Write memory", as it is the default button.
const user::DialogItem kEditItems[] = {
    LText("Start address:", -1, {7, 9, 50, 8}),
    EditText(CMemoryEditDialog::IDC_START, {60, 7, 60, 12}, ES_READONLY),
    LText("hex", -1, {123, 9, 15, 8}),
    LText("Memory:", -1, {7, 27, 50, 8}),
    EditText(CMemoryEditDialog::IDC_MEMORY, {60, 25, 150, 12}, ES_AUTOHSCROLL),
    DefPushButton("Write memory", IDOK, {45, 46, 60, 14}),
    PushButton("Cancel", IDCANCEL, {115, 46, 60, 14}),
};
const user::DialogTemplate kEdit = {
    .style = kModal,
    .rect = {0, 0, 220, 67},
    .caption = "Memory editor",
    .font = kFont,
    .items = kEditItems,
};

const user::DialogItem kSaveItems[] = {
    LText("Start address (hex):", -1, {7, 9, 80, 8}),
    EditText(S::IDC_START, {90, 7, 60, 12}, ES_AUTOHSCROLL),
    LText("Stop address (hex):", -1, {7, 25, 80, 8}),
    EditText(S::IDC_STOP, {90, 23, 60, 12}, ES_AUTOHSCROLL),
    LText("Line size in file (Byte):", -1, {7, 41, 80, 8}),
    EditText(S::IDC_LINE_SIZE, {90, 39, 40, 12}, ES_AUTOHSCROLL),
    CheckBox("Save address", S::IDC_SAVE_ADDRESS, {140, 40, 60, 10}),
    LText("File name:", -1, {7, 57, 80, 8}),
    EditText(S::IDC_FILE, {90, 55, 120, 12}, ES_AUTOHSCROLL),
    PushButton("...", S::IDC_BROWSE, {213, 55, 15, 12}),
    DefPushButton("OK", IDOK, {55, 76, 50, 14}),
    PushButton("Cancel", IDCANCEL, {125, 76, 50, 14}),
};
const user::DialogTemplate kSave = {
    .style = kModal,
    .rect = {0, 0, 235, 97},
    .caption = "Save memory",
    .font = kFont,
    .items = kSaveItems,
};

const user::DialogEntry kDialogs[] = {
    {M::IDD, &kMemory},
    {M::kEditIdd, &kEdit},
    {M::kSaveIdd, &kSave},
};
// These ids run from QVX-8 down to QVX-2, the reverse of the serial window's titles, so the two
// sets cannot share one offset per board.
const user::StringEntry kStrings[] = {
    {4, "QVX-8 - Memory informations"},
    {5, "QVX-6 - Memory informations"},
    {6, "QVX-2 - Memory informations"},
};
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings};
KRT_RESOURCES(kResources);

}  // namespace
