// The serial-interface window's and its configuration dialog's templates and titles.
#include <afxwin.h>

#include "serial_dialog.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;
using S = CSerialDialog;
using C = CSerialConfigDialog;

// Describes the terminal window and the dialog for its line parameters. CSerialDialog opens the
// second by kConfigIdd, and the control ids come from the two classes. Some looks set here are
// changed at run time: the window hides the channel B half on a one-channel board and reveals the
// hex button in some user modes.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
constexpr DWORD kItemWindow = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
// ES_READONLY stops typing, yet Poll can still append. Without ES_AUTOHSCROLL long input wraps
// within the field.
constexpr DWORD kReceived = ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL;
// CBS_SORT must stay out: the configuration dialog uses the selected index directly as a position
// in its code tables.
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL | kTabStop;

// Transmit hex is hidden and disabled in the template.
constexpr user::DialogItem HiddenDisabled(user::DialogItem item) {
  // CSerialDialog::OnInitDialog undoes both changes when the user mode is not 0; undoing one alone
  // would leave the button unusable.
  item.style = (item.style & ~WS_VISIBLE) | WS_DISABLED;
  return item;
}

// Channel B repeats A's layout 177 units to the right, for example 14 + 177 = 191. Its group box
// has an id, unlike A's, because it must be hidden along with the other B controls.
const user::DialogItem kSerialItems[] = {
    GroupBox("Channel A", -1, {7, 7, 170, 150}),
    EditText(S::IDC_SEND_A, {14, 20, 156, 12}, ES_AUTOHSCROLL),
    PushButton("Transmit", S::IDC_TRANSMIT_A, {14, 36, 50, 14}),
    HiddenDisabled(PushButton("Transmit hex", S::IDC_TRANSMIT_HEX, {67, 36, 50, 14})),
    PushButton("Clear", S::IDC_CLEAR_A, {120, 36, 50, 14}),
    EditText(S::IDC_RECEIVED_A, {14, 54, 156, 80}, kReceived),
    PushButton("Configuration", S::IDC_CONFIG_A, {14, 138, 60, 14}),
    GroupBox("Channel B", S::IDC_GROUP_B, {184, 7, 170, 150}),
    EditText(S::IDC_SEND_B, {191, 20, 156, 12}, ES_AUTOHSCROLL),
    PushButton("Transmit", S::IDC_TRANSMIT_B, {191, 36, 50, 14}),
    PushButton("Clear", S::IDC_CLEAR_B, {297, 36, 50, 14}),
    EditText(S::IDC_RECEIVED_B, {191, 54, 156, 80}, kReceived),
    PushButton("Configuration", S::IDC_CONFIG_B, {191, 138, 60, 14}),
    DefPushButton("E&xit", CItemDialog::kExitButton, {155, 163, 50, 14}),
};
const user::DialogTemplate kSerial = {
    .style = kItemWindow,
    .rect = {0, 0, 361, 184},
    .caption = "Serial Interface",
    .font = kFont,
    .items = kSerialItems,
};

// A combo box's height includes its opened list, so the baud box with its ten entries gets 100
// units and the others 60. Ids such as 1055 also occur in the serial window, which is harmless as
// controls are looked up within their own dialog.
const user::DialogItem kConfigItems[] = {
    LText("Bits per second:", -1, {7, 9, 60, 8}),
    ComboBox(C::IDC_BAUD, {70, 7, 60, 100}, kDropList),
    LText("Data bits:", -1, {7, 26, 60, 8}),
    ComboBox(C::IDC_DATA, {70, 24, 60, 60}, kDropList),
    LText("Parity:", -1, {7, 43, 60, 8}),
    ComboBox(C::IDC_PARITY, {70, 41, 60, 60}, kDropList),
    LText("Stop bits:", -1, {7, 60, 60, 8}),
    ComboBox(C::IDC_STOP, {70, 58, 60, 60}, kDropList),
    DefPushButton("&OK", IDOK, {140, 7, 50, 14}),
    PushButton("&Cancel", IDCANCEL, {140, 25, 50, 14}),
};
const user::DialogTemplate kConfig = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 197, 78},
    .caption = "Serial Interface - Configuration ",
    .font = kFont,
    .items = kConfigItems,
};

const user::DialogEntry kDialogs[] = {
    {S::IDD, &kSerial},
    {S::kConfigIdd, &kConfig},
};
const user::StringEntry kStrings[] = {
    {43, "QVX-2 - Serial Interfaces"},
    {44, "QVX-6 - Serial Interfaces"},
    {45, "QVX-8 - Serial Interfaces"},
};
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings};
KRT_RESOURCES(kResources);

}  // namespace
